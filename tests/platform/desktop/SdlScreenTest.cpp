// The desktop screen host under a virtual X server: a window opens, a click
// made by the X server reaches a button, and the window shows exactly what the
// offscreen screen holds.
#include "platform/gui/host/ScreenHost.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/gui/host/SdlScreen.h"
#include "tests/platform/ControlTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace vorbel::test {
namespace {

using platform::host::SdlScreen;

pid_t Spawn(std::vector<std::string> args, posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

int RunToEnd(std::vector<std::string> args) {
  pid_t pid = Spawn(std::move(args));
  if (!pid) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private X server for one test; empty display name when it cannot start.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x1024x24", "-nolisten", "tcp"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (pid_ && poll(&p, 1, 15000) == 1) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

class SdlScreenTest : public ControlTest {
 protected:
  void SetUp() override {
    if (!display_.name().empty()) {
      ::setenv("DISPLAY", display_.name().c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      ::setenv("VORBEL_SCREEN_SIZE", "240x320", 1);
    }
    ControlTest::SetUp();
  }
  void TearDown() override {
    SdlScreen::Stop();
    ControlTest::TearDown();
    ::unsetenv("VORBEL_SCREEN_SIZE");
    platform::gdi::ResetScreen();
  }
  bool HasDisplay() const { return !display_.name().empty(); }

  VirtualDisplay display_;
};

TEST_F(SdlScreenTest, ClickOnTheDesktopWindowPressesTheButton) {
  if (!HasDisplay()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop host is not tested";
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND button = Make(u"BUTTON", u"Press me", BS_PUSHBUTTON, 20, 40, 120, 40, 7);
  HWND box = Make(u"BUTTON", u"Check", BS_AUTOCHECKBOX, 20, 100, 120, 30, 8);
  (void)box;
  ASSERT_TRUE(SdlScreen::WaitForFrame(10000));

  SdlScreen::Placement at = SdlScreen::GetPlacement();
  ASSERT_DOUBLE_EQ(at.scale, 1.0);
  POINT pt{80, 60};
  ClientToScreen(parent_, &pt);
  int x = at.x + pt.x, y = at.y + pt.y;
  ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}), 0);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Count(WM_COMMAND, BN_CLICKED) == 0 && std::chrono::steady_clock::now() < deadline) {
    PumpMessages();
    SdlScreen::WaitForFrame(50);
  }
  ASSERT_EQ(Count(WM_COMMAND, BN_CLICKED), 1);
  EXPECT_EQ(notices_.back().id, 7);
  (void)button;
}

TEST_F(SdlScreenTest, TypingOnTheDesktopKeyboardFillsAnEdit) {
  if (!HasDisplay()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop host is not tested";
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  HWND edit = Make(u"EDIT", u"", WS_BORDER, 10, 10, 200, 30, 3);
  SetFocus(edit);
  ASSERT_TRUE(SdlScreen::WaitForFrame(10000));
  ASSERT_EQ(RunToEnd({"xdotool", "type", "--delay", "20", "Buy 2 eggs!"}), 0);
  ASSERT_EQ(RunToEnd({"xdotool", "key", "BackSpace"}), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (TextOf(edit) != u"Buy 2 eggs" && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    SdlScreen::WaitForFrame(50);
  }
  EXPECT_EQ(TextOf(edit), u"Buy 2 eggs");
}

TEST_F(SdlScreenTest, TheWindowShowsTheOffscreenPicture) {
  if (!HasDisplay()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop host is not tested";
  ASSERT_EQ(SdlScreen::Start(), S_OK);
  Make(u"BUTTON", u"OK", BS_DEFPUSHBUTTON, 10, 10, 100, 36, 1);
  Make(u"BUTTON", u"Remind me", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 60, 150, 30, 2);
  Make(u"EDIT", u"Buy milk", WS_BORDER, 10, 100, 200, 30, 3);
  PumpMessages();
  ASSERT_TRUE(SdlScreen::WaitForFrame(10000));
  ASSERT_TRUE(SdlScreen::WaitForFrame(10000));  // a second frame: everything painted is shown

  platform::gdi::ScreenMode mode = platform::gdi::CurrentScreen();
  SdlScreen::Placement at = SdlScreen::GetPlacement();
  Display* x = XOpenDisplay(display_.name().c_str());
  ASSERT_NE(x, nullptr);
  XImage* shot = XGetImage(x, DefaultRootWindow(x), at.x, at.y, mode.width, mode.height, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);

  HBITMAP expected = platform::gdi::OffscreenScreen::Capture();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, expected);
  int differing = 0;
  for (int py = 0; py < mode.height; ++py) {
    for (int px = 0; px < mode.width; ++px) {
      unsigned long xp = XGetPixel(shot, px, py);
      COLORREF c = GetPixel(dc, px, py);
      COLORREF desktop = RGB((xp >> 16) & 0xFF, (xp >> 8) & 0xFF, xp & 0xFF);
      differing += desktop != c;
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(expected);
  XDestroyImage(shot);
  XCloseDisplay(x);
  EXPECT_EQ(differing, 0) << "of " << mode.width * mode.height << " pixels";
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
