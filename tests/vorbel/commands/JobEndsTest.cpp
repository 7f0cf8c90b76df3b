// Where a job's end could come before its work is over: a reload that could
// not be posted (the job's scope stays until one has run, or the data go),
// and a worker of which no handle can be had to wait on (it is let go
// without the job, which runs on the calling thread instead).
#include "app/JobScope.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Handle.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/ThreadId.h"
#include "platform/system/Wait.h"
#include "tests/storage/LogCapture.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/AppTestSupport.h"
#include "tests/vorbel/DocTestSupport.h"
#include "vorbel/VorbelViewSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

constexpr UINT kReload = 0x7A31;
constexpr DWORD kQuotaError = 1816;
// Longer than the time between two tries of an owed post.
constexpr DWORD kLongerThanARetry = 400;

// A window that counts the reloads asked of it.
class ReloadTarget {
 public:
  ReloadTarget() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = kClass;
    m_registered = ::RegisterClass(&wc) != 0;
    m_window = ::CreateWindowEx(0, kClass, u"Target", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    s_reloads = 0;
  }
  ~ReloadTarget() {
    Destroy();
    if (m_registered) ::UnregisterClass(kClass, nullptr);
  }
  ReloadTarget(const ReloadTarget&) = delete;
  ReloadTarget& operator=(const ReloadTarget&) = delete;
  HWND Window() const { return m_window; }
  bool Made() const { return m_registered && m_window != nullptr; }
  void Destroy() {
    if (m_window != nullptr) ::DestroyWindow(m_window);
    m_window = nullptr;
  }
  static int Reloads() { return s_reloads; }

 private:
  static constexpr const char16_t* kClass = u"JobEndsTestTarget";
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == kReload) {
      ++s_reloads;
      CJobScope::EndHandedScopes();  // as the reload does at its end
      return 0;
    }
    return ::DefWindowProc(window, message, wParam, lParam);
  }
  static inline int s_reloads = 0;
  bool m_registered = false;
  HWND m_window = nullptr;
};

class JobEndsTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(m_target.Made());
  }
  void TearDown() override {
    CJobScope::EndHandedScopes();  // whatever a failed case left owed
    DocTest::TearDown();
  }
  // Posts fail (as on a full queue) while `m_failing` is set.
  void FailPosts() {
    m_post.emplace([this](HWND target, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
      ++m_posts;
      if (m_failing) {
        SetLastError(kQuotaError);
        return FALSE;
      }
      return PostMessage(target, message, wParam, lParam);
    });
  }
  // Runs this thread's timers that are due, and nothing else of the queue.
  static void RunDueTimers() {
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(&msg);
  }
  bool Logged(const std::u16string& part) const {
    const std::vector<std::u16string> lines = m_log.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::u16string& line) { return line.find(part) != std::u16string::npos; });
  }

  LogCapture m_log;
  ReloadTarget m_target;
  std::optional<CScopedReloadPost> m_post;
  int m_posts = 0;
  bool m_failing = true;
};

// A post that fails keeps the job open and is tried again from the loop
// until it goes; the reload then ends the job.
TEST_F(JobEndsTest, AReloadWhosePostFailedIsPostedAgainAndTheJobLastsUntilItRan) {
  FailPosts();
  CJobScope::PostReload(m_target.Window(), kReload, CJobScope());
  EXPECT_TRUE(CJobScope::IsAnyOpen());
  EXPECT_TRUE(Logged(u"could not be posted (error 1816)"));
  ASSERT_TRUE(WaitUntil("a second try", [&] {
    RunDueTimers();
    return m_posts >= 2;
  }));
  EXPECT_TRUE(CJobScope::IsAnyOpen()) << "the job ended with its reload still to be posted";
  m_failing = false;
  ASSERT_TRUE(PumpUntil("the reload", [] { return ReloadTarget::Reloads() == 1; }));
  EXPECT_FALSE(CJobScope::IsAnyOpen());
  EXPECT_TRUE(Logged(u"The reload owed is posted"));
  Sleep(kLongerThanARetry);
  PumpMessages();
  EXPECT_EQ(ReloadTarget::Reloads(), 1) << "posted once more after it went";
}

// The window that was to reload goes while the post is owed: the post is
// given up, with a line that says so, and the job stays until the data go.
TEST_F(JobEndsTest, AReloadOwedToAWindowThatWentIsGivenUpAndTheJobEndsWithTheData) {
  FailPosts();
  CJobScope::PostReload(m_target.Window(), kReload, CJobScope());
  m_target.Destroy();
  ASSERT_TRUE(WaitUntil("the post given up", [&] {
    RunDueTimers();
    return Logged(u"is given up: its window is gone");
  }));
  const int tries = m_posts;
  EXPECT_TRUE(CJobScope::IsAnyOpen()) << "the lists are older than the file, and requests would be served";
  Sleep(kLongerThanARetry);
  RunDueTimers();
  EXPECT_EQ(m_posts, tries) << "tried again after it was given up";
  CJobScope::EndHandedScopes();  // as the open data's release does
  EXPECT_FALSE(CJobScope::IsAnyOpen());
}

// With no window to take a reload, the job stays until the data go.
TEST_F(JobEndsTest, WithoutAWindowToReloadTheJobStaysUntilTheDataGo) {
  CJobScope::PostReload(nullptr, kReload, CJobScope());
  EXPECT_TRUE(CJobScope::IsAnyOpen());
  EXPECT_TRUE(Logged(u"No window takes the reload"));
  CJobScope::EndHandedScopes();
  EXPECT_FALSE(CJobScope::IsAnyOpen());
}

// A reload that ran meanwhile (another job's) took the file in: what was
// owed is not posted any more.
TEST_F(JobEndsTest, AReloadThatRanMeanwhileEndsWhatWasOwed) {
  FailPosts();
  CJobScope::PostReload(m_target.Window(), kReload, CJobScope());
  CJobScope::EndHandedScopes();
  EXPECT_FALSE(CJobScope::IsAnyOpen());
  m_failing = false;
  Sleep(kLongerThanARetry);
  RunDueTimers();
  PumpMessages();
  EXPECT_EQ(m_posts, 1);
  EXPECT_EQ(ReloadTarget::Reloads(), 0);
}

// What the job's procedure did, and where.
struct Block {
  DWORD ranOn = 0;
  int runs = 0;
};

UINT RecordRun(void* param) {
  auto* block = static_cast<Block*>(param);
  block->ranOn = GetCurrentThreadId();
  ++block->runs;
  return 0;
}

// The worker's own handle, kept by the test: the run gets none.
HANDLE g_keptWorker = nullptr;

BOOL NoHandle(HANDLE thread, HANDLE*) {
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &g_keptWorker, 0, FALSE, 0);
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return FALSE;
}

// No handle of the worker to wait on: nothing could tell when it has left
// the caller's block. The worker is let go without the job, the run says
// so, and the job runs on the calling thread, as when no thread can be made.
TEST_F(JobEndsTest, AWorkerWithoutAHandleToWaitOnLeavesTheJobToTheCaller) {
  CScopedWorkerHandleCopy noHandle(&NoHandle);
  {
    Block block;
    PROGRESS_THREAD_INFO info;
    g_keptWorker = nullptr;
    EXPECT_FALSE(RunBehindProgressWindow(&RecordRun, &block, &info, u"Held job", nullptr));
    // Looked at once the worker has ended: a worker that ran the job has done so by then.
    ASSERT_NE(g_keptWorker, nullptr);
    EXPECT_EQ(WaitForSingleObject(g_keptWorker, 10000), WAIT_OBJECT_0) << "the worker did not end";
    CloseHandle(g_keptWorker);
    EXPECT_EQ(block.runs, 0) << "the worker ran the job";
    EXPECT_EQ(info.pThread, nullptr);
    EXPECT_TRUE(Logged(u"No handle of the worker for `Held job`"));
  }
  Block block;
  PROGRESS_THREAD_INFO info;
  g_keptWorker = nullptr;
  RunWorkerBehindProgress(&RecordRun, &block, &info, u"Held job", nullptr);
  ASSERT_NE(g_keptWorker, nullptr);
  EXPECT_EQ(WaitForSingleObject(g_keptWorker, 10000), WAIT_OBJECT_0) << "the worker did not end";
  CloseHandle(g_keptWorker);
  EXPECT_EQ(block.runs, 1);
  EXPECT_EQ(block.ranOn, GetCurrentThreadId());
  EXPECT_FALSE(CJobScope::IsAnyOpen());
}

}  // namespace
