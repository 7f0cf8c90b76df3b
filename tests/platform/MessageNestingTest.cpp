// The thread counts the messages it is handling, one within the other: a
// handler that runs a loop or a wait of its own leaves its handling beneath
// the messages taken in there, so that a window can tell that it would free
// what a handler beneath still holds. A modal loop counts as such a level by
// itself, and a post can be kept until the thread has left every level.
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/MessageBox.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace vorbel::test;

constexpr UINT kOuter = WM_USER + 1, kInner = WM_USER + 2;

class MessageNestingTest : public ControlTest {};

}  // namespace

TEST_F(MessageNestingTest, TheThreadCountsTheHandlingsInProgressOneWithinTheOther) {
  std::vector<int> heard;  // the nesting each kInner handling saw
  HWND window = nullptr;
  // A message from the thread's loop, one sent from this thread, one sent
  // from another thread while this one waits.
  const auto threeWays = [&] {
    const size_t before = heard.size();
    PostMessage(window, kInner, 0, 0);
    PumpMessages();
    SendMessage(window, kInner, 0, 0);
    std::thread sender([&] { SendMessage(window, kInner, 0, 0); });
    const auto end = std::chrono::steady_clock::now() + vorbel::test::kWaitDeadline;
    while (heard.size() < before + 3 && std::chrono::steady_clock::now() < end)
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_SENDMESSAGE);
    EXPECT_EQ(heard.size(), before + 3) << "the message sent from the other thread, handled while this one waits";
    sender.join();
  };
  window = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == kInner) heard.push_back(platform::gui::MessageNesting());
    if (msg == kOuter) threeWays();  // a handler with loops and waits of its own
    return msg == kInner || msg == kOuter;
  });
  EXPECT_EQ(platform::gui::MessageNesting(), 0);

  threeWays();
  EXPECT_EQ(heard, (std::vector<int>{1, 1, 1})) << "at the thread's top";

  heard.clear();
  PostMessage(window, kOuter, 0, 0);
  PumpMessages();
  EXPECT_EQ(heard, (std::vector<int>{2, 2, 2})) << "beneath a handler";
  EXPECT_EQ(platform::gui::MessageNesting(), 0);
  DestroyWindow(window);
}

namespace {

// A modal loop the test body runs where no message is handled, and how the
// test ends it from a handler inside.
struct ModalLoop {
  const char* name;
  std::function<void(HWND owner)> run;
  std::function<void()> end;
};

const ModalLoop kModalLoops[] = {
    {"a message box", [](HWND owner) { MessageBox(owner, u"Waits", u"Box", MB_OK); },
     [] { PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0); }},
    {"a menu",
     [](HWND owner) {
       HMENU menu = CreatePopupMenu();
       AppendMenu(menu, MF_STRING, 7, u"Item");
       TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
       DestroyMenu(menu);
     },
     [] { platform::gui::CancelModesForModal(nullptr); }},
};

}  // namespace

// A modal loop is code that waits beneath what it dispatches, also where it
// handles no message itself (a box at a program's start).
TEST_F(MessageNestingTest, AModalLoopCountsAsALevelBeneathWhatItDispatches) {
  for (const ModalLoop& loop : kModalLoops) {
    SCOPED_TRACE(loop.name);
    std::vector<int> heard;
    HWND window = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg != kInner) return false;
      heard.push_back(platform::gui::MessageNesting());
      loop.end();
      return true;
    });
    PostMessage(window, kInner, 0, 0);
    Watchdog watchdog("the loop to end", [window] { PostMessage(window, kInner, 0, 0); });
    loop.run(parent_);
    EXPECT_EQ(heard, std::vector<int>{2});
    EXPECT_EQ(platform::gui::MessageNesting(), 0);
    DestroyWindow(window);
  }
}

// What is posted for later from beneath a waiting loop is handled once the
// thread has left every handling and loop: not in that loop, and once only.
TEST_F(MessageNestingTest, APostForLaterWaitsUntilTheThreadHasLeftEveryHandlingAndLoop) {
  constexpr UINT kLater = WM_USER + 3;
  std::vector<std::pair<UINT, int>> heard;  // message, nesting
  HWND box = nullptr;
  HWND window = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 10, 10, [&](HWND self, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != kInner && msg != kLater && msg != kOuter) return false;
    heard.emplace_back(msg, platform::gui::MessageNesting());
    if (msg == kOuter) {
      // A handler that waits in a box; inside it, one post for later and a
      // plain one that the box's loop handles before it ends.
      PostMessage(self, kInner, 0, 0);
      MessageBox(self, u"Waits", u"Box", MB_OK);
    } else if (msg == kInner && box == nullptr) {
      box = GetActiveWindow();
      EXPECT_TRUE(platform::gui::PostWhenUnnested(self, kLater, 0, 0));
      PostMessage(self, kInner, 0, 0);
    } else if (msg == kInner) {
      PostMessage(box, WM_CLOSE, 0, 0);
    }
    return true;
  });
  Watchdog watchdog("the box to end", [&] { PostMessage(window, kInner, 0, 0); });
  PostMessage(window, kOuter, 0, 0);
  PumpMessages();
  EXPECT_EQ(heard, (std::vector<std::pair<UINT, int>>{{kOuter, 1}, {kInner, 3}, {kInner, 3}, {kLater, 1}}));

  // Where nothing is handled, it is posted at once.
  heard.clear();
  EXPECT_TRUE(platform::gui::PostWhenUnnested(window, kLater, 0, 0));
  PumpMessages();
  EXPECT_EQ(heard, (std::vector<std::pair<UINT, int>>{{kLater, 1}}));
  DestroyWindow(window);
  EXPECT_FALSE(platform::gui::PostWhenUnnested(window, kLater, 0, 0)) << "a window that is gone";
}
