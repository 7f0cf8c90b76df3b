// The contexts page stays where the person left it when it fills its list
// again (after Context Properties, an undo or a redo here or on another
// page, shown again after contexts changed elsewhere, the file read again):
// the rows are under the same screen rows and the selection scrolls only as
// far as it must. Another file's contexts start at the top.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "platform/system/Path.h"
#include "resources/include/outline_page.rh"
#include "storage/SQLiteDataProvider.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/ContextsPageTestSupport.h"
#include "tests/ui/ShownRowsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorbel::test {
namespace {

enum class Action {
  kPropertiesUnchanged,
  kPropertiesRenamed,
  kAddedAboveElsewhere,
  kRenamedThenUndo,
  kRenamedUndoneThenRedone,
  kUndoOnTheOutline,
  kReadAgain,
};

struct Case {
  const char* name;
  Action action;
};

constexpr Case kCases[] = {
    {"Context Properties, nothing changed", Action::kPropertiesUnchanged},
    {"Context Properties, renamed in its place", Action::kPropertiesRenamed},
    {"a context added above the rows elsewhere, the page shown again", Action::kAddedAboveElsewhere},
    {"renamed in its place, then Edit > Undo", Action::kRenamedThenUndo},
    {"renamed in its place, Edit > Undo, then Edit > Redo", Action::kRenamedUndoneThenRedone},
    {"renamed in its place, then Edit > Undo on the outline", Action::kUndoOnTheOutline},
    {"the file read again", Action::kReadAgain},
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

  // The selected context renamed in its place in the list.
  void RenameSelected() {
    const CString caption = places_->GetSelectedPlace()->GetCaption();
    Command(ID_CONTEXTS_TB_EDIT);
    ASSERT_NO_FATAL_FAILURE(TypeCaption(caption + u"b"));
    ASSERT_EQ(places_->GetSelectedPlace()->GetCaption(), caption + u"b");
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
          case Action::kRenamedThenUndo:
            ASSERT_NO_FATAL_FAILURE(RenameSelected());
            Command(ID_EDIT_UNDO);
            break;
          case Action::kRenamedUndoneThenRedone:
            ASSERT_NO_FATAL_FAILURE(RenameSelected());
            Command(ID_EDIT_UNDO);
            Command(ID_EDIT_REDO);
            for (ShownRow& row : expected)
              if (row.text == selected) row.text += u"b";
            selected += u"b";
            break;
          case Action::kUndoOnTheOutline:
            ASSERT_NO_FATAL_FAILURE(RenameSelected());
            places_->SendMessage(WM_CANCELMODE);
            places_->ShowWindow(SW_HIDE);
            MakePage();
            page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
            Pump();
            DestroyPage();
            places_->ShowWindow(SW_SHOW);
            places_->SendMessage(WM_SETFOCUS);
            break;
          case Action::kReadAgain:
            ReadTheFileAgain(store_);
            break;
        }
        Pump();
        EXPECT_EQ(Shown(), expected);
        ExpectSelectionShows(selected);
      }
    }
  }
}

// The inclusions shown below the list: the row the list's bottom edge cuts
// is selected and brought up, cutting the top row; the inclusions hidden,
// the list laid out at its whole height shows its top row whole (no row
// ends at its bottom edge now). Renamed and Edit > Undo: every row where it
// was.
TEST_F(ContextsPageKeepsItsPlaceTest, ATopRowCutAboveTheInclusionsShowsWholeOnceTheyAreHidden) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ASSERT_NO_FATAL_FAILURE(ShowScrolled(w, h, false));
    if (!places_->GetInclusionList().IsWindowVisible()) Command(ID_CONTEXTS_SHOW_INCLUSIONS);
    ASSERT_TRUE(places_->GetInclusionList().IsWindowVisible());
    const int rowHeight = RowHeight();
    CRect client;
    List().GetClientRect(&client);
    std::vector<ShownRow> shown = Shown();
    ASSERT_GT(shown.back().top + rowHeight, client.bottom) << "no row cut by the list's bottom edge";
    SelectContext(shown.back().text.c_str());
    shown = Shown();
    ASSERT_LT(shown.front().top, 0) << "the list did not bring the row up to its edge";
    Command(ID_CONTEXTS_SHOW_INCLUSIONS);
    ASSERT_FALSE(places_->GetInclusionList().IsWindowVisible());
    List().GetClientRect(&client);
    ASSERT_NE((client.Height() - shown.front().top) % rowHeight, 0) << "the row at the bottom edge ends there";
    const std::vector<ShownRow> before = Shown();
    EXPECT_EQ(before.front().top, 0) << "the top row stays cut for a height the list no longer has";
    const std::u16string selected(List().GetItemText(List().GetSelectionMark(), 0));
    ASSERT_NO_FATAL_FAILURE(RenameSelected());
    Command(ID_EDIT_UNDO);
    EXPECT_EQ(Shown(), before);
    ExpectSelectionShows(selected);
  }
}

// The file closed with the list scrolled, another opened: its contexts
// start at the top, none selected for the ID it had in the first file.
TEST_F(ContextsPageKeepsItsPlaceTest, AnotherFilesContextsStartAtTheTop) {
  ASSERT_NO_FATAL_FAILURE(ShowScrolled(480, 640, false));
  ui_->SendToDescendants(WM_CLEAR_LIST, 0, 0);
  context_->ReleaseData(FALSE);
  context_->SetDataProvider(nullptr);
  store_.Close();
  path_ = platform::PlatformPath(TempDir() / "Other contexts.vbd");
  {
    CSQLiteDataProvider creator;
    ASSERT_EQ(creator.CreateDatabase(path_.c_str(), u"", u""), S_OK);
  }
  ASSERT_EQ(store_.Open(path_.c_str(), u"", u"", -1, TRUE), S_OK);
  context_->LendDataProvider(&store_);
  context_->SetPlaceItems(std::make_unique<CPlaceItems>());
  for (int i = 1; i <= 60; ++i) {
    CString caption;
    caption.Format(u"Other %02d", i);
    AddContext(caption);
  }
  // The main view fills the list at a file opened.
  places_->FillContextList();
  Pump();
  ASSERT_EQ(List().GetItemText(0, 0), CString(u"Other 01"));
  EXPECT_EQ(List().GetTopIndex(), 0);
  EXPECT_LT(List().GetSelectionMark(), 0) << "a context selected";
}

}  // namespace vorbel::test
