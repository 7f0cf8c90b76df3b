// The contexts page's two lists under the stylus, at the three screen sizes
// with more contexts than they show: two taps on the box of the inclusion
// row the list's bottom edge cuts include that context and exclude it again;
// double taps on the contexts list's scroll bar scroll it and open nothing,
// while one on a row opens its properties; and after a re-layout both
// columns are as wide as their rows, with no horizontal scroll bar.
#include "tests/ui/CheckListTaps.h"
#include "tests/ui/ContextsPageTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorbel::test;

namespace {

using Texts = std::vector<std::u16string>;

constexpr ScreenSize kScreens[] = {{480, 640}, {240, 320}, {320, 240}};

class ContextsPageListTapsTest : public ContextsPageTest {
 protected:
  // "Ctx 01" to "Ctx 14": more than either list shows on any screen.
  void AddFourteenContexts() {
    for (int i = 1; i <= 14; ++i) {
      const std::u16string caption = std::u16string(u"Ctx ") + (i < 10 ? u"0" : u"") + platform::Utf8ToUtf16(std::to_string(i));
      AddContext(caption.c_str());
    }
  }
  static int TopIndex(CMyListCtrl& list) { return list.GetTopIndex(); }
};

TEST_F(ContextsPageListTapsTest, TwoTapsOnTheBoxOfTheHalfShownInclusionIncludeAndExcludeThatContext) {
  bool added = false;
  for (const ScreenSize& screen : kScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    StartPlacesScreen(screen.width, screen.height);
    if (!added) AddFourteenContexts();
    added = true;
    MakePlacesPage();
    SelectContext(u"Ctx 01");
    CMyListCtrl& inclusions = places_->GetInclusionList();
    ASSERT_EQ(inclusions.GetItemCount(), 13);
    EXPECT_FALSE(ScrollsSideways(inclusions.m_hWnd));
    const int row = CutTheLastShownRow(inclusions.m_hWnd);
    ASSERT_GE(row, 0);
    const std::u16string caption = static_cast<LPCTSTR>(inclusions.GetItemText(row, 0));
    const POINT box = BoxOfShownPart(inclusions.m_hWnd, row);
    Texts unchecked = InclusionRows();

    TapList(inclusions.m_hWnd, box);
    EXPECT_EQ(FileInclusions(), Texts{u"Ctx 01 > " + caption});
    EXPECT_EQ(ListRowRect(inclusions.m_hWnd, row).bottom, RowsBottom(inclusions.m_hWnd)) << "up as far as it takes";
    TapList(inclusions.m_hWnd, box);
    EXPECT_EQ(FileInclusions(), Texts{}) << "the second tap acted on another row";
    EXPECT_EQ(InclusionRows(), unchecked);
    EXPECT_EQ(inclusions.GetSelectionMark(), row);
    DestroyPlacesPage();
  }
}

TEST_F(ContextsPageListTapsTest, DoubleTapsOnTheScrollBarScrollAndOpenNothingADoubleTapOnARowOpensIt) {
  bool added = false;
  for (const ScreenSize& screen : kScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    StartPlacesScreen(screen.width, screen.height);
    if (!added) AddFourteenContexts();
    added = true;
    MakePlacesPage();
    CMyListCtrl& list = places_->GetList();
    SelectContext(u"Ctx 01");
    const int page = list.GetCountPerPage();
    ASSERT_GT(list.GetItemCount(), page + 2);

    DoubleTapList(list.m_hWnd, DownArrowOf(list.m_hWnd));
    EXPECT_EQ(TopIndex(list), 2) << "two rows for two taps on the down arrow";
    DoubleTapList(list.m_hWnd, TrackAboveTheDownArrow(list.m_hWnd));
    EXPECT_EQ(TopIndex(list), std::min(2 + 2 * page, list.GetItemCount() - page)) << "two pages for two on the track";
    EXPECT_EQ(places_->propertiesShown, 0) << "the scroll bar opened Context Properties";
    EXPECT_EQ(places_->GetSelectedPlace(), Find(u"Ctx 01"));

    const int top = TopIndex(list);
    CRect label;
    ASSERT_TRUE(list.GetItemRect(top, &label, LVIR_LABEL));
    DoubleTapList(list.m_hWnd, label.CenterPoint());
    EXPECT_EQ(places_->propertiesShown, 1);
    EXPECT_EQ(places_->GetSelectedPlace(), Find(static_cast<LPCTSTR>(list.GetItemText(top, 0))));
    DestroyPlacesPage();
  }
}

// The page laid out again (the input panel up, a screen turned) narrower
// and wider: both columns follow, as wide as what their rows show.
TEST_F(ContextsPageListTapsTest, AfterARelayoutBothColumnsAreAsWideAsTheirRows) {
  bool added = false;
  for (const ScreenSize& screen : kScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    StartPlacesScreen(screen.width, screen.height);
    if (!added) AddFourteenContexts();
    added = true;
    MakePlacesPage();
    SelectContext(u"Ctx 03");
    CRect page;
    places_->GetWindowRect(&page);
    for (const int width : {page.Width() - page.Width() / 4, page.Width()}) {
      SCOPED_TRACE(width);
      places_->SetWindowPos(nullptr, 0, 0, width, page.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      Pump();
      for (CMyListCtrl* list : {&places_->GetList(), &places_->GetInclusionList()}) {
        ASSERT_GT(list->GetItemCount(), list->GetCountPerPage());
        EXPECT_FALSE(ScrollsSideways(list->m_hWnd));
        EXPECT_EQ(list->GetColumnWidth(0), ShownRowsWidth(list->m_hWnd)) << "the column does not fill the rows";
      }
    }
    DestroyPlacesPage();
  }
}

}  // namespace
