// The cloud sync page of the options dialog, driven as a person does on the
// offscreen screen, against the test sync server: the account, the file list
// from the server, the pairing stored with each choice, the credentials kept
// only as "SaveCredentials" allows, re-synchronisation, a sync run, and the
// pictures at both screen sizes.
#include "app/JobScope.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncHost.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "model/InetSyncItems.h"
#include "model/TodoItem.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/WinApp.h"
#include "resources/include/options_inetsync.rh"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/ui/OptionsTestSupport.h"
#include "ui/dialogs/PnlOptionsInetSync.h"

#include <httplib.h>

#include <atomic>
#include <functional>

namespace vorbel::test {
namespace {

constexpr const char* kLogin = "ann@example.org";
constexpr const char* kPassword = "s3cret pass";
constexpr const char* kWorkUid = "{0B5D2A6E-1C7F-4A38-9E21-6D4B8F0C3A17}";
constexpr const char* kHomeUid = "{9F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}";

// Points the sync at the test server and keeps what it shows.
class PageSyncHost : public IInetSyncHost {
 public:
  InetSyncSettings GetInetSyncSettings() override { return settings; }
  // As the program's host does when logonTimeInSettings is set ("Lsldt").
  DATE GetLastLogonTime() override {
    return logonTimeInSettings ? GetAppContext().GetSettings().GetLastSyncTime() : 0.0;
  }
  void SetLastLogonTime(DATE time) override {
    if (logonTimeInSettings) GetAppContext().GetSettings().SetLastSyncTime(time);
  }
  int ShowMessage(LPCTSTR text, LPCTSTR, UINT) override {
    messages.push_back(text != nullptr ? text : u"");
    return IDOK;
  }
  InetSyncSettings settings;
  std::vector<std::u16string> messages;
  bool logonTimeInSettings = false;
};

// Stands for the program's main window: keeps the reloads asked of it and
// whether the Options dialog was still there when each arrived.
class MainWindowStub {
 public:
  MainWindowStub() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = kClass;
    registered_ = ::RegisterClass(&wc) != 0;
    window_.Attach(::CreateWindowEx(0, kClass, u"Main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  }
  ~MainWindowStub() {
    ::DestroyWindow(window_.Detach());
    ::UnregisterClass(kClass, nullptr);
  }
  bool Made() const { return registered_ && window_.GetSafeHwnd() != nullptr; }
  CWnd* Window() { return &window_; }

  static inline std::vector<bool> reloads;  // one entry a reload: the dialog was open
  static inline HWND dialog = nullptr;

 private:
  static constexpr const char16_t* kClass = u"OptionsTestMainWindow";
  static LRESULT Proc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == ID_OUTLINE_REFRESH_DOCUMENT) {
      reloads.push_back(::IsWindow(dialog) != FALSE);
      CJobScope::EndHandedScopes();  // as the reload ends the run's job
      return 0;
    }
    return ::DefWindowProc(hWnd, msg, wParam, lParam);
  }
  bool registered_ = false;
  CWnd window_;
};

std::u16string Text(UINT id) {
  std::unique_ptr<TCHAR[]> text(LoadResString(id));
  return text ? text.get() : u"";
}

class PnlOptionsInetSyncTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    sync_.AddAccount(kLogin, kPassword);
    sync_.AddDataFile(kLogin, kWorkUid, "Work", "Office tasks");
    sync_.AddDataFile(kLogin, kHomeUid, "Home");
    http_.SetHandler(sync_.Handler());
    host_.settings.strServer = u"127.0.0.1";
    host_.settings.nPort = static_cast<WORD>(http_.Port());
    host_.settings.bUseInsecure = TRUE;
    hostInstalled_.emplace(&host_);
    UseRegistry();
    UseDataFile();
    AnswerMessages(IDYES);
  }
  void TearDown() override {
    page_.reset();
    OptionsTest::TearDown();
    hostInstalled_.reset();
  }
  CPnlOptionsInetSync& Show() { return ShowPage(page_, IDD_PNL_OPTIONS_INETSYNC); }
  HWND Item(int id) const { return ::GetDlgItem(page_->GetSafeHwnd(), id); }
  void SignIn(const char* password = kPassword) {
    TypeInto(Item(IDC_INETSYNC_LOGIN), std::u16string(kLogin, kLogin + strlen(kLogin)));
    TypeInto(Item(IDC_INETSYNC_PASSWORD), std::u16string(password, password + strlen(password)));
  }
  std::vector<std::u16string> FileNames() const {
    std::vector<std::u16string> names;
    HWND list = Item(IDC_INETSYNC_FILE);
    for (int i = 0; i < static_cast<int>(::SendMessage(list, CB_GETCOUNT, 0, 0)); ++i) {
      TCHAR text[256] = {};
      ::SendMessage(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    return names;
  }
  std::vector<std::string> Pairings() {
    RawDb db(TempDir() / "Work.vbd");
    return db.Rows("select FileUID || ' ' || FileName || ' ' || LastDirection || ' ' || LastConflRes || ' ' || "
                   "LastSentTS || ' ' || LastRecvTS from InetSync order by FileName");
  }
  std::u16string StoredLogin(LPCTSTR entry) {
    std::unique_ptr<TCHAR[]> text(GetAppContext().GetSettings().GetProtectedProfileString(u"InetSync", entry));
    return text ? text.get() : u"";
  }
  static BOOL Enabled(HWND control) { return ::IsWindowEnabled(control); }
  // From now on the server fails every upload while `uploadsFail_` is set;
  // downloads go through.
  void LetUploadsFail() {
    http_.SetHandler([this, serve = sync_.Handler()](const syncserver::RecordedRequest& request,
                                                       httplib::Response& response) {
      const bool upload = request.body.find("\r\n\r\napplymodifications\r\n") != std::string::npos ||
                          request.body.find("method=applymodifications") != std::string::npos;
      if (!upload || !uploadsFail_.load()) return serve(request, response);
      response.set_content("[ServiceResult]\r\nResult,ErrorMessage,UserMessage\r\nfalse,The disk is full.,\r\n",
                           "text/plain; charset=utf-8");
    });
  }
  // On the page shown in the Options dialog: signs in, lists the server's
  // files and pairs the data file with "Work".
  static void PairWithWork(COptionsSteps& d) {
    TypeInto(d.Item(IDC_INETSYNC_LOGIN), u"ann@example.org");
    TypeInto(d.Item(IDC_INETSYNC_PASSWORD), u"s3cret pass");
    TapControl(d.Item(IDC_INETSYNC_REFRESH));
    Choose(d.Item(IDC_INETSYNC_FILE), 1);
  }
  static void PressSynchronize(COptionsSteps& d) {
    ::SendMessage(d.PageWindow(), WM_COMMAND, MAKEWPARAM(IDC_INETSYNC_SYNCHRONIZE, BN_CLICKED),
                  reinterpret_cast<LPARAM>(d.Item(IDC_INETSYNC_SYNCHRONIZE)));
  }
  // A run from the Options dialog opened on the cloud sync page, on the file
  // paired with "Work", the server's version winning (a small file that
  // keeps its own would upload before it downloads): `first` runs before
  // the pairing, `then` when the dialog is still open after the run. The
  // dialog's result.
  static INT_PTR RunWithWork(const std::function<void(COptionsSteps&)>& first,
                             const std::function<void(COptionsSteps&)>& then) {
    COptionsSteps dialog(SysAllocString(u"VBQ Cloud Sync"), nullptr);
    dialog.m_steps.push_back([&](COptionsSteps& d) {
      first(d);
      PairWithWork(d);
      Choose(d.Item(IDC_INETSYNC_CONFLICT), 1);
      PressSynchronize(d);
    });
    dialog.m_steps.push_back(then);
    return dialog.DoModal();
  }
  void AddTask(const char16_t* caption) {
    CTodoItem item(nullptr);
    item.SetCaption(caption);
    item.SetParentItemID(0);
    ASSERT_EQ(item.CreateUID(), S_OK);
    LONGLONG version = 0;
    ASSERT_EQ(store_->GetNextVersion(&version), S_OK);
    item.SetVer(version);
    ASSERT_EQ(store_->SaveTodoItem(&item, TRUE), S_OK);
  }

  net_test::NoProxyFromEnvironment noProxy_;
  syncserver::SyncServer sync_;
  std::atomic<bool> uploadsFail_{false};  // read on the server's thread, so made before the server
  syncserver::TestHttpServer http_;
  PageSyncHost host_;
  std::optional<CScopedInetSyncHost> hostInstalled_;
  std::unique_ptr<CPnlOptionsInetSync> page_;
};

TEST_F(PnlOptionsInetSyncTest, TheListsMapToTheStoredValues) {
  struct Case {
    int index;
    LONG direction;
    LONG rule;
  };
  for (const Case& c : {Case{0, INETSYNC_SEND_RECEIVE, 1}, Case{1, INETSYNC_SEND_ONLY, 0}, Case{2, INETSYNC_RECEIVE_ONLY, 1},
                        Case{7, INETSYNC_SEND_RECEIVE, 1}}) {
    EXPECT_EQ(CPnlOptionsInetSync::DirectionFromIndex(c.index), c.direction) << c.index;
    EXPECT_EQ(CPnlOptionsInetSync::ConflictRuleFromIndex(c.index), c.rule) << c.index;
  }
  EXPECT_EQ(CPnlOptionsInetSync::IndexFromDirection(INETSYNC_SEND_ONLY), 1);
  EXPECT_EQ(CPnlOptionsInetSync::IndexFromDirection(INETSYNC_RECEIVE_ONLY), 2);
  EXPECT_EQ(CPnlOptionsInetSync::IndexFromDirection(9), 0);
  EXPECT_EQ(CPnlOptionsInetSync::IndexFromConflictRule(1), 0);
  EXPECT_EQ(CPnlOptionsInetSync::IndexFromConflictRule(0), 1);
}

TEST_F(PnlOptionsInetSyncTest, PropertiesTellTheFileAndWhenItLastSynced) {
  CInetSyncDataFile file;
  file.Name = u"Work";
  EXPECT_EQ(std::u16string(CPnlOptionsInetSync::PropertiesText(file, nullptr, 46000.0)),
            u"Server file name:\r\n  Work\r\n\r\nDescription:\r\n  <none>\r\n\r\nLast sync'ed:\r\n  Never");
  file.Description = u"Office tasks";
  CInetSyncItem item;
  item.SetLastSyncDate(COleDateTime(46000.5));
  std::u16string text(CPnlOptionsInetSync::PropertiesText(file, &item, 46002.5));
  EXPECT_EQ(text.rfind(u"Server file name:\r\n  Work\r\n\r\nDescription:\r\n  Office tasks\r\n\r\nLast sync'ed on:\r\n  ", 0),
            0u);
  EXPECT_NE(text.find(u"\r\n(2 days ago)\r\n\r\n"), std::u16string::npos) << platform::Utf16ToUtf8(text);
}

TEST_F(PnlOptionsInetSyncTest, ChoicesOnThePageStoreThePairingAndTheCredentials) {
  Show();
  // Nothing to fetch without an account.
  EXPECT_FALSE(Enabled(Item(IDC_INETSYNC_REFRESH)));
  EXPECT_FALSE(Enabled(Item(IDC_INETSYNC_PROPERTIES)));
  EXPECT_FALSE(Enabled(Item(IDC_INETSYNC_RESYNC)));
  EXPECT_FALSE(::IsWindowVisible(Item(IDC_INETSYNC_SAVE_CREDENTIALS)));
  EXPECT_FALSE(::IsWindowVisible(Item(IDC_INETSYNC_SYNCHRONIZE)));
  SignIn();
  EXPECT_TRUE(Enabled(Item(IDC_INETSYNC_REFRESH)));
  EXPECT_FALSE(Enabled(Item(IDC_INETSYNC_PROPERTIES)));

  TapControl(Item(IDC_INETSYNC_REFRESH));
  EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"Home", u"Work"}));
  EXPECT_EQ(Selected(Item(IDC_INETSYNC_FILE)), -1);
  EXPECT_EQ(StoredLogin(u"UID"), u"ann@example.org");  // "SaveCredentials" is on by default
  EXPECT_EQ(StoredLogin(u"PWD"), u"s3cret pass");

  // "Receive updates from server", then the file: the pairing is stored at once.
  Choose(Item(IDC_INETSYNC_DIRECTION), 2);
  EXPECT_TRUE(Pairings().empty());
  Choose(Item(IDC_INETSYNC_FILE), 1);
  EXPECT_EQ(Pairings(), std::vector<std::string>{std::string(kWorkUid) + " Work 1 1 0 0"});
  EXPECT_EQ(FileProperty(u"INETENTRY"), u"127.0.0.1/vbq/VBQInetSyncPost.aspx|" + std::u16string(u"{0B5D2A6E-1C7F-4A38-9E21-6D4B8F0C3A17}"));
  EXPECT_TRUE(Enabled(Item(IDC_INETSYNC_PROPERTIES)));
  EXPECT_TRUE(Enabled(Item(IDC_INETSYNC_RESYNC)));
  Choose(Item(IDC_INETSYNC_CONFLICT), 1);
  EXPECT_EQ(Pairings(), std::vector<std::string>{std::string(kWorkUid) + " Work 1 0 0 0"});

  // Runs from the page (its button stays hidden, as the template has it):
  // the first sends a task, the second receives the server's stamp.
  Choose(Item(IDC_INETSYNC_DIRECTION), 0);
  AddTask(u"Report");
  for (int run = 0; run < 2; ++run) {
    ::SendMessage(page_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_INETSYNC_SYNCHRONIZE, BN_CLICKED),
                  reinterpret_cast<LPARAM>(Item(IDC_INETSYNC_SYNCHRONIZE)));
    PumpMessages();
  }
  EXPECT_GT(sync_.CurrentStamp(kWorkUid), 0);
  EXPECT_TRUE(host_.messages.empty()) << platform::Utf16ToUtf8(host_.messages.empty() ? u"" : host_.messages[0]);
  ASSERT_EQ(Pairings().size(), 1u);
  EXPECT_EQ(Pairings()[0].rfind(std::string(kWorkUid) + " Work 0 0 ", 0), 0u);

  // Another file while this one has received data: warned that both merge.
  messages_.clear();
  Choose(Item(IDC_INETSYNC_FILE), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], Text(IDS_INETSYNC_OTHER_FILE));
  EXPECT_EQ(Pairings().size(), 2u);

  // Re-synchronize: asked, then the stamps go back to 0.
  Choose(Item(IDC_INETSYNC_FILE), 1);
  messages_.clear();
  TapControl(Item(IDC_INETSYNC_RESYNC));
  EXPECT_EQ(messages_, (std::vector<std::u16string>{Text(IDS_INETSYNC_RESYNC_QUESTION), Text(IDS_INETSYNC_RESYNC_DONE)}));
  EXPECT_EQ(Pairings()[1], std::string(kWorkUid) + " Work 0 0 0 0");
  // Selecting the file back was no change of pairing for the data file's
  // content: the pairing that received nothing yet warns of nothing.
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(PnlOptionsInetSyncTest, WithoutSaveCredentialsNothingOfThemStaysStored) {
  GetAppContext().GetSettings().SetSaveCredentials(TRUE);
  Show();
  SignIn();
  TapControl(Item(IDC_INETSYNC_REFRESH));
  EXPECT_EQ(StoredLogin(u"PWD"), u"s3cret pass");
  // The person turned it off: a choice keeps the logins for this run only.
  GetAppContext().GetSettings().SetSaveCredentials(FALSE);
  Choose(Item(IDC_INETSYNC_FILE), 1);
  EXPECT_EQ(StoredLogin(u"UID"), u"");
  EXPECT_EQ(StoredLogin(u"PWD"), u"");
  EXPECT_EQ(std::u16string(GetAppContext().GetSettings().GetPWD()), u"s3cret pass");
}

TEST_F(PnlOptionsInetSyncTest, TheStoredPairingShowsWhenThePageOpens) {
  {
    CInetSyncPerformer performer(store_.get(), std::make_unique<CFormSubmitter>());
    auto* item = new CInetSyncItem();
    item->SetServer(performer.GetServerKey().AllocSysString());
    item->SetFileUID(SysAllocString(u"{9F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}"));
    item->SetFileName(SysAllocString(u"Home"));
    item->SetLastDirection(INETSYNC_SEND_ONLY);
    item->SetLastConflRes(0);
    ASSERT_EQ(store_->SaveInetSyncItem(item), S_OK);
    performer.SetCurrentSyncItem(item);
    delete item;
  }
  GetAppContext().GetSettings().SetUID(nullptr);
  Show();
  EXPECT_EQ(FileNames(), std::vector<std::u16string>{u"Home"});
  EXPECT_EQ(Selected(Item(IDC_INETSYNC_FILE)), 0);
  EXPECT_EQ(Selected(Item(IDC_INETSYNC_DIRECTION)), 1);  // "Send updates to server"
  EXPECT_EQ(Selected(Item(IDC_INETSYNC_CONFLICT)), 1);   // "Apply server version"
  // No password: no fetching, but the pairing can still be reset.
  EXPECT_FALSE(Enabled(Item(IDC_INETSYNC_REFRESH)));
  EXPECT_TRUE(Enabled(Item(IDC_INETSYNC_RESYNC)));
  // The server's list finds it again.
  SignIn();
  TapControl(Item(IDC_INETSYNC_REFRESH));
  EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"Home", u"Work"}));
  EXPECT_EQ(Selected(Item(IDC_INETSYNC_FILE)), 0);
  EXPECT_EQ(Selected(Item(IDC_INETSYNC_DIRECTION)), 1);
}

// The server is asked on the page's own thread: the wait cursor shows from
// before the first request until the list is filled, once for every fill.
TEST_F(PnlOptionsInetSyncTest, TheWaitCursorShowsWhileTheServerIsAsked) {
  class CCursorRecorder : public IAppContextUi {
   public:
    explicit CCursorRecorder(syncserver::TestHttpServer& http) : m_http(http) {}
    std::vector<std::string> events;
    void ShowInformation(LPCTSTR) override {}
    int ShowPurgeList(const std::function<void(IPurgeListFill&)>&) override { return IDCANCEL; }
    void BeginWaitCursor() override { events.push_back("wait after " + std::to_string(m_http.Requests().size())); }
    void EndWaitCursor() override { events.push_back("arrow after " + std::to_string(m_http.Requests().size())); }
    void SendToDescendants(UINT, WPARAM, LPARAM) override {}
    void PostToMainFrame(UINT, WPARAM, LPARAM) override {}

   private:
    syncserver::TestHttpServer& m_http;
  } cursor(http_);
  CAppContext& context = GetAppContext();
  IAppContextUi* previous = context.GetUi();
  context.SetUi(&cursor);
  Show();
  SignIn();
  http_.ClearRequests();
  TapControl(Item(IDC_INETSYNC_REFRESH));
  context.SetUi(previous);
  EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"Home", u"Work"}));
  const std::string asked = std::to_string(http_.Requests().size());
  ASSERT_NE(asked, "0");
  EXPECT_EQ(cursor.events, (std::vector<std::string>{"wait after 0", "arrow after " + asked}));
}

// A run from the page in the Options dialog, after changes on its other
// pages: the changes are stored before the run (which carries the file's to
// the server); a run that succeeded ends the dialog as OK does, and what it
// stored itself (the logon time) is in memory as in the registry. A run that
// failed keeps the dialog open with the changes stored, and its Cancel keeps
// them; with the service held back nothing starts, and Cancel drops them.
TEST_F(PnlOptionsInetSyncTest, ARunInTheOptionsDialogStoresItsChangesAndASuccessfulOneEndsItAsOk) {
  host_.logonTimeInSettings = true;
  CAppSettings& settings = GetAppContext().GetSettings();
  struct Case {
    const char* what;
    const char* statusAtRun;
    const char* passwordAtRun;
    bool succeeds;
    bool stored;
  };
  const Case cases[] = {
      {"the run succeeds", "", kPassword, true, true},
      {"the logon fails", "", "wrong", false, true},
      {"the service is held back", "Down for maintenance", kPassword, false, false},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseDataFile("Work" + std::to_string(++file) + ".vbd");
    AddTask(u"Report");
    settings.m_bShowAppTitle = FALSE;
    ASSERT_TRUE(settings.Save());
    settings.SetLastSyncTime(0.0);
    sync_.SetStatusText("");
    bool stillOpen = false;
    COptionsSteps dialog(SysAllocString(u"General"), nullptr);
    dialog.m_steps.push_back([&](COptionsSteps& d) {
      TapControl(d.Item(IDC_GENERAL_SHOW_CAPTION));
      d.Choose(u"Project Items in To-Do");
      TapControl(d.Item(IDC_PROJECT_ENCODE));
      TypeInto(d.Item(IDC_PROJECT_START), u"<");
      d.Choose(u"VBQ Cloud Sync");
      PairWithWork(d);
      TypeInto(d.Item(IDC_INETSYNC_PASSWORD), platform::Utf8ToUtf16(c.passwordAtRun));
      sync_.SetStatusText(c.statusAtRun);
      PressSynchronize(d);
    });
    dialog.m_steps.push_back([&](COptionsSteps& d) {
      stillOpen = true;
      d.PressEscape();
    });
    EXPECT_EQ(dialog.DoModal(), c.succeeds ? IDOK : IDCANCEL);
    EXPECT_EQ(stillOpen, !c.succeeds);
    EXPECT_EQ(settings.m_bShowAppTitle, c.stored ? TRUE : FALSE);
    EXPECT_EQ(RegistryInt(u"MainForm", u"ShowAppTitle"), c.stored ? 1 : 0);
    EXPECT_EQ(std::u16string(CBstr(Config().GetProjectPrefix()).Text()), c.stored ? u"<" : u"[Prj:");
    EXPECT_EQ(FileProperty(u"EPPREFIX"), c.stored ? u"<" : u"<none>");
    EXPECT_EQ(RegistryInt(u"InetSync", u"Lsldt"), static_cast<int>(settings.GetLastSyncTime() * 1000));
    if (c.succeeds) {
      EXPECT_GT(settings.GetLastSyncTime(), 0.0);
      EXPECT_NE(sync_.Changes(kWorkUid, 0).find("EPPREFIX,<"), std::string::npos) << sync_.Changes(kWorkUid, 0);
    }
  }
}

// A run whose download wrote the server's file settings ([Config]) into the
// data file and whose upload then failed: the dialog stays open, and neither
// its OK nor a second run stores the sort setting memory held over the
// server's, in the file or on the server.
TEST_F(PnlOptionsInetSyncTest, FileSettingsARunAppliedBeforeItsUploadFailedOutliveOkAndTheNextRun) {
  LetUploadsFail();
  // `then` runs when the dialog is still open after the run.
  auto run = [](const std::function<void(COptionsSteps&)>& then) {
    return RunWithWork([](COptionsSteps& d) { MainWindowStub::dialog = d.GetSafeHwnd(); }, then);
  };

  // The tasks the run brought are read in again once the dialog is gone.
  MainWindowStub main;
  ASSERT_TRUE(main.Made());
  CWinApp app(u"Options");
  app.m_pMainWnd = main.Window();

  // Another file of the account sorts by the computed score.
  UseDataFile("Desktop.vbd");
  AddTask(u"From the desktop");
  Config().SetSortType(1);
  ASSERT_EQ(Config().SaveSettings(TRUE), S_OK);
  ASSERT_EQ(run([](COptionsSteps& d) { d.PressEscape(); }), IDOK)
      << platform::Utf16ToUtf8(host_.messages.empty() ? u"" : host_.messages[0]);
  ASSERT_NE(sync_.Changes(kWorkUid, 0).find("SORT_TYPE,1"), std::string::npos);

  struct Case {
    const char* what;
    bool secondRun;  // else OK
  };
  int file = 0;
  for (const Case& c : {Case{"then OK", false}, Case{"then a run that goes through", true}}) {
    SCOPED_TRACE(c.what);
    UseDataFile("Work" + std::to_string(++file) + ".vbd");
    AddTask(u"Report");
    ASSERT_EQ(Config().GetSortType(), 0);
    host_.messages.clear();
    MainWindowStub::reloads.clear();
    uploadsFail_ = true;
    bool stillOpen = false;
    const INT_PTR result = run([&](COptionsSteps& d) {
      stillOpen = true;
      EXPECT_EQ(FileProperty(u"SORT_TYPE"), u"1") << "the download applied it";
      uploadsFail_ = false;
      if (c.secondRun) {
        PressSynchronize(d);
      } else {
        d.TapOk();
      }
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(host_.messages.empty()) << "the failed upload was told";
    EXPECT_EQ(FileProperty(u"SORT_TYPE"), u"1");
    EXPECT_EQ(Config().GetSortType(), 1);
    EXPECT_NE(sync_.Changes(kWorkUid, 0).find("SORT_TYPE,1"), std::string::npos) << sync_.Changes(kWorkUid, 0);
    PumpMessages();
    EXPECT_EQ(MainWindowStub::reloads, std::vector<bool>{false}) << "the task from the desktop is read in, after the dialog";
  }
  app.m_pMainWnd = nullptr;
}

// The same run seen on the pages: after it the To-Do List and Project Items
// pages show the settings the download wrote, not the ones from before the
// run (the file's own, or an edit made before it and stored with it), so a
// tap on the sort shown keeps the server's sort and OK stores nothing stale.
TEST_F(PnlOptionsInetSyncTest, AfterARunThatAppliedTheServersFileSettingsThePagesShowThem) {
  LetUploadsFail();
  // `before` on other pages, then back on the cloud sync page for the run;
  // `then` when the dialog is still open after the run.
  auto run = [](const std::function<void(COptionsSteps&)>& before, const std::function<void(COptionsSteps&)>& then) {
    return RunWithWork(
        [&](COptionsSteps& d) {
          if (before) before(d);
          d.Choose(u"VBQ Cloud Sync");
        },
        then);
  };
  auto text = [](HWND field) {
    TCHAR buffer[64] = {};
    ::GetWindowText(field, buffer, 64);
    return std::u16string(buffer);
  };
  // The main window takes the reload of what a run brought, which ends the
  // run's job.
  MainWindowStub main;
  ASSERT_TRUE(main.Made());
  CWinApp app(u"Options");
  app.m_pMainWnd = main.Window();

  // Another file of the account: the computed score by method 0 with its
  // own due-date weight, projects named with "{{".
  UseDataFile("Desktop.vbd");
  AddTask(u"From the desktop");
  Config().SetSortType(1);
  Config().SetComputedSortPriority(0);
  Config().SetDueDateWeight(4.5);
  Config().SetEncodeProjectName(TRUE);
  Config().SetProjectPrefix(SysAllocString(u"{{"));
  ASSERT_EQ(Config().SaveSettings(TRUE), S_OK);
  ASSERT_EQ(run(nullptr, [](COptionsSteps& d) { d.PressEscape(); }), IDOK)
      << platform::Utf16ToUtf8(host_.messages.empty() ? u"" : host_.messages[0]);
  ASSERT_NE(sync_.Changes(kWorkUid, 0).find("EPPREFIX,{{"), std::string::npos) << sync_.Changes(kWorkUid, 0);

  UseDataFile("Work2.vbd");
  AddTask(u"Report");
  host_.messages.clear();
  uploadsFail_ = true;
  bool stillOpen = false;
  const INT_PTR result = run(
      [&](COptionsSteps& d) {
        // An edit the download replaces.
        d.Choose(u"Project Items in To-Do");
        TapControl(d.Item(IDC_PROJECT_ENCODE));
        TypeInto(d.Item(IDC_PROJECT_START), u"((");
      },
      [&](COptionsSteps& d) {
        stillOpen = true;
        ASSERT_EQ(FileProperty(u"SORT_TYPE"), u"1") << "the download applied it";
        ASSERT_EQ(FileProperty(u"EPPREFIX"), u"{{");
        uploadsFail_ = false;
        d.Choose(u"To-Do List Options");
        EXPECT_TRUE(Checked(d.Item(IDC_TODOLIST_COMPUTED)));
        EXPECT_FALSE(Checked(d.Item(IDC_TODOLIST_HIERARCHICAL)));
        EXPECT_EQ(Selected(d.Item(IDC_TODOLIST_METHOD)), 0);
        EXPECT_EQ(::SendMessage(d.Item(IDC_TODOLIST_DUE_WEIGHT), TBM_GETPOS, 0, 0), 4500);
        EXPECT_TRUE(::IsWindowEnabled(d.Item(IDC_TODOLIST_METHOD)));
        d.Choose(u"Project Items in To-Do");
        EXPECT_TRUE(Checked(d.Item(IDC_PROJECT_ENCODE)));
        EXPECT_EQ(text(d.Item(IDC_PROJECT_START)), u"{{");
        // The person taps the sort the page shows as chosen, then OK.
        d.Choose(u"To-Do List Options");
        const bool hierarchical = Checked(d.Item(IDC_TODOLIST_HIERARCHICAL));
        TapControl(d.Item(hierarchical ? IDC_TODOLIST_HIERARCHICAL : IDC_TODOLIST_COMPUTED));
        d.TapOk();
      });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(host_.messages.empty()) << "the failed upload was told";
  EXPECT_EQ(FileProperty(u"SORT_TYPE"), u"1");
  EXPECT_EQ(FileProperty(u"COMPUTEDSORTPRIORITY"), u"0");
  EXPECT_EQ(FileProperty(u"DDW"), u"4500");
  EXPECT_EQ(FileProperty(u"EPPREFIX"), u"{{");
  EXPECT_EQ(Config().GetSortType(), 1);
  PumpMessages();
  EXPECT_FALSE(CJobScope::IsAnyOpen()) << "no reload ended the run's job";
  app.m_pMainWnd = nullptr;
}

TEST_F(PnlOptionsInetSyncTest, AWrongPasswordOrAHeldBackServiceLeavesTheListEmpty) {
  Show();
  SignIn("wrong");
  TapControl(Item(IDC_INETSYNC_REFRESH));
  EXPECT_TRUE(FileNames().empty());
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].rfind(Text(65299), 0), 0u);
  host_.messages.clear();
  sync_.SetStatusText("Down for maintenance");
  SignIn();
  TapControl(Item(IDC_INETSYNC_REFRESH));
  EXPECT_TRUE(FileNames().empty());
  EXPECT_EQ(host_.messages, std::vector<std::u16string>{u"Down for maintenance"});
}

TEST_F(PnlOptionsInetSyncTest, TheOptionsDialogOpensOnThePageByItsCaptionAndListsEveryPage) {
  Run(u"VBQ Cloud Sync", [&](COptionsSteps& d) {
    EXPECT_EQ(std::u16string(d.ChooserText()), u"VBQ Cloud Sync");
    EXPECT_NE(::GetDlgItem(d.PageWindow(), IDC_INETSYNC_RESYNC), nullptr);
    // The chooser's dropped list has room for every page.
    HWND chooser = d.GetChooser()->GetSafeHwnd();
    RECT dropped{};
    ::SendMessage(chooser, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    RECT field{};
    ::GetWindowRect(chooser, &field);
    const int rows = static_cast<int>(::SendMessage(chooser, CB_GETCOUNT, 0, 0));
    const int rowHeight = static_cast<int>(::SendMessage(chooser, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(rows, 5);
    EXPECT_GE((dropped.bottom - dropped.top) - (field.bottom - field.top), rows * rowHeight);
    d.PressEscape();
  });
}

TEST_F(PnlOptionsInetSyncTest, PicturesAtBothSizes) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    page_.reset();
    Screen(width, height);
    UseRegistry();
    UseDataFile("Pictures" + SizeName(width, height) + ".vbd");
    AnswerMessages(IDYES);
    Show();
    SignIn();
    TapControl(Item(IDC_INETSYNC_REFRESH));
    Choose(Item(IDC_INETSYNC_FILE), 1);
    ExpectTextsFit(page_->GetSafeHwnd());
    KeepPicture("options_inetsync_" + SizeName(width, height) + ".png", pageHost_->GetSafeHwnd());
  }
}

}  // namespace
}  // namespace vorbel::test
