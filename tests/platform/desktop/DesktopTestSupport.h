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

#include <cstddef>
#include <cstdint>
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
  // The offscreen picture as top-down BGRA rows, copied out in one go.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = mode.width;
  info.bmiHeader.biHeight = -mode.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP rows = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP expected = platform::gdi::OffscreenScreen::Capture();
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, expected), oldTo = SelectObject(to, rows);
  BitBlt(to, 0, 0, mode.width, mode.height, from, 0, 0, SRCCOPY);
  GdiFlush();
  const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst && shot->red_mask == 0xFF0000 &&
                      shot->green_mask == 0xFF00 && shot->blue_mask == 0xFF;
  int differing = 0;
  for (int py = 0; py < mode.height; ++py) {
    const auto* want = static_cast<const std::uint8_t*>(bits) + static_cast<size_t>(py) * mode.width * 4;
    const auto* row = reinterpret_cast<const std::uint8_t*>(shot->data) + static_cast<size_t>(py) * shot->bytes_per_line;
    for (int px = 0; px < mode.width; ++px) {
      const std::uint8_t* w = want + px * 4;  // B, G, R, unused
      if (direct) {
        const std::uint8_t* d = row + px * 4;  // the same order in an LSB-first 32-bit X image
        differing += d[0] != w[0] || d[1] != w[1] || d[2] != w[2];
      } else {
        unsigned long xp = XGetPixel(shot, px, py);
        differing += ((xp >> 16) & 0xFF) != w[2] || ((xp >> 8) & 0xFF) != w[1] || (xp & 0xFF) != w[0];
      }
    }
  }
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(expected);
  DeleteObject(rows);
  XDestroyImage(shot);
  XCloseDisplay(x);
  return differing;
}

#define SKIP_WITHOUT_DISPLAY() \
  if (!HasDisplay()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop host is not tested"

}  // namespace vorbel::test
