// The scrolling dialog base on the offscreen screen: a panel whose controls
// reach below its client area gets a scroll bar, taps on the bar scroll the
// controls, enlarging removes the bar, the focused control is kept in view,
// and a height change sets the page step.
#include "ui/pages/ScrollDialog.h"

#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Screen.h"
#include "tests/fixtures/ui/ui_test_dialogs.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using ui_test::Tap;
using vorbel::test::PumpMessages;

constexpr int kTopId = 101;
constexpr int kBottomId = 102;

class CPanel : public CScrollDialog {
 public:
  explicit CPanel(CWnd* parent) : CScrollDialog(IDD_UT_CHILD, parent) {}
  // What a derived panel does at the end of its initialisation.
  void Ready() {
    UpdateScrollRange();
    m_bReady = TRUE;
  }
};

class ScrollDialogTest : public ui_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr));
    bar_ = GetSystemMetrics(SM_CXVSCROLL);
  }
  void TearDown() override {
    if (panel_.m_hWnd) panel_.DestroyWindow();
    host_.DestroyWindow();
  }
  // A panel of the given client height whose lowest control ends at `bottom`.
  void Open(int height, int bottom) {
    ASSERT_TRUE(panel_.Create(IDD_UT_CHILD, &host_));
    panel_.MoveWindow(0, 0, 200, height);
    Control(kTopId, 10, 30);
    Control(kBottomId, bottom - 30, bottom);
    panel_.ShowWindow(SW_SHOW);
    panel_.Ready();
    PumpMessages();
  }
  void Control(int id, int top, int bottom) {
    ::CreateWindowEx(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, top, 100, bottom - top, panel_.m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  int TopOf(int id) const {
    CRect rc;
    ::GetWindowRect(::GetDlgItem(panel_.m_hWnd, id), &rc);
    panel_.ScreenToClient(&rc);
    return rc.top;
  }
  int Pos() const { return ::GetScrollPos(panel_.m_hWnd, SB_VERT); }
  bool HasBar() const { return (panel_.GetStyle() & WS_VSCROLL) != 0; }
  // A point on the bar, `fromBottom` pixels above the panel's bottom edge.
  POINT OnBar(int fromBottom) const {
    CRect wr;
    panel_.GetWindowRect(&wr);
    return POINT{wr.right - bar_ / 2, wr.bottom - fromBottom};
  }
  void TapAndPump(POINT pt) {
    Tap(pt);
    PumpMessages();
  }

  CWnd host_;
  CPanel panel_{&host_};
  int bar_ = 0;
};

TEST_F(ScrollDialogTest, ControlsBelowTheClientAreaGetABarWhoseTapsScrollThem) {
  Open(268, 300);
  ASSERT_TRUE(HasBar());
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, -1, -1, 0, -1, 0};
  ASSERT_TRUE(::GetScrollInfo(panel_.m_hWnd, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 300);
  EXPECT_EQ(si.nPage, 268u);  // the part in view
  CRect client;
  panel_.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 200 - bar_);

  TapAndPump(OnBar(bar_ / 2));  // the down arrow: a line of 10
  EXPECT_EQ(Pos(), 10);
  EXPECT_EQ(TopOf(kBottomId), 270 - 10);
  EXPECT_EQ(TopOf(kTopId), 0);
  TapAndPump(OnBar(268 - bar_ / 2));  // the up arrow
  EXPECT_EQ(Pos(), 0);
  EXPECT_EQ(TopOf(kTopId), 10);
  // Past the end the controls move only as far as the bar can go: the
  // lowest one then ends at the bottom edge, with no empty room below it.
  panel_.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(Pos(), 300 - 268 + 1);
  EXPECT_EQ(TopOf(kBottomId), 270 - Pos());
  EXPECT_EQ(TopOf(kBottomId) + 30, 268 - 1);
}

TEST_F(ScrollDialogTest, EnlargingSoThatAllFitsRemovesTheBarAndScrollsToTheTop) {
  Open(268, 300);
  panel_.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), 0);
  ASSERT_EQ(Pos(), 20);
  panel_.MoveWindow(0, 0, 200, 400);
  EXPECT_FALSE(HasBar());
  EXPECT_EQ(Pos(), 0);
  EXPECT_EQ(TopOf(kTopId), 10);
  EXPECT_EQ(TopOf(kBottomId), 270);
  CRect client;
  panel_.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 200);
  // Smaller again: the bar comes back, from the top.
  panel_.MoveWindow(0, 0, 200, 150);
  EXPECT_TRUE(HasBar());
  EXPECT_EQ(Pos(), 0);
}

TEST_F(ScrollDialogTest, TabbingToAHiddenControlScrollsItIntoViewOnTheNextRecomputation) {
  Open(268, 300);
  panel_.GotoDlgCtrl(panel_.GetDlgItem(kTopId));
  panel_.NextDlgCtrl();
  ASSERT_EQ(::GetDlgCtrlID(::GetFocus()), kBottomId);
  panel_.UpdateScrollRange();
  EXPECT_EQ(Pos(), 300 - 268);  // its bottom edge on the client's, the top control out of view
  EXPECT_EQ(TopOf(kBottomId) + 30, 268);
  // Moved further down, it is followed just as far.
  panel_.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  ::SetWindowPos(::GetDlgItem(panel_.m_hWnd, kBottomId), nullptr, 10, 300, 100, 30, SWP_NOZORDER);
  panel_.UpdateScrollRange();
  EXPECT_EQ(TopOf(kBottomId) + 30, 268);
}

TEST_F(ScrollDialogTest, AHeightChangeSetsThePageStep) {
  struct Case {
    int height;
    int step;
  } cases[] = {{320, 213}, {80, 64}};
  Open(500, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    panel_.SendMessage(WM_VSCROLL, SB_TOP, 0);
    panel_.MoveWindow(0, 0, 200, c.height);  // as a rotation does
    PumpMessages();
    TapAndPump(OnBar(bar_ + 4));  // the track just above the down arrow
    EXPECT_EQ(Pos(), c.step);
    EXPECT_EQ(TopOf(kTopId), 10 - c.step);
  }
}

TEST_F(ScrollDialogTest, BeforeItIsReadySizeChangesLeaveTheRangeAlone) {
  ASSERT_TRUE(panel_.Create(IDD_UT_CHILD, &host_));
  Control(kBottomId, 470, 500);
  panel_.MoveWindow(0, 0, 200, 300);
  EXPECT_FALSE(HasBar());
}

}  // namespace
