// What the program answers the internet sync: its settings, the logon time
// and session kept in the settings, the data-being-loaded mark, and a run's
// worker behind the progress window that knows the window before it starts.
#include "app/AppSettings.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/system/ThreadId.h"
#include "tests/vorbel/DocTestSupport.h"
#include "vorbel/InetSyncHostImpl.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vorbel::test;

namespace {

class InetSyncHostTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    CInetSyncHostImpl::Install();
  }
  void TearDown() override {
    CInetSyncHostImpl::Uninstall();
    DocTest::TearDown();
  }
};

struct WorkerRun {
  HWND* window = nullptr;
  HWND seen = nullptr;
  DWORD thread = 0;
};

unsigned Worker(void* param) {
  auto* run = static_cast<WorkerRun*>(param);
  run->seen = *run->window;
  run->thread = GetCurrentThreadId();
  // As a run ends: the window closes on the cancel command.
  if (run->seen != nullptr) PostMessage(run->seen, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

TEST_F(InetSyncHostTest, ARunWorksOnAWorkerThatKnowsItsProgressWindow) {
  IInetSyncHost* host = GetInetSyncHost();
  ASSERT_NE(host, nullptr);
  HWND window = nullptr;
  WorkerRun run;
  run.window = &window;
  EXPECT_TRUE(host->RunBehindProgress(&Worker, &run, u"VBQ Cloud Sync", &window));
  EXPECT_NE(run.seen, nullptr);
  EXPECT_NE(run.thread, GetCurrentThreadId());
  EXPECT_NE(run.thread, 0u);
  EXPECT_FALSE(::IsWindow(run.seen));  // closed when the run ended
}

TEST_F(InetSyncHostTest, SettingsSessionAndTheLoadingMarkComeFromTheApplication) {
  CAppSettings& settings = Context().GetSettings();
  settings.m_strServer = u"sync.example.org";
  settings.m_strURL = u"/sync";
  settings.m_nPort = 8443;
  settings.m_nUseInsecureInetSync = 0;
  settings.m_strDataFormat = u"gzip";
  IInetSyncHost* host = GetInetSyncHost();
  InetSyncSettings read = host->GetInetSyncSettings();
  EXPECT_EQ(std::u16string(read.strServer), u"sync.example.org");
  EXPECT_EQ(std::u16string(read.strURL), u"/sync");
  EXPECT_EQ(read.nPort, 8443);
  EXPECT_FALSE(read.bUseInsecure);
  EXPECT_EQ(std::u16string(read.strDataFormat), u"gzip");

  host->SetLastLogonTime(46000.25);
  EXPECT_EQ(settings.GetLastSyncTime(), 46000.25);
  EXPECT_EQ(host->GetLastLogonTime(), 46000.25);

  host->SetDataBeingLoaded(TRUE);
  EXPECT_TRUE(Context().IsDataBeingLoaded());
  host->SetDataBeingLoaded(FALSE);
  EXPECT_FALSE(Context().IsDataBeingLoaded());
}

}  // namespace
