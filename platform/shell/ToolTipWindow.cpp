/*
 * Measures a text, places a framed pop-up beside a rectangle and lets that window paint itself.
 * ShowToolTip registers the class on first use, sizes the bubble with TextExtent and hands the
 * text over as the window's title; TipProc reads it back at each WM_PAINT, so no state is kept
 * beside the window. Measuring and painting both go through TipFont, or the text would not fit its
 * frame. The caller keeps the returned handle and gives it to HideToolTip, since no timer here
 * takes the bubble down.
 */
#include "platform/shell/ToolTipWindow.h"

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <mutex>

namespace platform::shell {
namespace {

int Padding() { return gdi::ScalePixels(3); }

HFONT TipFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

LRESULT TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc{};
      GetClientRect(hwnd, &rc);
      controls::FillSys(dc, rc, COLOR_INFOBK);
      FrameRect(dc, &rc, GetSysColorBrush(COLOR_INFOTEXT));
      {
        // The inner block puts the old font back before EndPaint gives up the DC. The buffer holds
        // 79 characters and the terminator, so a longer title is cut.
        gui::ScopedSelect font(dc, TipFont());
        TCHAR text[80] = {};
        GetWindowText(hwnd, text, 80);
        controls::DrawTextIn(dc, text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, COLOR_INFOTEXT);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Lets the pen through to the thread's window beneath, so the bubble does not catch the press
    // it explains.
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterTipClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = TipProc;
    wc.lpszClassName = kToolTipClass;
    RegisterClass(&wc);
  });
}

SIZE TextExtent(const std::u16string& text) {
  HDC dc = GetDC(nullptr);
  SIZE s = controls::TextSizeIn(dc, TipFont(), text);
  ReleaseDC(nullptr, dc);
  return s;
}

}  // namespace

HWND ShowToolTip(HWND owner, const std::u16string& text, const RECT& anchor) {
  if (text.empty()) return nullptr;
  RegisterTipClass();
  SIZE s = TextExtent(text);
  int w = s.cx + 2 * Padding() + 2, h = s.cy + 2 * Padding();
  gdi::ScreenMode mode = gdi::CurrentScreen();
  RECT screen{0, 0, mode.width, mode.height};
  // The upper bound is at least screen.left because std::clamp needs ordered bounds; a bubble
  // wider than the screen starts at its left edge.
  int x = std::clamp<int>(anchor.left, screen.left, std::max<int>(screen.left, screen.right - w));
  int gap = gdi::ScalePixels(2);
  // With a gap of 2, a height of 20 and a screen 320 high, an anchor from 290 to 312 would need
  // 334 below, so the bubble goes above at 268.
  int y = anchor.bottom + gap + h <= screen.bottom ? anchor.bottom + gap : anchor.top - gap - h;
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND bubble = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kToolTipClass, text.c_str(), WS_POPUP, x,
                               std::max<int>(screen.top, y), w, h, root, nullptr, nullptr, nullptr);
  if (bubble) SetWindowPos(bubble, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return bubble;
}

void HideToolTip(HWND bubble) {
  if (bubble && IsWindow(bubble)) DestroyWindow(bubble);
}

}  // namespace platform::shell
