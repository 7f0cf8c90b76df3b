// A scroll view over a drawing taller than its window, on the offscreen
// screen: the scroll requests, the limits, what is drawn where, and the
// children moving with the contents.
#include "platform/gui/MessageMap.h"
#include "platform/gui/ScrollView.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/platform/TapSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vorbel::test;

// Stripes 100 pixels high, each of its own colour.
COLORREF StripeColor(int stripe) { return RGB(10 * stripe, 255 - 10 * stripe, 100); }

class CStripesView : public CScrollView {
 public:
  // Draws the whole contents, 20 stripes of 100 making the 2000 of the scroll size, in the
  // drawing's own coordinates. It never looks at the scroll position, so a stripe found elsewhere
  // on the screen was moved there by the view.
  void OnDraw(CDC* pDC) override {
    for (int i = 0; i < 20; ++i) pDC->FillSolidRect(0, i * 100, 400, 100, StripeColor(i));
  }
  // An MFC view deletes itself at this point by default, which must not happen to a member of the
  // fixture.
  void PostNcDestroy() override {}  // owned by the test
};

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    ASSERT_TRUE(top_.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr));
    // The view is 500 high over contents of 2000, so the position runs from 0 to 1500. In MM_TEXT
    // a unit is a pixel, and the sizes compare directly with the window's.
    ASSERT_TRUE(view_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 500), &top_, 1));
    // Narrower than the view less its vertical bar: no horizontal scrolling.
    view_.SetScrollSizes(MM_TEXT, CSize(400, 2000), CSize(400, 400), CSize(400, 20));
  }
  void TearDown() override {
    // The child goes before its parent, while its own window is still there to destroy.
    view_.DestroyWindow();
    top_.DestroyWindow();
  }
  LONG Pos() const { return view_.GetScrollPosition().y; }
  COLORREF Pixel(int x, int y) { return ScreenPixel(view_.m_hWnd, {x, y}); }

  CWnd top_;
  CStripesView view_;
};

TEST_F(ScrollViewTest, ScrollRequestsMoveThePositionWithinItsLimits) {
  struct Step {
    int code;
    int pos;
    LONG expected;
  };
  // The steps share one view, each starting where the last one ended, so their order matters: 0 +
  // 20 = 20, then 20 + 400 = 420. The requests past an end, such as 9000, stop at 1500 or 0.
  const Step steps[] = {
      {SB_LINEDOWN, 0, 20},   {SB_PAGEDOWN, 0, 420},  {SB_THUMBTRACK, 1000, 1000}, {SB_THUMBPOSITION, 1200, 1200},
      {SB_BOTTOM, 0, 1500},   {SB_LINEDOWN, 0, 1500}, {SB_PAGEUP, 0, 1100},        {SB_LINEUP, 0, 1080},
      {SB_TOP, 0, 0},         {SB_LINEUP, 0, 0},      {SB_THUMBTRACK, 9000, 1500}, {SB_ENDSCROLL, 0, 1500},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "code " << s.code << " pos " << s.pos);
    // The request code travels in the low word and the thumb's position in the high word.
    view_.SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.pos), 0);
    EXPECT_EQ(Pos(), s.expected);
  }
  int mode = 0;
  SIZE total{}, page{}, line{};
  view_.GetDeviceScrollSizes(mode, total, page, line);
  EXPECT_EQ(mode, MM_TEXT);
  EXPECT_EQ(total.cy, 2000);
  EXPECT_EQ(page.cy, 400);
  EXPECT_EQ(line.cy, 20);
  // The limit comes from the window's height, 2000 - 500, and not from the page step of 400;
  // across there is nothing to scroll.
  EXPECT_EQ(view_.GetScrollLimit(), CSize(0, 1500));
}

TEST_F(ScrollViewTest, TheDrawingMovesUpAsTheViewScrollsDown) {
  EXPECT_EQ(Pixel(10, 10), StripeColor(0));
  view_.ScrollToPosition(CPoint(0, 1000));
  // Row 10 of the window shows row 1010 of the drawing, in stripe 10, and row 150 shows 1150, in
  // stripe 11.
  EXPECT_EQ(Pixel(10, 10), StripeColor(10));
  EXPECT_EQ(Pixel(10, 150), StripeColor(11));
  view_.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  // Before the line step this row showed 1085, still stripe 10, so the check fails if the picture
  // did not move.
  EXPECT_EQ(Pixel(10, 85), StripeColor(11));  // 1020 + 85 lies in stripe 11
}

TEST_F(ScrollViewTest, ItsBarShowsThePositionAndTakesTaps) {
  EXPECT_TRUE(view_.GetStyle() & WS_VSCROLL);
  EXPECT_FALSE(view_.GetStyle() & WS_HSCROLL);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(::GetScrollInfo(view_.m_hWnd, SB_VERT, &si));
  // The bar's range counts from 0, hence 2000 - 1, and its page is the visible height. Together
  // they give the view's own limit: 1999 - 500 + 1 = 1500.
  EXPECT_EQ(si.nMax, 1999);
  EXPECT_EQ(si.nPage, 500u);
  // A tap on the down arrow at the bottom right of the view's window.
  CRect wr;
  view_.GetWindowRect(&wr);
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  // Half a bar's width in from both edges is the middle of the arrow; with no horizontal bar the
  // arrow reaches down to the corner.
  POINT arrow{wr.right - bar / 2, wr.bottom - bar / 2};
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, arrow, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, arrow, 0);
  // The taps are only queued until the messages are pumped.
  PumpMessages();
  EXPECT_EQ(Pos(), 20);
  EXPECT_EQ(::GetScrollPos(view_.m_hWnd, SB_VERT), 20);
  view_.ScrollToPosition(CPoint(0, 1000));
  // Scrolling from code must move the bar's thumb too, not just the contents.
  EXPECT_EQ(::GetScrollPos(view_.m_hWnd, SB_VERT), 1000);
}

TEST_F(ScrollViewTest, ChildrenMoveWithTheContentsAndAResizeKeepsThePositionValid) {
  CWnd child;
  ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE, 10, 300, 50, 20, view_.m_hWnd,
                             reinterpret_cast<HMENU>(7)));
  view_.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  CRect rc;
  child.GetWindowRect(&rc);
  view_.ScreenToClient(&rc);
  // The child's place is real window coordinates, so one page down takes it from 300 to -100,
  // above the view's top.
  EXPECT_EQ(rc.top, 300 - 400);
  view_.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  view_.MoveWindow(0, 0, 480, 1800);
  // From 1500 the position falls to the new limit, 2000 - 1800 = 200.
  EXPECT_EQ(Pos(), 200);  // the taller window needs less scrolling
  view_.MoveWindow(0, 0, 480, 2400);
  // A window taller than the contents leaves nothing to scroll, and the limit is 0 rather than
  // 2000 - 2400.
  EXPECT_EQ(Pos(), 0);
  child.DestroyWindow();
}

}  // namespace
