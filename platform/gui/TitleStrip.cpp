/*
 * Draws the caption strip of popup windows with its optional "ok" button, and turns left-button
 * input on it into non-client messages. RouteTitleStripMouse translates the message and names the
 * part hit; TrackTitleStripMouse then keeps the pressed state and sends IDOK when a press ends on
 * the button. Both drawing and hit testing take the button's place from DoneRect, so they agree.
 * Window state is read under WindowLock(), which is released before drawing or sending.
 */
#include "platform/gui/TitleStrip.h"

#include "platform/gui/DialogBox.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowTable.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <string>

namespace platform::gui {
namespace {

// The button's rectangle in window coordinates.
RECT DoneRect(int windowWidth) {
  // With unscaled pixels, a window 240 wide and a strip 24 high give a button from (205, 3) to
  // (237, 21).
  const int height = TitleStripHeight();
  const int inset = gdi::ScalePixels(3);
  const int width = gdi::ScalePixels(32);
  return RECT{windowWidth - width - inset, inset, windowWidth - inset, height - inset};
}

int WindowWidth(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r.right - r.left;
}

void RedrawStrip(HWND hwnd) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  PaintTitleStrip(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

}  // namespace

bool HasTitleStrip(DWORD style) {
  // WS_CAPTION is made of two bits, so both must be present; a plain border alone does not count.
  return (style & (WS_POPUP | WS_CHILD)) == WS_POPUP && (style & WS_CAPTION) == WS_CAPTION;
}

int TitleStripHeight() { return GetSystemMetrics(SM_CYCAPTION); }

BOOL SetDoneButton(HWND hwnd, bool show) {
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Returning early avoids a needless repaint when nothing changes.
    if (w->doneButton == show) return TRUE;
    w->doneButton = show;
  }
  RedrawStrip(hwnd);
  return TRUE;
}

bool HasDoneButton(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  // The style bit wins over the flag: SetDoneButton can succeed on such a window and still no
  // button is shown.
  return w && w->doneButton && !(w->style & WS_NONAVDONEBUTTON);
}

void PaintTitleStrip(HWND hwnd, HDC dc) {
  std::u16string title;
  bool pressed = false;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w || !HasTitleStrip(w->style)) return;
    title = w->text;
    pressed = w->donePressed;
  }
  const int width = WindowWidth(hwnd);
  const int height = TitleStripHeight();
  RECT strip{0, 0, width, height};
  FillRect(dc, &strip, GetSysColorBrush(COLOR_ACTIVECAPTION));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  const int pad = gdi::ScalePixels(4);
  RECT text{pad, 0, width - pad, height};
  const bool done = HasDoneButton(hwnd);  // the window has a strip
  RECT button = DoneRect(width);
  // The title ends one pad short of the button, so a long one gets its ellipsis there instead of
  // running under it.
  if (done) text.right = button.left - pad;
  HFONT bold = MakeDialogFont(u"Tahoma", 8, FW_BOLD, false);
  {
    // The inner scope puts the old font back before DeleteObject, as GDI objects must not be
    // deleted while selected. The pen and brush below follow the same pattern.
    ScopedSelect font(dc, bold);
    DrawText(dc, title.c_str(), static_cast<int>(title.size()), &text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (done) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_CAPTIONTEXT));
      // While pressed the colours are swapped: the button is filled with the text colour and "ok"
      // is drawn in the caption colour.
      HBRUSH fill = pressed ? CreateSolidBrush(GetSysColor(COLOR_CAPTIONTEXT)) : nullptr;
      {
        ScopedSelect outline(dc, pen);
        ScopedSelect inside(dc, fill ? static_cast<HGDIOBJ>(fill) : GetStockObject(NULL_BRUSH));
        const int corner = gdi::ScalePixels(8);
        RoundRect(dc, button.left, button.top, button.right, button.bottom, corner, corner);
      }
      if (fill) DeleteObject(fill);
      DeleteObject(pen);
      SetTextColor(dc, GetSysColor(pressed ? COLOR_ACTIVECAPTION : COLOR_CAPTIONTEXT));
      DrawText(dc, u"ok", 2, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  DeleteObject(bold);
}

// Off the strip, the message comes back unchanged and *hit and *lParam are not written. A double
// click becomes a plain WM_NCLBUTTONDOWN, so a quick second tap presses the button again.
UINT RouteTitleStripMouse(HWND* target, UINT message, POINT screenPt, WPARAM* hit, LPARAM* lParam) {
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK && message != WM_LBUTTONUP) return message;
  RECT wr{};
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(*target);
    if (!w || !HasTitleStrip(w->style)) return message;
  }
  GetWindowRect(*target, &wr);
  // The point becomes relative to the window's corner: (15, 40) on a window at (10, 30) gives (5,
  // 10).
  POINT pt{screenPt.x - wr.left, screenPt.y - wr.top};
  if (pt.y < 0 || pt.y >= TitleStripHeight() || pt.x < 0 || pt.x >= wr.right - wr.left) return message;
  RECT button = DoneRect(wr.right - wr.left);
  *hit = static_cast<WPARAM>(HasDoneButton(*target) && PtInRect(&button, pt) ? kHitDoneButton : HTCAPTION);
  *lParam = MAKELPARAM(screenPt.x, screenPt.y);
  return message == WM_LBUTTONUP ? WM_NCLBUTTONUP : WM_NCLBUTTONDOWN;
}

bool TrackTitleStripMouse(HWND hwnd, UINT message, WPARAM hit) {
  if (hit != static_cast<WPARAM>(kHitDoneButton) && hit != static_cast<WPARAM>(HTCAPTION)) return false;
  bool wasPressed = false;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w || !HasTitleStrip(w->style)) return false;
    // Read before it is overwritten, since the release below needs to know whether the press began
    // on the button.
    wasPressed = w->donePressed;
    // The button acts when it is let go over it after being pressed.
    w->donePressed = message == WM_NCLBUTTONDOWN && hit == static_cast<WPARAM>(kHitDoneButton);
  }
  RedrawStrip(hwnd);
  // The button is looked up again because it may have been hidden since the press. The command
  // goes last, as its handler may destroy the window.
  if (message == WM_NCLBUTTONUP && wasPressed && hit == static_cast<WPARAM>(kHitDoneButton) && HasDoneButton(hwnd)) {
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }
  return true;
}

}  // namespace platform::gui
