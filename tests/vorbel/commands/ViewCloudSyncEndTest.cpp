// The cloud sync command when the program's end is asked for during the run,
// with the real progress window and the program's sync host: while the
// server holds back its answer, and while the run's worker shows a message
// box. The worker hears the end where it waits, the progress window goes
// once the worker has left, and the command returns at once without a box
// left up or shown after the end, the program's quit waiting for its loop.
#include "app/AppContext.h"
#include "app/AppSettings.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "platform/base/Utf.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "resources/include/outline_page.rh"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/CloudSyncSupport.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/InetSyncHostImpl.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace vorbel::test;

namespace {

bool IsDownload(const syncserver::RecordedRequest& request) {
  return request.path == syncserver::SyncServer::kScriptPath &&
         request.body.find("method=getmodifications") != std::string::npos;
}

class ViewCloudSyncEndTest : public ViewFrameTest {
 protected:
  void SetUp() override {
    ViewFrameTest::SetUp();
    platform::gui::SetEndThread();
    m_work = DocPath("Work.vbd");
    MakeDataFile(m_work, 2, 2);
    OpenFile(m_work);
    MakeFrame();
    m_sync.AddAccount(kSyncLogin, kSyncPassword);
    m_sync.AddDataFile(kSyncLogin, kServerFileUid, "Work", "The work file");
    m_http.SetHandler(m_sync.Handler());
    CAppSettings& settings = Context().GetSettings();
    PointAtTestServer(settings, m_http.Port());
    CInetSyncHostImpl::Install();
    // Paired as the options' cloud sync page pairs it, by a first run.
    ASSERT_TRUE(SyncWithServerFile(Context().GetProvider(), settings.m_strUID, settings.m_strPWD));
    m_pairing = Pairing();
    m_requestsAtSetUp = m_http.Requests().size();
  }
  void TearDown() override {
    m_hold->Release();
    if (m_ender.joinable()) m_ender.join();
    CInetSyncHostImpl::Uninstall();
    DestroyFrame();
    TakeQuitMessage();
    platform::gui::ResetEndRequest();
    ViewFrameTest::TearDown();
  }
  std::vector<std::string> Pairing() const {
    return ReadColumn(DocumentsDir() / "Work.vbd", "select LastSentTS || ',' || LastRecvTS from InetSync");
  }
  // The command as the menu hands it to the main window; should the end not
  // reach the run, the server lets go and boxes are answered at the
  // deadline, so that the test ends with a failure.
  void SyncCommand() {
    Watchdog watchdog("the end to end the run", [this] {
      m_hold->Release();
      if (HWND box = m_box.load()) PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    m_frame->SendMessage(WM_COMMAND, ID_FILE_CLOUD_SYNC, 0);
    m_releasedFirst = m_hold->IsReleased();
  }
  // The methods of the requests that reached the script since SetUp, but
  // logons.
  std::vector<std::string> MethodsSinceSetUp() {
    std::vector<std::string> methods;
    const std::vector<syncserver::RecordedRequest> requests = m_http.Requests();
    for (size_t i = m_requestsAtSetUp; i < requests.size(); ++i) {
      if (requests[i].path != syncserver::SyncServer::kScriptPath) continue;
      const size_t at = requests[i].body.find("method=");
      const std::string method =
          at == std::string::npos ? "?" : requests[i].body.substr(at + 7, requests[i].body.find('&', at) - at - 7);
      if (method != "login") methods.push_back(method);
    }
    return methods;
  }

  std::u16string m_work;
  net_test::NoProxyFromEnvironment m_noProxy;
  syncserver::SyncServer m_sync;
  syncserver::TestHttpServer m_http;
  std::vector<std::string> m_pairing;
  std::shared_ptr<ServerHold> m_hold = std::make_shared<ServerHold>();
  std::thread m_ender;
  std::atomic<HWND> m_box{nullptr};  // the box left to run (the watchdog's to answer)
  std::atomic<int> m_boxCount{0};
  bool m_releasedFirst = false;
  size_t m_requestsAtSetUp = 0;
};

TEST_F(ViewCloudSyncEndTest, AnEndWhileTheServerHoldsItsAnswerEndsTheRunAtOnce) {
  m_hold->armed = true;
  m_http.SetHandler([hold = m_hold, serve = m_sync.Handler()](const syncserver::RecordedRequest& request,
                                                              httplib::Response& response) {
    if (IsDownload(request)) hold->HoldIfArmed();
    serve(request, response);
  });
  m_ender = std::thread([hold = m_hold] {
    const ::testing::AssertionResult held = WaitUntil("the server to hold the download", [&] {
      return hold->reached.load();
    });
    EXPECT_TRUE(held);
    if (held) platform::gui::RequestEnd(0);
  });
  SyncCommand();

  EXPECT_FALSE(m_releasedFirst) << "the run waited for the server";
  EXPECT_EQ(m_answers.CountBoxes(), 0) << platform::Utf16ToUtf8(m_answers.LastBoxText());
  EXPECT_FALSE(CDlgProgress::IsAnyActive());
  EXPECT_EQ(MethodsSinceSetUp(), std::vector<std::string>{"getmodifications"}) << "a release went out";
  EXPECT_EQ(Pairing(), m_pairing);
  EXPECT_TRUE(TakeQuitMessage()) << "the program's loop was not left its quit";
}

TEST_F(ViewCloudSyncEndTest, AnEndWhileTheRunShowsAMessageEndsTheMessageAndTheRun) {
  // The server refuses the download: the run's worker says so in a box,
  // which nobody answers; the end comes while it is up.
  m_http.SetHandler([serve = m_sync.Handler()](const syncserver::RecordedRequest& request,
                                               httplib::Response& response) {
    if (!IsDownload(request)) return serve(request, response);
    response.set_content("[ServiceResult]\r\nResult,ErrorMessage\r\nfalse,The file is busy.\r\n", "text/plain");
  });
  std::atomic<DWORD> boxThread{0};
  platform::ScopedDialogAutoAnswer answers([&](const platform::DialogQuestion& question)
                                               -> std::optional<platform::DialogAnswer> {
    if (question.kind != platform::DialogKind::kMessageBox) return platform::DialogAnswer{.button = IDCANCEL};
    boxThread = GetCurrentThreadId();
    m_box = question.window;
    ++m_boxCount;
    platform::gui::RequestEnd(0);
    return std::nullopt;  // the box runs its loop
  });

  SyncCommand();

  ASSERT_EQ(m_boxCount.load(), 1) << "the run showed no box, or more than one";
  EXPECT_NE(boxThread.load(), GetCurrentThreadId()) << "the box was not the worker's";
  EXPECT_FALSE(IsWindow(m_box.load())) << "the box outlived the run";
  EXPECT_FALSE(CDlgProgress::IsAnyActive());
  EXPECT_EQ(MethodsSinceSetUp(), std::vector<std::string>{"getmodifications"}) << "a release went out";
  EXPECT_EQ(Pairing(), m_pairing);
  EXPECT_TRUE(TakeQuitMessage()) << "the program's loop was not left its quit";
}

}  // namespace
