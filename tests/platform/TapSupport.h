// Taps as a screen host delivers them (through the capture or the window
// under the point), and reading the offscreen screen, for the tests of our
// modal windows and views.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "tests/platform/PaintTestSupport.h"

namespace vorbel::test {

// Taps the middle of a rectangle of `window`'s client area and lets the
// windows of this thread handle it.
inline void TapAt(HWND window, RECT rc) {
  POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(window, &pt);
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  PumpMessages();
}

inline void TapControl(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT rc{};
  GetClientRect(control, &rc);
  TapAt(control, rc);
}

// The colour on the screen at a point of `window`'s client area, after painting.
inline COLORREF ScreenPixel(HWND window, POINT pt) {
  PumpMessages();
  ClientToScreen(window, &pt);
  HBITMAP shot = platform::gdi::OffscreenScreen::Capture();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  COLORREF c = GetPixel(dc, pt.x, pt.y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return c;
}

}  // namespace vorbel::test
