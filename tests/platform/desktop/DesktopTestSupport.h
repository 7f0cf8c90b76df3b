// The desktop tests' shared parts: a private X server per test, programs run
// to their end, a fixture that points SDL at the server, and the comparison
// of the desktop window with the offscreen screen.
#pragma once

#include "platform/gui/gdi/Screen.h"
#include "platform/gui/host/SdlScreen.h"
#include "tests/platform/ControlTestSupport.h"
#include "tests/platform/desktop/VirtualDisplay.h"
#include "tests/platform/desktop/XImagePixels.h"
#include "tests/support/Wait.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorbel::test {

using platform::host::SdlScreen;

// How the desktop tests wait while they pump: a look may read the X server's
// picture, so every 50 ms at most, and the desktop's keys give their
// characters as in the program's message loop.
inline constexpr WaitOptions kDesktopPace{.every = std::chrono::milliseconds(50), .translateKeys = true};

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

  // Runs xdotool with the pointer at a point of a window's client area.
  void Mouse(HWND window, POINT client, const std::vector<std::string>& then) {
    ClientToScreen(window, &client);
    SdlScreen::Placement at = SdlScreen::GetPlacement();
    const POINT desktop{at.x + static_cast<int>(client.x * at.scale), at.y + static_cast<int>(client.y * at.scale)};
    // --sync waits for the pointer to move, which it does not when it is there already.
    std::vector<std::string> args{"xdotool", "mousemove"};
    if (desktop.x != pointer_.x || desktop.y != pointer_.y) args.push_back("--sync");
    args.insert(args.end(), {std::to_string(desktop.x), std::to_string(desktop.y)});
    args.insert(args.end(), then.begin(), then.end());
    ASSERT_EQ(RunToEnd(args), 0);
    pointer_ = desktop;
  }
  void Click(HWND window, POINT client) { Mouse(window, client, {"click", "1"}); }
  static void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"xdotool", "key", "--delay", "20"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(RunToEnd(args), 0);
  }

  VirtualDisplay display_;
  POINT pointer_{-1, -1};  // where xdotool left the desktop's pointer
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
  std::vector<std::uint32_t> desktop(static_cast<size_t>(mode.width) * mode.height);
  ReadRgbPixels(shot, mode.width, mode.height, desktop.data());
  XDestroyImage(shot);
  XCloseDisplay(x);
  // The offscreen picture as top-down BGRA rows, copied out in one go: as
  // little-endian words, 0x00RRGGBB like the desktop's.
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
  const auto* expectedPixels = static_cast<const std::uint32_t*>(bits);
  int differing = 0;
  for (size_t i = 0; i < desktop.size(); ++i) differing += desktop[i] != (expectedPixels[i] & 0xFFFFFF);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(expected);
  DeleteObject(rows);
  return differing;
}

// Whether the X server shows the program's window (mapped, viewable); its
// origin on the desktop then. Asks the server only, not the screen host.
inline bool DesktopWindowShown(const std::string& displayName, POINT* origin) {
  Display* x = XOpenDisplay(displayName.c_str());
  if (!x) return false;
  bool shown = false;
  Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !shown; ++i) {
      XWindowAttributes attributes{};
      char* name = nullptr;
      if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
          XFetchName(x, children[i], &name) && name != nullptr && std::string(name) == "Quendrix") {
        *origin = POINT{attributes.x, attributes.y};
        shown = true;
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(x);
  return shown;
}

#define SKIP_WITHOUT_DISPLAY() \
  if (!HasDisplay()) GTEST_SKIP() << "SKIPPED LOUDLY: Xvfb cannot start here, so the desktop host is not tested"

}  // namespace vorbel::test
