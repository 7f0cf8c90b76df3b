// A sync run that the program's end cuts short while the server holds back
// its answer (to the logon, a download or an upload): the run ends at once,
// before the server lets go, and fails; it shows nothing, writes nothing to
// the data file from the end on, leaves no file of its own behind, sends no
// release and leaves its session for the next run, which then completes.
#include "model/InetSyncItem.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "tests/inetsync/InetSyncTestSupport.h"
#include "tests/support/Wait.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using inetsync_test::kLoginW;
using inetsync_test::kPasswordW;
using syncserver::RecordedRequest;
using vorbel::test::AllRows;
using vorbel::test::RawDb;
using vorbel::test::WaitUntil;
using vorbel::test::Watchdog;

using FileRows = std::map<std::string, std::vector<std::string>>;

class InetSyncEndTest : public inetsync_test::SyncTest {
 protected:
  struct Hold {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> reached{false};
    FileRows rowsAtTheEnd;  // the file when the end was asked for
  };

  void SetUp() override {
    SyncTest::SetUp();
    platform::gui::SetEndThread();
    StartServer();
  }
  void TearDown() override {
    Release();
    if (ender_.joinable()) ender_.join();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::gui::ResetEndRequest();
    SyncTest::TearDown();
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(hold_->mutex);
      hold_->release = true;
    }
    hold_->released.notify_all();
  }
  // The server holds its answer to `method` (once); the program's end is
  // asked for as soon as it does.
  void HoldAndEnd(const std::string& method) {
    http_->SetHandler([hold = hold_, method, serve = sync_.Handler(), armed = std::make_shared<std::atomic<bool>>(true)](
                          const RecordedRequest& request, httplib::Response& response) {
      const bool hit = request.path == syncserver::SyncServer::kScriptPath &&
                       (request.body.find("method=" + method) != std::string::npos ||
                        request.body.find("\r\n\r\n" + method + "\r\n") != std::string::npos);
      if (!hit || !armed->exchange(false)) return serve(request, response);
      hold->reached = true;
      std::unique_lock<std::mutex> lock(hold->mutex);
      hold->released.wait_for(lock, std::chrono::seconds(60), [&] { return hold->release; });
      serve(request, response);
    });
    ender_ = std::thread([this] {
      const ::testing::AssertionResult reached =
          WaitUntil("the server to hold its answer", [&] { return hold_->reached.load(); });
      EXPECT_TRUE(reached);
      if (!reached) return;
      RawDb raw(host_path_);
      hold_->rowsAtTheEnd = AllRows(raw);
      platform::gui::RequestEnd(0);
    });
  }
  BOOL Sync() {
    BOOL changes = FALSE;
    return Performer().Synchronize(kLoginW, kPasswordW, nullptr, nullptr, serverFile_, &item_, 1, 0, &changes);
  }
  // The run the end cuts short; should the end not reach it, the server
  // lets go at the deadline, so that the test ends with a failure.
  BOOL CutRun() {
    Watchdog watchdog("the end to cut the run short", [this] { Release(); });
    const BOOL result = Sync();
    std::lock_guard<std::mutex> lock(hold_->mutex);
    releasedFirst_ = hold_->release;
    return result;
  }
  std::vector<std::string> Methods() const {
    std::vector<std::string> methods;
    for (const std::string& call : sync_.Calls()) methods.push_back(call.substr(0, call.find(' ')));
    return methods;
  }
  std::string Messages() const {
    std::string all;
    for (const auto& m : host_.messages) all += platform::Utf16ToUtf8(m.text) + "\n";
    return all;
  }

  std::shared_ptr<Hold> hold_ = std::make_shared<Hold>();
  std::thread ender_;
  bool releasedFirst_ = false;
  CInetSyncItem item_;
};

TEST_F(InetSyncEndTest, ARunCutShortByTheEndShowsAndWritesNothingAndTheNextRunCompletes) {
  struct Case {
    const char* method;
    bool pairedBefore;  // a run completed before (its logon still counts, so none is made)
  };
  for (const Case& c : {Case{"login", false}, Case{"getmodifications", true}, Case{"applymodifications", true}}) {
    SCOPED_TRACE(c.method);
    if (c.pairedBefore) {
      ASSERT_TRUE(Sync()) << Messages();
      AddTask(u"Made before the end");
    }
    const CString sessionBefore = host_.session;
    const int sessionWritesBefore = host_.sessionWrites;
    const size_t callsBefore = sync_.Calls().size();
    host_.messages.clear();
    HoldAndEnd(c.method);

    EXPECT_FALSE(CutRun());
    EXPECT_FALSE(releasedFirst_) << "the run waited for the server";
    EXPECT_TRUE(host_.messages.empty()) << Messages();
    {
      RawDb raw(host_path_);
      EXPECT_EQ(AllRows(raw), hold_->rowsAtTheEnd) << "the file changed after the end was asked for";
    }
    EXPECT_TRUE(TempFiles().empty());
    const std::vector<std::string> methods = Methods();
    EXPECT_EQ(std::count(methods.begin() + static_cast<std::ptrdiff_t>(callsBefore), methods.end(),
                         "releasesyncsession"),
              0)
        << "a release went out";
    if (std::string(c.method) == "login") {
      EXPECT_EQ(host_.sessionWrites, sessionWritesBefore) << "a failed logon touches no session";
    } else {
      EXPECT_FALSE(host_.session.IsEmpty()) << "the session was not left for the next run";
      EXPECT_NE(host_.session, sessionBefore);
    }
    const CString leftSession = host_.session;

    // Once the end is forgotten, the next run completes and reuses the session.
    Release();
    ender_.join();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::gui::ResetEndRequest();
    hold_ = std::make_shared<Hold>();
    http_->SetHandler(sync_.Handler());
    ASSERT_TRUE(Sync()) << Messages();
    if (!leftSession.IsEmpty()) {
      EXPECT_NE(sync_.Calls().back().find(inetsync_test::Narrow(leftSession)), std::string::npos);
    }
    EXPECT_TRUE(host_.session.IsEmpty());
  }
  EXPECT_EQ(sync_.CurrentStamp(inetsync_test::kFileUid) > 0, true);
}

}  // namespace
