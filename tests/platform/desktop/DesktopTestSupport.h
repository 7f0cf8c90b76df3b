// The desktop tests' shared parts: a private X server per test, programs run
// to their end, a fixture that points SDL at the server, and the comparison
// of the desktop window with the offscreen screen.
#pragma once

#include "platform/gui/gdi/Screen.h"
#include "platform/gui/host/SdlScreen.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/support/TestPeer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorbel::test {

using platform::host::SdlScreen;

// Runs a program from $PATH with our output and waits for its end; its exit code or -1.
inline int RunToEnd(std::vector<std::string> args) {
  ProcessSpec spec;
  spec.argv = std::move(args);
  spec.stdoutFile.clear();
  return WaitProcess(StartProcess(spec));
}

// A private X server for one test; empty display name when it cannot start.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    ProcessSpec spec;
    spec.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x1024x24", "-nolisten", "tcp"};
    spec.fds = {{fds[1], 3}};
    spec.stderrFile = "/dev/null";
    pid_ = std::max(StartProcess(spec), 0);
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

class DesktopTest : public ControlTest {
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

// Pixels of the desktop window's picture of the device screen that differ
// from the offscreen screen; -1 when the desktop cannot be read.
inline int DifferingPixels(const std::string& displayName) {
  platform::gdi::ScreenMode mode = platform::gdi::CurrentScreen();
  SdlScreen::Placement at = SdlScreen::GetPlacement();
  Display* x = XOpenDisplay(displayName.c_str());
  if (!x) return -1;
  XImage* shot = XGetImage(x, DefaultRootWindow(x), at.x, at.y, mode.width, mode.height, AllPlanes, ZPixmap);
  if (!shot) {
    XCloseDisplay(x);
    return -1;
  }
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
  return differing;
}

#define SKIP_WITHOUT_DISPLAY() \
  if (!HasDisplay()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop host is not tested"

}  // namespace vorbel::test
