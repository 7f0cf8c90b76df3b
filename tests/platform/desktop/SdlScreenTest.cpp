// The desktop screen host under a virtual X server: a window opens, a click
// made by the X server reaches a button, the window shows exactly what the
// offscreen screen holds, also after the screen turns to landscape.
#include "platform/base/Utf.h"
#include "platform/gui/host/ScreenHost.h"
#include "platform/system/Thread.h"
#include "tests/platform/desktop/DesktopTestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vorbel::test {
namespace {

TEST_F(DesktopTest, ClickOnTheDesktopWindowPressesTheButton) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND button = Make(u"BUTTON", u"Press me", BS_PUSHBUTTON, 20, 40, 120, 40, 7);
  HWND box = Make(u"BUTTON", u"Check", BS_AUTOCHECKBOX, 20, 100, 120, 30, 8);
  (void)box;
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));

  SdlScreen::Placement at = SdlScreen::GetPlacement();
  ASSERT_DOUBLE_EQ(at.scale, 1.0);
  POINT pt{80, 60};
  ClientToScreen(parent_, &pt);
  int x = at.x + pt.x, y = at.y + pt.y;
  ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}), 0);

  ASSERT_TRUE(PumpUntil("the click to press the button", [&] { return Count(WM_COMMAND, BN_CLICKED) > 0; },
                        kDesktopPace));
  ASSERT_EQ(Count(WM_COMMAND, BN_CLICKED), 1);
  EXPECT_EQ(notices_.back().id, 7);
  (void)button;
}

// The desktop gives the window the keyboard as it maps it, and the host
// takes that with the next desktop events. On a busy machine a click can
// come before the host has looked: it arrives with the window's focus, and
// still presses the button. Here this thread holds the host in its first
// picture (it waits for this thread to paint) until the click is made.
TEST_F(DesktopTest, AClickThatComesWithTheWindowsFocusPressesTheButton) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  Make(u"BUTTON", u"Press me", BS_PUSHBUTTON, 20, 40, 120, 40, 7);
  POINT origin{};
  ASSERT_TRUE(WaitUntil("the desktop window shown by the X server",
                        [&] { return DesktopWindowShown(display_.name(), &origin); },
                        {.every = std::chrono::milliseconds(50)}));
  POINT pt{80, 60};
  ClientToScreen(parent_, &pt);
  ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(origin.x + pt.x),
                      std::to_string(origin.y + pt.y), "click", "1"}),
            0);
  ASSERT_TRUE(PumpUntil("the click to press the button", [&] { return Count(WM_COMMAND, BN_CLICKED) > 0; },
                        kDesktopPace));
  EXPECT_EQ(Count(WM_COMMAND, BN_CLICKED), 1);
}

TEST_F(DesktopTest, TypingOnTheDesktopKeyboardFillsAnEdit) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND edit = Make(u"EDIT", u"", WS_BORDER, 10, 10, 200, 30, 3);
  SetFocus(edit);
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
  ASSERT_EQ(RunToEnd({"xdotool", "type", "--delay", "20", "Buy 2 eggs!"}), 0);
  ASSERT_EQ(RunToEnd({"xdotool", "key", "BackSpace"}), 0);
  EXPECT_TRUE(PumpUntil("the typed text in the edit", [&] { return TextOf(edit) == u"Buy 2 eggs"; }, kDesktopPace))
      << "it holds " << platform::Utf16ToUtf8(TextOf(edit));
}

// A desktop without a window manager gives the keyboard to nobody once the
// window that had it is gone (another program's, closed): a click on the
// program's window takes the keyboard back, so the keys typed next arrive.
TEST_F(DesktopTest, AClickTakesTheKeyboardBackWhenNoWindowHasIt) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND edit = Make(u"EDIT", u"", WS_BORDER, 10, 10, 200, 30, 3);
  Make(u"BUTTON", u"Press me", BS_PUSHBUTTON, 20, 60, 120, 40, 7);
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
  Display* x = XOpenDisplay(display_.name().c_str());
  ASSERT_NE(x, nullptr);
  XSetInputFocus(x, None, RevertToNone, CurrentTime);
  XSync(x, False);
  XCloseDisplay(x);

  SdlScreen::Placement at = SdlScreen::GetPlacement();
  POINT pt{80, 80};
  ClientToScreen(parent_, &pt);
  ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(at.x + pt.x), std::to_string(at.y + pt.y),
                      "click", "1"}),
            0);
  ASSERT_TRUE(PumpUntil("the click to reach the button", [&] { return Count(WM_COMMAND, BN_CLICKED) > 0; },
                        kDesktopPace));
  ASSERT_EQ(Count(WM_COMMAND, BN_CLICKED), 1);
  SetFocus(edit);
  ASSERT_EQ(RunToEnd({"xdotool", "type", "--delay", "20", "Milk"}), 0);
  EXPECT_TRUE(PumpUntil("the keys typed after the click in the edit", [&] { return TextOf(edit) == u"Milk"; },
                        kDesktopPace))
      << "it holds " << platform::Utf16ToUtf8(TextOf(edit));
}

TEST_F(DesktopTest, TheWindowShowsTheOffscreenPicture) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  Make(u"BUTTON", u"OK", BS_DEFPUSHBUTTON, 10, 10, 100, 36, 1);
  Make(u"BUTTON", u"Remind me", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 60, 150, 30, 2);
  Make(u"EDIT", u"Buy milk", WS_BORDER, 10, 100, 200, 30, 3);
  PumpMessages();
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
  ASSERT_TRUE(WaitWithin("a second frame: everything painted shown", SdlScreen::WaitForFrame));

  int differing = DifferingPixels(display_.name());
  platform::gdi::ScreenMode mode = platform::gdi::CurrentScreen();
  EXPECT_EQ(differing, 0) << "of " << mode.width * mode.height << " pixels";
  // Without the window the desktop shows something else there.
  SdlScreen::Placement at = SdlScreen::GetPlacement();
  SdlScreen::Stop();
  ASSERT_EQ(SdlScreen::GetPlacement().x, at.x);
  EXPECT_GT(DifferingPixels(display_.name()), mode.width * mode.height / 2);
}

// A program that ends while the host is about to show a change: the host
// paints the program's window (a WM_PAINT sent to this thread) as the
// program stops it, and both end.
TEST_F(DesktopTest, StoppingWhileTheHostPaintsThisThreadsWindowEnds) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND button = Make(u"BUTTON", u"Close", BS_PUSHBUTTON, 10, 10, 100, 36, 1);
  PumpMessages();
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
  InvalidateRect(button, nullptr, TRUE);
  // Another thread asks for a frame; this one does not pump, so the host
  // waits in its send of WM_PAINT when the stop comes.
  std::thread asker([] { SdlScreen::WaitForFrame(10000); });
  EXPECT_TRUE(WaitUntil("the host's WM_PAINT sent to this thread",
                        [] { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }));
  std::atomic<bool> stopped{false};
  std::thread watchdog([&] {
    for (int waited = 0; waited < 30000 && !stopped.load(); waited += 10) Sleep(10);
    if (!stopped.load()) {
      std::fprintf(stderr, "SdlScreen::Stop did not end within 30 seconds\n");
      std::abort();
    }
  });
  SdlScreen::Stop();
  stopped.store(true);
  watchdog.join();
  asker.join();
  EXPECT_FALSE(SdlScreen::IsRunning());
}

TEST_F(DesktopTest, TurningTheScreenToLandscapeTurnsTheDesktopWindow) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  std::vector<UINT> settingChanges;
  HWND listener = MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_SETTINGCHANGE) settingChanges.push_back(msg);
    return false;
  });
  ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
  DEVMODE dm{};
  dm.dmSize = sizeof(dm);
  dm.dmFields = DM_DISPLAYORIENTATION;
  for (DWORD orientation : {DMDO_90, DMDO_0}) {
    SCOPED_TRACE(orientation);
    dm.dmDisplayOrientation = orientation;
    ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &dm, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    platform::gdi::ScreenMode mode = platform::gdi::CurrentScreen();
    EXPECT_EQ(mode.orientation, orientation);
    EXPECT_EQ(mode.width > mode.height, orientation == DMDO_90);
    Make(u"BUTTON", orientation == DMDO_90 ? u"Wide" : u"Tall", BS_PUSHBUTTON, 10, 10, 100, 36, 1);
    PumpMessages();
    ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
    ASSERT_TRUE(WaitWithin("a second frame: everything painted shown", SdlScreen::WaitForFrame));
    EXPECT_EQ(DifferingPixels(display_.name()), 0);
  }
  PumpMessages();
  EXPECT_GE(settingChanges.size(), 2u);
  DestroyWindow(listener);
}

TEST(ScreenHostTest, WithoutADisplayTheProgramIsToldSo) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("VORBEL_SCREEN");
  testing::internal::CaptureStderr();
  HRESULT hr = platform::host::StartScreen();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_NE(said.find("No screen is available"), std::string::npos) << said;
  EXPECT_NE(said.find("VORBEL_SCREEN=offscreen"), std::string::npos) << said;
}

TEST(ScreenHostTest, OffscreenNeedsNoDisplayAndUnknownNamesAreRefused) {
  ::unsetenv("DISPLAY");
  ::setenv("VORBEL_SCREEN", "offscreen", 1);
  EXPECT_EQ(platform::host::StartScreen(), S_OK);
  ::setenv("VORBEL_SCREEN", "framebuffer", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::host::StartScreen(), E_INVALIDARG);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("framebuffer"), std::string::npos);
  ::unsetenv("VORBEL_SCREEN");
}

}  // namespace
}  // namespace vorbel::test
