// The progress window: a job on a worker thread behind it on the offscreen
// screen, the wait that dispatches only the window's own messages and the
// messages sent from other threads, Cancel, and the four progress messages.
// The picture of a running job is tests/fixtures/ui/progress.png.
#include "ui/dialogs/DlgProgress.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WinThread.h"
#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "resources/include/vorbel_dialogs.rh"
#include "storage/ProgressMessages.h"
#include "tests/fixtures/ui/ui_test_dialogs.h"
#include "tests/support/Picture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"
#include "tests/ui/UiTestSupport.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The longest text the program shows in the window.
constexpr char16_t kSyncText[] = u"The file is currently being synchronized with the desktop computer. Please wait...";
constexpr UINT kSentToMain = WM_APP + 5;
constexpr UINT kPostedToMain = WM_APP + 6;

// Stands for the program's main window: counts what reaches it.
class CMainStub : public CDialog {
 public:
  CMainStub() : CDialog(IDD_UT_MAIN) {}
  std::atomic<int> m_sent{0};
  std::atomic<int> m_posted{0};
  int m_disabled = 0;

 protected:
  LRESULT OnSent(WPARAM, LPARAM) {
    ++m_sent;
    return 7;
  }
  LRESULT OnPosted(WPARAM, LPARAM) {
    ++m_posted;
    return 0;
  }
  void OnEnable(BOOL enable) {
    if (!enable) ++m_disabled;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainStub, CDialog)
  ON_MESSAGE(kSentToMain, &CMainStub::OnSent)
  ON_MESSAGE(kPostedToMain, &CMainStub::OnPosted)
  ON_WM_ENABLE()
END_MESSAGE_MAP()

// What the worker thread runs; the record comes last, as in every caller.
struct JobParams {
  std::function<void(JobParams&)> job;
  HANDLE finished = nullptr;
  PROGRESS_THREAD_INFO info;
};

UINT RunJob(LPVOID param) {
  auto* p = static_cast<JobParams*>(param);
  if (p->job) p->job(*p);
  SetEvent(p->finished);
  return 0;
}

std::u16string WindowText(HWND h) {
  TCHAR text[512] = {};
  ::GetWindowText(h, text, 512);
  return text;
}

void PostText(HWND h, const char16_t* text) {
  LPTSTR buffer = AllocProgressText();
  ASSERT_NE(buffer, nullptr);
  std::char_traits<char16_t>::copy(buffer, text, std::char_traits<char16_t>::length(text) + 1);
  if (!PostProgressMessage(h, WM_PROGRESS_SETTEXT, reinterpret_cast<WPARAM>(buffer), 0)) FreeProgressText(buffer);
}

class DlgProgressTest : public ui_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(main_.Create(IDD_UT_MAIN));
    main_.ShowWindow(SW_SHOW);
    ::SetForegroundWindow(main_.m_hWnd);
    ::SetActiveWindow(main_.m_hWnd);
    params_.finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    CloseHandle(params_.finished);
    main_.DestroyWindow();
  }
  // Starts the job suspended, as the program's callers do.
  void StartSuspended() {
    params_.info.pThread = AfxBeginThread(RunJob, &params_, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(params_.info.pThread, nullptr);
  }
  void WaitForJobEnd() { EXPECT_TRUE(vorbel::test::WaitForSignal("the end of the job", params_.finished)); }
  // Keeps the program in front until the window has shown (other test
  // processes share the foreground).
  static ::testing::AssertionResult WaitUntilShown(HWND progress, HWND mainWnd) {
    return vorbel::test::WaitUntil("the progress window shown", [&] {
      if (::IsWindowVisible(progress)) return true;
      ::SetForegroundWindow(mainWnd);
      return false;
    });
  }
  // The job's wait for the test to let it end.
  static void WaitForGo(HANDLE go) { EXPECT_TRUE(vorbel::test::WaitForSignal("the test to let the job end", go)); }

  CMainStub main_;
  JobParams params_;
};

TEST_F(DlgProgressTest, AJobShowsItsRangePositionTextAndBarBehindTheWindow) {
  HWND mainWnd = main_.m_hWnd;
  std::atomic<LRESULT> sentAnswer{0};
  params_.job = [&](JobParams& p) {
    HWND h = p.info.hWnd;
    PostProgressMessage(h, WM_PROGRESS_SETRANGE, 200, 0);
    PostProgressMessage(h, WM_PROGRESS_SETPOS, 150, 0);
    PostText(h, kSyncText);
    PostProgressMessage(h, WM_PROGRESS_SHOWBAR, 1, 0);
    PostMessage(mainWnd, kPostedToMain, 0, 0);  // not for the progress window: waits
    EXPECT_TRUE(WaitUntilShown(h, mainWnd));
    // Sent from this thread while the window waits: handled at once.
    sentAnswer = SendMessage(mainWnd, kSentToMain, 0, 0);
    // The window paints on its own thread: the picture waits until the
    // screen shows the bar at 150 of 200 and the text.
    EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("ui/progress.png"));
  };
  StartSuspended();
  CDlgProgress dlg(&params_.info, &main_, u"Save data");
  dlg.ShowProgressWindow(TRUE, FALSE, 0, nullptr);
  WaitForJobEnd();

  EXPECT_EQ(sentAnswer, 7);
  EXPECT_EQ(main_.m_sent, 1);
  EXPECT_EQ(main_.m_posted, 0);  // the loop left it queued
  HWND h = params_.info.hWnd;
  ASSERT_TRUE(::IsWindow(h));
  EXPECT_EQ(::GetParent(h), mainWnd);
  HWND bar = ::GetDlgItem(h, IDC_PROGRESS_BAR);
  PBRANGE range{};
  SendMessage(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 200);
  EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 150);
  EXPECT_TRUE(::IsWindowVisible(bar));
  EXPECT_EQ(WindowText(::GetDlgItem(h, IDC_PROGRESS_TEXT)), kSyncText);
  EXPECT_EQ(main_.m_disabled, 1);
  EXPECT_TRUE(main_.IsWindowEnabled());  // enabled again after the wait

  MSG msg{};
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(main_.m_posted, 1);
}

// As at the program's start: its frame, the main window, is shown without
// taking the activation, and no window is in front.
TEST_F(DlgProgressTest, WithNoWindowInFrontALongJobShowsTheWindow) {
  main_.DestroyWindow();
  ASSERT_TRUE(main_.Create(IDD_UT_MAIN));
  main_.ShowWindow(SW_SHOWNA);
  ASSERT_EQ(::GetForegroundWindow(), nullptr);
  CWinApp app(u"Progress");
  app.m_pMainWnd = &main_;
  params_.job = [&](JobParams& p) {
    EXPECT_TRUE(vorbel::test::WaitUntil("the progress window shown",
                                        [&] { return ::IsWindowVisible(p.info.hWnd) != FALSE; }));
  };
  StartSuspended();
  CDlgProgress dlg(&params_.info, &main_, u"Load data");
  dlg.ShowProgressWindow(TRUE, TRUE, 0, nullptr);
  ASSERT_NE(params_.info.hWnd, nullptr) << "no window, and so the job never ran";
  WaitForJobEnd();
  EXPECT_TRUE(main_.IsWindowEnabled());
}

// A job that has ended when the window begins to wait never shows it, nor
// disables its parent: the window hears the end at once. (That a job which
// ends within the first period is not shown either is a matter of the
// machine's pace, which no test here judges.)
TEST_F(DlgProgressTest, AJobThatHasEndedNeverShowsTheWindow) {
  HANDLE done = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(done, nullptr);
  params_.info.hDone = done;
  HWND window = nullptr;
  {
    CDlgProgress dlg(&params_.info, &main_, u"Load data");
    dlg.ShowProgressWindow(TRUE, TRUE, 0, &window);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
  }
  CloseHandle(done);
  EXPECT_EQ(main_.m_disabled, 0);
  EXPECT_TRUE(main_.IsWindowEnabled());
}

TEST_F(DlgProgressTest, CancelEndsTheWaitWhileTheJobGoesOn) {
  HWND mainWnd = main_.m_hWnd;
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  params_.job = [&](JobParams& p) {
    EXPECT_TRUE(WaitUntilShown(p.info.hWnd, mainWnd));
    PostProgressMessage(p.info.hWnd, WM_COMMAND, IDCANCEL, 0);
    PostText(p.info.hWnd, u"late text");  // dropped with the window, and freed
    WaitForGo(go);
  };
  StartSuspended();
  HWND out = nullptr;
  {
    CDlgProgress dlg(&params_.info, &main_, u"Import data");
    dlg.ShowProgressWindow(TRUE, TRUE, IDS_UT_STEP, &out);
    EXPECT_EQ(out, params_.info.hWnd);
    EXPECT_FALSE(::IsWindow(out));  // cancelled: hidden and destroyed
    EXPECT_EQ(WaitForSingleObject(params_.finished, 0), WAIT_TIMEOUT);  // the job still runs
  }
  EXPECT_TRUE(main_.IsWindowEnabled());
  SetEvent(go);
  WaitForJobEnd();
  CloseHandle(go);
}

TEST_F(DlgProgressTest, ACancelSentFromAnotherThreadEndsTheWait) {
  HWND mainWnd = main_.m_hWnd;
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> windowGone{false};
  params_.job = [&](JobParams& p) {
    EXPECT_TRUE(WaitUntilShown(p.info.hWnd, mainWnd));
    SendMessage(p.info.hWnd, WM_COMMAND, IDCANCEL, 0);  // as the notify window ends "Sync wait"
    windowGone = !::IsWindow(p.info.hWnd);
    WaitForGo(go);
  };
  StartSuspended();
  {
    CDlgProgress dlg(&params_.info, &main_, u"Sync wait");
    dlg.ShowProgressWindow(TRUE, FALSE, 0, nullptr);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
  }
  EXPECT_TRUE(main_.IsWindowEnabled());
  SetEvent(go);
  WaitForJobEnd();
  EXPECT_TRUE(windowGone);
  CloseHandle(go);
}

// The keys go back where they went once the window has gone, however the
// wait ends: disabling the main window under the window took the focus from
// the field in it, and the main window kept the activation, whose return
// would have given it back.
TEST_F(DlgProgressTest, TheFocusGoesBackWhereItWasWhenTheWaitEnds) {
  HWND mainWnd = main_.m_hWnd;
  HWND field = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 40, 100, 20, mainWnd, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  enum class End { kWorkersCancel, kWorkersEnd, kJobsSignal };
  for (End end : {End::kWorkersCancel, End::kWorkersEnd, End::kJobsSignal}) {
    SCOPED_TRACE(static_cast<int>(end));
    ::SetFocus(field);
    ASSERT_EQ(::GetFocus(), field);
    params_.info = PROGRESS_THREAD_INFO{};
    ResetEvent(params_.finished);
    HANDLE done = nullptr;
    std::thread signaller;
    if (end == End::kJobsSignal) {
      // A job that is no worker of ours (a device sync) names its end by an event.
      done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      params_.info.hDone = done;
      signaller = std::thread([&] {
        EXPECT_TRUE(vorbel::test::WaitUntil("the window up", [] { return CDlgProgress::GetActiveHwnd() != nullptr; }));
        EXPECT_TRUE(WaitUntilShown(CDlgProgress::GetActiveHwnd(), mainWnd));
        SetEvent(done);
      });
    } else {
      params_.job = [&, end](JobParams& p) {
        EXPECT_TRUE(WaitUntilShown(p.info.hWnd, mainWnd));
        if (end == End::kWorkersCancel) PostProgressMessage(p.info.hWnd, WM_COMMAND, IDCANCEL, 0);
      };
      StartSuspended();
    }
    {
      CDlgProgress dlg(&params_.info, &main_, u"Export XML");
      dlg.ShowProgressWindow(TRUE, TRUE, 0, nullptr);
    }
    if (signaller.joinable()) {
      signaller.join();
      CloseHandle(done);
    } else {
      WaitForJobEnd();
    }
    EXPECT_TRUE(main_.IsWindowEnabled());
    EXPECT_EQ(::GetFocus(), field) << "the field lost the keys";
  }
}

// The window alone, without a job: the wait returns at once and the
// messages are sent to the hidden window.
class ProgressMessagesTest : public DlgProgressTest {
 protected:
  void SetUp() override {
    DlgProgressTest::SetUp();
    dlg_ = std::make_unique<CDlgProgress>(nullptr, &main_, u"Sync wait");
    dlg_->ShowProgressWindow(TRUE, TRUE, 0, &h_);
    ASSERT_NE(h_, nullptr);
    bar_ = ::GetDlgItem(h_, IDC_PROGRESS_BAR);
  }
  void TearDown() override {
    dlg_.reset();
    DlgProgressTest::TearDown();
  }
  PBRANGE Range() const {
    PBRANGE range{};
    SendMessage(bar_, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    return range;
  }
  LRESULT Pos() const { return SendMessage(bar_, PBM_GETPOS, 0, 0); }
  std::unique_ptr<CDlgProgress> dlg_;
  HWND h_ = nullptr;
  HWND bar_ = nullptr;
};

TEST_F(ProgressMessagesTest, TheWindowStartsHiddenWithTheWaitingText) {
  EXPECT_FALSE(::IsWindowVisible(h_));
  EXPECT_EQ(WindowText(::GetDlgItem(h_, IDC_PROGRESS_TEXT)), u"Processing in progress...\r\nPlease be patient...");
  EXPECT_EQ(Range().iHigh, 100);
  EXPECT_EQ(CDlgProgress::GetActiveHwnd(), h_);
  EXPECT_NE(SendMessage(::GetDlgItem(h_, IDC_PROGRESS_ICON), STM_GETICON, 0, 0), 0);
}

TEST_F(ProgressMessagesTest, TheRangeTakesItsEndsInEitherOrderAndAnEmptyOneHidesTheBar) {
  SendMessage(h_, WM_PROGRESS_SHOWBAR, 0, 0);
  SendMessage(h_, WM_PROGRESS_SETRANGE, 100, 0);
  EXPECT_EQ(Range().iLow, 0);
  EXPECT_EQ(Range().iHigh, 100);
  EXPECT_TRUE(::GetWindowLong(bar_, GWL_STYLE) & WS_VISIBLE);
  SendMessage(h_, WM_PROGRESS_SETRANGE, -5, 40);
  EXPECT_EQ(Range().iLow, -5);
  EXPECT_EQ(Range().iHigh, 40);
  SendMessage(h_, WM_PROGRESS_SETRANGE, 7, 7);
  EXPECT_FALSE(::GetWindowLong(bar_, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(Range().iLow, -5);  // the bar keeps the last real range
  EXPECT_EQ(Range().iHigh, 40);
}

TEST_F(ProgressMessagesTest, ThePositionIsClampedAndARepeatIgnored) {
  SendMessage(h_, WM_PROGRESS_SETRANGE, 10, 50);
  struct Case {
    int sent;
    LRESULT shown;
  } cases[] = {{30, 30}, {80, 50}, {3, 10}, {50, 50}};
  for (const Case& c : cases) {
    SendMessage(h_, WM_PROGRESS_SETPOS, c.sent, 0);
    EXPECT_EQ(Pos(), c.shown) << c.sent;
  }
  SendMessage(bar_, PBM_SETPOS, 20, 0);
  SendMessage(h_, WM_PROGRESS_SETPOS, 50, 0);  // the same as last time: the bar is not told
  EXPECT_EQ(Pos(), 20);
}

TEST_F(ProgressMessagesTest, TextsComeAsBuffersOfThisProcessOrAsStringIds) {
  HWND text = ::GetDlgItem(h_, IDC_PROGRESS_TEXT);
  PostText(h_, u"Copying the database...");
  MSG msg{};
  while (PeekMessage(&msg, h_, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(WindowText(text), u"Copying the database...");

  PostText(h_, kSyncText);
  while (PeekMessage(&msg, h_, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(WindowText(text), kSyncText);
  EXPECT_GT(SendMessage(text, EM_GETLINECOUNT, 0, 0), 1);  // wrapped to the field, not cut off

  SendMessage(h_, WM_PROGRESS_SETTEXT, 0, IDS_UT_STEP);
  EXPECT_EQ(WindowText(text), u"Exporting contexts...");

  TCHAR foreign[] = u"not a progress buffer";
  SendMessage(h_, WM_PROGRESS_SETTEXT, reinterpret_cast<WPARAM>(foreign), 0);
  EXPECT_EQ(WindowText(text), u"Exporting contexts...");
  EXPECT_EQ(std::u16string(foreign), u"not a progress buffer");
}

TEST_F(ProgressMessagesTest, CancelShowsTheLastTextAndDestroysTheWindow) {
  PostText(h_, u"queued, never shown");
  SendMessage(h_, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(::IsWindow(h_));
  EXPECT_EQ(dlg_->GetSafeHwnd(), nullptr);
}

TEST_F(ProgressMessagesTest, ASecondShowOnlyRecordsTheMode) {
  dlg_->ShowProgressWindow(FALSE, TRUE, 0, nullptr);
  EXPECT_TRUE(::IsWindow(h_));
  SendMessage(h_, WM_COMMAND, IDCANCEL, 0);  // the modal way: the dialog ends, the window stays
  EXPECT_TRUE(::IsWindow(h_));
}

TEST_F(ProgressMessagesTest, EveryLiveObjectCountsAndAnyDestructorForgetsTheWindow) {
  EXPECT_TRUE(CDlgProgress::IsAnyActive());
  {
    CDlgProgress second(nullptr, &main_, u"Export XML");
    EXPECT_TRUE(CDlgProgress::IsAnyActive());
  }
  EXPECT_TRUE(CDlgProgress::IsAnyActive());
  EXPECT_EQ(CDlgProgress::GetActiveHwnd(), nullptr);
  dlg_.reset();
  EXPECT_FALSE(CDlgProgress::IsAnyActive());
}

TEST_F(DlgProgressTest, AModalRunWithoutAJobEndsAtOnce) {
  CDlgProgress dlg(nullptr, &main_, u"Load data");
  dlg.ShowProgressWindow(FALSE, TRUE, 0, nullptr);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

// Another process of the user: starts this test binary as the peer below,
// sharing this test's run folder, and answers its exit code.
int RunPeer(HWND target) {
  return vorbel::test::WaitTestPeer(vorbel::test::StartTestPeer(
      "ProgressPeer.SendsToTheWindow",
      {"VORBEL_UI_PEER_HOME=" + vorbel::test::HomeDir().string(),
       "VORBEL_UI_PEER_TARGET=" + std::to_string(reinterpret_cast<std::uintptr_t>(target))}));
}

TEST_F(DlgProgressTest, AMessageSentFromAnotherProcessIsHandledWhileTheWindowWaits) {
  std::atomic<int> peerResult{-2};
  std::atomic<LRESULT> pos{0};
  std::u16string text;
  params_.job = [&](JobParams& p) {
    peerResult = RunPeer(p.info.hWnd);
    HWND h = p.info.hWnd;
    pos = SendMessage(::GetDlgItem(h, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0);
    text = WindowText(::GetDlgItem(h, IDC_PROGRESS_TEXT));
  };
  StartSuspended();
  CDlgProgress dlg(&params_.info, &main_, u"VBQ Cloud Sync");
  dlg.ShowProgressWindow(TRUE, TRUE, IDS_UT_STEP, nullptr);
  WaitForJobEnd();
  EXPECT_EQ(peerResult, 0);
  EXPECT_EQ(pos, 77);
  EXPECT_EQ(text, u"Exporting contexts...");  // its text pointer means nothing here: dropped
}

}  // namespace

// Runs only as the peer process of the test above.
TEST(ProgressPeer, SendsToTheWindow) {
  const char* home = std::getenv("VORBEL_UI_PEER_HOME");
  const char* target = std::getenv("VORBEL_UI_PEER_TARGET");
  if (!home || !target) GTEST_SKIP() << "the peer of the progress window test";
  setenv("VORBEL_HOME", home, 1);
  HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(target, nullptr, 10)));
  SendMessage(h, WM_PROGRESS_SETTEXT, 0x1000, 0);
  SetLastError(0);
  SendMessage(h, WM_PROGRESS_SETPOS, 77, 0);
  if (GetLastError() != 0) std::_Exit(3);
}
