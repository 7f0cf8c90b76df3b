// The main window's close, asked for from the program's own loop, closes at
// once; asked for beneath a handler that still runs (its menu's loop took
// the close in), it ends the loops first, as an end request does, and the
// frame, its view and its pages stay until the handler is over.
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "tests/vorbel/AppTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorbel::test::main_frame_close {

constexpr UINT kOpenMenu = WM_APP + 11;

// A window whose handler shows a menu over the main window, as a page's
// command does.
class CMenuOpener : public CWnd {
 public:
  HWND frame = nullptr;
  bool frameLivedOnReturn = false;

 protected:
  LRESULT OnOpenMenu(WPARAM, LPARAM) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 101, u"&Item");
    TrackPopupMenu(menu, 0, 10, 10, 0, frame, nullptr);
    DestroyMenu(menu);
    frameLivedOnReturn = ::IsWindow(frame) != FALSE;  // what the handler holds is still there
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuOpener, CWnd)
  ON_MESSAGE(kOpenMenu, &CMenuOpener::OnOpenMenu)
END_MESSAGE_MAP()

// Handles what is queued, as the program's loop does, up to a quit message.
void PumpToQuit() {
  MSG msg{};
  while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Takes the quit message out of the queue; whether one was there.
bool TakeQuit() {
  MSG msg{};
  return PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class MainFrameCloseTest : public ShellScreenTest {
 protected:
  void SetUp() override {
    ShellScreenTest::SetUp();
    frame_ = MakeMainFrame();
    ASSERT_NE(frame_, nullptr);
    hFrame_ = frame_->m_hWnd;
    app_.m_pMainWnd = frame_;
  }
  void TearDown() override {
    menuHook_.reset();
    if (IsWindow(hFrame_)) frame_->DestroyWindow();
    TakeQuit();
    app_.m_pMainWnd = nullptr;
  }

  CWinApp app_{u"Close"};
  CMainFrame* frame_ = nullptr;  // deletes itself
  HWND hFrame_ = nullptr;
  std::optional<platform::gui::ScopedMenuTrackHook> menuHook_;
};

TEST_F(MainFrameCloseTest, AskedForFromTheProgramsLoopTheMainWindowClosesAtOnce) {
  PostMessage(hFrame_, WM_CLOSE, 0, 0);
  PumpToQuit();
  EXPECT_FALSE(IsWindow(hFrame_));
  EXPECT_TRUE(TakeQuit()) << "the program's loop ends";
}

TEST_F(MainFrameCloseTest, AskedForBeneathAHandlersMenuTheLoopsEndFirstAndTheWindowsStay) {
  CMenuOpener opener;
  ASSERT_TRUE(opener.CreateEx(0, nullptr, u"Opener", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  opener.frame = hFrame_;
  // While the menu shows, another program asks the main window to close
  // (and the person would leave the menu).
  menuHook_.emplace([this](HWND, HMENU, int) {
    PostMessage(hFrame_, WM_CLOSE, 0, 0);
    platform::gui::PostKeyInput(VK_ESCAPE, true);
    platform::gui::PostKeyInput(VK_ESCAPE, false);
  });
  opener.PostMessage(kOpenMenu);
  PumpToQuit();
  EXPECT_TRUE(opener.frameLivedOnReturn) << "the main window went beneath the menu's handler";
  EXPECT_TRUE(TakeQuit()) << "the program ends by its loops' end";
  EXPECT_TRUE(IsWindow(hFrame_)) << "closed on the program's way out, not here";
  opener.DestroyWindow();
}

}  // namespace vorbel::test::main_frame_close
