// The contexts page's two lists under the stylus, at the three screen sizes
// with more contexts than they show: two taps on the box of the inclusion
// row the list's bottom edge cuts include that context and exclude it again;
// double taps on the contexts list's scroll bar scroll it and open nothing,
// while one on a row opens its properties; the row signs and the note sign's
// tap stay left of the scroll bar; and after a re-layout both columns are as
// wide as their rows, with no horizontal scroll bar.
#include "platform/gui/gdi/OffscreenScreen.h"
#include "storage/CommonHelpers.h"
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
  // Starts on that screen over "Ctx 01" to "Ctx 14": saved on the first
  // screen (then true), read again from the file on the others.
  bool StartOverFourteenContexts(const ScreenSize& screen) {
    StartPlacesScreen(screen.width, screen.height);
    if (context_->GetPlaces()->GetCount() != 0) return false;
    AddFourteenContexts();
    return true;
  }
  static int TopIndex(CMyListCtrl& list) { return list.GetTopIndex(); }
};

TEST_F(ContextsPageListTapsTest, TwoTapsOnTheBoxOfTheHalfShownInclusionIncludeAndExcludeThatContext) {
  for (const ScreenSize& screen : kScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    StartOverFourteenContexts(screen);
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
  for (const ScreenSize& screen : kScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    StartOverFourteenContexts(screen);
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

// With more contexts than the list shows, the note and closed signs sit
// left of its vertical scroll bar, where the rows end, and a tap on a note
// sign opens the context's note page (they lay under the bar, and a tap
// there scrolled instead).
TEST_F(ContextsPageListTapsTest, WithTheScrollBarUpTheSignsAndTheNoteTapStayLeftOfIt) {
  for (const ScreenSize& screen : kScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    if (StartOverFourteenContexts(screen)) {
      AddNote(Find(u"Ctx 01"), u"Keys under the mat");
      Find(u"Ctx 02")->SetNoOpenHours();  // closed now
      ASSERT_EQ(store_.SavePlace(Find(u"Ctx 02")), S_OK);
    }
    context_->GetSettings().m_nPlaceNoteClickAction = 2;  // the note page of the details
    MakePlacesPage();
    CMyListCtrl& list = places_->GetList();
    ASSERT_GT(list.GetItemCount(), list.GetCountPerPage());
    const int size = IsVGAScreen() ? 32 : 16, right = ShownRowsWidth(list.m_hWnd);
    RECT client{};
    list.GetClientRect(&client);
    ASSERT_LT(right, client.right) << "the scroll bar must show";
    // The signs' pixels: not the window's colour, in the cells left of the bar.
    auto marked = [&](int row, int cellsFromTheRight) {
      const RECT rc = ListRowRect(list.m_hWnd, row);
      Pump();
      HBITMAP shot = platform::gdi::OffscreenScreen::Capture();
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, shot);
      int n = 0;
      for (int y = rc.top + 2; y < rc.bottom - 2; ++y) {
        for (int x = right - cellsFromTheRight * size + 2; x < right - (cellsFromTheRight - 1) * size - 2; ++x) {
          POINT pt{x, y};
          ClientToScreen(list.m_hWnd, &pt);
          n += GetPixel(dc, pt.x, pt.y) != GetSysColor(COLOR_WINDOW) ? 1 : 0;
        }
      }
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(shot);
      return n;
    };
    EXPECT_GT(marked(0, 1), size) << "no note sign on Ctx 01";
    EXPECT_GT(marked(1, 2), size) << "no closed sign on Ctx 02";
    EXPECT_EQ(marked(2, 1), 0) << "a sign on Ctx 03";

    const RECT first = ListRowRect(list.m_hWnd, 0);
    TapList(list.m_hWnd, {right - size / 2, (first.top + first.bottom) / 2});
    EXPECT_EQ(places_->propertiesShown, 1) << "the note sign's tap opened nothing";
    EXPECT_EQ(places_->GetSelectedPlace(), Find(u"Ctx 01"));
    DestroyPlacesPage();
  }
}

// The page laid out again (the input panel up, a screen turned) narrower
// and wider: both columns follow, as wide as what their rows show.
TEST_F(ContextsPageListTapsTest, AfterARelayoutBothColumnsAreAsWideAsTheirRows) {
  for (const ScreenSize& screen : kScreens) {
    SCOPED_TRACE(SizeName(screen.width, screen.height));
    StartOverFourteenContexts(screen);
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
