// The desktop tests' shared parts: a private X server per test, programs run
// to their end, a fixture that points SDL at the server, and the comparison
// of the desktop window with the offscreen screen.
#pragma once

#include "platform/gui/gdi/Screen.h"
#include "platform/gui/host/SdlScreen.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/desktop/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

namespace vorbel::test {

using platform::host::SdlScreen;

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
