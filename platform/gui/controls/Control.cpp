/*
 * Carries the message handling, notifications and drawing help that controls share. A window's
 * messages reach Handle through ControlProc; it stores the font and the notify window and turns
 * WM_PAINT into a call of the derived Paint, with the font selected and the background mode
 * transparent. Changes of state only invalidate the window, so drawing waits for the next
 * WM_PAINT. Whatever goes to the parent is sent through Parent(), so a window named by
 * kSetNotifyWindow receives it instead.
 */
#include "platform/gui/controls/Control.h"

#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Message.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/WindowTable.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"

#include <algorithm>

namespace platform::controls {

DWORD Control::Style() const { return static_cast<DWORD>(GetWindowLong(hwnd_, GWL_STYLE)); }

RECT Control::ClientRect() const {
  RECT rc{};
  ::GetClientRect(hwnd_, &rc);
  return rc;
}

// Until WM_SETFONT gives a font, the stock GUI font stands in. The stored handle is only borrowed:
// nothing here deletes it.
HFONT Control::Font() const { return font_ ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

bool Control::Focused() const { return GetFocus() == hwnd_; }

std::u16string Control::Text() const {
  int n = GetWindowTextLength(hwnd_);
  std::u16string s(static_cast<size_t>(n) + 1, u'\0');
  // The count includes the terminator: for "abc" the buffer holds 4 and the resize cuts it back to
  // 3. The second length decides, so a failed read gives an empty string.
  n = GetWindowText(hwnd_, s.data(), n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

void Control::Invalidate() const { InvalidateRect(hwnd_, nullptr, TRUE); }

void Control::NotifyCommand(WORD code) const {
  HWND parent = Parent();
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id()), code), reinterpret_cast<LPARAM>(hwnd_));
}

// SendMessage returns only after the parent has answered, so the header may live on the caller's
// stack and may begin a larger record that the parent fills in.
LRESULT Control::NotifyParent(NMHDR* header, UINT code) const {
  header->hwndFrom = hwnd_;
  header->idFrom = static_cast<UINT_PTR>(Id());
  header->code = code;
  HWND parent = Parent();
  return parent ? SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(Id()), reinterpret_cast<LPARAM>(header)) : 0;
}

// The default colours go into the DC before the parent is asked, so colours the parent sets in its
// handler win.
HBRUSH Control::ParentBrush(HDC dc, UINT ctlColorMessage, int defaultColor) const {
  SetTextColor(dc, GetSysColor(Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(defaultColor));
  HWND parent = Parent();
  LRESULT brush = parent ? SendMessage(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(hwnd_))
                         : 0;
  return brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(defaultColor);
}

int Control::LineHeight() const {
  HDC dc = GetDC(hwnd_);
  TEXTMETRIC tm{};
  {
    // The inner scope ends before ReleaseDC, so the selection is undone while the DC is still
    // held.
    platform::gui::ScopedSelect font(dc, Font());
    GetTextMetrics(dc, &tm);
  }
  ReleaseDC(hwnd_, dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

LRESULT Control::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd_, &ps);
      if (dc) {
        platform::gui::ScopedSelect font(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        Paint(dc, ClientRect());
      }
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // Paint covers everything
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Invalidate();
      return 0;
    case WM_GETFONT:
      // Answers the raw field, not Font(): null means that no font was set.
      return reinterpret_cast<LRESULT>(font_);
    case kSetNotifyWindow:
      notify_ = reinterpret_cast<HWND>(wParam);
      return 0;
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      return 0;
    case WM_SETTEXT: {
      // The default handling stores the new text, so it has to come before the repaint is
      // requested.
      LRESULT r = DefWindowProc(hwnd_, msg, wParam, lParam);
      Invalidate();
      return r;
    }
    default:
      return DefWindowProc(hwnd_, msg, wParam, lParam);
  }
}

bool HasClass(HWND hwnd, std::u16string_view name) {
  TCHAR actual[32] = {};
  // The buffer holds 31 characters and a terminator, so a longer name never matches.
  const int n = GetClassName(hwnd, actual, 32);
  return n > 0 && platform::CompareNoCase({actual, static_cast<size_t>(n)}, name) == 0;
}

void RegisterControlClass(LPCTSTR name, WNDPROC proc) {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | platform::gui::CS_OWNSCROLLBARS;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClass(&wc);  // a second registration is refused, which is fine
}

// Writes just the fields named in fMask. With SIF_PAGE | SIF_POS, page -3 and pos 7, nPage becomes
// 0, nPos 7, and the range stays as the caller had it.
void FillOwnScrollInfo(SCROLLINFO* info, int min, int max, int page, int pos) {
  if (info->fMask & SIF_RANGE) {
    info->nMin = min;
    info->nMax = max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(std::max(page, 0));
  if (info->fMask & SIF_POS) info->nPos = pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = pos;
}

void FillSys(HDC dc, const RECT& rc, int sysColor) { FillRect(dc, &rc, GetSysColorBrush(sysColor)); }

void DrawTextIn(HDC dc, const std::u16string& text, RECT rc, UINT format, int sysColor) {
  SetTextColor(dc, GetSysColor(sysColor));
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

SIZE TextSizeIn(HDC dc, HFONT font, const std::u16string& text) {
  platform::gui::ScopedSelect select(dc, font);
  return TextSize(dc, text);
}

SIZE TextSize(HDC dc, const std::u16string& text) {
  SIZE s{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &s);
  // An empty string measures zero high; the font's height is used instead, so an empty line still
  // takes up room.
  if (text.empty()) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    s.cy = tm.tmHeight;
  }
  return s;
}

void DrawSunkenField(HDC dc, RECT rc, int fillColor) {
  FillSys(dc, rc, fillColor);
  DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT);
}

}  // namespace platform::controls
