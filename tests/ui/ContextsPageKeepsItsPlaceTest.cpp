// The contexts page stays where the person left it when it fills its list
// again (after Context Properties, or shown again after contexts changed
// elsewhere): the rows are under the same screen rows and the selection
// scrolls only as far as it must.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "tests/ui/ContextsPageTestSupport.h"
#include "tests/ui/ShownRowsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorbel::test {
namespace {

enum class Action { kPropertiesUnchanged, kPropertiesRenamed, kAddedAboveElsewhere };

struct Case {
  const char* name;
  Action action;
};

constexpr Case kCases[] = {
    {"Context Properties, nothing changed", Action::kPropertiesUnchanged},
    {"Context Properties, renamed in its place", Action::kPropertiesRenamed},
    {"a context added above the rows elsewhere, the page shown again", Action::kAddedAboveElsewhere},
};

class ContextsPageKeepsItsPlaceTest : public ContextsPageTest {
 protected:
  CMyListCtrl& List() { return places_->GetList(); }
  std::vector<ShownRow> Shown() { return ShownListRows(List()); }

  // 60 contexts (the file keeps them from one start to the next) on a page
  // of that screen, the list scrolled to its middle
  // and a row selected; with `cut`, the list's bottom edge cuts a row,
  // which was brought up to it as it was selected.
  void ShowScrolled(int width, int height, bool cut) {
    StartPlacesScreen(width, height);
    for (int i = context_->GetPlaces()->GetCount() > 0 ? 61 : 1; i <= 60; ++i) {
      CString caption;
      caption.Format(u"Context %02d", i);
      AddContext(caption);
    }
    MakePlacesPage();
    const int rowHeight = RowHeight();
    ASSERT_GT(rowHeight, 0);
    if (cut) {
      CRect list;
      List().GetWindowRect(&list);
      places_->ScreenToClient(&list);
      CRect client;
      List().GetClientRect(&client);
      List().MoveWindow(list.left, list.top, list.Width(),
                        list.Height() - client.Height() % rowHeight - rowHeight / 2);
      Pump();
    }
    List().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30));
    Pump();
    const std::vector<ShownRow> shown = Shown();
    ASSERT_GE(shown.size(), 3u);
    ASSERT_GT(List().GetTopIndex(), 0);
    SelectContext(shown[cut ? shown.size() - 1 : (shown.size() - 1) / 2].text.c_str());
    if (cut) ASSERT_LT(Shown().front().top, 0) << "the list did not bring the row up to its edge";
  }

  int RowHeight() {
    CRect row;
    return List().GetItemRect(0, &row, LVIR_BOUNDS) ? row.Height() : 0;
  }

  void ExpectSelectionShows(const std::u16string& caption) {
    const int mark = List().GetSelectionMark();
    ASSERT_GE(mark, 0) << "nothing selected";
    EXPECT_EQ(std::u16string(List().GetItemText(mark, 0)), caption);
    CRect row, client;
    List().GetClientRect(&client);
    ASSERT_TRUE(List().GetItemRect(mark, &row, LVIR_BOUNDS));
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.bottom, client.bottom);
  }
};

}  // namespace

TEST_F(ContextsPageKeepsItsPlaceTest, TheRowsShowWhereTheyWereAfterTheListIsFilledAgain) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    for (const Case& c : kCases) {
      for (bool cut : {false, true}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", " + c.name + (cut ? ", top row cut" : ""));
        ASSERT_NO_FATAL_FAILURE(ShowScrolled(w, h, cut));
        std::vector<ShownRow> expected = Shown();
        std::u16string selected(List().GetItemText(List().GetSelectionMark(), 0));
        switch (c.action) {
          case Action::kPropertiesUnchanged:
            places_->properties = nullptr;
            places_->ShowContextDetails();
            break;
          case Action::kPropertiesRenamed:
            places_->properties = [](ADJACENT_ITEM_DATA* record) {
              auto* place = static_cast<CPlaceItem*>(record->pItem);
              place->SetCaption(CString(place->GetCaption()) + u" renamed");
            };
            places_->ShowContextDetails();
            for (ShownRow& row : expected)
              if (row.text == selected) row.text += u" renamed";
            selected += u" renamed";
            break;
          case Action::kAddedAboveElsewhere:
            AddContext(u"Context 00");
            context_->SetPlacesPageContextsChanged(TRUE);
            places_->SendMessage(WM_SETFOCUS);
            break;
        }
        Pump();
        EXPECT_EQ(Shown(), expected);
        ExpectSelectionShows(selected);
      }
    }
  }
}

}  // namespace vorbel::test
