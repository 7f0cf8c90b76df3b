// Ending the program from outside its loop: a modal loop unwinds and a wait
// for a reply ends. (Real signals are the end-to-end tests' part.)
#include "platform/gui/EndRequest.h"

#include "platform/base/HResult.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "tests/platform/WindowTestSupport.h"
#include "tests/support/ThreadInWait.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace vorbel::test;

class EndRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::gui::SetEndThread(); }
  void TearDown() override {
    // Take the WM_QUIT that the loops passed on, and forget the request.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::gui::ResetEndRequest();
  }
};

// Asks for the end from another thread once `inPlace` says the calling
// thread is where the request is to find it (asks all the same at the
// deadline, so that the test ends).
std::thread EndLater(int exitCode, std::function<bool()> inPlace) {
  return std::thread([exitCode, inPlace = std::move(inPlace)] {
    EXPECT_TRUE(WaitUntil("the place the end is to find", inPlace));
    platform::gui::RequestEnd(exitCode);
  });
}

TEST_F(EndRequestTest, AModalLoopEndsAndTheProgramsLoopGetsTheQuit) {
  std::thread ender = EndLater(3, [] { return FindWindow(nullptr, u"EndRequestTest") != nullptr; });
  HWND owner = MakeTopLevel(u"Owner", WS_CAPTION | WS_VISIBLE);
  int answer;
  {
    // Should the request not end the loop, the box is answered instead.
    Watchdog watchdog("the end request to end the message box's loop",
                      [] { PostMessage(FindWindow(nullptr, u"EndRequestTest"), WM_COMMAND, IDOK, 0); });
    answer = MessageBox(owner, u"Nobody answers", u"EndRequestTest", MB_OK);
  }
  ender.join();
  EXPECT_NE(answer, IDOK);  // ended, not answered
  EXPECT_TRUE(platform::gui::IsEndRequested());
  // The loop passed the quit on: the program's own loop ends with the code asked for.
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "no quit was passed on";
  ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(owner);
}

// A thread with a window that handles nothing sent to it until released, or
// until it has waited in vain; it tells when a message waits for it and when
// it begins to handle what came.
class BusyThread {
 public:
  BusyThread() : thread_([this] { Run(); }) {}
  ~BusyThread() {
    release_ = true;
    thread_.join();
  }
  BusyThread(const BusyThread&) = delete;
  BusyThread& operator=(const BusyThread&) = delete;

  // The window, or null when it was not made in time.
  HWND Window() {
    const ::testing::AssertionResult made = WaitUntil("the busy thread's window", [&] { return window_ != nullptr; });
    EXPECT_TRUE(made);
    return made ? window_.load() : nullptr;
  }
  bool MessageWaits() const { return sent_; }
  bool Handling() const { return handling_; }

 private:
  void Run() {
    HWND window = MakeTopLevel(u"Busy", WS_CAPTION);
    window_ = window;
    EXPECT_TRUE(WaitUntil("the send to end with the request", [&] {
      if ((HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0) sent_ = true;
      return release_.load();
    }));
    handling_ = true;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    DestroyWindow(window);
  }

  std::atomic<bool> release_{false};
  std::atomic<bool> sent_{false};
  std::atomic<bool> handling_{false};
  std::atomic<HWND> window_{nullptr};
  std::thread thread_;  // last: starts once the members it uses are there
};

TEST_F(EndRequestTest, AWaitForAnotherThreadsReplyEndsWithTheRequest) {
  BusyThread busy;
  HWND window = busy.Window();
  ASSERT_NE(window, nullptr);
  std::thread ender = EndLater(0, [&] { return busy.MessageWaits(); });
  SendMessage(window, WM_NULL, 0, 0);  // would wait until handled
  EXPECT_FALSE(busy.Handling()) << "the send waited for the reply";
  ender.join();
}

// A thread that is not the program's loop, already waiting for another
// thread's reply when the end comes, stops waiting at once too.
TEST_F(EndRequestTest, AnotherThreadsWaitForAReplyEndsWithTheRequest) {
  BusyThread busy;
  HWND window = busy.Window();
  ASSERT_NE(window, nullptr);
  std::atomic<bool> returned{false};
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    SendMessage(window, WM_NULL, 0, 0);  // waits until handled, or the end
    answered = busy.Handling();
    returned = true;
  });
  // The sender waits for the reply before the end comes.
  EXPECT_TRUE(WaitUntil("the message to reach the busy thread", [&] { return busy.MessageWaits(); }));
  platform::gui::RequestEnd(0);
  EXPECT_TRUE(WaitUntil("the sender's wait to end with the request", [&] { return returned.load(); }));
  sender.join();
  EXPECT_FALSE(answered) << "the send waited for the reply";
}

// A thread whose window holds the first message of kind kHeld it handles
// until released, and counts what it handles of each kind. It runs its loop
// until told to stop, so that a message left in its queue would be handled.
class HoldingReceiver {
 public:
  static constexpr UINT kHeld = WM_USER + 1;
  static constexpr UINT kQueued = WM_USER + 2;
  static constexpr LRESULT kAnswer = 42;

  HoldingReceiver() : thread_([this] { Run(); }) {}
  ~HoldingReceiver() {
    Release();
    stop_ = true;
    thread_.join();
  }
  HoldingReceiver(const HoldingReceiver&) = delete;
  HoldingReceiver& operator=(const HoldingReceiver&) = delete;

  HWND Window() {
    const ::testing::AssertionResult made = WaitUntil("the receiver's window", [&] { return window_ != nullptr; });
    EXPECT_TRUE(made);
    return made ? window_.load() : nullptr;
  }
  bool Holding() const { return holding_; }
  // While it holds: another message waits in its queue.
  bool AnotherWaits() const { return anotherWaits_; }
  void Release() { release_ = true; }
  int Handled(UINT message) const { return message == kHeld ? held_.load() : queued_.load(); }
  // Returns once the receiver has looked at its whole queue since the call.
  void GoRoundTwice() {
    const int from = rounds_;
    EXPECT_TRUE(WaitUntil("the receiver's loop to go round", [&] { return rounds_ >= from + 2; }));
  }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HoldingReceiver*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self != nullptr && msg == kHeld) {
      self->holding_ = true;
      EXPECT_TRUE(WaitUntil("the held message to be released", [&] {
        if ((HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0) self->anotherWaits_ = true;
        return self->release_.load();
      }));
      ++self->held_;
      return kAnswer;
    }
    if (self != nullptr && msg == kQueued) {
      ++self->queued_;
      return kAnswer;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  void Run() {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"EndRequestHoldingReceiver";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND window = CreateWindowEx(0, u"EndRequestHoldingReceiver", u"Receiver", WS_CAPTION, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    while (!stop_) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      ++rounds_;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    DestroyWindow(window);
  }

  std::atomic<bool> release_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> holding_{false};
  std::atomic<bool> anotherWaits_{false};
  std::atomic<int> held_{0};
  std::atomic<int> queued_{0};
  std::atomic<int> rounds_{0};
  std::atomic<HWND> window_{nullptr};
  std::thread thread_;  // last: starts once the members it uses are there
};

// What a sender of another thread heard: the send's result, its answer and
// the last error.
struct Heard {
  std::atomic<bool> returned{false};
  std::atomic<BOOL> sent{FALSE};
  std::atomic<DWORD_PTR> answer{0};
  std::atomic<DWORD> error{0};
};

std::thread SendFrom(HWND window, UINT message, Heard& heard) {
  return std::thread([window, message, &heard] {
    DWORD_PTR answer = 0;
    heard.sent = SendMessageTimeout(window, message, 0, 0, SMTO_NORMAL, 60000, &answer);
    heard.answer = answer;
    heard.error = GetLastError();
    heard.returned = true;
  });
}

// A message the receiver has begun when the end comes runs to its end and
// its sender hears the answer; one waiting behind it is taken back, its
// sender hears at once that it failed, and it never runs, though the
// receiver goes on handling its queue.
TEST_F(EndRequestTest, ABegunMessageIsAnsweredAndOneWaitingBehindItNeverRuns) {
  HoldingReceiver receiver;
  HWND window = receiver.Window();
  ASSERT_NE(window, nullptr);
  Heard begun, waiting;
  std::thread first = SendFrom(window, HoldingReceiver::kHeld, begun);
  ASSERT_TRUE(WaitUntil("the receiver to begin the first message", [&] { return receiver.Holding(); }));
  std::thread second = SendFrom(window, HoldingReceiver::kQueued, waiting);
  EXPECT_TRUE(WaitUntil("the second message to wait in the queue", [&] { return receiver.AnotherWaits(); }));

  platform::gui::RequestEnd(0);
  EXPECT_TRUE(WaitUntil("the waiting message's sender to hear", [&] { return waiting.returned.load(); }));
  EXPECT_FALSE(waiting.sent.load());
  EXPECT_EQ(waiting.error.load(), static_cast<DWORD>(ERROR_CANCELLED));
  EXPECT_FALSE(begun.returned.load()) << "the begun message's sender gave up before its answer";

  receiver.Release();
  EXPECT_TRUE(WaitUntil("the begun message's answer", [&] { return begun.returned.load(); }));
  first.join();
  second.join();
  EXPECT_TRUE(begun.sent.load());
  EXPECT_EQ(begun.answer.load(), static_cast<DWORD_PTR>(HoldingReceiver::kAnswer));
  EXPECT_EQ(receiver.Handled(HoldingReceiver::kHeld), 1);
  receiver.GoRoundTwice();
  EXPECT_EQ(receiver.Handled(HoldingReceiver::kQueued), 0) << "a message taken back at the end ran";
}

// From the request on, a message sent to another thread is not begun: its
// sender hears at once that it failed, and the receiver never runs it.
TEST_F(EndRequestTest, AMessageSentAfterTheEndFailsAndNeverRuns) {
  HoldingReceiver receiver;
  HWND window = receiver.Window();
  ASSERT_NE(window, nullptr);
  platform::gui::RequestEnd(0);
  DWORD_PTR answer = 0;
  EXPECT_FALSE(SendMessageTimeout(window, HoldingReceiver::kQueued, 0, 0, SMTO_NORMAL, 60000, &answer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  receiver.GoRoundTwice();
  EXPECT_EQ(receiver.Handled(HoldingReceiver::kQueued), 0) << "a message sent after the end ran";
}

// A wait of another thread on kernel objects hears the request through the
// end event, which stays signalled until the request is forgotten.
TEST_F(EndRequestTest, AKernelWaitOfAnotherThreadHearsTheRequest) {
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(never, nullptr);
  EXPECT_EQ(WaitForSingleObject(platform::gui::EndRequestEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::atomic<DWORD> result{WAIT_FAILED};
  ThreadInWait held;
  std::thread waiter([&] {
    HANDLE both[2] = {never, platform::gui::EndRequestEvent()};
    held.Mark();
    result = WaitForMultipleObjects(2, both, FALSE, static_cast<DWORD>(kWaitDeadline.count()));
  });
  std::thread ender = EndLater(0, [&] { return held.Waits(); });
  waiter.join();
  ender.join();
  EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_OBJECT_0 + 1)) << "the wait did not hear the end";
  EXPECT_EQ(WaitForSingleObject(platform::gui::EndRequestEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  platform::gui::ResetEndRequest();
  EXPECT_EQ(WaitForSingleObject(platform::gui::EndRequestEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(never);
}

}  // namespace
