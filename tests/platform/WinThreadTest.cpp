/*
 * Runs real threads through CWinThread: a worker function started suspended, and a thread with a
 * window, a message map and idle handling. The second thread signals events when its window exists
 * and when it first goes idle; the test waits for both before posting messages. Results are
 * compared after the thread handle is signalled, so the plain vectors need no lock.
 */
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Wnd.h"
#include "platform/system/Event.h"
#include "platform/system/Wait.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

constexpr UINT WM_THREAD_WORK = WM_USER + 0x200;

std::atomic<int> g_workerRuns{0};

UINT Worker(LPVOID param) {
  ++g_workerRuns;
  // The pointer carries a plain number, so 0x2A passed at creation comes back as exit code 42.
  return (UINT)(UINT_PTR)param;
}

class CMainWindow : public CWnd {
 public:
  std::vector<UINT>* seen = nullptr;

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_USER + 1) {
      seen->push_back(pMsg->message);
      return TRUE;  // eaten before dispatch
    }
    return FALSE;
  }
};

class CUiThread : public CWinThread {
 public:
  std::vector<UINT> seen;
  std::vector<LONG> idleCounts;
  std::atomic<HWND> mainHwnd{nullptr};
  // Manual reset keeps the event set, so a wait that begins after SetEvent still succeeds.
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE idled = CreateEvent(nullptr, TRUE, FALSE, nullptr);

  ~CUiThread() override {
    CloseHandle(ready);
    CloseHandle(idled);
  }

  BOOL InitInstance() override {
    auto* wnd = new CMainWindow;
    wnd->seen = &seen;
    if (!wnd->CreateEx(0, nullptr, u"UI thread", WS_CAPTION, 0, 0, 10, 10, nullptr, nullptr)) return FALSE;
    m_pMainWnd = wnd;
    main_ = wnd;
    // Stored before ready is signalled, because the test reads the handle as soon as that wait
    // ends.
    mainHwnd = wnd->m_hWnd;
    SetEvent(ready);
    return TRUE;
  }
  int ExitInstance() override {
    // The window object came from new in InitInstance and is freed here on its own thread; 7
    // becomes the exit code.
    delete main_;
    return 7;
  }
  BOOL OnIdle(LONG lCount) override {
    idleCounts.push_back(lCount);
    SetEvent(idled);
    return CWinThread::OnIdle(lCount);
  }

 protected:
  afx_msg void OnWork(WPARAM w, LPARAM) { seen.push_back((UINT)w); }
  DECLARE_MESSAGE_MAP()

 private:
  CMainWindow* main_ = nullptr;
};

BEGIN_MESSAGE_MAP(CUiThread, CWinThread)
ON_THREAD_MESSAGE(WM_THREAD_WORK, &CUiThread::OnWork)
END_MESSAGE_MAP()

}  // namespace

TEST(WinThreadTest, WorkerCreatedSuspendedRunsOnlyWhenResumed) {
  g_workerRuns = 0;
  // Starting suspended leaves time to clear m_bAutoDelete before the worker can finish and delete
  // the object.
  CWinThread* thread = AfxBeginThread(Worker, (LPVOID)(UINT_PTR)0x2A, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;  // keep it to read the result
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 20), WAIT_TIMEOUT);
  EXPECT_EQ(g_workerRuns, 0);
  thread->ResumeThread();
  ASSERT_TRUE(vorbel::test::WaitForSignal("the resumed worker's end", thread->m_hThread));
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 0x2Au);
  EXPECT_EQ(g_workerRuns, 1);
  delete thread;
}

TEST(WinThreadTest, UserInterfaceThreadRunsItsLoopUntilTheMainWindowCloses) {
  auto* thread = new CUiThread;
  // Must precede the start: seen, idleCounts and the handle are read after the thread has ended.
  thread->m_bAutoDelete = FALSE;
  ASSERT_EQ(AfxBeginThread(thread), thread);
  ASSERT_EQ(WaitForSingleObject(thread->ready, 10000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(thread->idled, 10000), WAIT_OBJECT_0);  // the queue ran empty once
  HWND main = thread->mainHwnd;
  ASSERT_TRUE(thread->PostThreadMessage(WM_THREAD_WORK, 11, 0));
  ASSERT_TRUE(PostMessage(main, WM_USER + 1, 0, 0));
  ASSERT_TRUE(thread->PostThreadMessage(WM_THREAD_WORK, 12, 0));
  // Closing the main window ends the loop (its thread posts WM_QUIT).
  ASSERT_TRUE(PostMessage(main, WM_CLOSE, 0, 0));
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 7u);
  // The order shows one queue serves both routes: 11 and 12 arrive through the message map, the
  // middle value through PreTranslateMessage.
  EXPECT_EQ(thread->seen, (std::vector<UINT>{11, WM_USER + 1, 12}));
  ASSERT_FALSE(thread->idleCounts.empty());
  EXPECT_EQ(thread->idleCounts[0], 0);
  EXPECT_FALSE(IsWindow(main));
  delete thread;
}
