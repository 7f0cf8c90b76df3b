// The keys belong to the page again after a command that ran behind the
// progress window, with the real view, pages, progress window and sync host:
// the outline's list has the focus, draws its selection as selected and
// moves it on Down. Each job is held at its first progress message until the
// window has shown (a job on this machine ends before the window would), so
// that the window takes the main window as a person sees it.
#include "app/AppContext.h"
#include "app/AppSettings.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "platform/system/ThreadId.h"
#include "resources/include/options_inetsync.rh"
#include "resources/include/outline_page.rh"
#include "storage/ProgressMessages.h"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/Wait.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/vorbel/CloudSyncSupport.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/dialogs/DlgOptions.h"
#include "ui/pages/DlgPage.h"
#include "vorbel/InetSyncHostImpl.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// The thread that shows the progress window, and whether a job was held.
std::atomic<DWORD> g_uiThread{0};
std::atomic<bool> g_held{false};

// Holds a worker at its first progress message until the window shows.
BOOL HoldUntilShown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetCurrentThreadId() != g_uiThread.load() && !g_held.exchange(true)) {
    EXPECT_TRUE(WaitUntil("the progress window shown", [&] { return ::IsWindowVisible(window) != FALSE; }));
  }
  return PostMessage(window, message, wParam, lParam);
}

// The Options dialog with steps run in its own loop.
class COptionsSteps : public ui_test::CSteppedDialog<COptionsSteps, CDlgOptions> {
 public:
  using CSteppedDialog::CSteppedDialog;
  HWND PageItem(int id) const {
    CScrollDialog* page = GetPage(GetCurrentPage());
    return page != nullptr ? ::GetDlgItem(page->GetSafeHwnd(), id) : nullptr;
  }
};

class ViewFocusAfterProgressTest : public ViewFrameTest {
 protected:
  void SetUp() override {
    ViewFrameTest::SetUp();
    g_uiThread = GetCurrentThreadId();
    g_held = false;
    m_work = DocPath("Work.vbd");
    MakeDataFile(m_work, 12, 2);
    OpenFile(m_work);
    MakeFrame();
    ASSERT_FALSE(HasFatalFailure());
    m_app.m_pMainWnd = m_frame;  // as in the program: the frame is the main window
    m_sync.AddAccount(kSyncLogin, kSyncPassword);
    m_sync.AddDataFile(kSyncLogin, kServerFileUid, "Work", "The work file");
    m_http.SetHandler(m_sync.Handler());
    PointAtTestServer(Context().GetSettings(), m_http.Port());
    CInetSyncHostImpl::Install();
    PairNeverSynced(Context().GetProvider());
    ASSERT_FALSE(HasFatalFailure());
    ::SetForegroundWindow(m_frame->m_hWnd);
    PumpMessages();
  }
  void TearDown() override {
    CInetSyncHostImpl::Uninstall();
    m_app.m_pMainWnd = nullptr;
    DestroyFrame();
    ViewFrameTest::TearDown();
  }
  HWND OutlineTree() {
    auto* page = dynamic_cast<CDlgPage*>(m_view->GetActivePage());
    CWnd* list = page != nullptr ? page->GetMainControl() : nullptr;
    return list != nullptr ? list->m_hWnd : nullptr;
  }
  // From now on the server answers every download with a refusal.
  void RefuseDownloads() {
    m_http.SetHandler([serve = m_sync.Handler()](const syncserver::RecordedRequest& request,
                                                 httplib::Response& response) {
      if (request.body.find("method=getmodifications") == std::string::npos) return serve(request, response);
      response.set_content("[ServiceResult]\r\nResult,ErrorMessage\r\nfalse,The file is busy.\r\n", "text/plain");
    });
  }
  static void Key(UINT vk) {
    platform::gui::PostKeyInput(vk, true);
    platform::gui::PostKeyInput(vk, false);
    PumpMessages();
  }

 public:
  // --- the jobs: each starts one and checks that it did its work ---

  // Tools > Cloud Sync on a file paired with an empty server file: the run
  // sends the whole file and receives nothing, so nothing reloads the pages.
  void FirstCloudSync() {
    m_frame->SendMessage(WM_COMMAND, ID_FILE_CLOUD_SYNC, 0);
    EXPECT_GT(m_sync.CurrentStamp(kServerFileUid), 0) << "the run sent nothing";
  }
  // The server refuses the run: its worker says so in a box.
  void RefusedCloudSync() {
    RefuseDownloads();
    m_frame->SendMessage(WM_COMMAND, ID_FILE_CLOUD_SYNC, 0);
    EXPECT_EQ(m_answers.CountBoxes(), 1);
  }
  // Synchronize on the cloud sync page of the Options dialog (Enter on its
  // file list: the page's default button), which the server refuses: the
  // dialog stays in front, with the keys, until its Cancel.
  void RefusedCloudSyncFromOptions() {
    RefuseDownloads();
    COptionsSteps dialog(SysAllocString(u"VBQ Cloud Sync"), m_frame);
    HWND files = nullptr;
    dialog.m_steps.push_back([&](COptionsSteps& d) {
      files = d.PageItem(IDC_INETSYNC_FILE);
      ::SetFocus(files);
      ASSERT_EQ(::GetFocus(), files);
      const HWND synchronize = d.PageItem(IDC_INETSYNC_SYNCHRONIZE);
      ::SendMessage(::GetParent(synchronize), WM_COMMAND, MAKEWPARAM(IDC_INETSYNC_SYNCHRONIZE, BN_CLICKED),
                    reinterpret_cast<LPARAM>(synchronize));
    });
    dialog.m_steps.push_back([&](COptionsSteps& d) {
      EXPECT_EQ(::GetFocus(), files) << "the dialog lost the keys";
      EXPECT_EQ(::GetForegroundWindow(), d.m_hWnd) << "the dialog is not in front";
      d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(m_answers.CountBoxes(), 1);
  }
  void XmlExport() {
    m_answers.saveFile = DocPath("Out.xml");
    m_frame->SendMessage(WM_COMMAND, ID_FILE_EXPORT, 0);
    EXPECT_TRUE(fs::exists(DocumentsDir() / "Out.xml"));
  }
  // The file's own tasks exported, then imported again (two jobs in a row).
  void XmlImport() {
    m_answers.saveFile = DocPath("In.xml");
    {
      CScopedProgressPoster plain(nullptr);
      m_frame->SendMessage(WM_COMMAND, ID_FILE_EXPORT, 0);
    }
    m_frame->SendMessage(WM_COMMAND, ID_FILE_IMPORT, 0);
    EXPECT_EQ(FileTaskCaptions(m_work).size(), 24u);
  }
  void SaveAs() {
    m_answers.saveFile = DocPath("Copy.vbd");
    m_doc.OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(fs::exists(DocumentsDir() / "Copy.vbd"));
  }

 protected:
  CWinApp m_app{u"Quendrix"};
  std::u16string m_work;
  net_test::NoProxyFromEnvironment m_noProxy;
  syncserver::SyncServer m_sync;
  syncserver::TestHttpServer m_http;
};

struct Job {
  const char* name;
  void (ViewFocusAfterProgressTest::*run)();
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

class ViewFocusAfterJobTest : public ViewFocusAfterProgressTest, public ::testing::WithParamInterface<Job> {};

TEST_P(ViewFocusAfterJobTest, TheKeysMoveTheOutlinesSelectionAfterwards) {
  m_view->ShowPage(0);
  PumpMessages();
  const HWND tree = OutlineTree();
  ASSERT_NE(tree, nullptr);
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(TreeRowItem(tree, 1)));
  ::SetFocus(tree);
  PumpMessages();
  ASSERT_EQ(::GetFocus(), tree);
  ASSERT_EQ(SelectedTreeRow(tree), 1);
  {
    CScopedProgressPoster hold(&HoldUntilShown);
    (this->*GetParam().run)();
  }
  PumpMessages();
  EXPECT_TRUE(g_held.load()) << "the job posted no progress";
  EXPECT_EQ(::GetFocus(), tree) << "the outline's list lost the keys";
  auto* page = dynamic_cast<CDlgPage*>(m_view->GetActivePage());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->GetCommandBar().IsWindowVisible()) << "the outline's command bar is gone";
  const int row = SelectedTreeRow(tree);
  Key(VK_DOWN);
  EXPECT_EQ(SelectedTreeRow(tree), row + 1) << "Down did not move the selection";
}

const Job kJobs[] = {
    {"FirstCloudSync", &ViewFocusAfterProgressTest::FirstCloudSync},
    {"RefusedCloudSync", &ViewFocusAfterProgressTest::RefusedCloudSync},
    {"RefusedCloudSyncFromOptions", &ViewFocusAfterProgressTest::RefusedCloudSyncFromOptions},
    {"XmlExport", &ViewFocusAfterProgressTest::XmlExport},
    {"XmlImport", &ViewFocusAfterProgressTest::XmlImport},
    {"SaveAs", &ViewFocusAfterProgressTest::SaveAs},
};

INSTANTIATE_TEST_SUITE_P(Jobs, ViewFocusAfterJobTest, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<Job>& info) { return std::string(info.param.name); });

}  // namespace
