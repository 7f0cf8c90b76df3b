// How much room a control's text takes, for the checks that a dialog's
// labels are not cut.
#pragma once

#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Painting.h"

namespace vorbel::test {

// How wide the control's text is, on one line in its own font.
inline int ControlTextWidth(HWND control) {
  TCHAR text[256] = {};
  const int length = GetWindowText(control, text, 256);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32(dc, text, length, &extent);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return extent.cx;
}

}  // namespace vorbel::test
