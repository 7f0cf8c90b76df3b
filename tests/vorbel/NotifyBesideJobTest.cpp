// Requests of other processes while a job runs behind the progress window:
// the import's save of 1,500 tasks runs on its worker, which is held in the
// middle of its insert (its transaction open, half the tasks written) while
// another real process sends every request that reads or changes the file,
// its tasks or its store's counters (the quick entry's, the reminder
// service's, the device sync's), and the reminder service's stand-in (a real
// process) sends the person's dismiss and snooze. The job then commits, or its commit is
// refused and it rolls back. Nothing of a request may join the job; every
// answer must agree with the file after it; what was refused is sent again
// afterwards and then served.
#include "app/JobScope.h"
#include "app/ReminderSvcController.h"
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/ServicesManager.h"
#include "storage/DatabaseConfig.h"
#include "storage/ProgressMessages.h"
#include "tests/devsync/InstallFolder.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/ReminderServiceFixture.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/VorbelView.h"
#include "vorbel/VorbelViewSupport.h"

#include <algorithm>
#include <atomic>
#include <csignal>

using namespace notify_test;

namespace {

constexpr int kImported = 1500;
constexpr DATE kAlert = 46000.5;
constexpr DATE kSnoozed = 47000.25;
// What the notify window answers a request it refused while a job ran.
const std::string kRefused = std::to_string((LONG)NOTIFY_E_JOB_RUNNING);

// The worker's progress goes through this poster; at the first position past
// the middle of the insert the worker runs the test's hold there.
std::function<void()> g_atMiddle;
std::atomic<bool> g_heldOnce{false};

BOOL HoldingPoster(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PROGRESS_SETPOS && (LONG)wParam >= kImported / 2 && !g_heldOnce.exchange(true) && g_atMiddle)
    g_atMiddle();
  return PostMessage(window, message, wParam, lParam);
}

enum class JobEnd { Commits, RollsBack };

class NotifyBesideJobTest : public NotifyTest, public ::testing::WithParamInterface<JobEnd> {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    g_heldOnce = false;
    m_alpha = AddTask(u"Alpha");
    m_alphaReminder = AddReminder(m_alpha, kAlert)->GetID();
    m_beta = AddTask(u"Beta");
    AddReminder(m_beta, kAlert);
    m_gamma = AddTask(u"Gamma");
    m_gammaReminder = AddReminder(m_gamma, kAlert)->GetID();
    m_delta = AddTask(u"Delta");
    AddReminder(m_delta, kAlert);
    AddContext(u"Office");
  }
  void TearDown() override {
    g_atMiddle = nullptr;
    if (m_client.pid > 0) {
      kill(m_client.pid, SIGKILL);
      waitpid(m_client.pid, nullptr, 0);
    }
    if (m_serviceStarted) EndReminderService();
    NotifyTest::TearDown();
  }

  // The import of kImported top-level tasks, its worker held at the middle of
  // its insert while `hold` runs there; the commit refused when the test's
  // job rolls back; `atEnd` runs on the worker once its job is done. The
  // import's result.
  HRESULT Import(const std::function<void()>& hold, const std::function<void()>& atEnd = {}) {
    ImportJob job(kImported);
    job.atEnd = atEnd;
    if (GetParam() == JobEnd::RollsBack) m_store->failing = {"commit"};
    g_atMiddle = hold;
    {
      CScopedProgressPoster poster(&HoldingPoster);
      job.Run(&m_main);
    }
    g_atMiddle = nullptr;
    m_store->failing.clear();
    EXPECT_TRUE(g_heldOnce.load()) << "the worker never reached the middle of its insert";
    EXPECT_FALSE(CJobScope::IsAnyOpen());
    return job.result;
  }

  // The request that snoozes the task's reminder to kSnoozed.
  Bytes SnoozeBlock(const CTodoItem* task) const {
    return notify_test::SnoozeBlock(m_path, task->GetID(), kSnoozed);
  }

  // The requests of the quick entry and the reminder service, on Alpha and Beta.
  std::vector<Step> Requests() {
    auto sent = std::make_unique<CTodoItem>();
    sent->SetCaption(u"Sent");
    sent->SetItemIndex(0);
    sent->CreateUID();
    return {Request(MSG_ADD_TASK, AddTaskBlock(m_alpha->GetID(), 0, *sent, nullptr, nullptr)),
            Request(LP_GETPLACES_MESSAGE_DATA, PlacesBlock(m_path, AnswerPath("places.txt"), 0)),
            Request(LP_GETROOTITEMS_MESSAGE_DATA, RootItemsBlock(m_path, AnswerPath("roots.txt"))),
            Request(REM_DISMISS_REMINDER, DismissBlock(m_path, m_alphaReminder, m_alpha->GetID())),
            Request(REM_UPDATE_REMINDER, SnoozeBlock(m_beta)),
            Request(LP_REM_GETLIST_MESSAGE_DATA, ReminderListBlock(m_path, AnswerPath("reminders.txt"), 0)),
            Request(REM_GET_TODO_ITEM, TodoBlock(m_path, m_alpha->GetID(), AnswerPath("todo.txt")))};
  }

  void RemoveAnswers() {
    for (const char* name : {"places.txt", "roots.txt", "reminders.txt", "todo.txt"})
      std::filesystem::remove(vorbel::test::TempDir() / name);
  }

  // On the held worker: runs the client to its end while the user-interface
  // thread serves the notify window.
  void RunClientHere(const std::vector<Step>& steps) {
    RunClientBeside(m_client, steps);
  }

  int FileTopLevelCount() {
    const std::string tasks = FileTasks();
    int count = 0;
    for (size_t at = 0; at < tasks.size(); at = tasks.find('\n', at) + 1) count += tasks[at] != ' ' ? 1 : 0;
    return count;
  }
  // The answer file's rows below its two heading lines.
  static int AnswerRows(const std::u16string& text) {
    int lines = 0;
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2)) ++lines;
    return lines - 2;
  }

  void StartReminderService() {
    devsync_test::SetInstallDir(SERVICES_INSTALL_DIR);
    ASSERT_EQ(CReminderSvcController::Install(), 0u);
    ASSERT_EQ(CReminderSvcController::Start(FALSE), 0u);
    m_serviceStarted = true;
    ASSERT_NE(FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr), nullptr);
  }
  static std::vector<std::string> Journal() {
    std::vector<std::string> lines;
    std::ifstream in(vorbel::test::HomeDir() / "VBQRemindSvc.journal");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // A line of an action ends with its file: `line` is what comes before.
  static bool IsLine(const std::string& journaled, const std::string& line) {
    return journaled == line || journaled.rfind(line + " ", 0) == 0;
  }
  static bool Journaled(const std::string& line) {
    const std::vector<std::string> lines = Journal();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return IsLine(l, line); });
  }
  // Serves this thread's windows until `done`, at most a minute.
  static bool ServeUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
      if (done()) return true;
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return done();
  }

  // What a second store reads from the file: its stamp, and whether the
  // file's settings hide completed tasks.
  LONGLONG FileStamp() {
    CSQLiteDataProvider reader;
    EXPECT_EQ(reader.Open(m_path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
    return reader.GetCurrentVersion();
  }
  bool FileHidesCompleted() {
    CSQLiteDataProvider reader;
    EXPECT_EQ(reader.Open(m_path.c_str(), nullptr, nullptr, 0, FALSE), S_OK);
    CDatabaseConfig settings(&reader);
    return settings.GetHideCompleted() != FALSE;
  }

  CTodoItem* m_alpha = nullptr;
  CTodoItem* m_beta = nullptr;
  CTodoItem* m_gamma = nullptr;
  CTodoItem* m_delta = nullptr;
  LONG m_alphaReminder = 0;
  LONG m_gammaReminder = 0;
  StartedClient m_client;
  bool m_serviceStarted = false;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(, NotifyBesideJobTest, ::testing::Values(JobEnd::Commits, JobEnd::RollsBack),
                         [](const ::testing::TestParamInfo<JobEnd>& info) {
                           return info.param == JobEnd::Commits ? std::string("JobCommits")
                                                                : std::string("JobRollsBack");
                         });

// Every request that reads or changes the file or its tasks is refused while
// the job's worker has them: nothing is written, no answer file is made, and
// the file after the job holds the job's outcome alone. Sent again after the
// job, each is served and its answer agrees with the file.
TEST_P(NotifyBesideJobTest, EveryRequestIsRefusedBesideTheJobAndServedWhenSentAgainAfterIt) {
  const std::string before = FileTasks();
  RemoveAnswers();
  const HRESULT imported = Import([&] { RunClientHere(Requests()); });
  const bool commits = GetParam() == JobEnd::Commits;
  EXPECT_EQ(SUCCEEDED(imported), commits);
  EXPECT_EQ(ReadReplies(vorbel::test::TempDir() / "held-client"), std::vector<std::string>(7, kRefused));
  for (const char* name : {"places.txt", "roots.txt", "reminders.txt", "todo.txt"})
    EXPECT_EQ(ReadAnswer(vorbel::test::TempDir() / name), u"<missing>") << name;
  EXPECT_EQ(FileReminder(u"Alpha"), "1@" + std::to_string(kAlert));
  EXPECT_EQ(FileReminder(u"Beta"), "1@" + std::to_string(kAlert));
  EXPECT_EQ(m_alpha->GetChildCount(), 0);
  EXPECT_EQ(m_alpha->GetReminder()->GetReminderState(), 1);
  EXPECT_EQ(FileTopLevelCount(), 4 + (commits ? kImported : 0));
  EXPECT_EQ(Tree()->GetCount(), FileTopLevelCount());
  if (!commits) EXPECT_EQ(FileTasks(), before);

  // After the job: each is served, and what it answered is what the file holds.
  EXPECT_EQ(RunClient(Requests()), (std::vector<std::string>{"0", "1", "1", "1", "1", "1", "1"}));
  EXPECT_EQ(FileReminder(u"Alpha"), "2@" + std::to_string(kAlert));
  EXPECT_EQ(FileReminder(u"Beta"), "1@" + std::to_string(kSnoozed));
  EXPECT_NE(FileTasks().find("  Sent"), std::string::npos);
  EXPECT_EQ(AnswerRows(ReadAnswer(vorbel::test::TempDir() / "roots.txt")), FileTopLevelCount());
  EXPECT_EQ(AnswerRows(ReadAnswer(vorbel::test::TempDir() / "places.txt")), 1);
}

// A job whose progress window cannot be made (the window it would stand
// over is gone) runs without one, and is a job all the same: every request
// is refused while its worker runs, and after the point where its window
// would have gone, until the worker has left.
TEST_P(NotifyBesideJobTest, AJobWhoseWindowCannotBeMadeRefusesEveryRequestAsOneWithAWindow) {
  HWND gone = CreateWindow(u"NotifyTestMain", u"Gone", WS_CAPTION, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gone, nullptr);
  DestroyWindow(gone);
  const std::string before = FileTasks();
  RemoveAnswers();
  std::vector<std::string> atWorker, afterWindow;
  HWND shown = nullptr;
  ImportJob job(kImported);
  job.info.hParent = gone;
  if (GetParam() == JobEnd::RollsBack) m_store->failing = {"commit"};
  {
    CScopedJobHold hold([&](JobPoint point) {
      if (point == JobPoint::kWorkerRuns && atWorker.empty()) {
        shown = CDlgProgress::GetActiveHwnd();
        RunClientHere(Requests());
        atWorker = ReadReplies(vorbel::test::TempDir() / "held-client");
      } else if (point == JobPoint::kWindowGone && afterWindow.empty()) {
        afterWindow = RunClient(Requests());
      }
    });
    job.Run(&m_main);
  }
  m_store->failing.clear();
  EXPECT_EQ(job.info.hWnd, nullptr) << "a window was made";
  EXPECT_EQ(shown, nullptr);
  EXPECT_EQ(atWorker, std::vector<std::string>(7, kRefused));
  EXPECT_EQ(afterWindow, std::vector<std::string>(7, kRefused));
  EXPECT_FALSE(CJobScope::IsAnyOpen());
  const bool commits = GetParam() == JobEnd::Commits;
  EXPECT_EQ(SUCCEEDED(job.result), commits);
  EXPECT_EQ(m_alpha->GetChildCount(), 0);
  EXPECT_EQ(FileReminder(u"Alpha"), "1@" + std::to_string(kAlert));
  EXPECT_EQ(FileTopLevelCount(), 4 + (commits ? kImported : 0));
  EXPECT_EQ(Tree()->GetCount(), FileTopLevelCount());
  if (!commits) EXPECT_EQ(FileTasks(), before);
}

// The reminder service's stand-in keeps a dismiss and a snooze that the
// program refused while the job ran, in order, and sends them again until
// they are served: after the job the file holds both, whatever the job did.
TEST_P(NotifyBesideJobTest, TheReminderServiceKeepsWhatWasRefusedAndSendsItAgainAfterTheJob) {
  StartReminderService();
  LRESULT dismissTaken = 0, snoozeTaken = 0;
  bool kept = false;
  Import([&] {
    dismissTaken = PersonActs(REM_DISMISS_REMINDER, DismissBlock(m_path, m_gammaReminder, m_gamma->GetID()));
    snoozeTaken = PersonActs(REM_UPDATE_REMINDER, SnoozeBlock(m_delta));
    // Held until the service has heard the refusal.
    kept = vorbel::test::WaitUntil("the service kept the dismiss", [] { return Journaled("kept 250"); });
  });
  EXPECT_EQ(dismissTaken, 1);
  EXPECT_EQ(snoozeTaken, 1);
  EXPECT_TRUE(kept);

  // Sent again once the job is over (its worker's wait may serve it already).
  ASSERT_TRUE(ServeUntil([] { return Journaled("answered 251 1"); })) << "the service did not send again";
  std::vector<std::string> journal = Journal();
  auto dismissed =
      std::find_if(journal.begin(), journal.end(), [](const std::string& l) { return IsLine(l, "answered 250 1"); });
  auto snoozed =
      std::find_if(journal.begin(), journal.end(), [](const std::string& l) { return IsLine(l, "answered 251 1"); });
  EXPECT_LT(dismissed, snoozed) << "sent again out of order";
  EXPECT_EQ(FileReminder(u"Gamma"), "2@" + std::to_string(kAlert));
  EXPECT_EQ(FileReminder(u"Delta"), "1@" + std::to_string(kSnoozed));
  EXPECT_EQ(m_gamma->GetReminder() == nullptr || m_gamma->GetReminder()->GetReminderState() == 2, true);
}

// The device sync's requests beside the job. A start would save the file's
// settings through the job's store (into its transaction) and start a sync
// beside it; an end, a stamp check that finds the counters behind and a new
// stamp read the counters again there; each is refused, and nothing of them
// joins the job. Which file is open and of what kind reads no store: those
// are answered. Sent again after the job, each is served, and the stamp it
// tells is the file's.
TEST_P(NotifyBesideJobTest, TheDeviceSyncsRequestsAreRefusedBesideTheJobAndServedWhenSentAgainAfterIt) {
  CDatabaseConfig* settings = GetAppContext().GetDatabaseConfig();
  ASSERT_NE(settings, nullptr);
  ASSERT_FALSE(FileHidesCompleted());
  settings->SetHideCompleted(TRUE);  // in memory until the settings are saved
  const HRESULT imported = Import([&] { RunClientHere(DeviceSyncRequests(m_path)); });
  const bool commits = GetParam() == JobEnd::Commits;
  EXPECT_EQ(SUCCEEDED(imported), commits);
  EXPECT_EQ(ReadReplies(vorbel::test::TempDir() / "held-client"), (std::vector<std::string>{"0", kRefused, kRefused, kRefused, kRefused, kRefused,
                                                              kRefused, "1", std::to_string(PROVIDER_TYPE_SQLITE)}));
  EXPECT_FALSE(FileHidesCompleted()) << "the start saved the settings into the job";
  EXPECT_EQ(CNotifyWIndow::Get()->GetWaitWindow(), nullptr);
  EXPECT_EQ(m_main.Count(WM_SYNC_IN_PROGRESS, 1), 0) << "a sync started beside the job";
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 0);
  EXPECT_EQ(FileTopLevelCount(), 4 + (commits ? kImported : 0));
  EXPECT_EQ(Tree()->GetCount(), FileTopLevelCount());

  // After the job: each is served; the stamp told is the file's.
  const std::vector<std::string> replies = RunClient(DeviceSyncRequests(m_path));
  const LONGLONG stamp = FileStamp();
  EXPECT_EQ(replies, (std::vector<std::string>{"0", "1", "1", std::to_string((LONG)(DWORD)stamp),
                                               std::to_string((LONG)(stamp >> 32)), "1", "1", "1",
                                               std::to_string(PROVIDER_TYPE_SQLITE)}));
  EXPECT_EQ(GetAppContext().GetProvider()->GetCurrentVersion(), stamp);
  EXPECT_TRUE(FileHidesCompleted());
  EXPECT_TRUE(vorbel::test::PumpUntil("the sync's wait window gone",
                                      [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  EXPECT_EQ(m_main.Count(WM_SYNC_IN_PROGRESS, 1), 1);
  EXPECT_EQ(Tree()->GetCount(), FileTopLevelCount());
}

// A device sync's own wait window is no job: beside it its requests are
// served (another start replaces it, the end ends it). A job that runs while
// the sync's window shows has the store all the same: the sync's end is
// refused beside it and, sent again after it, ends the sync.
TEST_P(NotifyBesideJobTest, ADeviceSyncsEndBesideAJobThatBeganDuringTheSyncIsServedAfterTheJob) {
  SyncLibraryLoaded library;
  const Step holdMutex{Step::HoldSyncMutex, 0, {}};
  EXPECT_EQ(RunClient({holdMutex, Request(MSG_SYNC_START, FileBlock(m_path, SYNC_GET)),
                       Request(MSG_GET_TIMESTAMP_HI, StampBlock(m_path, 0))}),
            (std::vector<std::string>{"0", "1", "0"}));
  ASSERT_NE(CNotifyWIndow::Get()->GetWaitWindow(), nullptr);
  Import([&] {
    RunClientHere({holdMutex, Request(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY)),
                   Request(MSG_GET_TIMESTAMP_HI, StampBlock(m_path, 0))});
  });
  EXPECT_EQ(ReadReplies(vorbel::test::TempDir() / "held-client"), (std::vector<std::string>{"0", kRefused, kRefused}));
  EXPECT_NE(CNotifyWIndow::Get()->GetWaitWindow(), nullptr) << "the refused end ended the sync";
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 0);

  EXPECT_EQ(RunClient({holdMutex, Request(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY))}),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(vorbel::test::PumpUntil("the sync's wait window gone",
                                      [&] { return m_main.Count(WM_SYNC_IN_PROGRESS, 0) == 1; }));
  EXPECT_EQ(CNotifyWIndow::Get()->GetWaitWindow(), nullptr);
  EXPECT_EQ(m_main.Count(WM_COMMAND, ID_FILE_REFRESH), 1);
}

// A snooze alone (no refused dismiss before it for it to wait behind) is
// refused beside the job and kept by the service, which sends it again after
// the job: the file holds it once, whatever the job did.
TEST_P(NotifyBesideJobTest, TheReminderServiceKeepsASnoozeRefusedBesideTheJob) {
  StartReminderService();
  // The service journals a refusal repeated in the same way once: the
  // refusals are counted as the notify window answers them.
  reminder_test::ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  std::atomic<int> refusals{0};
  answers.served = [&](UINT message, ULONG_PTR code, LONG answer) {
    if (message == WM_COPYDATA && code == REM_UPDATE_REMINDER && answer == (LONG)NOTIFY_E_JOB_RUNNING) ++refusals;
  };
  LRESULT taken = 0;
  bool kept = false;
  bool keptAgain = false;
  bool servedBesideJob = true;
  constexpr auto served = [] {
    return Journaled("answered 251 1") ? std::string("it was served beside the job") : std::string();
  };
  // The service sends it again, less and less often: once the progress
  // window is gone, the worker's last moments may serve it already. What
  // counts is the journal when the job is done, with the window still up.
  Import(
      [&] {
        taken = PersonActs(REM_UPDATE_REMINDER, SnoozeBlock(m_delta));
        kept = vorbel::test::WaitUntil("the service kept the snooze", [] { return Journaled("kept 251"); },
                                       {.stop = served});
      },
      [&] {
        const int before = refusals.load();
        keptAgain = vorbel::test::WaitUntil("the snooze refused again at the job's end",
                                            [&] { return refusals.load() > before; }, {.stop = served});
        servedBesideJob = Journaled("answered 251 1");
      });
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(kept) << "the snooze was not refused beside the job";
  EXPECT_TRUE(keptAgain) << "the snooze sent again was not refused beside the job";
  EXPECT_FALSE(servedBesideJob);

  ASSERT_TRUE(ServeUntil([] { return Journaled("answered 251 1"); })) << "the service did not send again";
  EXPECT_EQ(FileReminder(u"Delta"), "1@" + std::to_string(kSnoozed));
  EXPECT_EQ(m_delta->GetReminder()->GetReminderDateTime(), kSnoozed);
  EXPECT_EQ(m_ui.Count(WM_REMINDER_UPDATED), 1);
}
