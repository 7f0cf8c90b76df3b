// Requests of other programs at each point of each job the program runs, with
// the real view, pages, progress window and notify window over a SQLite file.
// The job is held at one point (as it begins, before any window; with its
// worker running behind the progress window; after that window is gone and
// before the results are the program's; while they pass to the program's
// lists; while the reload it posted, or could not post, is still to come;
// while the program waits for the reminder service to take a notice of the
// load), another real process sends every kind of request there, and the job
// goes on. Every request that reads or changes the file, the tree or the
// store's counters must be refused wherever the job stands, and what only
// asks which file is open is answered. After the job the same requests are
// served, and what the program holds is what the file holds.
#include "app/AppContext.h"
#include "app/AppSettings.h"
#include "app/JobScope.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncDataFile.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/system/ThreadId.h"
#include "resources/include/options_inetsync.rh"
#include "resources/include/outline_page.rh"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/storage/LogCapture.h"
#include "tests/support/Wait.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/vorbel/CloudSyncSupport.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "tests/vorbel/commands/PurgeSteps.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "tests/vorbel/commands/XmlFiles.h"
#include "ui/dialogs/DlgOptions.h"
#include "vorbel/InetSyncHostImpl.h"
#include "vorbel/NotifyWIndow.h"
#include "exchange/DiffExtractor.h"
#include "exchange/SyncDataProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <signal.h>
#include <string>
#include <vector>

using namespace vorbel::test;
using namespace notify_test;

namespace {

enum class Job { kFirstLoad, kReload, kImport, kSaveAs, kCloudSync, kPurge, kBackup, kRestore, kDeviceSyncReload,
                 kCsvImport, kOptionsCloudSync, kNewFile };

struct JobCase {
  Job job;
  JobPoint point;
  // Not 0: held where the program tells the reminder service this (its
  // send waits for the answer and serves what is sent meanwhile), not at
  // `point`.
  ULONG_PTR notice = 0;
  // The reload's first post fails (another is tried from the loop).
  bool postFails = false;
};

std::string NoticeName(ULONG_PTR notice) {
  switch (notice) {
    case REM_DATA_RELOAD_START: return "ReloadStartNotice";
    case REM_DATA_RELOAD_END: return "ReloadEndNotice";
    case REM_FILE_CREATE_START: return "CreateStartNotice";
    case REM_FILE_CREATE_END: return "CreateEndNotice";
  }
  return "UnknownNotice";
}

std::string PointName(JobPoint point) {
  switch (point) {
    case JobPoint::kBegun: return "Begun";
    case JobPoint::kWorkerRuns: return "WorkerRuns";
    case JobPoint::kWindowGone: return "WindowGone";
    case JobPoint::kHandOver: return "HandOver";
    case JobPoint::kReloadOwed: return "ReloadOwed";
  }
  return "Unknown";
}

// The points each job passes (the reload it posts, where it posts one,
// included).
constexpr JobPoint kOwnPoints[] = {JobPoint::kBegun, JobPoint::kWorkerRuns, JobPoint::kWindowGone,
                                   JobPoint::kHandOver};
constexpr JobPoint kReloadingPoints[] = {JobPoint::kBegun, JobPoint::kWorkerRuns, JobPoint::kWindowGone,
                                         JobPoint::kReloadOwed, JobPoint::kHandOver};

// The notices a load sends the reminder service; a new file's also say
// that it is being made.
constexpr ULONG_PTR kLoadNotices[] = {REM_DATA_RELOAD_START, REM_DATA_RELOAD_END};
constexpr ULONG_PTR kNewFileNotices[] = {REM_DATA_RELOAD_START, REM_FILE_CREATE_START, REM_FILE_CREATE_END,
                                         REM_DATA_RELOAD_END};

std::vector<JobCase> CasesOf(Job job) {
  std::vector<JobCase> cases;
  auto add = [&](auto& points) {
    for (JobPoint point : points) cases.push_back({job, point});
  };
  auto addNotices = [&](auto& notices) {
    for (ULONG_PTR notice : notices) cases.push_back({job, JobPoint::kBegun, notice});
  };
  switch (job) {
    case Job::kPurge:
      // From the dialog's OK: the confirmation list, the tasks deleted, the
      // dialog gone, the outline's rows built again.
      cases = {{job, JobPoint::kBegun}, {job, JobPoint::kHandOver}, {job, JobPoint::kWindowGone}};
      break;
    case Job::kBackup:
      cases = {{job, JobPoint::kBegun}};
      break;
    case Job::kCloudSync:
    case Job::kRestore:
    case Job::kDeviceSyncReload:
    case Job::kCsvImport:
    case Job::kOptionsCloudSync:
      add(kReloadingPoints);
      cases.push_back({job, JobPoint::kReloadOwed, 0, true});
      break;
    case Job::kFirstLoad:
    case Job::kReload:
      add(kOwnPoints);
      addNotices(kLoadNotices);
      break;
    case Job::kNewFile:
      add(kOwnPoints);
      addNotices(kNewFileNotices);
      break;
    default:
      add(kOwnPoints);
      break;
  }
  return cases;
}

const std::string kRefused = std::to_string((LONG)NOTIFY_E_JOB_RUNNING);
constexpr DATE kAlert = 46000.5;
constexpr DATE kSnoozed = 47000.25;
// Requests sent beside the job: the 15 refused but for the device sync's
// mutex, which file is open and its kind (answered), and whether the data
// are being loaded ("1", as long as the job runs).
constexpr int kBesideCount = 18;

std::u16string Answer(const char* name) { return PlatformPath(TempDir() / name); }

// A task as a line: its caption, its parent's and its reminder; sorted, so
// that two trees compare whatever order their rows were added in.
std::vector<std::string> TaskLines(CTodoTree* tree) {
  std::vector<std::string> lines;
  if (tree == nullptr) return lines;
  tree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* out = static_cast<std::vector<std::string>*>(context);
        if (item->IsDeleted()) return 0;
        std::string line = platform::Utf16ToUtf8(item->GetCaption().GetString());
        if (const CTodoItem* parent = item->GetParent())
          line += " <" + platform::Utf16ToUtf8(parent->GetCaption().GetString()) + ">";
        if (const CReminderItem* reminder = item->GetReminder())
          line += " rem" + std::to_string(reminder->GetReminderState()) + "@" +
                  std::to_string(reminder->GetReminderDateTime());
        out->push_back(line);
        return 0;
      },
      nullptr, &lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> FileTaskLines(const std::u16string& path) {
  CSQLiteDataProvider reader;
  EXPECT_EQ(reader.Open(path.c_str(), nullptr, nullptr, 0, FALSE), S_OK);
  CTodoTree tree;
  EXPECT_EQ(reader.GetTodoItemList(&tree), S_OK);
  return TaskLines(&tree);
}

int CountStartingWith(const std::vector<std::string>& lines, const std::string& start) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

// Stands for the reminder service: takes the program's notices, and holds
// the job at the one the case names.
class ReminderServiceStandIn {
 public:
  explicit ReminderServiceStandIn(std::function<void(ULONG_PTR)> onNotice) : m_onNotice(std::move(onNotice)) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = REMINDER_SERVICE_WINDOW_CLASS;
    m_registered = ::RegisterClass(&wc) != 0;
    m_window = ::CreateWindowEx(0, REMINDER_SERVICE_WINDOW_CLASS, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                nullptr, nullptr);
    s_current = this;
  }
  ~ReminderServiceStandIn() {
    s_current = nullptr;
    if (m_window != nullptr) ::DestroyWindow(m_window);
    if (m_registered) ::UnregisterClass(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  }
  ReminderServiceStandIn(const ReminderServiceStandIn&) = delete;
  ReminderServiceStandIn& operator=(const ReminderServiceStandIn&) = delete;
  bool Made() const { return m_registered && m_window != nullptr; }

 private:
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) return ::DefWindowProc(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (s_current != nullptr && data != nullptr) s_current->m_onNotice(data->dwData);
    return 1;
  }
  static inline ReminderServiceStandIn* s_current = nullptr;
  std::function<void(ULONG_PTR)> m_onNotice;
  bool m_registered = false;
  HWND m_window = nullptr;
};

// The Options dialog, with the controls of the page it shows.
class COptionsOnPage : public CDlgOptions {
 public:
  using CDlgOptions::CDlgOptions;
  HWND PageItem(int id) const {
    CScrollDialog* page = GetPage(GetCurrentPage());
    return page != nullptr ? ::GetDlgItem(page->GetSafeHwnd(), id) : nullptr;
  }
};

// What stands for a post that fails, as a full queue makes it fail.
constexpr DWORD kQuotaError = 1816;
// Far more than a job with its requests takes on a busy machine.
constexpr std::chrono::milliseconds kJobDeadline{180000};

class JobRequestsTest : public ViewFrameTest, public ::testing::WithParamInterface<JobCase> {
 protected:
  void SetUp() override {
    ViewFrameTest::SetUp();
    m_mainThread = GetCurrentThreadId();
    m_work = DocPath("Work.vbd");
    MakeJobFile();
    OpenFile(m_work);
    MakeFrame();
    m_app.m_pMainWnd = m_frame;
    // What the context tells the windows reaches the real pages, as in the
    // program: the lists they show change under them.
    Context().SetUi(nullptr);
    ASSERT_TRUE(m_steps.CreateEx(0, AfxRegisterWndClass(0), u"Steps", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    ASSERT_NE(CNotifyWIndow::CreateNotifyWindow(), nullptr);
    m_lines.emplace(m_work.c_str());
    if (GetParam().job == Job::kCloudSync || GetParam().job == Job::kOptionsCloudSync) SetUpServer();
    if (GetParam().notice != 0) {
      m_service.emplace([this](ULONG_PTR notice) {
        if (notice == GetParam().notice) HoldHere();
      });
      ASSERT_TRUE(m_service->Made());
    }
    if (GetParam().job == Job::kRestore) {
      ASSERT_EQ(Context().GetProvider()->Backup(), S_OK);
      AddTaskToFile(m_work, u"Added after the backup");
    }
  }
  void TearDown() override {
    TakeQuitMessage();  // a watchdog's, which ended a job that waited for itself
    m_service.reset();
    if (m_http) {
      CInetSyncHostImpl::Uninstall();
      m_serverSettings.reset();
    }
    m_lines.reset();
    CNotifyWIndow::DestroyNotifyWindow();
    m_steps.DestroyWindow();
    m_app.m_pMainWnd = nullptr;
    DestroyFrame();
    ViewFrameTest::TearDown();
  }

  // Three tasks, the first two with reminders (one the requests dismiss, one
  // they snooze), a context, and a task completed long ago for the purge.
  void MakeJobFile() {
    MakeDataFile(m_work, 3, 1);
    CSQLiteDataProvider store;
    ASSERT_EQ(store.Open(m_work.c_str(), u"", u"", -1, TRUE), S_OK);
    CTodoTree tree;
    ASSERT_EQ(store.GetTodoItemList(&tree), S_OK);
    ASSERT_EQ(tree.GetCount(), 3);
    for (int i = 0; i < 2; ++i) {
      CTodoItem* task = tree.GetAt(i);
      auto reminder = std::make_unique<CReminderItem>();
      reminder->SetTodoItemID(task->GetID());
      reminder->SetReminderDateTime(kAlert);
      reminder->SetNextAlertDateTime(kAlert);
      reminder->SetReminderState(1);
      ASSERT_EQ(store.SaveReminder(reminder.get()), S_OK);
      (i == 0 ? m_dismissed : m_snoozed) = {task->GetID(), reminder->GetID()};
      task->SetReminder(std::move(reminder));
      LONGLONG version = 0;
      ASSERT_EQ(store.GetNextVersion(&version), S_OK);
      task->SetVer(version);
      ASSERT_EQ(store.SaveTodoItem(task, TRUE), S_OK);
    }
    m_parentId = tree.GetAt(2)->GetID();
    const LONG done = AddTaskToFile(m_work, u"Done long ago");
    CTodoTree again;
    ASSERT_EQ(store.GetTodoItemList(&again), S_OK);
    CTodoItem* old = again.FindItem(nullptr, done);
    ASSERT_NE(old, nullptr);
    old->SetIsComplete(TRUE);
    old->SetCompletionDateTime(COleDateTime::GetCurrentTime() - COleDateTimeSpan(60, 0, 0, 0));
    ASSERT_EQ(store.SaveTodoItem(old, TRUE), S_OK);
  }

  // The test sync server, the program's settings pointing at it, the open
  // file paired with its file, and a task another file sent there before.
  void SetUpServer() {
    m_sync.emplace();
    m_http.emplace();
    m_sync->AddAccount(kSyncLogin, kSyncPassword);
    m_sync->AddDataFile(kSyncLogin, kServerFileUid, "Work", "The work file");
    m_http->SetHandler(m_sync->Handler());
    m_serverSettings.emplace(Context().GetSettings(), m_http->Port());
    CInetSyncHostImpl::Install();
    const std::u16string home = DocPath("Home.vbd");
    MakeDataFile(home, 0);
    AddTaskToFile(home, u"From home");
    CSQLiteDataProvider store;
    ASSERT_EQ(store.Open(home.c_str(), u"", u"", -1, TRUE), S_OK);
    ASSERT_TRUE(SyncWithServerFile(&store));
    PairNeverSynced(Context().GetProvider());
  }

  // Every kind of request on `file`: the quick entry's, the reminder
  // service's, a second start's, then the device sync's (holding its
  // library's mutex), and last which file is open and of what kind.
  std::vector<Step> EveryRequest(const std::u16string& file) {
    CTodoItem sent;
    sent.SetCaption(u"Sent");
    sent.SetItemIndex(0);
    sent.CreateUID();
    CReminderItem snooze;
    snooze.SetTodoItemID(m_snoozed.task);
    snooze.SetReminderDateTime(kSnoozed);
    snooze.SetNextAlertDateTime(kSnoozed);
    snooze.SetReminderState(1);
    std::vector<Step> steps = {
        Request(MSG_ADD_TASK, AddTaskBlock(m_parentId, 0, sent, nullptr, nullptr)),
        Request(LP_GETPLACES_MESSAGE_DATA, PlacesBlock(file, Answer("places.txt"), 0)),
        Request(LP_GETROOTITEMS_MESSAGE_DATA, RootItemsBlock(file, Answer("roots.txt"))),
        Request(REM_DISMISS_REMINDER, DismissBlock(file, m_dismissed.reminder, m_dismissed.task)),
        Request(REM_UPDATE_REMINDER, UpdateBlock(file, &snooze)),
        Request(LP_REM_GETLIST_MESSAGE_DATA, ReminderListBlock(file, Answer("reminders.txt"), 0)),
        Request(REM_GET_TODO_ITEM, TodoBlock(file, m_dismissed.task, Answer("todo.txt"))),
        Request(MSG_OPEN_FILE,
                TextBlock(u"\"" + file + u"\" /gototaskid=" + platform::Utf8ToUtf16(std::to_string(m_parentId)))),
    };
    for (Step& step : DeviceSyncRequests(file)) steps.push_back(std::move(step));
    steps.push_back(Sent(WM_IS_DATA_LOADED));
    return steps;
  }

  // Sends every request beside the job, the first time the job stands where
  // the case holds it.
  void HoldHere() {
    if (m_held.exchange(true)) return;
    m_beside = SendBeside();
  }

  // Runs the requests from another process where the job is held: a worker
  // waits while the main thread serves; the main thread itself serves only
  // what is sent to it, as the job's own waits there do.
  std::vector<std::string> SendBeside() {
    return RunServingSent(EveryRequest(m_work), "beside", GetCurrentThreadId() != m_mainThread);
  }
  // Runs a client; this thread serves only what is sent to it meanwhile (a
  // worker, nothing at all): what is posted stays queued.
  std::vector<std::string> RunServingSent(const std::vector<Step>& steps, const char* name, bool onWorker = false) {
    StartedClient client = StartClient(steps, kSameUser, {}, name);
    int status = 0;
    for (int i = 0; i < 12000 && !ClientEnded(client, &status); ++i) {
      if (onWorker)
        Sleep(10);
      else
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, 0);
    }
    if (client.pid > 0) {
      kill(client.pid, SIGKILL);
      waitpid(client.pid, &status, 0);
    }
    return ReadReplies(client.dir);
  }

  // The device sync that ends by asking for a reload: served as it comes.
  void DeviceSyncThatChangedTheFile() {
    EXPECT_EQ(RunServingSent({{Step::HoldSyncMutex, 0, {}}, Request(MSG_SYNC_START, FileBlock(m_work, SYNC_GET)),
                              Request(MSG_SYNC_END, FileBlock(m_work, SYNC_APPLY))},
                             "sync"),
              (std::vector<std::string>{"0", "1", "1"}));
  }

  // The reload the main window was asked for runs, as the document runs it
  // (the frame has no document of its own to hand it to). A reload whose
  // post failed is posted again from this thread's timers: they run
  // meanwhile, and nothing else of the queue.
  void RunPostedReload() {
    bool asked = false;
    auto takeReload = [&] {
      MSG msg;
      while (PeekMessage(&msg, m_frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        asked = asked || LOWORD(msg.wParam) == ID_OUTLINE_REFRESH_DOCUMENT;
      while (!asked && PeekMessage(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE))
        DispatchMessage(&msg);
      return asked;
    };
    if (GetParam().postFails)
      EXPECT_TRUE(WaitUntil("the reload posted again", takeReload));
    else
      EXPECT_TRUE(takeReload()) << "no reload was asked for";
    if (asked) m_doc.OnFileRefresh();
  }

  void Command(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }

  void Purge() {
    m_view->ShowPage(0);
    CWnd* outline = m_view->GetOutlinePage();
    ASSERT_NE(outline, nullptr);
    AnswerPurgeOfTheWholeOutline(m_steps);
    outline->SendMessage(WM_COMMAND, ID_OUTLINE_PURGE, 0);
  }

  // Synchronize on the cloud sync page of the Options dialog, on the file
  // paired with the server's: the run succeeds and ends the dialog, which
  // asks for the reload of what the server sent.
  void SyncFromOptions() {
    COptionsOnPage dialog(SysAllocString(u"VBQ Cloud Sync"), m_frame);
    m_steps.Post([&dialog] {
      const HWND synchronize = dialog.PageItem(IDC_INETSYNC_SYNCHRONIZE);
      ASSERT_NE(synchronize, nullptr);
      ASSERT_TRUE(::IsWindowEnabled(synchronize)) << "no file to synchronize with";
      ::SendMessage(::GetParent(synchronize), WM_COMMAND, MAKEWPARAM(IDC_INETSYNC_SYNCHRONIZE, BN_CLICKED),
                    reinterpret_cast<LPARAM>(synchronize));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK) << platform::Utf16ToUtf8(m_answers.LastBoxText());
  }

  // The job as the person or the other program starts it, to its end.
  void RunJob() {
    switch (GetParam().job) {
      case Job::kFirstLoad:
        m_doc.DoCloseDocument(TRUE, FALSE);
        ASSERT_TRUE(m_doc.OnOpenDocument(m_work.c_str()));
        break;
      case Job::kReload:
        m_doc.OnFileRefresh();
        break;
      case Job::kImport: {
        const std::u16string source = DocPath("Source.vbd");
        MakeDataFile(source, 2);
        ExportToXml(source, DocPath("In.xml"));
        m_answers.saveFile = DocPath("In.xml");
        Command(ID_FILE_IMPORT);
        break;
      }
      case Job::kSaveAs:
        ASSERT_TRUE(m_doc.OnSaveDocument(DocPath("Copy.vbd").c_str()));
        break;
      case Job::kCloudSync:
        Command(ID_FILE_CLOUD_SYNC);
        RunPostedReload();
        break;
      case Job::kPurge:
        Purge();
        break;
      case Job::kBackup:
        Command(ID_FILE_BACKUP);
        break;
      case Job::kRestore:
        m_answers.buttons = {IDYES};
        Command(ID_FILE_RESTORE);
        RunPostedReload();
        break;
      case Job::kDeviceSyncReload:
        DeviceSyncThatChangedTheFile();
        RunPostedReload();
        break;
      case Job::kCsvImport: {
        const std::u16string source = DocPath("Source.vbd");
        MakeDataFile(source, 2);
        {
          // The other file's tasks as a change set, in UTF-8.
          CSQLiteDataProvider store;
          ASSERT_EQ(store.Open(source.c_str(), u"", u"", -1, TRUE), S_OK);
          std::unique_ptr<CSyncDataProvider> sync(CSyncDataProvider::CreateFromDataProvider(&store, FALSE));
          ASSERT_NE(sync, nullptr);
          CDiffExtractor extractor(sync.get(), DocPath("Changes.txt").c_str(), nullptr);
          ASSERT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
        }
        m_answers.saveFile = DocPath("Changes.txt");
        m_answers.buttons = {IDNO};  // UTF-8
        Command(ID_FILE_IMPORT_CSV);
        RunPostedReload();
        break;
      }
      case Job::kOptionsCloudSync:
        SyncFromOptions();
        RunPostedReload();
        break;
      case Job::kNewFile:
        SetEngineSwitch(u"EnableSQLite", 1);
        SetEngineSwitch(u"EnableSQLCe", 0);
        m_answers.saveFile = DocPath("New.vbd");
        ASSERT_TRUE(m_doc.OnNewDocument());
        break;
    }
  }

  // The file the program has open after the job.
  std::u16string OpenAfter() {
    switch (GetParam().job) {
      case Job::kSaveAs: return DocPath("Copy.vbd");
      case Job::kNewFile: return DocPath("New.vbd");
      default: return m_work;
    }
  }
  // Whether that file holds the tasks and reminders the requests name.
  bool KeepsTheTasks() { return GetParam().job != Job::kNewFile; }

  struct TaskAndReminder {
    LONG task = 0;
    LONG reminder = 0;
  };

  CWinApp m_app{u"Quendrix"};
  ui_test::CStepWindow m_steps;
  std::atomic<bool> m_held{false};
  std::vector<std::string> m_beside;
  std::optional<ReminderServiceStandIn> m_service;
  DWORD m_mainThread = 0;
  std::u16string m_work;
  TaskAndReminder m_dismissed;
  TaskAndReminder m_snoozed;
  LONG m_parentId = 0;
  net_test::NoProxyFromEnvironment m_noProxy;
  std::optional<syncserver::SyncServer> m_sync;
  std::optional<syncserver::TestHttpServer> m_http;
  std::optional<TestServerSettings> m_serverSettings;
  std::optional<CTestCommandLines> m_lines;
};

// Wherever the job stands, every request that reads or changes the file,
// the tree or the counters is refused and leaves nothing behind; after the
// job each is served, and the program holds what the file holds.
TEST_P(JobRequestsTest, EveryRequestIsRefusedAtEachPointOfTheJobAndServedAfterIt) {
  std::optional<LogCapture> log;
  int posts = 0;
  std::optional<CScopedReloadPost> failingPost;
  if (GetParam().postFails) {
    log.emplace();
    failingPost.emplace([&posts](HWND target, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
      if (posts++ == 0) {
        SetLastError(kQuotaError);
        return FALSE;
      }
      return PostMessage(target, message, wParam, lParam);
    });
  }
  {
    CScopedJobHold hold([&](JobPoint point) {
      if (GetParam().notice == 0 && point == GetParam().point) HoldHere();
    });
    // A request served inside the job may wait for the job itself (a device
    // sync's start waits for the load to end): the program's end ends such
    // waits, and the case fails instead of hanging.
    Watchdog watchdog("the job's end", [this] { PostThreadMessage(m_mainThread, WM_QUIT, 0, 0); }, kJobDeadline);
    RunJob();
  }
  const std::string where = GetParam().notice != 0 ? NoticeName(GetParam().notice) : PointName(GetParam().point);
  ASSERT_TRUE(m_held.load()) << "the job never stood at " << where;
  EXPECT_FALSE(CJobScope::IsAnyOpen()) << "the job outlived its end";
  if (GetParam().postFails) {
    EXPECT_EQ(posts, 2) << "the failed post was not tried again, or no more";
    const std::vector<std::u16string> lines = log->Lines();
    auto logged = [&](const std::u16string& part) {
      return std::any_of(lines.begin(), lines.end(),
                         [&](const std::u16string& line) { return line.find(part) != std::u16string::npos; });
    };
    EXPECT_TRUE(logged(u"could not be posted (error 1816): the job's scope stays and the post is tried again"));
    EXPECT_TRUE(logged(u"The reload owed is posted"));
  }

  ASSERT_EQ(m_beside.size(), static_cast<size_t>(kBesideCount));
  std::vector<std::string> expected(kBesideCount, kRefused);
  expected[7] = "0";  // the second start's line, queued
  expected[8] = "0";  // the device sync's mutex taken
  for (int i = 0; i < kBesideCount - 3; ++i) EXPECT_EQ(m_beside[i], expected[i]) << "request " << i;
  EXPECT_NE(m_beside[kBesideCount - 3], kRefused) << "which file is open: no store is read";
  EXPECT_NE(m_beside[kBesideCount - 2], kRefused) << "which kind of file is open: no store is read";
  EXPECT_EQ(m_beside[kBesideCount - 1], "1") << "the data were not being loaded beside the job";
  for (const char* name : {"places.txt", "roots.txt", "reminders.txt", "todo.txt"})
    EXPECT_EQ(ReadAnswer(TempDir() / name), u"<missing>") << name;
  EXPECT_EQ(CNotifyWIndow::Get()->GetWaitWindow(), nullptr) << "a sync started beside the job";

  // Nothing of what was refused joined the job: the tree is the file's, and
  // neither holds the sent task nor the reminders' changes.
  const std::u16string open = OpenAfter();
  ASSERT_TRUE(Context().IsCurrentFile(open.c_str()));
  std::vector<std::string> file = FileTaskLines(open);
  EXPECT_EQ(TaskLines(Context().GetTodoTree()), file);
  EXPECT_EQ(CountStartingWith(file, "Sent"), 0);
  if (KeepsTheTasks()) {
    EXPECT_EQ(CountStartingWith(file, "Task 1 rem1@"), 1) << "the dismiss landed";
    EXPECT_EQ(CountStartingWith(file, "Task 2 rem1@" + std::to_string(kAlert)), 1) << "the snooze landed";
  }

  // The second start's line waited for the job, and is carried out after it
  // on the file it names: the one open, or, after Save As or File New, the
  // one before (which this frame, having no template, cannot open again).
  EXPECT_EQ(m_lines->Line(1).state, LineState::kWaiting) << "the line was carried out beside the job";
  EXPECT_TRUE(m_lines->CarryOut());
  EXPECT_EQ(m_lines->Line(1).hrResult, open == m_work ? S_OK : HRESULT_FROM_WIN32(ERROR_OPEN_FAILED));
  ASSERT_TRUE(Context().IsCurrentFile(open.c_str()));

  // After the job: served, and what they did is in the tree and the file alike.
  std::vector<Step> again = EveryRequest(open);
  again.resize(8);
  again.push_back(Request(MSG_FILE_HAS_MODS, StampBlock(open, 0)));
  again.push_back(Sent(WM_IS_DATA_LOADED));
  const std::vector<std::string> after = RunClient(again);
  if (!KeepsTheTasks()) {
    // A new file has none of the tasks the requests name: what they find
    // is not to be had, but nothing is refused any longer.
    ASSERT_EQ(after.size(), again.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_NE(after[i], kRefused) << "request " << i;
    EXPECT_EQ(after.back(), "0") << "the data still being loaded after the job";
    EXPECT_EQ(TaskLines(Context().GetTodoTree()), FileTaskLines(open));
    return;
  }
  EXPECT_EQ(after, (std::vector<std::string>{"0", "1", "1", "1", "1", "1", "1", "0", "1", "0"}));
  file = FileTaskLines(open);
  EXPECT_EQ(TaskLines(Context().GetTodoTree()), file);
  EXPECT_EQ(CountStartingWith(file, "Sent <Task 3>"), 1);
  EXPECT_EQ(CountStartingWith(file, "Task 1 rem2@"), 1);
  EXPECT_EQ(CountStartingWith(file, "Task 2 rem1@" + std::to_string(kSnoozed)), 1);
  for (const char* name : {"places.txt", "roots.txt", "reminders.txt", "todo.txt"})
    EXPECT_NE(ReadAnswer(TempDir() / name), u"<missing>") << name;
}

std::string CaseName(const ::testing::TestParamInfo<JobCase>& info) {
  if (info.param.notice != 0) return NoticeName(info.param.notice);
  return PointName(info.param.point) + (info.param.postFails ? "AfterAFailedPost" : "");
}

INSTANTIATE_TEST_SUITE_P(FirstLoad, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kFirstLoad)), CaseName);
INSTANTIATE_TEST_SUITE_P(Reload, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kReload)), CaseName);
INSTANTIATE_TEST_SUITE_P(Import, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kImport)), CaseName);
INSTANTIATE_TEST_SUITE_P(SaveAs, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kSaveAs)), CaseName);
INSTANTIATE_TEST_SUITE_P(CloudSync, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kCloudSync)), CaseName);
INSTANTIATE_TEST_SUITE_P(Purge, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kPurge)), CaseName);
INSTANTIATE_TEST_SUITE_P(Backup, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kBackup)), CaseName);
INSTANTIATE_TEST_SUITE_P(Restore, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kRestore)), CaseName);
INSTANTIATE_TEST_SUITE_P(DeviceSyncReload, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kDeviceSyncReload)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(CsvImport, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kCsvImport)), CaseName);
INSTANTIATE_TEST_SUITE_P(OptionsCloudSync, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kOptionsCloudSync)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(NewFile, JobRequestsTest, ::testing::ValuesIn(CasesOf(Job::kNewFile)), CaseName);

}  // namespace
