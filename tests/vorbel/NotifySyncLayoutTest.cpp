// Device syncs one after another, each ending with a reload asked for, while
// the program's thread lays its main window out again and again: the sync's
// monitor thread makes and ends the wait window inside the main window
// meanwhile, and the layout walks over the main window's descendants must
// never reach that window's object (the sanitizers watch). Every end's
// reload comes once, and no wait window stays.
//
// VORBEL_SYNC_LAYOUT_PAIRS sets how many start and end pairs run (a few here;
// a few hundred by hand under ThreadSanitizer).
#include "platform/gui/CreateContext.h"
#include "tests/support/ScreenTurn.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

#include <algorithm>
#include <cstdlib>

namespace sync_layout_test {

using namespace notify_test;
using vorbel::test::PumpUntil;

// The program's main frame; the test stands in for the reload, which ends
// the job that the sync's end handed to it.
class CReloadCountingFrame : public CMainFrame {
 public:
  int reloads = 0;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID == ID_FILE_REFRESH && nCode == CN_COMMAND) {
      ++reloads;
      CJobScope::EndHandedScopes();
      return TRUE;
    }
    return CMainFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
};

class NotifySyncLayoutTest : public NotifyTest {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    m_library = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");  // the sync library is loaded
    ASSERT_NE(m_library, nullptr);
    m_frame = new CReloadCountingFrame();
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CVorbelView);
    ASSERT_TRUE(m_frame->LoadFrame(CMainFrame::kMainMenuId, WS_OVERLAPPEDWINDOW, nullptr, &context));
    m_frame->ShowWindow(SW_SHOW);
    m_thread.m_pMainWnd = m_frame;
  }
  void TearDown() override {
    // The monitors end first: their windows are in the frame.
    CNotifyWIndow::DestroyNotifyWindow();
    m_thread.m_pMainWnd = &m_main;
    if (m_frame != nullptr && IsWindow(m_frame->m_hWnd)) m_frame->DestroyWindow();
    vorbel::test::TurnScreen(DMDO_0);
    NotifyTest::TearDown();
    if (m_library != nullptr) CloseHandle(m_library);
    CNotifyWIndow::IsSyncInProgress();  // drops a running mark that the library left
  }

  static int Pairs() {
    const char* text = std::getenv("VORBEL_SYNC_LAYOUT_PAIRS");
    return text != nullptr ? std::max(1, std::atoi(text)) : 4;
  }
  LRESULT Send(ULONG_PTR code, DWORD mode) {
    Bytes block = FileBlock(m_path, mode);
    COPYDATASTRUCT cds{code, (DWORD)block.size(), block.data()};
    return SendMessage(CNotifyWIndow::Get()->GetWindowHandle(), WM_COPYDATA, 0, (LPARAM)&cds);
  }
  static HWND WaitWindow() { return CNotifyWIndow::Get()->GetWaitWindow(); }

  // What the program does when its pages change size, the settings change,
  // and a page sends a notice to every window in the main window.
  void LayOut() {
    SendMessage(m_frame->m_hWnd, WM_RECALC_LAYOUT, 0, 0);
    SendMessage(m_frame->m_hWnd, WM_SETTINGCHANGE, 0, 0);
    m_frame->SendMessageToDescendants(WM_NULL, 0, 0, TRUE, FALSE);
  }

  CReloadCountingFrame* m_frame = nullptr;  // deletes itself with its window
  HANDLE m_library = nullptr;
};

TEST_F(NotifySyncLayoutTest, TheWaitWindowComesAndGoesWhileTheMainWindowIsLaidOut) {
  const int pairs = Pairs();
  for (int i = 0; i < pairs; ++i) {
    ASSERT_EQ(Send(MSG_SYNC_START, SYNC_GET), 1) << "start " << i;
    ASSERT_TRUE(PumpUntil("the wait window shown", [&] {
      LayOut();
      const HWND wait = WaitWindow();
      return wait != nullptr && IsWindowVisible(wait) != FALSE;
    })) << "start " << i;
    ASSERT_EQ(GetParent(WaitWindow()), m_frame->m_hWnd);
    // A turn of the screen while the wait window shows.
    ASSERT_EQ(vorbel::test::TurnScreen(i % 2 == 0 ? DMDO_90 : DMDO_0), DISP_CHANGE_SUCCESSFUL);
    LayOut();

    ASSERT_EQ(Send(MSG_SYNC_END, SYNC_GET_FORCE_RELOAD), 1) << "end " << i;
    // Laid out again and again while the monitor ends the wait window.
    ASSERT_TRUE(PumpUntil("the wait window's object gone", [&] {
      LayOut();
      return !CDlgProgress::IsAnyActive();
    })) << "end " << i;
    ASSERT_TRUE(PumpUntil("the reload the end asked for", [&] {
      return m_frame->reloads == i + 1 && !CJobScope::IsAnyOpen();
    })) << "end " << i;
  }
  EXPECT_EQ(m_frame->reloads, pairs);
  EXPECT_EQ(WaitWindow(), nullptr);
  EXPECT_FALSE(CNotifyWIndow::IsSyncInProgress());
}

}  // namespace sync_layout_test
