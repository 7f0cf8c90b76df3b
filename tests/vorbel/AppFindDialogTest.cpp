// The find dialog in the program's message loop, which hands the active
// window the Enter key: typed text and Enter run the find, Escape closes.
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/shell/FindReplaceDialog.h"
#include "tests/vorbel/AppTestSupport.h"
#include "vorbel/VorbelApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

// The text is copied out of the FINDREPLACE, so an entry stays readable after the dialog and its
// buffer are gone.
struct FindHeard {
  DWORD flags;
  std::u16string text;
};
std::vector<FindHeard> g_findHeard;

LRESULT FindOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The number is only known at run time, so it cannot be a case label; registering the same
  // string again gives the number the dialog sends.
  static const UINT findMessage = RegisterWindowMessage(FINDMSGSTRING);
  if (msg == findMessage) {
    const auto* fr = reinterpret_cast<const FINDREPLACE*>(lParam);
    g_findHeard.push_back({fr->Flags, fr->lpstrFindWhat});
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class AppFindDialogTest : public ShellScreenTest {
 protected:
  void SetUp() override {
    ShellScreenTest::SetUp();
    g_findHeard.clear();
  }
  // What waits in the queue, through the program's loop.
  void Pump() {
    platform::gdi::SyncWindows();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A nonzero result means the program has dealt with the message itself; dispatching it as
      // well would handle the key twice.
      if (!app_.PreTranslateMessage(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  // Returns once the key's down and up are both handled, so a test can check the outcome at once.
  void Press(UINT vk) {
    platform::gui::PostKeyInput(vk, true);
    platform::gui::PostKeyInput(vk, false);
    Pump();
  }
  CVorbelApp app_;
};

TEST_F(AppFindDialogTest, EnterInTheTextRunsTheFindAndEscapeClosesTheDialog) {
  HWND owner = MakeTopLevel(u"AppFindDialogOwner", &FindOwnerProc, WS_VISIBLE);
  auto* dialog = new CFindReplaceDialog;
  ASSERT_TRUE(dialog->Create(TRUE, u"", nullptr, FR_DOWN, CWnd::FromHandle(owner)));
  // Kept because the check after Escape must not go through the dialog object, which a modeless
  // find dialog frees along with its window.
  const HWND window = dialog->m_hWnd;
  Pump();
  ASSERT_EQ(GetActiveWindow(), window);
  ASSERT_EQ(GetFocus(), GetDlgItem(window, kFindTextId));
  // These wait in the queue until Press pumps; being posted first, they reach the text before
  // Enter does.
  for (char16_t c : std::u16string(u"milk")) platform::gui::PostCharInput(c);
  Press(VK_RETURN);
  ASSERT_EQ(g_findHeard.size(), 1u);
  // The mask leaves three bits to compare: find next and down must be set, the closing bit clear,
  // and other flags may vary.
  EXPECT_EQ(g_findHeard[0].flags & (FR_FINDNEXT | FR_DOWN | FR_DIALOGTERM), FR_FINDNEXT | FR_DOWN);
  EXPECT_EQ(g_findHeard[0].text, u"milk");
  EXPECT_EQ(GetFocus(), GetDlgItem(window, kFindTextId)) << "the text keeps the focus for the next find";
  Press(VK_RETURN);  // the next match
  ASSERT_EQ(g_findHeard.size(), 2u);
  EXPECT_TRUE(g_findHeard[1].flags & FR_FINDNEXT);

  Press(VK_ESCAPE);
  ASSERT_EQ(g_findHeard.size(), 3u);
  EXPECT_TRUE(g_findHeard[2].flags & FR_DIALOGTERM);
  EXPECT_FALSE(IsWindow(window));
  DestroyWindow(owner);
  Pump();
}

}  // namespace
