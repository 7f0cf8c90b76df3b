// The shell's dialog helpers: full-screen sizing against the input panel,
// the Done button state and the SIP button switch.
#include "platform/gui/Geometry.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/ShellDialog.h"
#include "tests/platform/PaintTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vorbel::test;

// Each test starts from a visible 100 by 100 popup at (30, 30), so filling the screen has to move
// every one of its edges.
class ShellDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    dialog_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 30, 30, 100, 100);
  }
  void TearDown() override {
    platform::shell::ResetInputPanel();
    DestroyWindow(dialog_);
    PumpMessages();
  }
  HWND dialog_ = nullptr;
};

TEST_F(ShellDialogTest, InitDialogSizesToTheWorkAreaAndShowsDone) {
  // The panel goes up first so that the work area ends above it, at 640 - 52 - 160 = 428 rather
  // than at 640.
  SipShowIM(SIPF_ON);
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog_, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
  ASSERT_TRUE(SHInitDialog(&info));
  RECT rc{};
  GetWindowRect(dialog_, &rc);
  RECT work = platform::shell::WorkArea();
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 480);
  EXPECT_EQ(rc.bottom, work.bottom);
  // Without this the bottom check would also hold with the panel down, when both values are 640.
  EXPECT_LT(work.bottom, 640);
  EXPECT_TRUE(platform::shell::HasDoneButton(dialog_));

  // Only the flags change. Leaving out SHIDIF_DONEBUTTON takes away the button the first call
  // gave, so the flags of two calls do not add up.
  info.dwFlags = SHIDIF_SIPDOWN;
  ASSERT_TRUE(SHInitDialog(&info));
  EXPECT_FALSE(platform::shell::IsSipShown());
  EXPECT_FALSE(platform::shell::HasDoneButton(dialog_));
}

TEST_F(ShellDialogTest, DoneButtonShowHideAndTheNoDoneStyle) {
  ASSERT_TRUE(SHDoneButton(dialog_, SHDB_SHOW));
  EXPECT_TRUE(platform::shell::HasDoneButton(dialog_));
  // The style overrules the earlier SHDB_SHOW.
  SetWindowLong(dialog_, GWL_STYLE, GetWindowLong(dialog_, GWL_STYLE) | WS_NONAVDONEBUTTON);
  EXPECT_FALSE(platform::shell::HasDoneButton(dialog_));
  ASSERT_TRUE(SHDoneButton(dialog_, SHDB_HIDE));
  // With the style gone again, only the SHDB_HIDE above can explain the missing button.
  SetWindowLong(dialog_, GWL_STYLE, GetWindowLong(dialog_, GWL_STYLE) & ~WS_NONAVDONEBUTTON);
  EXPECT_FALSE(platform::shell::HasDoneButton(dialog_));
  EXPECT_FALSE(SHDoneButton(dialog_, 7));
  EXPECT_FALSE(SHDoneButton(nullptr, SHDB_SHOW));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ShellDialogTest, FullScreenSwitchesTheSipButton) {
  ASSERT_TRUE(SHFullScreen(dialog_, SHFS_SHOWSIPBUTTON | SHFS_HIDETASKBAR));
  HWND button = FindWindow(u"MS_SIPBUTTON", u"MS_SIPBUTTON");
  // The same handle serves both visibility checks, so the test stops here without one.
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(IsWindowVisible(button));
  ASSERT_TRUE(SHFullScreen(dialog_, SHFS_HIDESIPBUTTON));
  EXPECT_FALSE(IsWindowVisible(button));
}

}  // namespace
