// The real program asked to end (SIGTERM) while its cloud sync waits for the
// sync server, which holds back its answer: the program ends in order, with
// 0, long before its own bound for such an end; the run shows nothing, sends
// no release, leaves its session for the next run and its pairing as it was.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppMessages.h"
#include "app/AppSettings.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncHost.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "platform/gui/Message.h"
#include "platform/system/Profile.h"
#include "resources/include/outline_page.rh"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/CloudSyncSupport.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

using namespace vorbel::test;
namespace fs = std::filesystem;

TEST(EndToEndEndWhileSyncingTest, ASignalWhileTheServerHoldsItsAnswerEndsTheProgramInOrder) {
  net_test::NoProxyFromEnvironment noProxy;
  syncserver::SyncServer sync;
  sync.AddAccount(kSyncLogin, kSyncPassword);
  sync.AddDataFile(kSyncLogin, kServerFileUid, "Work", "The work file");
  syncserver::TestHttpServer http;
  auto hold = std::make_shared<ServerHold>();
  ReleaseAtEnd releaseAtEnd{hold};
  http.SetHandler([hold, serve = sync.Handler()](const syncserver::RecordedRequest& request,
                                                  httplib::Response& response) {
    if (request.path == syncserver::SyncServer::kScriptPath &&
        request.body.find("method=getmodifications") != std::string::npos)
      hold->HoldIfArmed();
    serve(request, response);
  });

  // A file paired with the server's by a run of this process.
  fs::create_directories(TempDir() / "files");
  const fs::path host = TempDir() / "files" / "Work.vbd";
  const std::u16string file = PlatformPath(host);
  MakeDataFile(file, 3);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  {
    TestServerHost serverHost(http.Port());
    CSQLiteDataProvider store;
    ASSERT_EQ(store.Open(file.c_str(), u"", u"", -1, TRUE), S_OK);
    ASSERT_TRUE(SyncWithServerFile(&store));
  }
  const std::vector<std::string> pairing = ReadColumn(host, "select LastSentTS || ',' || LastRecvTS from InetSync");
  ASSERT_EQ(pairing.size(), 1u);
  StoreSyncSettings(http.Port());
  const size_t requestsBefore = http.Requests().size();
  hold->armed = true;  // the program's download is held

  CVorbelProcess program;
  ASSERT_TRUE(program.Start(Quoted(file)));
  ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr) << "the program did not start";
  ASSERT_TRUE(WaitUntil(
      "the program to load its file",
      [&] {
        DWORD_PTR loading = 1;
        return !program.IsRunning() ||
               (SendMessageTimeout(program.NotifyWindow(), WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading) &&
                loading == 0 && program.MainWindow() != nullptr);
      },
      kProgramPace));
  ASSERT_TRUE(program.IsRunning()) << "the program ended with " << program.WaitForExit(0);
  PostMessage(program.MainWindow(), WM_COMMAND, ID_FILE_CLOUD_SYNC, 0);
  ASSERT_TRUE(WaitUntil("the server to hold the download", [&] { return hold->reached.load() || !program.IsRunning(); },
                        kProgramPace));
  ASSERT_TRUE(hold->reached.load()) << "the program ended before it synced";
  EXPECT_EQ(program.TopWindow(kBoxClass, nullptr), nullptr) << "a message before the end";
  ASSERT_EQ(kill(static_cast<pid_t>(program.Id()), SIGTERM), 0);

  // Past the program's own bound for an end asked for by a signal (20 s),
  // after which it ends with 1.
  const DWORD code = program.WaitForExit(kStartTimeoutMs);
  ASSERT_NE(code, static_cast<DWORD>(STILL_ACTIVE)) << "the program did not end";
  EXPECT_EQ(code, 0u) << "the end was not in order";
  EXPECT_EQ(ReadColumn(host, "select LastSentTS || ',' || LastRecvTS from InetSync"), pairing);
  EXPECT_FALSE(platform::GetProfileString(kSyncSettingsKey, u"InetSync", u"ActiveSessionID", u"").empty())
      << "the session was not left for the next run";
  const std::vector<syncserver::RecordedRequest> requests = http.Requests();
  for (size_t i = requestsBefore; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].body.find("method=releasesyncsession"), std::string::npos) << "a release went out";
  }
}
