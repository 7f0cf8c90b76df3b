// A window's object belongs to its thread: another thread finds no object for
// the window (it reaches it through the handle), and a walk over a window's
// descendants neither calls another thread's objects nor stops at one of its
// windows that goes meanwhile. The other thread's window here is placed in
// one of the test's windows, as the device sync's wait window is placed in
// the main window, and is destroyed, object and all, while the walk is held
// at it.
#include "platform/gui/Wnd.h"
#include "platform/gui/WinThread.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "platform/system/ThreadId.h"
#include "platform/system/TickCount.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wnd_threads_test {

constexpr UINT kPing = WM_USER + 0x171;
constexpr UINT kDestroyNow = WM_USER + 0x172;
constexpr UINT kRunHere = WM_USER + 0x173;

// Who heard a ping, on which thread; and what a window does when it hears
// one. The record outlives the windows, so that a window's object can be
// freed while it hears.
class Hearings {
 public:
  struct Heard {
    std::string name;
    DWORD thread;
  };
  // Answers true when the hearing window's object is gone.
  std::function<bool(const std::string& name)> react;

  bool Hear(const std::string& name) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_heard.push_back({name, GetCurrentThreadId()});
    }
    return react && react(name);
  }
  int Count(const std::string& name, DWORD thread) {
    std::lock_guard<std::mutex> lock(m_lock);
    int count = 0;
    for (const Heard& h : m_heard) count += h.name == name && h.thread == thread ? 1 : 0;
    return count;
  }
  int CountElsewhere(const std::string& name, DWORD thread) {
    std::lock_guard<std::mutex> lock(m_lock);
    int count = 0;
    for (const Heard& h : m_heard) count += h.name == name && h.thread != thread ? 1 : 0;
    return count;
  }

 private:
  std::mutex m_lock;
  std::vector<Heard> m_heard;
};

// A window's object that notes each ping it hears, on whichever thread it is
// called; a ping it does not take goes on to the framework's handling, as
// the wait window's messages do.
class CPingWnd : public CWnd {
 public:
  CPingWnd(std::string name, Hearings* hearings) : m_name(std::move(name)), m_hearings(hearings) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kPing && m_hearings->Hear(m_name)) return 0;  // gone: nothing of it is touched
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  std::string m_name;
  Hearings* m_hearings;
};

// Waits for an event while the calling thread handles what other threads send it.
::testing::AssertionResult WaitHandlingSends(const std::string& what, HANDLE event) {
  const DWORD deadline = static_cast<DWORD>(vorbel::test::kWaitDeadline.count());
  const DWORD start = GetTickCount();
  while (MsgWaitForMultipleObjects(1, &event, FALSE, 100, 0) != WAIT_OBJECT_0) {
    if (GetTickCount() - start > deadline) return ::testing::AssertionFailure() << "waited in vain for " << what;
  }
  return ::testing::AssertionSuccess();
}

// A window of a thread of its own, with an object ("foreign") and a child
// with an object ("foreign child"), made in `parent`. Its thread makes both,
// handles their messages, and ends both, objects and all, when asked or when
// the window itself is told to (DestroyHere from its own handler).
class ForeignWindow {
 public:
  ForeignWindow(HWND parent, Hearings* hearings)
      : m_made(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
        m_destroyed(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
        m_ran(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
        m_thread([this, parent, hearings] { Run(parent, hearings); }) {
    EXPECT_TRUE(vorbel::test::WaitForSignal("the other thread's window made", m_made));
  }
  ~ForeignWindow() {
    PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
    m_thread.join();
    for (HANDLE h : {m_made, m_destroyed, m_ran}) CloseHandle(h);
  }

  HWND Handle() const { return m_hWnd; }
  DWORD ThreadId() const { return m_threadId; }
  CWnd* Object() const { return m_object; }  // compared only, never used here

  // On the window's thread: ends both windows and frees their objects.
  void DestroyHere() {
    if (m_window != nullptr) {
      m_window->DestroyWindow();
      delete m_child;
      delete m_window;
      m_child = nullptr;
      m_window = nullptr;
    }
    SetEvent(m_destroyed);
  }
  // From another thread: asks for the end and is held until it is done.
  ::testing::AssertionResult Destroy() {
    PostThreadMessage(m_threadId, kDestroyNow, 0, 0);
    return WaitHandlingSends("the other thread's window destroyed", m_destroyed);
  }
  // Runs `call` on the window's thread and waits for it.
  ::testing::AssertionResult RunThere(const std::function<void()>& call) {
    PostThreadMessage(m_threadId, kRunHere, 0, reinterpret_cast<LPARAM>(&call));
    return WaitHandlingSends("a call on the other thread", m_ran);
  }

 private:
  void Run(HWND parent, Hearings* hearings) {
    m_threadId = GetCurrentThreadId();
    MSG msg{};
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
    m_window = new CPingWnd("foreign", hearings);
    m_child = new CPingWnd("foreign child", hearings);
    if (m_window->CreateEx(0, nullptr, u"Foreign", WS_CHILD, 0, 0, 50, 50, parent, reinterpret_cast<HMENU>(2))) {
      m_child->CreateEx(0, nullptr, u"", WS_CHILD, 0, 0, 10, 10, m_window->m_hWnd, reinterpret_cast<HMENU>(1));
    }
    m_object = m_window;
    m_hWnd = m_window->m_hWnd;
    SetEvent(m_made);
    while (GetMessage(&msg, nullptr, 0, 0)) {
      if (msg.hwnd == nullptr && msg.message == kDestroyNow) {
        DestroyHere();
      } else if (msg.hwnd == nullptr && msg.message == kRunHere) {
        (*reinterpret_cast<const std::function<void()>*>(msg.lParam))();
        SetEvent(m_ran);
      } else {
        DispatchMessage(&msg);
      }
    }
    DestroyHere();
  }

  HANDLE m_made;
  HANDLE m_destroyed;
  HANDLE m_ran;
  // The window's thread's own; the others read them once m_made is set.
  CPingWnd* m_window = nullptr;
  CPingWnd* m_child = nullptr;
  CWnd* m_object = nullptr;
  HWND m_hWnd = nullptr;
  DWORD m_threadId = 0;
  std::thread m_thread;  // last: starts once the members it uses are there
};

// The test's window with two children of its own around the other thread's:
// "a", then the foreign window, then "b".
class WndThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_top.CreateEx(0, nullptr, u"Top", WS_CAPTION, 0, 0, 200, 200, nullptr, nullptr));
    ASSERT_TRUE(m_a.CreateEx(0, nullptr, u"", WS_CHILD, 0, 0, 10, 10, m_top.m_hWnd, reinterpret_cast<HMENU>(1)));
    m_foreign.emplace(m_top.m_hWnd, &m_hearings);
    ASSERT_TRUE(m_b.CreateEx(0, nullptr, u"", WS_CHILD, 0, 0, 10, 10, m_top.m_hWnd, reinterpret_cast<HMENU>(3)));
    ASSERT_EQ(platform::gui::ChildWindows(m_top.m_hWnd),
              (std::vector<HWND>{m_a.m_hWnd, m_foreign->Handle(), m_b.m_hWnd}));
  }
  void TearDown() override {
    m_hearings.react = nullptr;
    m_foreign.reset();
    m_top.DestroyWindow();
    CWnd::DeleteTempMap();
  }

  Hearings m_hearings;
  CPingWnd m_top{"top", &m_hearings};
  CPingWnd m_a{"a", &m_hearings};
  CPingWnd m_b{"b", &m_hearings};
  std::optional<ForeignWindow> m_foreign;
};

// Where the other thread's window is destroyed during the walk.
enum class Gone {
  kNever,
  kBefore,  // while the walk is held at the sibling before it (its list taken)
  kAtIt,    // while the walk is at it: in its own handling of the message, wherever that runs
};

struct WalkCase {
  const char* name;
  BOOL deep;
  BOOL onlyPerm;
  Gone gone;
};

class WndThreadsWalkTest : public WndThreadsTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WndThreadsWalkTest, TheWalkCallsNoObjectOfAnotherThreadAndGoesOnPastItsWindowsEnd) {
  const WalkCase c = GetParam();
  const DWORD me = GetCurrentThreadId();
  const DWORD other = m_foreign->ThreadId();
  const HWND foreign = m_foreign->Handle();
  m_hearings.react = [&](const std::string& name) {
    if (c.gone == Gone::kBefore && name == "a") EXPECT_TRUE(m_foreign->Destroy());
    if (c.gone != Gone::kAtIt || name != "foreign") return false;
    // Its own thread ends it in its handler. On any other, that thread is
    // held here while its own thread ends it, and the call that reached the
    // object then goes on with it.
    if (GetCurrentThreadId() == other) {
      m_foreign->DestroyHere();
      return true;
    }
    EXPECT_TRUE(m_foreign->Destroy());
    return false;
  };

  m_top.SendMessageToDescendants(kPing, 0, 0, c.deep, c.onlyPerm);

  EXPECT_EQ(m_hearings.CountElsewhere("foreign", other), 0) << "the other thread's object was called from here";
  EXPECT_EQ(m_hearings.CountElsewhere("foreign child", other), 0) << "the other thread's object was called from here";
  EXPECT_EQ(m_hearings.Count("a", me), 1);
  EXPECT_EQ(m_hearings.Count("b", me), 1) << "the walk stopped at the other thread's window";
  // Only a send reaches the other thread's windows, on their own thread.
  const bool sent = !c.onlyPerm && c.gone != Gone::kBefore;
  EXPECT_EQ(m_hearings.Count("foreign", other), sent ? 1 : 0);
  EXPECT_EQ(m_hearings.Count("foreign child", other), sent && c.deep && c.gone == Gone::kNever ? 1 : 0);
  EXPECT_EQ(IsWindow(foreign) == FALSE, c.gone == Gone::kBefore || (c.gone == Gone::kAtIt && sent));
}

INSTANTIATE_TEST_SUITE_P(
    Walks, WndThreadsWalkTest,
    ::testing::Values(WalkCase{"PermanentDeepGoneAtIt", TRUE, TRUE, Gone::kAtIt},
                      WalkCase{"PermanentChildrenGoneAtIt", FALSE, TRUE, Gone::kAtIt},
                      WalkCase{"SentDeepGoneAtIt", TRUE, FALSE, Gone::kAtIt},
                      WalkCase{"SentChildrenGoneAtIt", FALSE, FALSE, Gone::kAtIt},
                      WalkCase{"PermanentDeepGoneBefore", TRUE, TRUE, Gone::kBefore},
                      WalkCase{"SentDeepGoneBefore", TRUE, FALSE, Gone::kBefore},
                      WalkCase{"PermanentDeepStays", TRUE, TRUE, Gone::kNever},
                      WalkCase{"SentDeepStays", TRUE, FALSE, Gone::kNever}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST_F(WndThreadsTest, AWindowsObjectIsFoundOnlyOnItsOwnThread) {
  const HWND foreign = m_foreign->Handle();
  EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(m_top.m_hWnd), &m_top);
  // Here the other thread's window stands as a temporary object holding its handle.
  CWnd* here = CWnd::FromHandle(foreign);
  ASSERT_NE(here, nullptr);
  EXPECT_NE(here, m_foreign->Object());
  EXPECT_EQ(here->m_hWnd, foreign);
  EXPECT_EQ(dynamic_cast<CPingWnd*>(here), nullptr);
  EXPECT_EQ(m_top.GetDescendantWindow(2, TRUE), nullptr);
  EXPECT_EQ(m_top.GetDescendantWindow(2, FALSE), here);

  // There it is the window's object, and this thread's windows have none.
  const HWND top = m_top.m_hWnd;
  CWnd* there = nullptr;
  CWnd* topThere = nullptr;
  CWnd* descendantThere = nullptr;
  EXPECT_TRUE(m_foreign->RunThere([&] {
    there = CWnd::FromHandlePermanent(foreign);
    topThere = CWnd::FromHandlePermanent(top);
    descendantThere = CWnd::FromHandle(top)->GetDescendantWindow(2, TRUE);
  }));
  EXPECT_EQ(there, m_foreign->Object());
  EXPECT_EQ(topThere, nullptr);
  EXPECT_EQ(descendantThere, m_foreign->Object());

  // The framework's procedure called here for it reaches no object; a send
  // reaches the object on its thread.
  AfxWndProc(foreign, kPing, 0, 0);
  EXPECT_EQ(m_hearings.CountElsewhere("foreign", m_foreign->ThreadId()), 0);
  SendMessage(foreign, kPing, 0, 0);
  EXPECT_EQ(m_hearings.Count("foreign", m_foreign->ThreadId()), 1);
}

// A window's procedure runs on its own thread: an object of this thread
// cannot take it over there.
TEST_F(WndThreadsTest, AnotherThreadsWindowCannotBeSubclassed) {
  const HWND foreign = m_foreign->Handle();
  HWND plain = nullptr;
  EXPECT_TRUE(m_foreign->RunThere([&] {
    plain = CreateWindowEx(0, AfxRegisterWndClass(0), u"", WS_CHILD, 0, 0, 10, 10, foreign, nullptr, nullptr, nullptr);
  }));
  ASSERT_NE(plain, nullptr);
  CPingWnd taker("taker", &m_hearings);
  EXPECT_FALSE(taker.SubclassWindow(plain));
  EXPECT_EQ(taker.m_hWnd, nullptr);
  SendMessage(plain, kPing, 0, 0);
  EXPECT_EQ(m_hearings.Count("taker", m_foreign->ThreadId()), 0) << "this thread's object was called there";
}

// A thread with no framework thread object of its own has no main window:
// the main thread's window object is that thread's.
TEST(WndThreadsMainWindow, AThreadOfItsOwnGetsNoMainWindowOfAnother) {
  CWinThread* before = AfxGetThread();
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Main", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr));
  CWnd* elsewhere = &frame;
  {
    CWinThread ui;
    ui.SetAsCurrentThread();
    ui.m_pMainWnd = &frame;
    EXPECT_EQ(AfxGetMainWnd(), &frame);
    std::thread([&] { elsewhere = AfxGetMainWnd(); }).join();
    ui.m_pMainWnd = nullptr;
  }
  if (before != nullptr) before->SetAsCurrentThread();
  EXPECT_EQ(elsewhere, nullptr);
  frame.DestroyWindow();
}

}  // namespace wnd_threads_test
