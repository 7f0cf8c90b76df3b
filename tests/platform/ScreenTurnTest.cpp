// Windows as the screen turns, made before the turn or after it: a window
// that covered the screen covers the new one, shown or hidden, and has its
// new size before it hears of the turn; the document list made at start
// covers the screen with its bar along the bottom, as a list made after the
// turn does, and keeps the taps and keys to itself; a full-screen dialog
// fills the work area again, its bar in the strip below the input panel
// while that is up, and the shell's menu bars keep to that strip. On every
// screen the program runs on, through every orientation.
#include "platform/gui/DialogBox.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/rc/Resources.h"
#include "platform/shell/CeCommandBar.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/DocList.h"
#include "platform/shell/FullScreenDialogs.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/ShellDialog.h"
#include "tests/platform/FileTestSupport.h"
#include "tests/platform/TapSupport.h"
#include "tests/support/Picture.h"
#include "tests/support/ScreenTurn.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Named, not anonymous: the unity build puts this file beside others.
namespace screen_turn_test {

using namespace vorbel::test;

// Every orientation in turn, each turn from the one before: sideways and
// back, and the turns that keep the screen's size.
constexpr DWORD kTurns[] = {DMDO_90, DMDO_180, DMDO_270, DMDO_0, DMDO_180, DMDO_0};

std::string TurnName(DWORD orientation) {
  const auto m = platform::gdi::CurrentScreen();
  return "turned to " + std::to_string(orientation) + ", " + SizeName(m.width, m.height);
}

RECT ScreenRect() {
  const auto m = platform::gdi::CurrentScreen();
  return RECT{0, 0, m.width, m.height};
}

RECT WindowRectOf(HWND hwnd) {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  return rc;
}

::testing::AssertionResult Covers(HWND hwnd, const RECT& area) {
  const RECT rc = WindowRectOf(hwnd);
  if (EqualRect(&rc, &area)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window lies at (" << rc.left << ", " << rc.top << ")-(" << rc.right
                                       << ", " << rc.bottom << "), not at (" << area.left << ", " << area.top
                                       << ")-(" << area.right << ", " << area.bottom << ")";
}

class ScreenTurnTest : public ::testing::TestWithParam<ScreenSize> {
 protected:
  void SetUp() override {
    const std::string size = SizeName(GetParam().width, GetParam().height);
    ::setenv("VORBEL_SCREEN_SIZE", size.c_str(), 1);
    platform::gdi::OffscreenScreen::Start();
    platform::controls::RegisterControlClasses();
  }
  void TearDown() override {
    platform::shell::ResetInputPanel();
    ::unsetenv("VORBEL_SCREEN_SIZE");
    platform::gdi::ResetScreen();
    PumpMessages();
  }
  static void Turn(DWORD orientation) {
    ASSERT_EQ(TurnScreen(orientation), DISP_CHANGE_SUCCESSFUL);
    PumpMessages();
  }
};

// Shown or hidden, a window over the whole screen covers it after each turn
// and has that size when it hears of the turn; a smaller window keeps its
// place.
TEST_P(ScreenTurnTest, AWindowThatCoveredTheScreenCoversItAfterEveryTurn) {
  const RECT start = ScreenRect();
  int heard = 0, heardCovering = 0;
  HWND shown = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, start.right, start.bottom,
                               [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
                                 if (msg == WM_SETTINGCHANGE) {
                                   ++heard;
                                   const RECT screen = ScreenRect();
                                   if (Covers(hwnd, screen)) ++heardCovering;
                                 }
                                 return false;
                               });
  HWND hidden = MakePaintWindow(nullptr, WS_POPUP, 0, 0, start.right, start.bottom);
  HWND small = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 10, 20, 100, 50);
  ASSERT_TRUE(shown && hidden && small);
  for (DWORD orientation : kTurns) {
    Turn(orientation);
    SCOPED_TRACE(TurnName(orientation));
    EXPECT_TRUE(Covers(shown, ScreenRect()));
    EXPECT_TRUE(Covers(hidden, ScreenRect()));
    EXPECT_TRUE(Covers(small, RECT{10, 20, 110, 70}));
    EXPECT_EQ(heardCovering, heard) << "the turn was heard before the window covered the screen";
    RECT client{};
    GetClientRect(hidden, &client);
    EXPECT_EQ(client.right, ScreenRect().right) << "the hidden window's client area";
  }
  EXPECT_GT(heard, 0);
  for (HWND h : {shown, hidden, small}) DestroyWindow(h);
}

// The document list is made (hidden) when the program starts. After a turn
// File > Open shows it over the whole screen, its bar along the bottom with
// Cancel at the right end and its rows across the screen, as a list made
// after the turn shows; a tap where the main window would show beside a
// narrower list reaches the list, and Escape then leaves it.
TEST_P(ScreenTurnTest, TheDocumentListMadeAtStartCoversTheScreenAfterEveryTurn) {
  for (const char* name : {"Work.vbd", "Home.vbd"}) Touch(DocumentsDir() / name);
  CWinApp app{u"Turns"};
  const RECT start = ScreenRect();
  int mainTaps = 0;
  HWND main = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, start.right, start.bottom,
                              [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
                                if (msg == WM_LBUTTONDOWN) ++mainTaps;
                                return false;
                              });
  CDocList list;
  ASSERT_TRUE(list.Create(nullptr, u"Quendrix Datafiles|*.vbd", u"All Folders"));
  for (DWORD orientation : kTurns) {
    Turn(orientation);
    SCOPED_TRACE(TurnName(orientation));
    const RECT screen = ScreenRect();
    list.ShowWindow(SW_SHOW);
    list.SetForegroundWindow();
    list.SetFocus();
    list.SelectItem(0);
    PumpMessages();
    EXPECT_TRUE(Covers(list.m_hWnd, screen));
    const RECT bar = WindowRectOf(list.GetCommandBar());
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.right, screen.right);
    EXPECT_EQ(bar.bottom, screen.bottom) << "the bar along the bottom";
    const RECT cancel = WindowRectOf(list.GetCancelButton()->m_hWnd);
    EXPECT_GT(cancel.left, screen.right / 2) << "Cancel at the bar's right end";
    EXPECT_LE(cancel.right, screen.right);
    EXPECT_EQ(list.GetItemRect(0).right, screen.right) << "the rows across the screen";

    HBITMAP turned = platform::gdi::OffscreenScreen::Capture();
    {
      CDocList fresh;
      ASSERT_TRUE(fresh.Create(nullptr, u"Quendrix Datafiles|*.vbd", u"All Folders"));
      fresh.ShowWindow(SW_SHOW);
      fresh.SelectItem(0);
      PumpMessages();
      HBITMAP made = platform::gdi::OffscreenScreen::Capture();
      EXPECT_TRUE(BitmapsMatch(turned, made)) << "not as a list made after the turn";
      DeleteObject(made);
      fresh.DestroyWindow();
    }
    DeleteObject(turned);

    list.SetForegroundWindow();
    list.SetFocus();
    TapAt(list.m_hWnd, RECT{screen.right - 4, screen.bottom / 2, screen.right, screen.bottom / 2 + 2});
    EXPECT_EQ(mainTaps, 0) << "the tap reached the window behind the list";
    platform::gui::PostKeyInput(VK_ESCAPE, true);
    platform::gui::PostKeyInput(VK_ESCAPE, false);
    PumpMessages();
    EXPECT_FALSE(list.IsWindowVisible()) << "Escape did not leave the list";
  }
  list.DestroyWindow();
  DestroyWindow(main);
}

// A full-screen dialog with its bar along its bottom, as the program's have it.
HWND MakeFullScreenDialog() {
  static const platform::rc::DialogTemplate kFull = {
      0, false, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 100, 0, u"Full", 0, u"", 0, 0, false, 0, u"",
      nullptr, 0};
  HWND dialog = CreateDialogIndirectParam(nullptr, &kFull, nullptr, nullptr, 0);
  if (dialog == nullptr) return nullptr;
  HWND bar = CommandBar_Create(nullptr, dialog, AFX_IDW_TOOLBAR);
  SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | CCS_BOTTOM);
  platform::shell::ShowBarSipButton(bar, true);
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
  SHInitDialog(&init);
  SendMessage(bar, TB_AUTOSIZE, 0, 0);  // as a dialog lays its bar out in its WM_SIZE
  return dialog;
}

// A full-screen dialog fills the work area after every turn, with the input
// panel down (its bar along its bottom) and up (above the panel, its bar in
// the strip below it); with the panel down again the bar is back in it.
TEST_P(ScreenTurnTest, AFullScreenDialogFillsTheWorkAreaAfterEveryTurn) {
  HWND dialog = MakeFullScreenDialog();
  ASSERT_NE(dialog, nullptr);
  SetForegroundWindow(dialog);
  HWND bar = platform::shell::DialogBar(dialog);
  ASSERT_NE(bar, nullptr);
  for (bool panel : {false, true}) {
    SCOPED_TRACE(panel ? "the panel up" : "the panel down");
    SHSipPreference(dialog, panel ? SIP_UP : SIP_DOWN);
    PumpMessages();
    for (DWORD orientation : kTurns) {
      Turn(orientation);
      SCOPED_TRACE(TurnName(orientation));
      EXPECT_EQ(platform::shell::IsSipShown(), panel);
      EXPECT_TRUE(Covers(dialog, platform::shell::WorkArea()));
      EXPECT_EQ(platform::shell::DialogBar(dialog), bar);
      const RECT strip = platform::shell::MenuBarStrip();
      if (panel) {
        EXPECT_TRUE(Covers(bar, strip)) << "the bar in the strip below the panel";
        EXPECT_EQ(WindowFromPoint(POINT{strip.left + 2, strip.top + 2}), bar);
      } else {
        EXPECT_EQ(GetParent(bar), dialog);
        EXPECT_EQ(WindowRectOf(bar).bottom, strip.bottom) << "the bar along the dialog's bottom";
        EXPECT_EQ(WindowRectOf(bar).right, strip.right);
      }
    }
  }
  SHSipPreference(dialog, SIP_DOWN);
  PumpMessages();
  EXPECT_EQ(GetParent(bar), dialog) << "back in the dialog";
  EXPECT_TRUE(Covers(dialog, ScreenRect()));
  DestroyWindow(dialog);
  EXPECT_FALSE(IsWindow(bar)) << "the bar went with the dialog";
}

// A dialog whose bar stands in the strip when it goes takes its bar along.
TEST_P(ScreenTurnTest, ADialogWhoseBarStandsInTheStripTakesItAlongWhenItGoes) {
  HWND dialog = MakeFullScreenDialog();
  ASSERT_NE(dialog, nullptr);
  SetForegroundWindow(dialog);
  ASSERT_TRUE(SHSipPreference(dialog, SIP_UP));
  HWND bar = platform::shell::DialogBar(dialog);
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(GetParent(bar), nullptr);
  EXPECT_FALSE(IsChild(dialog, bar)) << "in the strip";
  DestroyWindow(dialog);
  PumpMessages();
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_FALSE(platform::shell::IsSipShown());
}

// The shell's menu bar (SHCreateMenuBar) keeps to the strip, and its dialog
// to the area above it, after every turn.
TEST_P(ScreenTurnTest, TheShellsMenuBarKeepsToTheStripAfterEveryTurn) {
  static const platform::rc::DialogTemplate kFull = {
      0, false, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 100, 0, u"Full", 0, u"", 0, 0, false, 0, u"",
      nullptr, 0};
  HWND dialog = CreateDialogIndirectParam(nullptr, &kFull, nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  SHMENUBARINFO info{sizeof(SHMENUBARINFO), dialog, SHCMBF_EMPTYBAR, 0, nullptr, 0, 0, nullptr, 0};
  ASSERT_TRUE(SHCreateMenuBar(&info));
  SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
  ASSERT_TRUE(SHInitDialog(&init));
  for (DWORD orientation : kTurns) {
    Turn(orientation);
    SCOPED_TRACE(TurnName(orientation));
    const RECT strip = platform::shell::MenuBarStrip();
    EXPECT_TRUE(Covers(info.hwndMB, strip));
    EXPECT_TRUE(Covers(dialog, RECT{0, 0, strip.right, strip.top})) << "above the menu bar";
  }
  DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTurnTest,
                         ::testing::Values(ScreenSize{480, 640}, ScreenSize{240, 320}, ScreenSize{320, 240}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                           return SizeName(info.param.width, info.param.height);
                         });

}  // namespace screen_turn_test
