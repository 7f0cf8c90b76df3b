// What a handler that runs a loop of its own leaves beneath the messages
// that loop takes in: the thread counts the handling in progress, one within
// the other, so that a window can tell it would free what a handler beneath
// still holds; and a command bar that such a message destroys while the bar's
// own menu shows is not touched again when the menu ends (the sanitizers
// watch).
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/shell/CommandBar.h"
#include "tests/platform/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace vorbel::test;

constexpr UINT kOuter = WM_USER + 1, kInner = WM_USER + 2;

class HandlingBeneathTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    platform::shell::RegisterShellClasses();
  }
  void TearDown() override {
    menuHook_.reset();
    ControlTest::TearDown();
  }
  std::optional<platform::gui::ScopedMenuTrackHook> menuHook_;
};

}  // namespace

TEST_F(HandlingBeneathTest, TheThreadCountsTheHandlingsInProgressOneWithinTheOther) {
  std::vector<int> heard;  // the nesting each kInner handling saw
  std::function<void()> beneath;
  HWND window = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == kInner) heard.push_back(platform::gui::MessageNesting());
    if (msg == kOuter && beneath) beneath();
    return msg == kInner || msg == kOuter;
  });
  EXPECT_EQ(platform::gui::MessageNesting(), 0);

  // From the thread's loop, and sent from outside any handling: one.
  PostMessage(window, kInner, 0, 0);
  PumpMessages();
  SendMessage(window, kInner, 0, 0);
  // Sent from another thread while this one waits at its top: one.
  std::thread sender([window] { SendMessage(window, kInner, 0, 0); });
  while (heard.size() < 3) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_SENDMESSAGE);
  sender.join();
  EXPECT_EQ(heard, (std::vector<int>{1, 1, 1}));

  // Beneath a handler: a loop of its own takes a posted message in, a send
  // from within it, a send from another thread while it waits: two.
  heard.clear();
  beneath = [&] {
    PostMessage(window, kInner, 0, 0);
    PumpMessages();
    SendMessage(window, kInner, 0, 0);
    std::thread inner([window] { SendMessage(window, kInner, 0, 0); });
    while (heard.size() < 3) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_SENDMESSAGE);
    inner.join();
  };
  PostMessage(window, kOuter, 0, 0);
  PumpMessages();
  EXPECT_EQ(heard, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(platform::gui::MessageNesting(), 0);
  DestroyWindow(window);
}

TEST_F(HandlingBeneathTest, ACommandBarDestroyedWhileItsMenuShowsIsNotTouchedAgain) {
  HWND bar = CommandBar_Create(nullptr, parent_, 0xE800);
  ASSERT_NE(bar, nullptr);
  HMENU menuBar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, u"&New");
  AppendMenu(menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  ASSERT_TRUE(CommandBar_InsertMenubarEx(bar, nullptr, reinterpret_cast<LPTSTR>(menuBar), 0));
  // While the menu shows, a message its loop takes in closes the bar; then
  // the person leaves the menu.
  bool shown = false;
  menuHook_.emplace([&](HWND, HMENU, int level) {
    if (level != 0) return;
    shown = true;
    PostMessage(bar, WM_CLOSE, 0, 0);
    platform::gui::PostKeyInput(VK_ESCAPE, true);
    platform::gui::PostKeyInput(VK_ESCAPE, false);
  });
  PumpMessages();
  RECT rc{};
  SendMessage(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
  POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(bar, &pt);
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  PumpMessages();
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  PumpMessages();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(IsWindow(bar));
}
