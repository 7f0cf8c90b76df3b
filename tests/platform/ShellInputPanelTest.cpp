// The input panel on the offscreen screen: it takes the bottom of the screen
// while shown, shrinks the work area, tells the top-level windows, types
// into the focus window, and its button window is found by the pages.
#include "platform/gui/Activation.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/InputPanel.h"
#include "tests/platform/TapSupport.h"
#include "tests/support/ScreenTurn.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace vorbel::test;

class InputPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gdi::OffscreenScreen::Start();
    platform::controls::RegisterControlClasses();
    window_ = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 480, 640,
                              [this](HWND, UINT msg, WPARAM w, LPARAM, LRESULT*) {
                                if (msg == WM_SETTINGCHANGE && w == SPI_SETSIPINFO) ++changes_;
                                return false;
                              });
    SetForegroundWindow(window_);
    PumpMessages();
  }
  void TearDown() override {
    platform::shell::ResetInputPanel();
    DestroyWindow(window_);
    platform::gdi::ResetScreen();
    PumpMessages();
  }
  static SIPINFO Info() {
    SIPINFO info{};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(SipGetInfo(&info));
    return info;
  }

  static std::u16string TextOf(HWND window) {
    TCHAR text[256] = {};
    GetWindowText(window, text, 256);
    return text;
  }

  HWND window_ = nullptr;
  int changes_ = 0;
};

TEST_F(InputPanelTest, ShowingThePanelTakesTheBottomOfTheScreen) {
  COLORREF before = ScreenPixel(window_, {5, 580});
  EXPECT_FALSE(Info().fdwFlags & SIPF_ON);
  EXPECT_EQ(Info().rcVisibleDesktop.bottom, 640);

  ASSERT_TRUE(SipShowIM(SIPF_ON));
  SIPINFO on = Info();
  EXPECT_TRUE(on.fdwFlags & SIPF_ON);
  EXPECT_EQ(on.rcSipRect.top, 640 - 52 - 160);  // 80 pixels on the 26 pixel menu bar strip, doubled here
  EXPECT_EQ(on.rcSipRect.right, 480);
  EXPECT_EQ(on.rcVisibleDesktop.bottom, on.rcSipRect.top);
  EXPECT_EQ(platform::shell::WorkArea().bottom, 640 - 52 - 160);
  EXPECT_EQ(changes_, 1);
  EXPECT_NE(ScreenPixel(window_, {5, 580}), before);

  SipShowIM(SIPF_ON);  // no change, no news
  EXPECT_EQ(changes_, 1);
  ASSERT_TRUE(SHSipPreference(window_, SIP_DOWN));
  EXPECT_FALSE(Info().fdwFlags & SIPF_ON);
  EXPECT_EQ(platform::shell::WorkArea().bottom, 640);
  EXPECT_EQ(changes_, 2);
  EXPECT_EQ(ScreenPixel(window_, {5, 580}), before);
}

TEST_F(InputPanelTest, SipInfoActions) {
  SIPINFO info{};
  info.cbSize = sizeof(info);
  info.fdwFlags = SIPF_ON;
  ASSERT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &info, 0));
  EXPECT_TRUE(platform::shell::IsSipShown());
  ASSERT_TRUE(SHSipPreference(window_, SIP_UNCHANGED));
  EXPECT_TRUE(platform::shell::IsSipShown());
  info.cbSize = sizeof(info) - 4;
  EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SHSipInfo(48, 0, &info, 0));
  EXPECT_FALSE(SipGetInfo(nullptr));
}

TEST_F(InputPanelTest, AKeyOfThePanelTypesIntoTheFocusWindow) {
  HWND edit = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 30, window_, nullptr,
                             nullptr, nullptr);
  SetFocus(edit);
  SipShowIM(SIPF_ON);
  PumpMessages();
  HWND panel = WindowFromPoint(POINT{5, 560});
  ASSERT_NE(panel, window_);
  TapAt(panel, platform::shell::KeyRect(u"q"));
  PumpMessages();
  TCHAR text[16] = {};
  GetWindowText(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"q");
}

// A keyboard a person can write with: every character key types its face,
// Shift the next character shifted, Caps the letters until tapped again,
// Backspace, Enter, Space and the arrows act as the device's keys (Tab too,
// which moves on in a dialog); nothing is dead.
TEST_F(InputPanelTest, EveryKeyOfThePanelActs) {
  HWND edit = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 10, 10,
                             400, 200, window_, nullptr, nullptr, nullptr);
  SetFocus(edit);
  SipShowIM(SIPF_ON);
  PumpMessages();
  HWND panel = WindowFromPoint(POINT{5, 500});
  const auto tap = [&](const char16_t* key) {
    RECT rc = platform::shell::KeyRect(key);
    ASSERT_FALSE(IsRectEmpty(&rc)) << "no key " << std::string(key, key + std::char_traits<char16_t>::length(key));
    POINT at{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ClientToScreen(panel, &at);
    platform::gui::PostMouseInput(WM_LBUTTONDOWN, at, MK_LBUTTON);
    platform::gui::PostMouseInput(WM_LBUTTONUP, at, 0);
    // What the program's loop does with a key: its character follows it.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  };
  for (const char16_t* key : {u"`", u"1", u"0", u"-", u"=", u"q", u"p", u"[", u"]", u"\\", u"a", u"l", u";", u"'",
                              u"z", u"m", u",", u".", u"/"}) {
    tap(key);
  }
  EXPECT_EQ(TextOf(edit), u"`10-=qp[]\\al;'zm,./");
  SetWindowText(edit, u"");
  for (const char16_t* key : {u"Shift", u"h", u"i", u"Shift", u"1", u"space", u"Caps", u"o", u"k", u"Caps", u"x",
                              u"\u232B", u"Enter"}) {
    tap(key);
  }
  EXPECT_EQ(TextOf(edit), u"Hi! OK\r\n");
  for (const char16_t* key : {u"\u2190", u"\u2192", u"\u2191", u"\u2193"}) tap(key);  // arrows move the caret only
  EXPECT_EQ(TextOf(edit), u"Hi! OK\r\n");
  EXPECT_EQ(GetFocus(), edit) << "the panel never takes the focus";
}

// A dialog that fills the screen gives way to the panel while it is up, and
// fills the screen again after; one made while it is up starts above it.
TEST_F(InputPanelTest, AFullScreenDialogStaysAboveThePanel) {
  static const platform::rc::DialogTemplate kFull = {
      0, false, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 100, 0, u"Full", 0, u"", 0, 0, false, 0, u"", nullptr,
      0};
  HWND dialog = CreateDialogIndirectParam(nullptr, &kFull, window_, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  SetWindowPos(dialog, nullptr, 0, 0, 480, 640, SWP_NOZORDER);
  SipShowIM(SIPF_ON);
  RECT rc{};
  GetWindowRect(dialog, &rc);
  EXPECT_EQ(rc.bottom, Info().rcSipRect.top);
  EXPECT_EQ(rc.top, 0);
  SipShowIM(SIPF_OFF);
  GetWindowRect(dialog, &rc);
  EXPECT_EQ(rc.bottom, 640);
  DestroyWindow(dialog);

  // Made while the panel is up (hidden, as a dialog is while it initialises:
  // shown, it would take the activation and so lower the panel).
  static const platform::rc::DialogTemplate kFullHidden = {
      0, false, WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 100, 0, u"Full", 0, u"", 0, 0, false, 0, u"", nullptr, 0};
  SipShowIM(SIPF_ON);
  CDialog later;
  ASSERT_TRUE(later.CreateIndirect(&kFullHidden, CWnd::FromHandle(window_)));
  later.GetWindowRect(&rc);
  EXPECT_EQ(rc.bottom, Info().rcSipRect.top);
  later.DestroyWindow();
}

// The panel is raised for the window taking the typing and goes down when
// that window loses the activation or is destroyed; windows that merely come
// and go beside it leave it up. A window that watched for it works on.
TEST_F(InputPanelTest, ThePanelGoesDownWhenItsWindowLosesTheActivationOrCloses) {
  int windowMessages = 0;
  HWND other = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                               [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
                                 if (msg == WM_APP) ++windowMessages;
                                 return false;
                               });
  SetActiveWindow(window_);
  HWND edit = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 30, window_, nullptr, nullptr,
                             nullptr);
  SetFocus(edit);
  SipShowIM(SIPF_ON);
  HWND hidden = CreateWindowEx(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(hidden);
  EXPECT_TRUE(platform::shell::IsSipShown()) << "another window's end is not its window's";
  SetActiveWindow(other);
  EXPECT_FALSE(platform::shell::IsSipShown()) << "its window lost the activation";

  SipShowIM(SIPF_ON);  // for `other` now
  SetActiveWindow(other);
  EXPECT_TRUE(platform::shell::IsSipShown());
  SendMessage(other, WM_APP, 0, 0);
  EXPECT_EQ(windowMessages, 1) << "the watched window still hears its messages";
  DestroyWindow(other);
  EXPECT_FALSE(platform::shell::IsSipShown()) << "its window closed";

  // Lowered by hand, then raised by the SIP button for the active window.
  SetActiveWindow(window_);
  SetFocus(edit);
  SipShowIM(SIPF_ON);
  SipShowIM(SIPF_OFF);
  platform::shell::TogglePanel();
  EXPECT_TRUE(platform::shell::IsSipShown());
  HWND next = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  SetActiveWindow(next);
  EXPECT_FALSE(platform::shell::IsSipShown());
  DestroyWindow(next);
}

// What the panel keeps to watch the window it is up for is that window's
// state, beside what the window's class keeps there: it goes when the panel
// is lowered (the window's procedure as it was), and with the window, also
// when the window's thread ends without destroying it.
TEST_F(InputPanelTest, WhatThePanelKeepsToWatchItsWindowGoesWithTheWindow) {
  using platform::gui::GetWindowState;
  const void* key = platform::shell::OwnerWatchKey();
  HWND label = CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(label, nullptr);
  platform::gui::WindowState* control = GetWindowState(label);
  ASSERT_NE(control, nullptr) << "a control keeps its state as its window's";
  const LONG_PTR proc = GetWindowLongPtr(label, GWLP_WNDPROC);
  ASSERT_TRUE(SHSipPreference(label, SIP_UP));
  EXPECT_NE(GetWindowState(label, key), nullptr) << "the watch kept apart from the window";
  EXPECT_EQ(GetWindowState(label), control) << "the control's state stays";
  EXPECT_NE(GetWindowLongPtr(label, GWLP_WNDPROC), proc) << "watched";
  SetWindowText(label, u"still a label");
  EXPECT_EQ(TextOf(label), u"still a label") << "its control works on";
  SipShowIM(SIPF_OFF);
  EXPECT_EQ(GetWindowState(label, key), nullptr) << "the watch went with the panel";
  EXPECT_EQ(GetWindowLongPtr(label, GWLP_WNDPROC), proc);
  ASSERT_TRUE(SHSipPreference(label, SIP_UP));
  DestroyWindow(label);
  EXPECT_FALSE(platform::shell::IsSipShown()) << "down with its window";

  HWND left = nullptr;
  bool watchedThere = false;
  std::atomic<bool> ended{false};
  std::thread other([&] {
    left = CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                          nullptr);
    SHSipPreference(left, SIP_UP);
    watchedThere = GetWindowState(left, key) != nullptr;
    ended = true;
  });
  // The panel and the windows here hear of it from that thread meanwhile.
  EXPECT_TRUE(vorbel::test::WaitUntil("the other thread's window, raising the panel", [&] {
    PumpMessages();
    return ended.load();
  }, {.every = std::chrono::milliseconds(1)}));
  other.join();
  EXPECT_TRUE(watchedThere);
  EXPECT_FALSE(IsWindow(left)) << "the window went, and its watch with it, when its thread ended";
  SipShowIM(SIPF_OFF);
  EXPECT_FALSE(platform::shell::IsSipShown());
}

// A dialog that asks for the panel while it initialises (its owner already
// disabled, itself not yet shown) keeps it while it is up; its end puts the
// panel down, and the owner is left as it was.
// A dialog asking for the panel as it initialises (its owner disabled, itself
// not yet shown), then ended by its OK once it is shown.
class CTypingDialog : public CDialog {
 public:
  CTypingDialog(const platform::rc::DialogTemplate* dialogTemplate, CWnd* owner) {
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = owner;
  }
  bool upWhileShown = false;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SipShowIM(SIPF_ON);
    PostMessage(WM_COMMAND, IDOK);
    return TRUE;
  }
  void OnOK() override {
    upWhileShown = IsWindowVisible() && platform::shell::IsSipShown();
    CDialog::OnOK();
  }
};

// Such a dialog keeps the panel while it is up; its end puts the panel down.
TEST_F(InputPanelTest, ADialogThatAsksForThePanelAsItOpensKeepsItUntilItEnds) {
  static const platform::rc::DialogTemplate kDialog = {
      0, false, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 100, 0, u"Typing", 0, u"", 0, 0, false, 0, u"", nullptr,
      0};
  CTypingDialog dialog(&kDialog, CWnd::FromHandle(window_));
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.upWhileShown);
  EXPECT_FALSE(platform::shell::IsSipShown());
  EXPECT_TRUE(IsWindowEnabled(window_));
}

TEST_F(InputPanelTest, TheSipButtonIsFoundMeasuredAndToggles) {
  HWND button = platform::shell::ShowSipButton(true);
  ASSERT_EQ(FindWindow(u"MS_SIPBUTTON", u"MS_SIPBUTTON"), button);
  RECT rc{};
  GetWindowRect(button, &rc);
  EXPECT_EQ(rc.right - rc.left, platform::gdi::ScalePixels(45));
  EXPECT_EQ(rc.right, 480);
  RECT client{};
  GetClientRect(button, &client);
  TapAt(button, client);
  EXPECT_TRUE(platform::shell::IsSipShown());
  TapAt(button, client);
  EXPECT_FALSE(platform::shell::IsSipShown());
}

TEST_F(InputPanelTest, ThePanelFollowsARotation) {
  SipShowIM(SIPF_ON);
  ASSERT_EQ(TurnScreen(DMDO_90), DISP_CHANGE_SUCCESSFUL);
  PumpMessages();
  EXPECT_EQ(Info().rcSipRect.right, 640);
  EXPECT_EQ(platform::shell::WorkArea().bottom, 480 - 52 - 160);
  HWND panel = WindowFromPoint(POINT{600, 400});
  RECT rc{};
  GetWindowRect(panel, &rc);
  EXPECT_EQ(rc.right - rc.left, 640);
  EXPECT_EQ(rc.top, 480 - 52 - 160);
}

}  // namespace
