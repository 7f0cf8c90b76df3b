#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"
#include "platform/system/Event.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadId.h"
#include "tests/platform/WindowTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace vorbel::test;

namespace {

constexpr UINT WM_TEST_SEQ = WM_USER + 2;
constexpr UINT WM_TEST_ENTER_MODAL = WM_USER + 1;
constexpr UINT WM_TEST_LEAVE_MODAL = WM_USER + 3;

// A watchdog's rescue of a GetMessage that waits in vain: a message for the thread.
std::function<void()> WakeWith(DWORD thread) {
  return [thread] { PostThreadMessage(thread, WM_NULL, 0, 0); };
}

// Takes what earlier tests left in this thread's queue, so that a wait sees
// only this test's messages as new.
void EmptyQueue() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A window on a thread of its own; the test hands the thread its work.
class WindowThread {
 public:
  explicit WindowThread(std::function<void(HWND)> body) {
    std::promise<HWND> ready;
    auto created = ready.get_future();
    thread_ = std::thread([this, body = std::move(body), ready = std::move(ready)]() mutable {
      HWND hwnd = MakeTopLevel(u"Worker");
      threadId_ = GetCurrentThreadId();
      ready.set_value(hwnd);
      body(hwnd);
      DestroyWindow(hwnd);
    });
    hwnd_ = created.get();
  }
  ~WindowThread() {
    if (thread_.joinable()) thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD threadId() const { return threadId_; }
  void Join() { thread_.join(); }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  std::atomic<DWORD> threadId_{0};
};

void PumpUntilQuit() {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

TEST(MessageQueueTest, SentMessagesFromAnotherThreadArriveInOrderDuringAModalLoop) {
  LogScope scope;
  static std::atomic<bool> inModal{false};
  static std::vector<WPARAM> received;
  received.clear();
  MessageLog::Get().handler = [](HWND hwnd, UINT msg, WPARAM w, LPARAM, LRESULT* r) {
    if (msg == WM_TEST_ENTER_MODAL) {
      // A nested loop, as a modal dialog runs one.
      inModal = true;
      MSG m;
      while (inModal && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
      *r = 1;
      return true;
    }
    if (msg == WM_TEST_LEAVE_MODAL) {
      inModal = false;
      return true;
    }
    if (msg == WM_TEST_SEQ) {
      received.push_back(w);
      *r = (LRESULT)(w * 2);
      (void)hwnd;
      return true;
    }
    return false;
  };
  WindowThread worker([](HWND) { PumpUntilQuit(); });
  ASSERT_TRUE(PostMessage(worker.hwnd(), WM_TEST_ENTER_MODAL, 0, 0));
  EXPECT_TRUE(WaitUntil("the worker in its modal loop", [] { return inModal.load(); }));
  // On a wrong answer the worker is still let out of its loops: it is joined.
  for (WPARAM i = 0; i < 200; ++i) {
    const LRESULT answer = SendMessage(worker.hwnd(), WM_TEST_SEQ, i, 0);
    EXPECT_EQ(answer, (LRESULT)(i * 2));
    if (answer != (LRESULT)(i * 2)) break;
  }
  PostMessage(worker.hwnd(), WM_TEST_LEAVE_MODAL, 0, 0);
  PostThreadMessage(worker.threadId(), WM_QUIT, 0, 0);
  worker.Join();
  ASSERT_EQ(received.size(), 200u);
  for (WPARAM i = 0; i < 200; ++i) EXPECT_EQ(received[i], i);
}

TEST(MessageQueueTest, AThreadPumpingOneWindowStillHandlesMessagesSentToItsOtherWindows) {
  LogScope scope;
  static std::atomic<bool> stop{false};
  static std::atomic<HWND> other{nullptr};
  stop = false;
  other = nullptr;
  MessageLog::Get().handler = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg == WM_USER + 10) {
      *r = 77;
      return true;
    }
    return false;
  };
  WindowThread worker([](HWND progress) {
    HWND second = MakeTopLevel(u"Other window");
    other = second;
    // The progress wait loop: only the progress window's messages are taken.
    while (!stop) {
      MsgWaitForMultipleObjectsEx(0, nullptr, 50, 0x3F, 0);
      MSG msg;
      while (PeekMessage(&msg, progress, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    MSG left;
    EXPECT_TRUE(PeekMessage(&left, second, 0, 0, PM_REMOVE));  // posted to the other window: still queued
    EXPECT_EQ(left.message, (UINT)(WM_USER + 11));
    DestroyWindow(second);
  });
  if (!WaitUntil("the worker's second window", [] { return other.load() != nullptr; })) {
    stop = true;
    FAIL() << "the worker made no second window";
  }
  PostMessage(other, WM_USER + 11, 0, 0);
  EXPECT_EQ(SendMessage(other, WM_USER + 10, 0, 0), 77);
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeout(other, WM_USER + 10, 0, 0, SMTO_NORMAL, 10000, &result));
  EXPECT_EQ(result, 77u);
  stop = true;
  worker.Join();
}

TEST(MessageQueueTest, SendMessageTimeoutToAHungWindowTimesOutAndIsNotDeliveredLater) {
  LogScope scope;
  std::promise<void> release;
  auto released = release.get_future().share();
  WindowThread worker([released](HWND) {
    released.wait();  // hung: does not look at its queue
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  });
  DWORD_PTR result = 123;
  EXPECT_FALSE(SendMessageTimeout(worker.hwnd(), WM_USER + 20, 0, 0, SMTO_NORMAL, 100, &result));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(result, 0u);
  release.set_value();
  worker.Join();
  EXPECT_TRUE(MessageLog::Get().Of(WM_USER + 20).empty());
}

TEST(MessageQueueTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  LogScope scope;
  static HWND mainWindow;
  mainWindow = MakeTopLevel(u"Main");
  MessageLog::Get().handler = [](HWND hwnd, UINT msg, WPARAM w, LPARAM, LRESULT* r) {
    if (msg == WM_USER + 30) {
      // The worker, while handling the main thread's send, sends back to the
      // main thread, which is blocked in its own SendMessage.
      *r = SendMessage(mainWindow, WM_USER + 31, w + 1, 0) + 100;
      return true;
    }
    if (msg == WM_USER + 31) {
      EXPECT_EQ(hwnd, mainWindow);
      EXPECT_TRUE(InSendMessage());
      *r = (LRESULT)w * 10;
      return true;
    }
    return false;
  };
  WindowThread worker([](HWND) { PumpUntilQuit(); });
  EXPECT_EQ(SendMessage(worker.hwnd(), WM_USER + 30, 4, 0), 150);
  PostThreadMessage(worker.threadId(), WM_QUIT, 0, 0);
  worker.Join();
  DestroyWindow(mainWindow);
}

TEST(MessageQueueTest, SendingToAWindowWhoseThreadEndedFails) {
  HWND gone = nullptr;
  std::thread([&] { gone = MakeTopLevel(u"Short-lived"); }).join();
  EXPECT_FALSE(IsWindow(gone));  // the thread took its windows with it
  DWORD_PTR result = 5;
  EXPECT_FALSE(SendMessageTimeout(gone, WM_USER, 0, 0, SMTO_NORMAL, 1000, &result));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0));
}

TEST(MessageQueueTest, PeekFiltersByWindowRangeAndRemoval) {
  HWND top = MakeTopLevel();
  HWND child = MakeChild(top, 1);
  HWND other = MakeTopLevel(u"Other");
  PostMessage(other, WM_USER + 1, 1, 0);
  PostMessage(child, WM_LBUTTONDOWN, 0, 0);
  PostMessage(top, WM_USER + 2, 2, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 3, 0);
  PostMessage(child, WM_LBUTTONUP, 0, 0);

  MSG msg;
  // A window filter takes the window and its children, in posting order.
  ASSERT_TRUE(PeekMessage(&msg, top, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
  ASSERT_TRUE(PeekMessage(&msg, top, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
  // Removing all pending mouse messages of one window.
  ASSERT_TRUE(PeekMessage(&msg, child, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_LBUTTONUP);
  EXPECT_FALSE(PeekMessage(&msg, child, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  // (HWND)-1 takes only thread messages.
  ASSERT_TRUE(PeekMessage(&msg, (HWND)-1, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)(WM_USER + 3));
  EXPECT_EQ(msg.hwnd, nullptr);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, other);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, (HWND)0x77, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  // A destroyed window's posted messages go with it.
  PostMessage(other, WM_USER, 0, 0);
  DestroyWindow(other);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(top);
}

TEST(MessageQueueTest, QuitComesAfterPostedMessagesAndNotThroughAWindowFilter) {
  HWND top = MakeTopLevel();
  PostQuitMessage(3);
  PostMessage(top, WM_USER, 0, 0);
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, top, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, top, 0, 0, PM_REMOVE));  // the window filter leaves WM_QUIT for the main loop
  {
    Watchdog watchdog("the quit", WakeWith(GetCurrentThreadId()));
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(top);
}

namespace {
std::atomic<int> g_timerProcCalls{0};
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_timerProcCalls; }
}  // namespace

TEST(MessageQueueTest, TimersArriveAsWmTimerAndStopWhenKilled) {
  LogScope scope;
  g_timerProcCalls = 0;
  HWND top = MakeTopLevel();
  EXPECT_EQ(SetTimer(top, 668, 5, nullptr), 668u);
  MSG msg;
  {
    Watchdog watchdog("the window's timer", WakeWith(GetCurrentThreadId()));
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.hwnd, top);
  EXPECT_EQ(msg.wParam, 668u);
  DispatchMessage(&msg);
  EXPECT_EQ(MessageLog::Get().Of(WM_TIMER).size(), 1u);
  EXPECT_TRUE(KillTimer(top, 668));
  EXPECT_FALSE(KillTimer(top, 668));
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30, QS_ALLINPUT, 0), WAIT_TIMEOUT);

  // A thread timer with a procedure: DispatchMessage calls the procedure.
  UINT_PTR id = SetTimer(nullptr, 0, 5, CountingTimerProc);
  ASSERT_NE(id, 0u);
  {
    Watchdog watchdog("the thread's timer", WakeWith(GetCurrentThreadId()));
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(msg.message, WM_TIMER);
  DispatchMessage(&msg);
  EXPECT_EQ(g_timerProcCalls, 1);
  KillTimer(nullptr, id);
  // A WM_TIMER naming a procedure nobody registered calls nothing.
  MSG forged{nullptr, WM_TIMER, id, (LPARAM)CountingTimerProc, 0, {}};
  DispatchMessage(&forged);
  EXPECT_EQ(g_timerProcCalls, 1);

  // Another thread may not set this window's timer.
  UINT_PTR other = 1;
  std::thread([&] { other = SetTimer(top, 1, 10, nullptr); }).join();
  EXPECT_EQ(other, 0u);
  DestroyWindow(top);
}

TEST(MessageQueueTest, MsgWaitReportsNewInputOnlyUnlessAskedForAnyInput) {
  EmptyQueue();
  HWND top = MakeTopLevel();
  HWND other = MakeTopLevel(u"Other");
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  PostMessage(other, WM_USER, 0, 0);
  const DWORD me = GetCurrentThreadId();
  {
    Watchdog watchdog("the wait to see the posted message", [me] { PostThreadMessage(me, WM_USER + 6, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), 0u);
  }
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, top, 0, 0, PM_REMOVE));
  // The message is still there but no longer new.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE), 0u);
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)) & QS_POSTMESSAGE, QS_POSTMESSAGE);
  // A wake mask without posted messages ignores them.
  PostMessage(other, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_KEY), WAIT_TIMEOUT);
  // Another thread posting wakes the waiter. Nothing is new once looked at;
  // the poster's send is handled inside the wait, so its post comes while
  // this thread waits.
  GetQueueStatus(QS_ALLINPUT);
  std::thread poster([me, top] {
    SendMessage(top, WM_NULL, 0, 0);
    PostThreadMessage(me, WM_USER + 5, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitDeadline.count(), QS_POSTMESSAGE), 0u)
      << "the post of another thread did not wake the wait";
  poster.join();
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  DestroyWindow(top);
  DestroyWindow(other);
}

TEST(MessageQueueTest, IdleHookRunsBeforeGetMessageBlocks) {
  EmptyQueue();
  // The message comes once the hook has had its last turn.
  HANDLE idleDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::vector<LONG> counts;
  auto onIdle = [&](LONG count) {
    counts.push_back(count);
    if (count < 2) return TRUE;
    SetEvent(idleDone);
    return FALSE;
  };
  platform::gui::ScopedThreadIdleHook idle({onIdle, nullptr});
  DWORD me = GetCurrentThreadId();
  std::thread poster([me, idleDone] {
    EXPECT_TRUE(WaitForSignal("the idle hook's last turn", idleDone));
    PostThreadMessage(me, WM_USER + 6, 0, 0);
  });
  MSG msg;
  {
    Watchdog watchdog("the message of the other thread", WakeWith(me));
    ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(msg.message, (UINT)(WM_USER + 6));
  EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2}));
  poster.join();
  CloseHandle(idleDone);
}

TEST(MessageQueueTest, RegisteredMessagesAreStableAndCaseInsensitive) {
  UINT find = RegisterWindowMessage(u"commdlg_FindReplace");
  EXPECT_GE(find, 0xC000u);
  EXPECT_LE(find, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessage(u"COMMDLG_FINDREPLACE"), find);
  EXPECT_NE(RegisterWindowMessage(u"SomethingElse"), find);
  EXPECT_EQ(RegisterWindowMessage(u""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(MessageQueueTest, TranslateMessageMakesCharactersFromKeys) {
  struct Case {
    UINT vk;
    bool shift;
    bool control;
    WPARAM expected;  // 0: no character
  } cases[] = {
      {'A', false, false, u'a'}, {'A', true, false, u'A'}, {'A', false, true, 1},
      {'1', true, false, u'!'},  {VK_RETURN, false, false, u'\r'}, {VK_SPACE, false, false, u' '},
      {VK_LEFT, false, false, 0},
  };
  HWND top = MakeTopLevel();
  for (auto& c : cases) {
    platform::gui::SetKeyDown(VK_SHIFT, c.shift);
    platform::gui::SetKeyDown(VK_CONTROL, c.control);
    MSG key{top, WM_KEYDOWN, c.vk, 1, 0, {}};
    EXPECT_EQ(TranslateMessage(&key), c.expected != 0) << c.vk;
    MSG msg;
    bool got = PeekMessage(&msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE);
    EXPECT_EQ(got, c.expected != 0) << c.vk;
    if (got) {
      EXPECT_EQ(msg.wParam, c.expected) << c.vk;
    }
  }
  platform::gui::SetKeyDown(VK_SHIFT, false);
  platform::gui::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
  DestroyWindow(top);
}

TEST(MessageQueueTest, TapsReachTheWindowUnderThePointWithItsMessagePosition) {
  HWND top = CreateWindow(TestClassName(), u"", WS_CAPTION | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                          nullptr);
  HWND list = MakeChild(top, 7, 10, 100, 200, 200);
  EXPECT_EQ(platform::gui::PostMouseInput(WM_LBUTTONDOWN, POINT{30, 150}, MK_LBUTTON), list);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0x8000);
  platform::gui::PostMouseInput(WM_LBUTTONUP, POINT{30, 150}, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
  EXPECT_EQ(msg.hwnd, list);
  EXPECT_EQ(GET_X_LPARAM(msg.lParam), 20);
  EXPECT_EQ(GET_Y_LPARAM(msg.lParam), 50);
  DWORD pos = GetMessagePos();
  EXPECT_EQ(GET_X_LPARAM(pos), 30);
  EXPECT_EQ(GET_Y_LPARAM(pos), 150);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_LBUTTONUP);

  // With the capture set, the mouse goes to the capture window wherever it is.
  SetCapture(list);
  EXPECT_EQ(platform::gui::PostMouseInput(WM_MOUSEMOVE, POINT{400, 600}, 0), list);
  ReleaseCapture();
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  DestroyWindow(top);
}

TEST(MessageQueueTest, MsgWaitWaitsForKernelObjectsAndTheQueueTogether) {
  EmptyQueue();
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kWaitDeadline.count(), QS_ALLINPUT), WAIT_OBJECT_0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kWaitDeadline.count(), QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  EmptyQueue();

  // A worker that sends to this thread before it ends: the send is handled
  // inside the wait, and the wait then ends on the thread handle.
  LogScope scope;
  static HWND target;
  target = MakeTopLevel(u"Waiter");
  MessageLog::Get().handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 40) return false;
    *r = 9;
    return true;
  };
  HANDLE worker = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
    return (DWORD)SendMessage(target, WM_USER + 40, 0, 0);
  }, nullptr, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  // Served while waiting for the worker's end (its send comes in as a message).
  DWORD r = WAIT_TIMEOUT;
  const auto end = std::chrono::steady_clock::now() + kWaitDeadline;
  do {
    r = MsgWaitForMultipleObjects(1, &worker, FALSE, 1000, 0x3F);
  } while ((r == WAIT_TIMEOUT || r == WAIT_OBJECT_0 + 1) && std::chrono::steady_clock::now() < end);
  EXPECT_EQ(r, WAIT_OBJECT_0) << "the worker, whose send this thread serves, did not end";
  DWORD code = 0;
  GetExitCodeThread(worker, &code);
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(MessageLog::Get().Of(WM_USER + 40).size(), 1u);
  CloseHandle(worker);
  CloseHandle(event);
  HANDLE closed = event;
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &closed, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DestroyWindow(target);
}

// A worker's window placed in one of ours (a sync's wait in the main window)
// is not ended by the thread that ends ours: that would free it under a
// handler still running on the worker (here one waiting for the main window's
// answer, in which the main window goes). It leaves, hidden, and its own
// thread closes it.
TEST(MessageQueueTest, AChildOfAnotherThreadIsClosedByItsOwnThreadWhenItsParentGoes) {
  LogScope scope;
  constexpr UINT kAskMain = WM_USER + 20;     // to the wait, from itself
  constexpr UINT kMainEnds = WM_USER + 21;    // from the wait to the main window
  static std::atomic<DWORD> destroyedOn{0};
  static std::atomic<HWND> main{nullptr};
  static std::atomic<bool> aliveAfterAnswer{false};
  destroyedOn = 0;
  aliveAfterAnswer = false;
  MessageLog::Get().handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_DESTROY && hwnd != main.load()) destroyedOn = GetCurrentThreadId();
    if (msg == kMainEnds) DestroyWindow(hwnd);
    if (msg == kAskMain) {
      SendMessage(main.load(), kMainEnds, 0, 0);
      aliveAfterAnswer = IsWindow(hwnd) != FALSE;
    }
    return false;
  };
  main = MakeTopLevel(u"Main", WS_CAPTION | WS_VISIBLE);
  ASSERT_NE(main.load(), nullptr);
  HWND wait = nullptr;
  WindowThread worker([&](HWND) {
    HWND child = MakeTopLevel(u"Wait", WS_VISIBLE);
    SetWindowLong(child, GWL_STYLE, GetWindowLong(child, GWL_STYLE) | WS_CHILD);
    SetParent(child, main.load());
    wait = child;
    PostMessage(child, kAskMain, 0, 0);
    // The wait's loop: only its own window's messages.
    while (IsWindow(child)) {
      MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, 0);
      MSG msg;
      while (PeekMessage(&msg, child, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
  });
  // The main thread's loop, until the worker's wait is over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    worker.Join();
    done = true;
  });
  while (!done && std::chrono::steady_clock::now() < deadline) {
    MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  watcher.join();
  EXPECT_FALSE(IsWindow(main.load()));
  EXPECT_TRUE(aliveAfterAnswer) << "the wait was ended under its own handler";
  EXPECT_FALSE(IsWindow(wait));
  EXPECT_EQ(destroyedOn.load(), worker.threadId());
  main = nullptr;
}
