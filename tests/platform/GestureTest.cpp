// Tap-and-hold through SHRecognizeGesture with input posted as a screen host
// posts it: a hold gives the context-menu gesture, a tap or a slide does not.
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/Gesture.h"
#include "platform/shell/Toolbar.h"
#include "tests/platform/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vorbel::test;

class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    parent_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                              [this](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
                                if (msg == WM_NOTIFY) {
                                  auto* nm = reinterpret_cast<NMRGINFO*>(l);
                                  if (nm->hdr.code == GN_CONTEXTMENU) notes_.push_back(*nm);
                                }
                                return false;
                              });
    child_ = MakePaintWindow(parent_, WS_CHILD | WS_VISIBLE, 40, 100, 200, 200);
    SetWindowLong(child_, GWL_ID, 77);
    PumpMessages();
  }
  void TearDown() override {
    platform::gui::SetKeyDown(VK_RBUTTON, false);
    platform::gui::SetKeyDown(VK_LBUTTON, false);
    // The stylus is lifted: else the thread's queue, which took the press,
    // holds the button down for the tests that follow.
    platform::gui::PostMouseInput(WM_LBUTTONUP, Screen({50, 60}), 0);
    PumpMessages();
    DestroyWindow(parent_);
    PumpMessages();
  }

  // The stylus goes down at (50, 60) of the child; the control has taken
  // the press from its queue, as its WM_LBUTTONDOWN handler would have.
  void PressAndTake() {
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, Screen({50, 60}), MK_LBUTTON);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  }
  POINT Screen(POINT pt) const {
    ClientToScreen(child_, &pt);
    return pt;
  }
  DWORD Recognize(DWORD flags) {
    SHRGINFO info{sizeof(SHRGINFO), child_, {50, 60}, flags};
    return SHRecognizeGesture(&info);
  }

  HWND parent_ = nullptr;
  HWND child_ = nullptr;
  std::vector<NMRGINFO> notes_;
};

TEST_F(GestureTest, AHoldGivesTheContextMenuGestureInReturnCommandMode) {
  PressAndTake();
  EXPECT_EQ(Recognize(SHRG_RETURNCMD | SHRG_NOANIMATION), GN_CONTEXTMENU);
  EXPECT_TRUE(notes_.empty());
}

TEST_F(GestureTest, WhatEndsTheWatchDecidesAndStaysQueued) {
  struct Case {
    const char* name;
    UINT message;
    POINT at;  // child coordinates
    DWORD expected;
  };
  const Case cases[] = {
      {"a quick tap", WM_LBUTTONUP, {50, 60}, 0},
      {"a slide away", WM_MOUSEMOVE, {90, 60}, 0},
      {"a tremble within the tolerance", WM_MOUSEMOVE, {52, 61}, GN_CONTEXTMENU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressAndTake();
    platform::gui::PostMouseInput(c.message, Screen(c.at), c.message == WM_MOUSEMOVE ? MK_LBUTTON : 0);
    EXPECT_EQ(Recognize(SHRG_RETURNCMD), c.expected);
    MSG msg;
    EXPECT_EQ(PeekMessage(&msg, nullptr, c.message, c.message, PM_REMOVE) != FALSE, c.expected == 0);
    platform::gui::PostMouseInput(WM_LBUTTONUP, Screen(c.at), 0);
    PumpMessages();
  }
}

TEST_F(GestureTest, NotifyParentSendsCode1000WithTheScreenPoint) {
  PressAndTake();
  ASSERT_EQ(Recognize(SHRG_RETURNCMD | SHRG_NOANIMATION), GN_CONTEXTMENU);
  // The second call, stylus still down, answers at once.
  EXPECT_EQ(Recognize(SHRG_NOTIFYPARENT), GN_CONTEXTMENU);
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].hdr.hwndFrom, child_);
  EXPECT_EQ(notes_[0].hdr.idFrom, 77u);
  POINT expected = Screen({50, 60});
  EXPECT_EQ(notes_[0].ptAction.x, expected.x);
  EXPECT_EQ(notes_[0].ptAction.y, expected.y);
}

TEST_F(GestureTest, APressWithTheRightButtonHeldIsAFinishedHold) {
  platform::gui::SetKeyDown(VK_RBUTTON, true);
  PressAndTake();
  platform::gui::PostMouseInput(WM_LBUTTONUP, Screen({50, 60}), 0);  // even an early lift
  EXPECT_EQ(Recognize(SHRG_NOTIFYPARENT), GN_CONTEXTMENU);
  EXPECT_EQ(notes_.size(), 1u);
}

// Each press is a gesture of its own: after a hold has ended, the next press
// at the very same pixel starts a new watch, which a slide (the start of a
// drag) ends without the menu.
TEST_F(GestureTest, AHoldThatEndedIsNotTheNextPressAtTheSamePixel) {
  PressAndTake();
  ASSERT_EQ(Recognize(SHRG_RETURNCMD), GN_CONTEXTMENU);
  ASSERT_EQ(Recognize(SHRG_NOTIFYPARENT), GN_CONTEXTMENU);
  platform::gui::PostMouseInput(WM_LBUTTONUP, Screen({50, 60}), 0);
  PumpMessages();

  PressAndTake();
  platform::gui::PostMouseInput(WM_MOUSEMOVE, Screen({90, 60}), MK_LBUTTON);
  EXPECT_EQ(Recognize(SHRG_RETURNCMD), 0u);
  EXPECT_EQ(Recognize(SHRG_NOTIFYPARENT), 0u);
  EXPECT_EQ(notes_.size(), 1u) << "only the first press was a hold";
  platform::gui::PostMouseInput(WM_LBUTTONUP, Screen({90, 60}), 0);
  PumpMessages();
}

// The desktop's right button: a click is over (button up, release queued)
// long before a busy window handles its press, which is a hold all the same.
TEST_F(GestureTest, AQuickRightClickIsAHoldWhenItsPressIsHandledLate) {
  platform::gui::SetKeyDown(VK_RBUTTON, true);
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, Screen({50, 60}), MK_LBUTTON);
  platform::gui::SetKeyDown(VK_RBUTTON, false);
  platform::gui::PostMouseInput(WM_LBUTTONUP, Screen({50, 60}), 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(Recognize(SHRG_RETURNCMD), GN_CONTEXTMENU);
  PumpMessages();
  // The release taken, a left press is a left press again.
  PressAndTake();
  platform::gui::PostMouseInput(WM_LBUTTONUP, Screen({50, 60}), 0);
  EXPECT_EQ(Recognize(SHRG_RETURNCMD), 0u);
  PumpMessages();
}

TEST_F(GestureTest, ABadRecordIsRefused) {
  SHRGINFO info{sizeof(SHRGINFO) - 1, child_, {1, 1}, SHRG_RETURNCMD};
  EXPECT_EQ(SHRecognizeGesture(&info), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SHRecognizeGesture(nullptr), 0u);
}

}  // namespace

namespace {

// The tree and list views hand their taps to the shell's recognizer: a hold
// on an item tells their parent, with the item.
TEST_F(GestureTest, AHoldOnATreeItemTellsTheParentWithTheItem) {
  platform::shell::RegisterShellClasses();
  platform::controls::RegisterControlClasses();
  HWND tree = CreateWindowEx(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE, 0, 300, 240, 200, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(55)), nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  TVINSERTSTRUCT ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<LPTSTR>(u"Call the plumber");
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
  ASSERT_NE(item, nullptr);
  RECT rc{};
  *reinterpret_cast<HTREEITEM*>(&rc) = item;
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc)));
  PumpMessages();

  POINT at{rc.left + 5, (rc.top + rc.bottom) / 2};
  ClientToScreen(tree, &at);
  platform::gui::SetKeyDown(VK_RBUTTON, true);  // the desktop's right button: a finished hold
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, at, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, at, 0);
  PumpMessages();

  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0].hdr.hwndFrom, tree);
  EXPECT_EQ(notes_[0].hdr.idFrom, 55u);
  EXPECT_EQ(notes_[0].dwItemSpec, reinterpret_cast<DWORD_PTR>(item));
  EXPECT_EQ(notes_[0].ptAction.x, at.x);
  EXPECT_EQ(notes_[0].ptAction.y, at.y);
}

}  // namespace
