// Whole sync runs: two data files, each with its own pairing, brought to the
// same state through the test sync server, and runs that the server, the
// account or the network cut short.
#include "exchange/SyncSQLiteDataProvider.h"
#include "model/FlagItem.h"
#include "model/InetSyncItem.h"
#include "model/PlaceItem.h"
#include "platform/base/OleDateTime.h"
#include "resources/include/inetsync_strings.rh"
#include "storage/CommonHelpers.h"
#include "tests/inetsync/InetSyncTestSupport.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace {

using inetsync_test::kFileUid;
using inetsync_test::kLoginW;
using inetsync_test::kPasswordW;
using inetsync_test::Narrow;
using inetsync_test::Text;
using syncserver::RecordedRequest;

constexpr int kKeepLocal = 1;
constexpr int kApplyServer = 0;

// One data file with its performer and its pairing.
struct Side {
  std::filesystem::path file;
  CDataProvider* store = nullptr;
  std::unique_ptr<CInetSyncPerformer> performer;
  CInetSyncItem item;
};

class InetSyncRunTest : public inetsync_test::SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    homeFile_ = vorbel::test::TempDir() / "Home.vbd";
    std::u16string homePath = vorbel::test::PlatformPathOfHost(homeFile_);
    ASSERT_EQ(home_.CreateDatabase(homePath.c_str(), nullptr, nullptr), S_OK);
    ASSERT_EQ(home_.Open(homePath.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  }
  void TearDown() override {
    work_.performer.reset();
    homeSide_.performer.reset();
    home_.Close();
    SyncTest::TearDown();
  }
  // After the server has started (the performers read its settings when made).
  void MakeSides(const char16_t* format = u"") {
    work_.file = host_path_;
    work_.store = &store_;
    work_.performer = std::make_unique<CInetSyncPerformer>(&store_, std::make_unique<CFormSubmitter>());
    work_.performer->SetDataFormat(format);
    homeSide_.file = homeFile_;
    homeSide_.store = &home_;
    homeSide_.performer = std::make_unique<CInetSyncPerformer>(&home_, std::make_unique<CFormSubmitter>());
    homeSide_.performer->SetDataFormat(format);
  }
  BOOL Sync(Side& side, int conflictRule = kKeepLocal, int direction = INETSYNC_SEND_RECEIVE,
            BOOL* remote = nullptr, const char16_t* password = kPasswordW) {
    BOOL changes = FALSE;
    BOOL result = side.performer->Synchronize(kLoginW, password, nullptr, nullptr, serverFile_, &side.item,
                                              conflictRule, direction, &changes);
    if (remote != nullptr) *remote = changes;
    ++runs_;
    return result;
  }

  static LONGLONG NextVersion(CDataProvider& store) {
    LONGLONG version = 0;
    EXPECT_EQ(store.GetNextVersion(&version), S_OK);
    return version;
  }
  static LONG AddTaskTo(CDataProvider& store, const char16_t* caption) {
    CTodoItem item(nullptr);
    item.SetCaption(caption);
    item.SetParentItemID(0);
    EXPECT_EQ(item.CreateUID(), S_OK);
    item.SetVer(NextVersion(store));
    EXPECT_EQ(store.SaveTodoItem(&item, TRUE), S_OK);
    return item.GetID();
  }
  // The task with this caption in the file (0 when none).
  static LONG FindTask(const std::filesystem::path& file, const std::string& caption) {
    vorbel::test::RawDb db(file);
    auto rows = db.Rows("select TodoItemID from TodoItems where Caption = '" + caption + "'");
    return rows.empty() ? 0 : std::stoi(rows.front());
  }
  static void RenameTask(CDataProvider& store, LONG id, const char16_t* caption) {
    CTodoItem item(nullptr);
    ASSERT_EQ(store.GetTodoItem(id, &item, FALSE, FALSE, FALSE, FALSE), S_OK);
    item.SetCaption(caption);
    item.SetVer(NextVersion(store));
    ASSERT_EQ(store.SaveTodoItem(&item, TRUE), S_OK);
  }
  static void DeleteTask(CDataProvider& store, LONG id) {
    CTodoItem item(nullptr);
    ASSERT_EQ(store.GetTodoItem(id, &item, FALSE, FALSE, FALSE, FALSE), S_OK);
    item.SetVer(NextVersion(store));  // the tombstone's stamp
    item.SetDeleted(TRUE);
    ASSERT_EQ(store.SaveTodoItem(&item, TRUE), S_OK);
  }
  static void AddContext(CDataProvider& store, const char16_t* caption) {
    CPlaceItem place;
    place.SetCaption(caption);
    ASSERT_EQ(place.GenerateUID(), S_OK);
    place.SetVer(NextVersion(store));
    ASSERT_EQ(store.SavePlace(&place), S_OK);
  }
  static void AddFlag(CDataProvider& store, const char16_t* caption) {
    CFlagItem flag;
    flag.SetCaption(caption);
    ASSERT_EQ(flag.GenerateUID(), S_OK);
    flag.SetVer(NextVersion(store));
    ASSERT_EQ(store.SaveFlag(&flag), S_OK);
  }

  // What must be the same on both sides: tasks, contexts, flags and tombstones, by UID.
  static std::vector<std::string> Content(const std::filesystem::path& file) {
    vorbel::test::RawDb db(file);
    std::vector<std::string> rows;
    for (const char* query : {"select 'task ' || upper(UID) || ' ' || Caption from TodoItems",
                              "select 'context ' || upper(UID) || ' ' || Caption from Places",
                              "select 'flag ' || upper(UID) || ' ' || Caption from Flags",
                              "select 'deleted ' || upper(UID) || ' ' || ObjectType from DeletedItems"}) {
      for (auto& row : db.Rows(query)) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static std::vector<std::string> Captions(const std::filesystem::path& file) {
    vorbel::test::RawDb db(file);
    return db.Rows("select Caption from TodoItems order by Caption");
  }
  std::string Messages() const {
    std::string all;
    for (const auto& m : host_.messages) all += platform::Utf16ToUtf8(m.text) + "\n";
    return all;
  }
  // The stored pairing of a file: LastSentTS, LastRecvTS.
  static std::vector<std::string> StoredPairing(const std::filesystem::path& file) {
    vorbel::test::RawDb db(file);
    return db.Rows("select LastSentTS || ',' || LastRecvTS from InetSync");
  }
  // The methods called since the last ClearCalls, but logons (skipped or
  // not by the age of the last one).
  std::vector<std::string> Methods() const {
    std::vector<std::string> methods;
    auto calls = sync_.Calls();
    for (size_t i = callsSeen_; i < calls.size(); ++i) {
      std::string method = calls[i].substr(0, calls[i].find(' '));
      if (method != "login") methods.push_back(method);
    }
    return methods;
  }
  void ClearCalls() { callsSeen_ = sync_.Calls().size(); }

  std::filesystem::path homeFile_;
  CSQLiteDataProvider home_;
  Side work_;
  Side homeSide_;
  size_t callsSeen_ = 0;
  int runs_ = 0;
};

// --- two files through the server ---

class InetSyncTransportsTest : public InetSyncRunTest,
                               public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(InetSyncTransportsTest, TwoFilesEndTheSameAfterChangesDeletionsAndConflicts) {
  auto [secure, gzip] = GetParam();
  StartServer(secure);
  MakeSides(gzip ? u"gzip" : u"");

  AddTaskTo(store_, u"Buy milk");
  AddTaskTo(store_, u"Call Bob");
  AddTaskTo(store_, u"Plan trip");
  AddContext(store_, u"Office");
  AddFlag(store_, u"Urgent");
  ASSERT_TRUE(Sync(work_)) << Messages();
  AddTaskTo(home_, u"Water plants");
  AddContext(home_, u"Garden");
  BOOL remote = FALSE;
  ASSERT_TRUE(Sync(homeSide_, kKeepLocal, INETSYNC_SEND_RECEIVE, &remote)) << Messages();
  EXPECT_TRUE(remote);
  ASSERT_TRUE(Sync(work_, kKeepLocal, INETSYNC_SEND_RECEIVE, &remote)) << Messages();
  EXPECT_TRUE(remote);
  EXPECT_EQ(Content(work_.file), Content(homeSide_.file));
  EXPECT_EQ(Captions(homeSide_.file),
            (std::vector<std::string>{"Buy milk", "Call Bob", "Plan trip", "Water plants"}));

  // Changes on both sides, a deletion with its tombstone, and two
  // conflicts: each side changes a task the other changed and sent first.
  DeleteTask(store_, FindTask(work_.file, "Buy milk"));
  RenameTask(store_, FindTask(work_.file, "Call Bob"), u"Call Bob (work)");
  AddFlag(home_, u"Later");
  ASSERT_TRUE(Sync(work_)) << Messages();
  RenameTask(home_, FindTask(homeSide_.file, "Call Bob"), u"Call Bob (home)");
  ASSERT_TRUE(Sync(homeSide_, kKeepLocal)) << Messages();  // home keeps its version and sends it
  ASSERT_TRUE(Sync(work_, kKeepLocal)) << Messages();
  RenameTask(store_, FindTask(work_.file, "Plan trip"), u"Plan trip (work)");
  ASSERT_TRUE(Sync(work_)) << Messages();
  RenameTask(home_, FindTask(homeSide_.file, "Plan trip"), u"Plan trip (home)");
  ASSERT_TRUE(Sync(homeSide_, kApplyServer)) << Messages();  // home takes the server's
  ASSERT_TRUE(Sync(work_)) << Messages();

  EXPECT_EQ(Content(work_.file), Content(homeSide_.file));
  EXPECT_EQ(Captions(work_.file),
            (std::vector<std::string>{"Call Bob (home)", "Plan trip (work)", "Water plants"}));
  vorbel::test::RawDb db(homeSide_.file);
  EXPECT_EQ(db.Rows("select count(*) from DeletedItems"), std::vector<std::string>{"1"});
  EXPECT_EQ(db.Rows("select Caption from Flags order by Caption"), (std::vector<std::string>{"Later", "Urgent"}));
  EXPECT_TRUE(host_.messages.empty()) << Messages();

  // Every run ended its session and cleared it.
  EXPECT_TRUE(host_.session.IsEmpty());
  auto methods = Methods();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "releasesyncsession"), runs_);
}

// Each transport and each format once (a TLS handshake per request makes the
// secure run the slow one).
INSTANTIATE_TEST_SUITE_P(Transports, InetSyncTransportsTest,
                         ::testing::Values(std::make_tuple(false, false), std::make_tuple(false, true),
                                           std::make_tuple(true, true)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Https" : "Http") +
                                  (std::get<1>(info.param) ? "Gzip" : "Plain");
                         });

TEST_F(InetSyncRunTest, AConflictGoesTheWayTheConflictRuleSays) {
  StartServer();
  MakeSides();
  AddTaskTo(store_, u"Draft");
  ASSERT_TRUE(Sync(work_)) << Messages();
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  RenameTask(store_, FindTask(work_.file, "Draft"), u"Draft (work)");
  ASSERT_TRUE(Sync(work_)) << Messages();
  // Home changed the same task meanwhile and takes the server's version.
  RenameTask(home_, FindTask(homeSide_.file, "Draft"), u"Draft (home)");
  ASSERT_TRUE(Sync(homeSide_, kApplyServer)) << Messages();
  ASSERT_TRUE(Sync(work_)) << Messages();
  EXPECT_EQ(Captions(homeSide_.file), std::vector<std::string>{"Draft (work)"});
  EXPECT_EQ(Content(work_.file), Content(homeSide_.file));
}

// --- the shape of a run ---

TEST_F(InetSyncRunTest, DirectionsAndShortcutsTakeTheStepsTheyShould) {
  StartServer();
  MakeSides();
  // A never-synced file with a few tasks that keeps its own version: upload
  // first, then one download, and everything counts as sent.
  AddTaskTo(store_, u"One");
  AddTaskTo(store_, u"Two");
  ASSERT_TRUE(Sync(work_)) << Messages();
  EXPECT_EQ(Methods(), (std::vector<std::string>{"applymodifications", "getmodifications", "releasesyncsession"}));
  EXPECT_EQ(work_.item.GetLastSentTS(), store_.GetCurrentVersion());
  EXPECT_EQ(work_.item.GetLastRecvTS(), sync_.CurrentStamp(kFileUid));
  EXPECT_FALSE(work_.item.IsNew());
  EXPECT_EQ(StoredPairing(work_.file), std::vector<std::string>{std::to_string(work_.item.GetLastSentTS()) + "," +
                                                                std::to_string(work_.item.GetLastRecvTS())});

  // Receive only: one download, nothing sent, LastSentTS as it was.
  ClearCalls();
  LONGLONG sentBefore = homeSide_.item.GetLastSentTS();
  AddTaskTo(home_, u"Home only");
  ASSERT_TRUE(Sync(homeSide_, kApplyServer, INETSYNC_RECEIVE_ONLY)) << Messages();
  EXPECT_EQ(Methods(), (std::vector<std::string>{"getmodifications", "releasesyncsession"}));
  EXPECT_EQ(homeSide_.item.GetLastSentTS(), sentBefore);
  EXPECT_EQ(homeSide_.item.GetLastDirection(), INETSYNC_RECEIVE_ONLY);

  // Send only: one upload and no download.
  ClearCalls();
  ASSERT_TRUE(Sync(homeSide_, kApplyServer, INETSYNC_SEND_ONLY)) << Messages();
  EXPECT_EQ(Methods(), (std::vector<std::string>{"applymodifications", "releasesyncsession"}));
  EXPECT_EQ(homeSide_.item.GetLastSentTS(), home_.GetCurrentVersion());

  // A blank, never-synced file sends nothing and marks its version as sent.
  CInetSyncItem blank;
  std::filesystem::path blankFile = vorbel::test::TempDir() / "Blank.vbd";
  std::u16string blankPath = vorbel::test::PlatformPathOfHost(blankFile);
  CSQLiteDataProvider blankStore;
  ASSERT_EQ(blankStore.CreateDatabase(blankPath.c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(blankStore.Open(blankPath.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  {
    CInetSyncPerformer performer(&blankStore, std::make_unique<CFormSubmitter>());
    ClearCalls();
    EXPECT_TRUE(performer.Synchronize(kLoginW, kPasswordW, nullptr, nullptr, serverFile_, &blank, kApplyServer,
                                      INETSYNC_SEND_RECEIVE, nullptr))
        << Messages();
    EXPECT_EQ(Captions(blankFile), (std::vector<std::string>{"Home only", "One", "Two"}));
    EXPECT_EQ(Methods(), (std::vector<std::string>{"getmodifications", "releasesyncsession"}));
  }
  blankStore.Close();
}

// A SQLite store whose version counter cannot be read again while told so.
class CUnreadCounterStore : public CSQLiteDataProvider {
 public:
  std::atomic<bool> failReload{false};
  HRESULT ReloadNextVersion(LONGLONG* next) override {
    if (!failReload) return CSQLiteDataProvider::ReloadNextVersion(next);
    if (next != nullptr) *next = GetCurrentVersion() + 1;
    return HRESULT_FROM_SQLITE(11);  // SQLITE_CORRUPT
  }
};

// A run whose counter cannot be read again at its end fails, and says so:
// the next change could otherwise go out under a stamp already sent.
TEST_F(InetSyncRunTest, ARunWhoseCounterCannotBeReadAtItsEndFailsWithWords) {
  StartServer();
  std::filesystem::path file = vorbel::test::TempDir() / "Unread.vbd";
  std::u16string path = vorbel::test::PlatformPathOfHost(file);
  CUnreadCounterStore store;
  ASSERT_EQ(store.CreateDatabase(path.c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  AddTaskTo(store, u"One");
  {
    CInetSyncPerformer performer(&store, std::make_unique<CFormSubmitter>());
    CInetSyncItem item;
    store.failReload = true;
    EXPECT_FALSE(performer.Synchronize(kLoginW, kPasswordW, nullptr, nullptr, serverFile_, &item, kApplyServer,
                                       INETSYNC_SEND_RECEIVE, nullptr));
    store.failReload = false;
    EXPECT_NE(LastMessage().find(u"version counter cannot be read"), std::u16string::npos) << Messages();
  }
  store.Close();
}

// A SQLite store that answers as SQL Server Compact, so that its sync
// member comes from the registration a test makes: one that cannot count.
class CUncountedStore : public CSQLiteDataProvider {
 public:
  LPCTSTR GetProviderName() override { return u"mssql"; }
};

class CUncountedMember : public CSyncSQLiteDataProvider {
 public:
  using CSyncSQLiteDataProvider::CSyncSQLiteDataProvider;
  HRESULT GetModifiedCount(LONGLONG, LONG*, LONG*, LONG*, LONG*, LONG*) override { return E_FAIL; }
};

CSyncDataProvider* MakeUncountedMember(CDataProvider* store, BOOL bCheck) {
  return new CUncountedMember(static_cast<sqlite3*>(store->GetConnection()), bCheck);
}

// A never-synced file that cannot count its records is not taken for a
// blank one: its tasks go to the server instead of being marked as sent.
TEST_F(InetSyncRunTest, AFileThatCannotCountItsRecordsStillSendsThem) {
  StartServer();
  MakeSides();
  struct Registered {
    Registered() { CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineSQLCe, &MakeUncountedMember); }
    ~Registered() { CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineSQLCe, nullptr); }
  } registered;
  std::u16string path = vorbel::test::PlatformPathOfHost(vorbel::test::TempDir() / "Uncounted.vbd");
  CUncountedStore store;
  ASSERT_EQ(store.CreateDatabase(path.c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  AddTaskTo(store, u"Counted nowhere");
  CInetSyncItem item;
  {
    CInetSyncPerformer performer(&store, std::make_unique<CFormSubmitter>());
    EXPECT_TRUE(performer.Synchronize(kLoginW, kPasswordW, nullptr, nullptr, serverFile_, &item, kKeepLocal,
                                      INETSYNC_SEND_RECEIVE, nullptr))
        << Messages();
  }
  store.Close();
  ASSERT_TRUE(Sync(homeSide_, kApplyServer)) << Messages();
  EXPECT_EQ(Captions(homeFile_), std::vector<std::string>{"Counted nowhere"});
}

TEST_F(InetSyncRunTest, ReSyncDownloadsEverythingAgain) {
  StartServer();
  MakeSides();
  AddTaskTo(store_, u"Alpha");
  AddTaskTo(home_, u"Beta");
  ASSERT_TRUE(Sync(work_));
  ASSERT_TRUE(Sync(homeSide_));
  ASSERT_TRUE(Sync(work_));
  auto before = Content(work_.file);

  // The options page's re-sync: both stamps back to 0.
  work_.item.SetLastSentTS(0);
  work_.item.SetLastRecvTS(0);
  http_->ClearRequests();
  ASSERT_TRUE(Sync(work_)) << Messages();
  bool fullDownload = false;
  for (const auto& request : ScriptRequests()) {
    if (request.body.find("method=getmodifications") == 0 && request.body.find("&newerThan=0&") != std::string::npos)
      fullDownload = true;
  }
  EXPECT_TRUE(fullDownload);
  EXPECT_EQ(Content(work_.file), before);
  EXPECT_EQ(work_.item.GetLastRecvTS(), sync_.CurrentStamp(kFileUid));

  // A server that went back in time (restored from a backup): warned once,
  // the pairing starts again from 0 and everything comes down in the same run.
  host_.messages.clear();
  homeSide_.item.SetLastRecvTS(sync_.CurrentStamp(kFileUid) + 100);
  homeSide_.item.SetLastSentTS(home_.GetCurrentVersion());
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, Text(IDS_INET_RESYNC_NEEDED));
  EXPECT_EQ(homeSide_.item.GetLastRecvTS(), sync_.CurrentStamp(kFileUid));
  EXPECT_EQ(Content(homeSide_.file), Content(work_.file));
}

// --- runs cut short ---

TEST_F(InetSyncRunTest, AWrongPasswordEndsTheRunBeforeAnythingChanges) {
  StartServer();
  MakeSides();
  AddTaskTo(store_, u"Secret");
  host_.session = u"{00000000-0000-0000-0000-000000000001}";
  EXPECT_FALSE(Sync(work_, kKeepLocal, INETSYNC_SEND_RECEIVE, nullptr, u"wrong"));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text.rfind(Text(IDS_INET_SERVICE_FAILED), 0), 0u) << Messages();
  ASSERT_EQ(sync_.Calls().size(), 1u);  // the logon and nothing more
  EXPECT_EQ(sync_.Calls()[0].rfind("login ", 0), 0u);
  EXPECT_TRUE(work_.item.IsNew());
  EXPECT_TRUE(StoredPairing(work_.file).empty());
  EXPECT_EQ(host_.session, CString(u"{00000000-0000-0000-0000-000000000001}"));  // left for the next run
  // The right password goes through, reusing the unfinished session.
  ASSERT_TRUE(Sync(work_)) << Messages();
  EXPECT_NE(sync_.Calls().back().find("{00000000-0000-0000-0000-000000000001}"), std::string::npos);
}

// A server whose answer to the chosen method is cut (the connection drops)
// or never comes (the client times out) once.
class FaultyServerTest : public InetSyncRunTest {
 protected:
  enum class Fault { kDies, kHangs };
  // A hanging answer waits for the next Release after its Arm: one that a
  // release has woken but not yet run cannot be held again by the next Arm.
  void Arm(const std::string& method, Fault fault) {
    armed_ = true;
    int releases = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      releases = releases_;
    }
    http_->SetHandler([this, method, fault, releases, serve = sync_.Handler()](const RecordedRequest& request,
                                                                               httplib::Response& response) {
      bool hit = request.path == syncserver::SyncServer::kScriptPath &&
                 (request.body.find("method=" + method) != std::string::npos ||
                  request.body.find("\r\n\r\n" + method + "\r\n") != std::string::npos);
      if (!hit || !armed_.exchange(false)) return serve(request, response);
      if (fault == Fault::kHangs) {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this, releases] { return releases_ > releases; });
        return;
      }
      response.set_content_provider(100000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write("[ServiceResult]\r\n", 17);
        return true;
      });
    });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++releases_;
    released_.notify_all();
  }
  void TearDown() override {
    Release();
    InetSyncRunTest::TearDown();
  }

  std::atomic<bool> armed_{false};
  std::mutex mutex_;
  std::condition_variable released_;
  int releases_ = 0;
};

TEST_F(FaultyServerTest, ARunCutShortLeavesBothFilesReadyForTheNextRun) {
  StartServer();
  MakeSides();
  AddTaskTo(store_, u"Report");
  ASSERT_TRUE(Sync(work_)) << Messages();
  AddTaskTo(home_, u"Groceries");
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  struct Case {
    const char* what;
    const char* method;
    Fault fault;
    const char* message;
  };
  const Case cases[] = {
      {"the server dies during an upload", "applymodifications", Fault::kDies,
       "The connection with the server ended before the answer was complete."},
      {"the server dies during a download", "getmodifications", Fault::kDies,
       "The connection with the server ended before the answer was complete."},
      {"the server does not answer a download", "getmodifications", Fault::kHangs,
       "The server did not answer in time."},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.messages.clear();
    std::u16string caption = u"Change " + std::u16string(1, static_cast<char16_t>(u'A' + round++));
    AddTaskTo(store_, caption.c_str());
    AddTaskTo(home_, (caption + u" at home").c_str());
    work_.performer->GetTransport()->SetTimeout(500);
    Arm(c.method, c.fault);
    auto pairingBefore = StoredPairing(work_.file);
    EXPECT_FALSE(Sync(work_)) << Messages();
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(Narrow(CString(host_.messages.back().text.c_str())).rfind(c.message, 0), 0u) << Messages();
    // The run ended its session even so.
    EXPECT_TRUE(host_.session.IsEmpty());
    Release();
    // What the pairing says was done is really done: the next runs complete
    // and both files end the same.
    host_.messages.clear();
    work_.performer->GetTransport()->SetTimeout(0);
    ASSERT_TRUE(Sync(work_)) << Messages();
    ASSERT_TRUE(Sync(homeSide_)) << Messages();
    ASSERT_TRUE(Sync(work_)) << Messages();
    EXPECT_EQ(Content(work_.file), Content(homeSide_.file));
    EXPECT_EQ(FindTask(homeSide_.file, Narrow(CString(caption.c_str()))) != 0, true);
  }
}

// The server's answer to a download, whole as HTTP sees it (its length
// matches its body) but cut inside a task row.
TEST_F(InetSyncRunTest, AnAnswerCutInsideARowAppliesNothingAndTheNextRunBringsEverything) {
  StartServer();
  MakeSides();
  AddTaskTo(store_, u"Report");
  ASSERT_TRUE(Sync(work_)) << Messages();
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  AddTaskTo(home_, u"Groceries");
  AddTaskTo(home_, u"Water plants");
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  std::atomic<bool> cutNext{true};
  std::string sent;
  http_->SetHandler([&, serve = sync_.Handler()](const RecordedRequest& request, httplib::Response& response) {
    serve(request, response);
    if (request.body.rfind("method=getmodifications", 0) != 0 || !cutNext.exchange(false)) return;
    // Up to the middle of the last task's caption.
    const size_t row = response.body.rfind("Water pl");
    ASSERT_NE(row, std::string::npos) << response.body;
    sent = response.body.substr(0, row + 5);
    response.set_content(sent, "text/plain");
  });
  const auto pairingBefore = StoredPairing(work_.file);
  ASSERT_EQ(pairingBefore.size(), 1u);
  const LONGLONG receivedBefore = work_.item.GetLastRecvTS();

  EXPECT_FALSE(Sync(work_)) << Messages();
  ASSERT_FALSE(sent.empty());
  EXPECT_NE(sent.find("Groceries"), std::string::npos);  // a whole row came before the cut
  ASSERT_FALSE(host_.messages.empty());
  EXPECT_EQ(host_.messages.back().text, Text(IDS_INET_CUT_RESPONSE)) << Messages();
  // Nothing applied and the stamps stay where they were.
  EXPECT_EQ(Captions(work_.file), std::vector<std::string>{"Report"});
  EXPECT_EQ(work_.item.GetLastRecvTS(), receivedBefore);
  EXPECT_EQ(StoredPairing(work_.file), pairingBefore);

  // The next run brings every task, with nothing from the cut answer counted as had.
  host_.messages.clear();
  ASSERT_TRUE(Sync(work_)) << Messages();
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  EXPECT_EQ(Captions(work_.file), (std::vector<std::string>{"Groceries", "Report", "Water plants"}));
  EXPECT_EQ(Content(work_.file), Content(homeSide_.file));
  EXPECT_TRUE(host_.messages.empty()) << Messages();
}

// A server file that another client changes before each of the first
// `changes` downloads of a run keeps the run going round by round.
class VolatileFileTest : public InetSyncRunTest {
 protected:
  void ChangeBeforeDownloads(int changes) {
    left_ = changes;
    http_->SetHandler([this, serve = sync_.Handler()](const RecordedRequest& request, httplib::Response& response) {
      if (request.body.rfind("method=getmodifications", 0) == 0 && left_ > 0) {
        --left_;
        std::u16string caption = u"Meanwhile " + std::u16string(1, static_cast<char16_t>(u'a' + left_));
        AddTaskTo(home_, caption.c_str());
        LONGLONG sent = 0;
        LONG count = 0;
        EXPECT_TRUE(homeSide_.performer->UploadModifications(kLoginW, kPasswordW, serverFile_, &homeSide_.item, &sent,
                                                             u"{7A3F9C12-4B6E-4D81-A2C5-0E9B8F1D3C64}", nullptr,
                                                             &count));
        homeSide_.item.SetLastSentTS(sent);
      }
      serve(request, response);
    });
  }
  int Rounds() const {
    auto methods = Methods();
    return static_cast<int>(std::count(methods.begin(), methods.end(), "getmodifications"));
  }
  std::atomic<int> left_{0};
};

TEST_F(VolatileFileTest, ARunThatCannotSettleInFiveRoundsFailsButOneThatSettlesInTheFifthSucceeds) {
  StartServer();
  MakeSides();
  AddTaskTo(store_, u"Seed");
  ASSERT_TRUE(Sync(work_)) << Messages();
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  ASSERT_TRUE(Sync(work_)) << Messages();

  // Changes keep coming: after five rounds something is still to fetch.
  ChangeBeforeDownloads(5);
  ClearCalls();
  EXPECT_FALSE(Sync(work_));
  EXPECT_EQ(Rounds(), 5);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, Text(IDS_INET_VOLATILE_FILE));
  EXPECT_TRUE(host_.session.IsEmpty());
  // What the rounds moved is kept: the next quiet run completes the exchange.
  host_.messages.clear();
  ASSERT_TRUE(Sync(work_)) << Messages();
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  EXPECT_EQ(Content(work_.file), Content(homeSide_.file));

  // The fifth round brings nothing new and leaves nothing behind: the files
  // are in sync, and the run says so.
  ChangeBeforeDownloads(4);
  ClearCalls();
  EXPECT_TRUE(Sync(work_)) << Messages();
  EXPECT_EQ(Rounds(), 5);
  EXPECT_TRUE(host_.messages.empty()) << Messages();
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  EXPECT_EQ(Content(work_.file), Content(homeSide_.file));
}

// --- the worker thread ---

// Runs the worker as the default does and notes the caption and the thread.
struct ThreadHost : inetsync_test::RecordingHost {
  struct Pending {
    unsigned (*proc)(void*);
    void* param;
    std::thread::id worker;
  };
  BOOL RunBehindProgress(unsigned (*proc)(void*), void* param, LPCTSTR caption, HWND* window) override {
    captionSeen = caption;
    pending = {proc, param, {}};
    return IInetSyncHost::RunBehindProgress(
        [](void* p) -> unsigned {
          auto* run = static_cast<Pending*>(p);
          run->worker = std::this_thread::get_id();
          return run->proc(run->param);
        },
        &pending, caption, window);
  }
  Pending pending{};
  std::u16string captionSeen;
};

TEST_F(InetSyncRunTest, TheAsyncRunWorksOnItsOwnThreadAndReportsItsResult) {
  StartServer();
  MakeSides();
  AddTaskTo(home_, u"From home");
  ASSERT_TRUE(Sync(homeSide_)) << Messages();
  {
    ThreadHost threadHost;
    threadHost.settings = host_.settings;
    BOOL remote = FALSE;
    EXPECT_TRUE(work_.performer->SynchronizeAsync(kLoginW, kPasswordW, nullptr, nullptr, serverFile_, &work_.item,
                                                  kKeepLocal, INETSYNC_SEND_RECEIVE, &remote))
        << Messages();
    EXPECT_TRUE(remote);
    EXPECT_EQ(threadHost.captionSeen, u"VBQ Cloud Sync");
    EXPECT_NE(threadHost.pending.worker, std::this_thread::get_id());
    EXPECT_EQ(threadHost.loadingMarks, (std::vector<BOOL>{TRUE, FALSE}));
    EXPECT_EQ(Captions(work_.file), std::vector<std::string>{"From home"});
    // A failing run reports failure the same way, its message on the way.
    remote = TRUE;
    EXPECT_FALSE(work_.performer->SynchronizeAsync(kLoginW, u"wrong", nullptr, nullptr, serverFile_, &work_.item,
                                                   kKeepLocal, INETSYNC_SEND_RECEIVE, &remote));
    EXPECT_FALSE(remote);
    EXPECT_FALSE(threadHost.messages.empty());
  }
}

}  // namespace
