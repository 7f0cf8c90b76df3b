// The contexts page's two lists under the stylus, at the three screen sizes
// with more contexts than they show: two taps on the box of the inclusion
// row the list's bottom edge cuts include that context and exclude it again.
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

}  // namespace
