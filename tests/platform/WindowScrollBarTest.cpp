// A window's own scroll bars on the offscreen screen: shown and hidden by
// their range, taking their room from the client area, drawn at the edge,
// and turning taps and drags into WM_VSCROLL / WM_HSCROLL.
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/Thread.h"
#include "platform/system/TickCount.h"
#include "tests/platform/TapSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace vorbel::test;

// One scroll message as the window got it. The position comes from the high word of wParam and so
// holds 16 bits at most, which is why thumb tracking is also noted in trackPositions_. The
// defaulted equality lets a test compare whole sequences and count one kind of note.
struct ScrollNote {
  UINT message;
  int code;
  int pos;
  bool operator==(const ScrollNote&) const = default;
};

// The parent sits at the screen's origin, so its client coordinates are screen coordinates too.
// window_ has no border and covers x 20 to 320 and y 20 to 420, the source of the sums in the
// pixel checks.
class WindowScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    top_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640);
    // The hook only takes notes and returns false for every message, the scroll messages included;
    // it never moves the position itself.
    window_ = MakePaintWindow(top_, WS_CHILD | WS_VISIBLE, 20, 20, 300, 400, [this](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT*) {
      if (msg == WM_VSCROLL || msg == WM_HSCROLL) notes_.push_back({msg, LOWORD(wp), static_cast<int>(HIWORD(wp))});
      // nTrackPos follows the thumb only while a drag runs, so it has to be asked for from inside
      // the message.
      if (msg == WM_VSCROLL && LOWORD(wp) == SB_THUMBTRACK) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(window_, SB_VERT, &si);
        trackPositions_.push_back(si.nTrackPos);
      }
      return false;
    });
    // Serves for both bars: the tests also take it as the height of the horizontal one.
    bar_ = GetSystemMetrics(SM_CXVSCROLL);
  }
  // window_ and the other children the tests make under top_ are destroyed along with it.
  void TearDown() override { DestroyWindow(top_); }

  // Sets the range from 0 to max, both ends included, and leaves the position out of the mask. The
  // last position is max - page + 1: 999 with a page of 400 gives 600.
  void SetRange(int bar, int max, UINT page, UINT extra = 0) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | extra, 0, max, page, 0, 0};
    SetScrollInfo(window_, bar, &si, TRUE);
  }
  RECT Client() const {
    RECT rc{};
    GetClientRect(window_, &rc);
    return rc;
  }
  // A point of the window rectangle, in screen coordinates, from its bottom right.
  POINT FromBottomRight(int dx, int dy) const {
    // The window rectangle is needed here, since the bars lie outside the client area.
    RECT wr{};
    GetWindowRect(window_, &wr);
    return POINT{wr.right - dx, wr.bottom - dy};
  }
  // Press and Move only post their input; it is handled when Release, or the test itself, pumps
  // the messages.
  void Press(POINT pt) { platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON); }
  void Move(POINT pt) { platform::gui::PostMouseInput(WM_MOUSEMOVE, pt, MK_LBUTTON); }
  void Release(POINT pt) {
    platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
    PumpMessages();
  }

  HWND top_ = nullptr;
  HWND window_ = nullptr;
  int bar_ = 0;
  std::vector<ScrollNote> notes_;
  std::vector<int> trackPositions_;
};

TEST_F(WindowScrollBarTest, ARangeLargerThanThePageShowsTheBarAtTheEdge) {
  EXPECT_EQ(Client().right, 300);
  // 0 to 999 is 1000 units against a page of 400, so the content does not fit.
  SetRange(SB_VERT, 999, 400);
  EXPECT_TRUE(GetWindowLong(window_, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(Client().right, 300 - bar_);
  EXPECT_EQ(Client().bottom, 400);
  // Drawn at the right edge, the thumb near the top; the client keeps its colour.
  EXPECT_EQ(ScreenPixel(top_, {20 + 300 - bar_ / 2, 20 + bar_ + 4}), GetSysColor(COLOR_3DFACE));
  // The thumb takes about 400/1000 of the track and starts at its top, so 300 pixels down there is
  // bare track.
  EXPECT_EQ(ScreenPixel(top_, {20 + 300 - bar_ / 2, 20 + 300}), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(ScreenPixel(window_, {10, 10}), GetSysColor(COLOR_WINDOW));

  // Both bars: the horizontal one along the bottom, a corner between them.
  SetRange(SB_HORZ, 599, 100);
  EXPECT_EQ(Client().bottom, 400 - bar_);
  // A range that fits hides a bar again; SIF_DISABLENOSCROLL keeps it, greyed.
  SetRange(SB_HORZ, 99, 100);
  EXPECT_FALSE(GetWindowLong(window_, GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(Client().bottom, 400);
  SetRange(SB_VERT, 99, 400, SIF_DISABLENOSCROLL);
  EXPECT_TRUE(GetWindowLong(window_, GWL_STYLE) & WS_VSCROLL);
  // The same range without the flag hides the bar: the flag counts for its own call and is not
  // remembered.
  SetRange(SB_VERT, 99, 400);
  EXPECT_EQ(Client().right, 300);
}

TEST_F(WindowScrollBarTest, PositionsStayInsideTheRangeLessThePage) {
  SetRange(SB_VERT, 999, 400);
  // The call returns the old position, 0, and cuts 700 down to 999 - 400 + 1 = 600.
  EXPECT_EQ(SetScrollPos(window_, SB_VERT, 700, TRUE), 0);
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 600);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(window_, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 999);
  EXPECT_EQ(si.nPage, 400u);
  // With no drag running, the track position equals the position.
  EXPECT_EQ(si.nTrackPos, 600);
  int lo = -1, hi = -1;
  // The page of 400 stays in force, so the last position becomes 500 - 400 + 1 = 101 and the old
  // 600 is pulled back to it.
  EXPECT_TRUE(SetScrollRange(window_, SB_VERT, 0, 500, TRUE));
  EXPECT_TRUE(GetScrollRange(window_, SB_VERT, &lo, &hi));
  EXPECT_EQ(hi, 500);
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 101);
  // Errors: an unknown bar, a window that is gone.
  SetLastError(0);
  EXPECT_EQ(SetScrollInfo(window_, 9, &si, TRUE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetScrollInfo(reinterpret_cast<HWND>(0x1234), SB_VERT, &si));
  EXPECT_FALSE(GetScrollInfo(window_, SB_VERT, nullptr));
}

TEST_F(WindowScrollBarTest, TapsOnTheArrowsAndTheTrackAskTheWindowToScroll) {
  SetRange(SB_VERT, 999, 200);
  PumpMessages();
  Press(FromBottomRight(bar_ / 2, bar_ / 2));  // the down arrow
  Release(FromBottomRight(bar_ / 2, bar_ / 2));
  Press(FromBottomRight(bar_ / 2, 100));  // the track below the thumb
  Release(FromBottomRight(bar_ / 2, 100));
  // Each tap gives one action and one SB_ENDSCROLL. The position is 0 in all of them, as only the
  // thumb codes carry one.
  EXPECT_EQ(notes_, (std::vector<ScrollNote>{{WM_VSCROLL, SB_LINEDOWN, 0},
                                             {WM_VSCROLL, SB_ENDSCROLL, 0},
                                             {WM_VSCROLL, SB_PAGEDOWN, 0},
                                             {WM_VSCROLL, SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 0);  // the bar waits for the window to set it
  EXPECT_EQ(GetCapture(), nullptr);

  // A greyed bar takes no taps.
  notes_.clear();
  EXPECT_TRUE(EnableScrollBar(window_, SB_VERT, ESB_DISABLE_BOTH));
  Press(FromBottomRight(bar_ / 2, bar_ / 2));
  Release(FromBottomRight(bar_ / 2, bar_ / 2));
  EXPECT_TRUE(notes_.empty());
}

TEST_F(WindowScrollBarTest, AHeldArrowRepeatsUntilLetGo) {
  SetRange(SB_VERT, 999, 200);
  PumpMessages();
  POINT arrow = FromBottomRight(bar_ / 2, bar_ / 2);
  Press(arrow);
  auto lines = [&] { return std::count(notes_.begin(), notes_.end(), ScrollNote{WM_VSCROLL, SB_LINEDOWN, 0}); };
  // The unsigned difference stays right when the tick count wraps; ten seconds is the limit if no
  // repeats come.
  const DWORD start = GetTickCount();
  while (lines() < 3 && GetTickCount() - start < 10000) {
    // Waits on no handles, so it wakes for input or after 20 ms, and the pump then delivers the
    // repeats that are due.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PumpMessages();
  }
  Release(arrow);
  EXPECT_GE(lines(), 3);
  // Release has already pumped, so this count includes the SB_ENDSCROLL.
  size_t held = notes_.size();
  EXPECT_EQ(notes_.back().code, SB_ENDSCROLL);
  Sleep(150);  // past a step: the repeat has stopped
  PumpMessages();
  EXPECT_EQ(notes_.size(), held);
}

TEST_F(WindowScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
  SetRange(SB_VERT, 999, 200);
  PumpMessages();
  RECT wr{};
  GetWindowRect(window_, &wr);
  int x = wr.right - bar_ / 2;
  POINT grab{x, wr.top + bar_ + 5};  // just inside the thumb at the top of the track
  Press(grab);
  Move(POINT{x, grab.y + 60});
  Move(POINT{x, grab.y + 120});
  Release(POINT{x, grab.y + 120});
  ASSERT_GE(notes_.size(), 4u);
  EXPECT_EQ(notes_.front().code, SB_THUMBTRACK);
  // SB_ENDSCROLL comes last, so the final position is the note before it.
  ScrollNote last = notes_[notes_.size() - 2];
  EXPECT_EQ(last.code, SB_THUMBPOSITION);
  // The last position is 800. Even if the track had all 400 pixels, the thumb would take 80 and
  // 120 of the other 320 would mean 300; the arrows shorten the track and raise that.
  EXPECT_GT(last.pos, 200);
  EXPECT_EQ(notes_.back().code, SB_ENDSCROLL);
  ASSERT_FALSE(trackPositions_.empty());
  EXPECT_EQ(trackPositions_.back(), last.pos);  // the 32-bit track position agrees
}

TEST_F(WindowScrollBarTest, ShowScrollBarTellsTheNewClientSize) {
  std::vector<LONG> widths;
  HWND w = MakePaintWindow(top_, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT*) {
    if (msg == WM_SIZE) widths.push_back(LOWORD(lp));
    return false;
  });
  EXPECT_TRUE(ShowScrollBar(w, SB_VERT, TRUE));
  EXPECT_TRUE(ShowScrollBar(w, SB_VERT, TRUE));  // no change, no news
  EXPECT_TRUE(ShowScrollBar(w, SB_BOTH, FALSE));
  // Two sizes only: the second show changes nothing, and SB_BOTH hides the one bar that was there.
  EXPECT_EQ(widths, (std::vector<LONG>{200 - bar_, 200}));
}

TEST_F(WindowScrollBarTest, TheFrameworkWindowOffersTheSameCalls) {
  CWnd* wnd = CWnd::FromHandle(window_);
  // cbSize stays 0 here, and below the mask too: the member calls have to succeed without them,
  // unlike the plain functions used above.
  SCROLLINFO si{};
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 499;
  si.nPage = 100;
  ASSERT_TRUE(wnd->SetScrollInfo(SB_VERT, &si, FALSE));
  // The limit is the last reachable position, 499 - 100 + 1, not the range's end.
  EXPECT_EQ(wnd->GetScrollLimit(SB_VERT), 400);
  wnd->SetScrollPos(SB_VERT, 50);
  EXPECT_EQ(wnd->GetScrollPos(SB_VERT), 50);
  SCROLLINFO out{};
  ASSERT_TRUE(wnd->GetScrollInfo(SB_VERT, &out));
  EXPECT_EQ(out.nPos, 50);
  wnd->ShowScrollBar(SB_VERT, FALSE);
  EXPECT_FALSE(wnd->GetStyle() & WS_VSCROLL);
  // ScrollWindow without a rectangle moves the children, also those out of sight.
  HWND below = MakePaintWindow(window_, WS_CHILD | WS_VISIBLE, 10, 450, 50, 20);
  // The child starts at y 450, below the 400 pixel client area, and must still move to 350.
  wnd->ScrollWindow(0, -100);
  RECT rc{};
  GetWindowRect(below, &rc);
  POINT pt{rc.left, rc.top};
  ScreenToClient(window_, &pt);
  EXPECT_EQ(pt.y, 350);
}

TEST_F(WindowScrollBarTest, ControlsKeepTheirOwnBars) {
  platform::controls::RegisterControlClasses();
  HWND list = CreateWindowEx(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100, top_, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  RECT rc{};
  GetClientRect(list, &rc);
  // WS_VSCROLL from the start takes no room here: a list box keeps its bar inside its client area,
  // so the width stays 100. Setting a range below must not narrow it either.
  EXPECT_EQ(rc.right, 100);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 500, 10, 0, 0};
  SetScrollInfo(list, SB_VERT, &si, TRUE);
  GetClientRect(list, &rc);
  EXPECT_EQ(rc.right, 100);
}

}  // namespace
