// The program's end cancels the platform's HTTP exchanges: a request whose
// answer the server holds back and a body the server stops sending half-way
// end as soon as the end is asked for, before the server lets go; a request
// made afterwards fails without reaching the server. Each reports
// ERROR_INTERNET_OPERATION_CANCELLED.
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "platform/net/WinInet.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using net_test::Exchange;
using net_test::Perform;
using syncserver::RecordedRequest;
using syncserver::TestHttpServer;
using vorbel::test::Watchdog;
using vorbel::test::WaitUntil;

// What the server holds its answer on. Shared with the server's threads,
// which may still hold it when the test body has ended.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::atomic<bool> reached{false};  // the server is holding the answer
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
  void Hold() {
    reached = true;
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait_for(lock, std::chrono::seconds(60), [this] { return open; });
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> lock(mutex);
    return open;
  }
};

class WinInetEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gui::SetEndThread();
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    gate_->Open();
    if (ender_.joinable()) ender_.join();
    InternetCloseHandle(session_);
    // The quit the request posted to this thread, and the request itself.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    platform::gui::ResetEndRequest();
  }
  HINTERNET Request() {
    connection_ = InternetConnect(session_, u"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port()), nullptr,
                                  nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    LPCTSTR accept[] = {u"*/*", nullptr};
    return HttpOpenRequest(connection_, u"POST", u"/sync", nullptr, nullptr, accept, INTERNET_FLAG_DONT_CACHE, 0);
  }
  // Asks for the program's end once the server holds its answer and, where
  // the test names a point of the client's, once the client is past it too:
  // the server holding says nothing of how far the client has read.
  void EndOnceHeld(const std::atomic<bool>* clientPast = nullptr) {
    ender_ = std::thread([gate = gate_, clientPast] {
      if (WaitUntil("the server to hold its answer", [&] { return gate->reached.load(); }) &&
          (clientPast == nullptr || WaitUntil("the client to get that far", [&] { return clientPast->load(); })))
        platform::gui::RequestEnd(0);
    });
  }
  // The exchange; should the end not cancel it, the server lets go at the
  // deadline, so that the test ends with a failure.
  Exchange PerformHeld(HINTERNET request, const std::function<void(const Exchange&)>& progress = {}) {
    Watchdog watchdog("the end to cancel the exchange", [gate = gate_] { gate->Open(); });
    Exchange result = Perform(request, {}, "method=getmodifications", progress);
    openedFirst_ = gate_->IsOpen();
    return result;
  }
  std::u16string LastResponseInfo() {
    DWORD code = 0;
    char16_t text[512] = {};
    DWORD length = 512;
    return InternetGetLastResponseInfo(&code, text, &length) ? std::u16string(text, length) : u"";
  }

  net_test::NoProxyFromEnvironment noProxy_;
  TestHttpServer server_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  std::thread ender_;
  std::atomic<bool> firstPartRead_{false};
  bool openedFirst_ = false;
  HINTERNET session_ = InternetOpen(u"Quendrix tests", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET connection_ = nullptr;
};

TEST_F(WinInetEndTest, AnAnswerTheServerHoldsBackEndsWithTheEnd) {
  server_.SetHandler([gate = gate_](const RecordedRequest&, httplib::Response& response) {
    gate->Hold();
    response.set_content("late", "text/plain");
  });
  EndOnceHeld();
  const Exchange result = PerformHeld(Request());
  EXPECT_FALSE(openedFirst_) << "the exchange waited for the server";
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, ERROR_INTERNET_OPERATION_CANCELLED);
  EXPECT_NE(LastResponseInfo().find(u"ending"), std::u16string::npos) << platform::Utf16ToUtf8(LastResponseInfo());
  char16_t text[512] = {};
  EXPECT_GT(FormatInternetMessage(ERROR_INTERNET_OPERATION_CANCELLED, text, 512), 0u);
}

TEST_F(WinInetEndTest, ABodyTheServerStopsSendingEndsWithTheEnd) {
  server_.SetHandler([gate = gate_](const RecordedRequest&, httplib::Response& response) {
    response.set_content_provider(1000, "text/plain", [gate](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) {
        gate->Hold();
        return false;
      }
      const std::string part(400, 'x');
      sink.write(part.data(), part.size());
      return true;
    });
  });
  // The server holds the rest as soon as it has sent the first part, which
  // may be before the client has read the headers: the end waits for the
  // client to hold the first part, so that it cuts the read, not the send.
  EndOnceHeld(&firstPartRead_);
  const Exchange result = PerformHeld(Request(), [this](const Exchange& sofar) {
    if (sofar.body.size() == 400) firstPartRead_ = true;
  });
  EXPECT_FALSE(openedFirst_) << "the read waited for the server";
  EXPECT_TRUE(result.sent);
  EXPECT_EQ(result.body, std::string(400, 'x'));
  EXPECT_FALSE(result.bodyComplete);
  EXPECT_EQ(result.error, ERROR_INTERNET_OPERATION_CANCELLED);
}

TEST_F(WinInetEndTest, ARequestAfterTheEndDoesNotReachTheServer) {
  server_.SetHandler(
      [](const RecordedRequest&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
  ASSERT_TRUE(platform::gui::RequestEnd(0));
  const Exchange result = Perform(Request(), {}, "method=login");
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, ERROR_INTERNET_OPERATION_CANCELLED);
  EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
