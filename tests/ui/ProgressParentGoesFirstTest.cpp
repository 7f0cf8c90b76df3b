// The progress window stands in a window (the main window) that can go
// while the job runs: a message sent from another thread, handled in the
// progress window's wait, destroys it, and it deletes itself. The wait ends
// with its window, and nothing of the freed window is touched (the
// sanitizers watch).
#include "ui/dialogs/DlgProgress.h"

#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinThread.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "tests/fixtures/ui/ui_test_dialogs.h"
#include "tests/support/Wait.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

// Named, not anonymous: the unity build puts the progress window's other
// tests, with their own helpers, into the same file.
namespace progress_parent_goes_first {

constexpr UINT kGo = WM_APP + 7;

// The main window: goes when told, and deletes itself, as the frame does.
class CGoingMain : public CDialog {
 public:
  explicit CGoingMain(std::atomic<bool>* deleted) : CDialog(IDD_UT_MAIN), m_deleted(deleted) {}
  ~CGoingMain() override { *m_deleted = true; }

 protected:
  LRESULT OnGo(WPARAM, LPARAM) {
    DestroyWindow();
    return 0;
  }
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()

 private:
  std::atomic<bool>* m_deleted;
};

BEGIN_MESSAGE_MAP(CGoingMain, CDialog)
  ON_MESSAGE(kGo, &CGoingMain::OnGo)
END_MESSAGE_MAP()

struct Job {
  HWND main = nullptr;
  HANDLE finished = nullptr;
  PROGRESS_THREAD_INFO info;
};

// Once the window shows (and holds the main window disabled), the main
// window is told to go.
UINT RunJob(LPVOID param) {
  auto* job = static_cast<Job*>(param);
  const bool shown = vorbel::test::WaitUntil("the progress window shown", [&] {
    if (::IsWindowVisible(job->info.hWnd)) return true;
    ::SetForegroundWindow(job->main);  // other test processes share the foreground
    return false;
  });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(::IsWindowEnabled(job->main));
  SendMessage(job->main, kGo, 0, 0);
  SetEvent(job->finished);
  return 0;
}

class ProgressParentGoesFirstTest : public ui_test::ScreenTest {};

TEST_F(ProgressParentGoesFirstTest, TheWaitEndsWithItsWindowWhenTheMainWindowGoesBeneathIt) {
  std::atomic<bool> deleted{false};
  auto* main = new CGoingMain(&deleted);
  ASSERT_TRUE(main->Create(IDD_UT_MAIN));
  main->ShowWindow(SW_SHOW);
  ::SetForegroundWindow(main->m_hWnd);
  ::SetActiveWindow(main->m_hWnd);
  Job job;
  job.main = main->m_hWnd;
  job.finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  job.info.pThread = AfxBeginThread(RunJob, &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(job.info.pThread, nullptr);
  {
    CDlgProgress progress(&job.info, main, u"Import data");
    progress.ShowProgressWindow(TRUE, TRUE, 0, nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(::IsWindow(job.info.hWnd));
  }
  EXPECT_TRUE(vorbel::test::WaitForSignal("the end of the job", job.finished));
  CloseHandle(job.finished);
}

}  // namespace progress_parent_goes_first
