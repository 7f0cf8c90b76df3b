/*
 * Drives the trackbar and the progress bar by window messages and checks the positions they answer
 * with. Mouse and key input goes to the trackbar, whose scroll messages to the parent are read
 * back from notices_. The progress bar is also checked by the pixels it paints.
 */
#include "tests/platform/ControlTestSupport.h"

namespace vorbel::test {
namespace {

using SliderTest = ControlTest;

TEST_F(SliderTest, DraggingTheThumbTracksThenReportsThePosition) {
  HWND t = Make(u"msctls_trackbar32", u"", TBS_AUTOTICKS, 10, 10, 220, 40, 40);
  SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
  SendMessage(t, TBM_SETTICFREQ, 50, 0);
  // Ticks at 0, 50, 100, 150 and 200: both ends count.
  EXPECT_EQ(SendMessage(t, TBM_GETNUMTICS, 0, 0), 5);
  RECT thumb{}, channel{};
  SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  int y = (thumb.top + thumb.bottom) / 2, x = (thumb.left + thumb.right) / 2;
  int mid = (channel.left + channel.right) / 2;
  SendMessage(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  // The thumb is held at its centre and starts at position 0, so moving it by half the channel's
  // length gives half the range, 100 of 200.
  SendMessage(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + mid - channel.left, y));
  SendMessage(t, WM_LBUTTONUP, 0, MAKELPARAM(x + mid - channel.left, y));
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 100);
  // Guards the indexing below.
  ASSERT_GE(notices_.size(), 3u);
  EXPECT_EQ(notices_[0].message, static_cast<UINT>(WM_HSCROLL));
  EXPECT_EQ(notices_[0].code, static_cast<UINT>(TB_THUMBTRACK));
  EXPECT_EQ(notices_[0].pos, 100);
  EXPECT_EQ(Count(WM_HSCROLL, TB_THUMBPOSITION), 1);
  EXPECT_EQ(Count(WM_HSCROLL, TB_ENDTRACK), 1);
}

TEST_F(SliderTest, KeysAndTapsBesideTheThumbMoveByLineAndPage) {
  HWND t = Make(u"msctls_trackbar32", u"", 0, 10, 10, 220, 40, 41);
  SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 6000));
  SendMessage(t, TBM_SETPAGESIZE, 0, 1000);
  SendMessage(t, TBM_SETLINESIZE, 0, 100);
  Key(t, VK_RIGHT);
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 100);
  // At 100 of 6000 the thumb is still near the left end, so x = 200 lies beyond it and the tap
  // adds one page: 100 + 1000 = 1100.
  Tap(t, 200, 20);
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 1100);
  Key(t, VK_END);
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 6000);
  SendMessage(t, TBM_SETPOS, TRUE, 9999);
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 6000);
}

TEST_F(SliderTest, ProgressBarClampsAndFillsUpToThePosition) {
  HWND p = Make(u"msctls_progress32", u"", WS_BORDER, 10, 60, 200, 20, 42);
  SendMessage(p, PBM_SETRANGE32, 0, 10);
  EXPECT_EQ(SendMessage(p, PBM_SETPOS, 5, 0), 0);
  // PBM_SETPOS answers with the position before the call, here 5; the 50 itself is cut to the
  // upper limit, 10.
  EXPECT_EQ(SendMessage(p, PBM_SETPOS, 50, 0), 5);
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 10);
  SendMessage(p, PBM_SETPOS, 5, 0);
  RECT rc{};
  GetClientRect(p, &rc);
  // At 5 of 10 the fill ends halfway, so the point at one quarter is filled and the one at three
  // quarters is not.
  EXPECT_EQ(Pixel(p, rc.right / 4, rc.bottom / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_NE(Pixel(p, rc.right * 3 / 4, rc.bottom / 2), GetSysColor(COLOR_HIGHLIGHT));
}

}  // namespace
}  // namespace vorbel::test
