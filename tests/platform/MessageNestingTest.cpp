// The thread counts the messages it is handling, one within the other: a
// handler that runs a loop or a wait of its own leaves its handling beneath
// the messages taken in there, so that a window can tell that it would free
// what a handler beneath still holds.
#include "platform/gui/Message.h"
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
