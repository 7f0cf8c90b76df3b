/*
 * Tests of the scroll bar control through the scroll calls and the messages it sends its owner.
 * Each test starts from the same bar and either sets its values directly or taps, keys and drags
 * it, then reads the notices the fixture collected in order. The bar only reports what was asked
 * for, and moving the position is left to the owner.
 */
#include "tests/platform/ControlTestSupport.h"

#include "platform/gui/controls/ScrollBar.h"

namespace vorbel::test {
namespace {

class ScrollBarTest : public ControlTest {
 protected:
  // Range 0 to 99, page 10, position 40: the highest position is 99 - 10 + 1 = 90. A style without
  // SBS_VERT gives a bar lying down, 300 by 30.
  HWND MakeBar(DWORD style) {
    bool vertical = style & SBS_VERT;
    HWND bar = Make(u"SCROLLBAR", u"", style, 10, 10, vertical ? 30 : 300, vertical ? 300 : 30, 70);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 40, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    return bar;
  }
};

TEST_F(ScrollBarTest, ThePositionStaysInsideTheRangeLessThePage) {
  HWND bar = MakeBar(SBS_VERT);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ(si.nPage, 10u);
  EXPECT_EQ(si.nPos, 40);
  // 500 is cut to 90, the last position at which a whole page still fits.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 500, TRUE), 40);  // answers the old position
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 90);
  int lo = -1, hi = -1;
  EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 5, 50, TRUE));
  EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 50);
  // The new range pulls the position in as well: 50 - 10 + 1 = 41, so 90 becomes 41.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 41);
  CScrollBar wrapper;
  wrapper.Attach(bar);
  EXPECT_EQ(wrapper.GetScrollLimit(), 41);
  wrapper.Detach();

  // SB_VERT is the control window's own bar, apart from the control's values.
  SCROLLINFO own{sizeof(SCROLLINFO), SIF_ALL, -1, -1, 0, -1, 0};
  EXPECT_TRUE(GetScrollInfo(bar, SB_VERT, &own));
  EXPECT_EQ(own.nMax, 0);
  // Cleared first, so that an error left by an earlier call cannot pass for this one's.
  SetLastError(0);
  EXPECT_FALSE(GetScrollInfo(bar, 7, &si));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ScrollBarTest, TapsAreToldToTheOwnerWhichMovesTheBar) {
  HWND bar = MakeBar(SBS_VERT);
  struct Case {
    int y;
    int code;
  } cases[] = {{5, SB_LINEUP}, {295, SB_LINEDOWN}, {40, SB_PAGEUP}, {260, SB_PAGEDOWN}};
  for (const Case& c : cases) {
    // The bar stays at 40 from case to case, so the thumb lies between y 40 and y 260 each time.
    notices_.clear();
    Tap(bar, 15, c.y);
    ASSERT_EQ(notices_.size(), 2u) << c.y;
    EXPECT_EQ(notices_[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(notices_[0].code, static_cast<UINT>(c.code));
    EXPECT_EQ(notices_[1].code, static_cast<UINT>(SB_ENDSCROLL));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40);  // the bar itself does not move
  }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
  HWND bar = MakeBar(0);
  Key(bar, VK_RIGHT);
  EXPECT_EQ(Count(WM_HSCROLL, SB_LINEDOWN), 1);
  Key(bar, VK_HOME);
  EXPECT_EQ(Count(WM_HSCROLL, SB_TOP), 1);
  notices_.clear();

  // Find the thumb by its picture: the face colour between the arrows.
  int thumb = -1;
  // The first face-coloured pixel is taken as the thumb's left edge; 5 more puts the press inside
  // it.
  for (int x = 40; x < 260 && thumb < 0; ++x)
    if (Pixel(bar, x, 15) == GetSysColor(COLOR_BTNFACE)) thumb = x + 5;
  ASSERT_GT(thumb, 0);
  SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumb, 15));
  SendMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(thumb + 60, 15));
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  // Read before the button goes up: during the drag only the tracking position moves.
  GetScrollInfo(bar, SB_CTL, &si);
  EXPECT_EQ(si.nPos, 40);
  EXPECT_GT(si.nTrackPos, 40);
  SendMessage(bar, WM_LBUTTONUP, 0, MAKELPARAM(thumb + 60, 15));
  ASSERT_GE(notices_.size(), 3u);
  EXPECT_EQ(notices_[0].code, static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_EQ(notices_[0].pos, si.nTrackPos);
  EXPECT_EQ(Count(WM_HSCROLL, SB_THUMBPOSITION), 1);
  EXPECT_EQ(notices_.back().code, static_cast<UINT>(SB_ENDSCROLL));
}

}  // namespace
}  // namespace vorbel::test
