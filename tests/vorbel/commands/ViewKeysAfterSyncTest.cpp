// The keys and the page's command bar after a device sync, with the real
// view, pages, notify window and sync monitor: the sync library's start and
// end messages reach the notify window as they do from the library, and the
// sync runs until its wait window has shown over the main window. Its start
// takes the page's modes away (an in-place caption edit ends, the page's
// command bar goes); afterwards the page's list has the keys (Down moves the
// selection, the selected row is drawn as selected) and the page's whole
// command bar is back (a tap on its Edit menu opens that menu).
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "platform/gui/Activation.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/controls/TreeViewMessages.h"
#include "platform/shell/CommandBar.h"
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/commands/ViewFrameSupport.h"
#include "ui/pages/DlgPage.h"
#include "ui/pages/TaskPage.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

// How many sync ends the main frame has handled: the monitor's last word.
int g_syncEnds = 0;
WNDPROC g_frameProc = nullptr;

LRESULT CountSyncEnds(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProc(g_frameProc, hwnd, message, wParam, lParam);
  if (message == WM_SYNC_IN_PROGRESS && wParam == 0) ++g_syncEnds;
  return result;
}

struct SyncCase {
  const char* name;
  int page;          // 0 the outline, 1 the to-do list
  bool editCaption;  // the selected task's caption is being edited as the sync starts
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class ViewKeysAfterSyncTest : public ViewFrameTest, public ::testing::WithParamInterface<SyncCase> {
 protected:
  void SetUp() override {
    ViewFrameTest::SetUp();
    m_work = DocPath("Work.vbd");
    MakeDataFile(m_work, 6, 2);
    OpenFile(m_work);
    MakeFrame();
    ASSERT_FALSE(HasFatalFailure());
    m_app.m_pMainWnd = m_frame;  // as in the program: the frame is the main window
    g_syncEnds = 0;
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(m_frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountSyncEnds)));
    ASSERT_NE(CNotifyWIndow::CreateNotifyWindow(), nullptr);
    m_library = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");  // the sync library is loaded
    ASSERT_NE(m_library, nullptr);
    ::SetForegroundWindow(m_frame->m_hWnd);
    PumpMessages();
  }
  void TearDown() override {
    CNotifyWIndow::DestroyNotifyWindow();
    if (m_library != nullptr) CloseHandle(m_library);
    CNotifyWIndow::IsSyncInProgress();  // drops a running mark that the library left
    if (m_frame != nullptr && g_frameProc != nullptr)
      SetWindowLongPtr(m_frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
    g_frameProc = nullptr;
    m_app.m_pMainWnd = nullptr;
    DestroyFrame();
    ViewFrameTest::TearDown();
  }

  CTaskPage* Page() { return dynamic_cast<CTaskPage*>(m_view->GetActivePage()); }
  HWND Tree() { return Page() != nullptr ? Page()->GetTree().m_hWnd : nullptr; }

  // The sync library's message to the notify window, as the library sends it.
  LRESULT SendSync(ULONG_PTR code, DWORD mode) {
    // The file block: a version, the mode, the file's path.
    std::vector<BYTE> block(FILE_MESSAGE_DATA_SIZE);
    const DWORD version = 1;
    std::memcpy(block.data(), &version, 4);
    std::memcpy(block.data() + 4, &mode, 4);
    std::memcpy(block.data() + 8, m_work.c_str(), std::min<size_t>(m_work.size() + 1, 260) * 2);
    COPYDATASTRUCT data{code, static_cast<DWORD>(block.size()), block.data()};
    return SendMessage(CNotifyWIndow::Get()->GetWindowHandle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  }
  // A whole device sync that changed nothing, its wait window shown meanwhile.
  void DeviceSync() {
    ASSERT_EQ(SendSync(MSG_SYNC_START, SYNC_GET), 1);
    ASSERT_TRUE(PumpUntil("the sync's wait window shown", [] {
      const HWND wait = CNotifyWIndow::Get()->GetWaitWindow();
      return wait != nullptr && ::IsWindowVisible(wait);
    }));
    ASSERT_EQ(SendSync(MSG_SYNC_END, SYNC_APPLY_NO_RELOAD), 1);
    ASSERT_TRUE(PumpUntil("the sync's end told to the main window", [] { return g_syncEnds == 1; }));
    PumpMessages();
  }

  CWinApp m_app{u"Quendrix"};
  std::u16string m_work;
  HANDLE m_library = nullptr;
};

TEST_P(ViewKeysAfterSyncTest, ThePagesListHasTheKeysAndItsWholeCommandBarAfterADeviceSync) {
  const SyncCase& c = GetParam();
  m_view->ShowPage(c.page);
  PumpMessages();
  const HWND tree = Tree();
  ASSERT_NE(tree, nullptr);
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(TreeRowItem(tree, 1)));
  ::SetFocus(tree);
  PumpMessages();
  ASSERT_EQ(SelectedTreeRow(tree), 1);
  ASSERT_TRUE(Page()->GetCommandBar().IsWindowVisible());
  if (c.editCaption) {
    PressKey(VK_F2);  // as a second tap on the row does
    const auto edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(::GetFocus(), edit);
  }

  DeviceSync();
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0) << "the caption edit outlived the sync's start";
  EXPECT_EQ(::GetFocus(), tree) << "the page's list lost the keys";
  EXPECT_TRUE(Page()->GetCommandBar().IsWindowVisible()) << "the page's command bar is gone";
  const int row = SelectedTreeRow(tree);
  PressKey(VK_DOWN);
  EXPECT_EQ(SelectedTreeRow(tree), row + 1) << "Down did not move the selection";
  HMENU bar = CommandBar_GetMenu(Page()->GetCommandBar().m_hWnd, 0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(TapEditMenu(Page()), GetSubMenu(bar, 1)) << "a tap on Edit did not open the page's Edit menu";
}

const SyncCase kCases[] = {
    {"Outline", 0, false},
    {"OutlineCaptionEdited", 0, true},
    {"TodoList", 1, false},
    {"TodoListCaptionEdited", 1, true},
};

INSTANTIATE_TEST_SUITE_P(Syncs, ViewKeysAfterSyncTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

}  // namespace
