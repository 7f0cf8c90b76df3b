// The contexts page's two lists under the stylus, at the three screen sizes
// with more contexts than they show: two taps on the box of the inclusion
// row the list's bottom edge cuts include that context and exclude it again;
// and after a re-layout both columns are as wide as their rows, with no
// horizontal scroll bar.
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
