// Waits of the tests: each has a deadline and says what it waited for.
//
//   EXPECT_TRUE(WaitUntil("the bar at 150", [&] { return Pos() == 150; }));
//   EXPECT_TRUE(PumpUntil("the wait window shown", [&] { return IsWindowVisible(h) != FALSE; }));
//   EXPECT_TRUE(WaitForSignal("the end of the job", finished));
//   EXPECT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
//   Watchdog watchdog("the modal loop to end", [&] { PostMessage(box, WM_CLOSE, 0, 0); });
//
// WaitUntil asks the condition again every few milliseconds; PumpUntil also
// dispatches the calling thread's messages meanwhile, for windows of that
// thread that must keep working while it waits. On time-out the result names
// what did not come and how long it was waited for. The deadline is generous
// (the sanitizer build on a shared machine is slow); a wait that reaches it
// is a fault, never a matter of speed. WaitOptions change the deadline, ask
// less often (a condition that talks to another program or reads its files),
// have PumpUntil turn keys into typed characters as the program's message
// loop does (input from the desktop's keyboard), or stop at once when what is
// waited for can no longer come:
//
//   EXPECT_TRUE(WaitUntil("the task stored", [&] { return Stored(); }, {.deadline = 60s, .every = 50ms}));
//   ASSERT_TRUE(PumpUntil("the list dropped", [&] { return Dropped(box); }, {.translateKeys = true}));
//
// WaitWithin serves a call that waits by itself up to a deadline it is given
// in milliseconds and answers whether what it waited for came.
//
// A thread that must act only once another waits on kernel objects waits
// until that thread Waits() (tests/support/ThreadInWait.h).
//
// A call that blocks and takes no deadline of its own (a modal loop, a
// SendMessage to a thread that does not answer) gets a Watchdog: unless the
// test stops it first, at the deadline it fails the test, saying what was
// waited for, and runs the rescue on its own thread, which must make the
// blocked call return, so that the test ends with a failure instead of hanging.
//
// Any thread; the gtest assertions of a result work on any thread too.
#pragma once

#include "platform/gui/Message.h"
#include "platform/system/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vorbel::test {

inline constexpr std::chrono::milliseconds kWaitDeadline{30000};

namespace wait_detail {

inline ::testing::AssertionResult TimedOut(const std::string& what, std::chrono::milliseconds deadline) {
  return ::testing::AssertionFailure() << "waited " << deadline.count() << " ms for " << what << ", in vain";
}

}  // namespace wait_detail

struct WaitOptions {
  std::chrono::milliseconds deadline = kWaitDeadline;
  std::chrono::milliseconds every{10};  // between two asks (PumpUntil: at most, it also wakes for messages)
  bool translateKeys = false;          // PumpUntil: key messages also give their characters
  // Asked after each vain ask: why what is waited for can no longer come
  // (the program that would bring it has ended), or "" to wait on.
  std::string (*stop)() = nullptr;
};

namespace wait_detail {

inline ::testing::AssertionResult GaveUp(const std::string& what, const std::string& why) {
  return ::testing::AssertionFailure() << "gave up waiting for " << what << ": " << why;
}

}  // namespace wait_detail

template <typename Condition>
::testing::AssertionResult WaitUntil(const std::string& what, Condition condition, const WaitOptions& options) {
  const auto end = std::chrono::steady_clock::now() + options.deadline;
  while (!condition()) {
    if (options.stop != nullptr) {
      if (const std::string why = options.stop(); !why.empty()) return wait_detail::GaveUp(what, why);
    }
    if (std::chrono::steady_clock::now() >= end) return wait_detail::TimedOut(what, options.deadline);
    std::this_thread::sleep_for(options.every);
  }
  return ::testing::AssertionSuccess();
}

template <typename Condition>
::testing::AssertionResult WaitUntil(const std::string& what, Condition condition,
                                     std::chrono::milliseconds deadline = kWaitDeadline) {
  return WaitUntil(what, condition, WaitOptions{.deadline = deadline});
}

template <typename Condition>
::testing::AssertionResult PumpUntil(const std::string& what, Condition condition, const WaitOptions& options) {
  const auto end = std::chrono::steady_clock::now() + options.deadline;
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (options.translateKeys) TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (condition()) return ::testing::AssertionSuccess();
    if (options.stop != nullptr) {
      if (const std::string why = options.stop(); !why.empty()) return wait_detail::GaveUp(what, why);
    }
    if (std::chrono::steady_clock::now() >= end) return wait_detail::TimedOut(what, options.deadline);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(options.every.count()), QS_ALLINPUT);
  }
}

template <typename Condition>
::testing::AssertionResult PumpUntil(const std::string& what, Condition condition,
                                     std::chrono::milliseconds deadline = kWaitDeadline) {
  return PumpUntil(what, condition, WaitOptions{.deadline = deadline});
}

// `call(milliseconds)` waits by itself and answers whether what it waited for came.
template <typename Call>
::testing::AssertionResult WaitWithin(const std::string& what, Call call,
                                      std::chrono::milliseconds deadline = kWaitDeadline) {
  if (call(static_cast<DWORD>(deadline.count()))) return ::testing::AssertionSuccess();
  return wait_detail::TimedOut(what, deadline);
}

// A kernel object (event, thread, process...) signalled within the deadline.
inline ::testing::AssertionResult WaitForSignal(const std::string& what, HANDLE object,
                                                std::chrono::milliseconds deadline = kWaitDeadline) {
  const DWORD result = WaitForSingleObject(object, static_cast<DWORD>(deadline.count()));
  if (result == WAIT_OBJECT_0) return ::testing::AssertionSuccess();
  if (result == WAIT_TIMEOUT) return wait_detail::TimedOut(what, deadline);
  return ::testing::AssertionFailure() << "the wait for " << what << " failed (" << result << ", error "
                                       << GetLastError() << ")";
}

class Watchdog {
 public:
  Watchdog(std::string what, std::function<void()> rescue, std::chrono::milliseconds deadline = kWaitDeadline)
      : m_thread([this, what = std::move(what), rescue = std::move(rescue), deadline] {
          std::unique_lock<std::mutex> lock(m_lock);
          if (m_stop.wait_for(lock, deadline, [this] { return m_stopped; })) return;
          m_fired = true;
          lock.unlock();
          ADD_FAILURE() << wait_detail::TimedOut(what, deadline).message();
          rescue();
        }) {}
  ~Watchdog() { Stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The wait is over; answers whether it ended before the deadline.
  bool Stop() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_stopped = true;
    }
    m_stop.notify_all();
    if (m_thread.joinable()) m_thread.join();
    return !m_fired;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_stop;
  bool m_stopped = false;
  bool m_fired = false;
  std::thread m_thread;  // last: starts once the members it uses are there
};

}  // namespace vorbel::test
