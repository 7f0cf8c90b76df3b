/*
 * Paints one button from its draw-item record: filled outline first, then the caption over it.
 */
#include "ui/dialogs/ToggleButtonPainter.h"

#include "app/AppContext.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/ScopedSelect.h"

void DrawToggleButton(const DRAWITEMSTRUCT& item, BOOL pressed) {
  CAppContext& context = GetAppContext();
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  {
    platform::gui::ScopedSelect brush(dc, pressed ? context.GetTextBrush() : context.GetBackgroundBrush());
    ::Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
  }
  // Room for 63 characters and the terminator; a longer caption is cut.
  TCHAR caption[64] = {};
  ::GetWindowText(item.hwndItem, caption, 64);
  // The device context belongs to the caller, so mode and colour are put back after the text.
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = ::SetTextColor(dc, ::GetSysColor(pressed ? COLOR_WINDOW : COLOR_WINDOWTEXT));
  ::DrawText(dc, caption, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
}
