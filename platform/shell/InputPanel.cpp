#include "platform/shell/InputPanel.h"

#include "platform/base/HResult.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/PaintInternal.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/ThreadId.h"

#include <mutex>
#include <string>

namespace platform::shell {
namespace {

constexpr TCHAR kPanelClass[] = u"VorbelSipPanel";
constexpr TCHAR kButtonClass[] = u"MS_SIPBUTTON";
// The keys, a row a line; ' ' is the space bar filling the rest of its row.
constexpr const char16_t* kRows[] = {u"1234567890", u"qwertyuiop", u"asdfghjkl", u"zxcvbnm "};
constexpr int kRowCount = 4;

struct State {
  std::mutex mutex;
  bool shown = false;
  HWND panel = nullptr;
  HWND button = nullptr;
};
State& TheState() {
  static State state;
  return state;
}

int PanelHeight() { return gdi::ScalePixels(80); }

// The panel sits on the menu bar strip at the bottom, which keeps the menu
// bar and the SIP button reachable.
RECT PanelRect() {
  gdi::ScreenMode m = gdi::CurrentScreen();
  int bottom = m.height - gdi::ScalePixels(26);
  return RECT{0, bottom - PanelHeight(), m.width, bottom};
}

// The SIP button: 45 x 26 pixels (scaled) at the right of the menu bar strip.
RECT ButtonRect() {
  gdi::ScreenMode m = gdi::CurrentScreen();
  return RECT{m.width - gdi::ScalePixels(45), m.height - gdi::ScalePixels(26), m.width, m.height};
}

void Place(HWND hwnd, RECT rc, UINT flags) {
  SetWindowPos(hwnd, HWND_TOPMOST, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOACTIVATE | flags);
}

// The key under a point of the panel's client area, or 0.
char16_t KeyAt(POINT pt, int width, int height) {
  if (pt.y < 0 || pt.y >= height || pt.x < 0 || width <= 0) return 0;
  const char16_t* row = kRows[pt.y * kRowCount / height];
  int keyWidth = width / 10;
  int index = keyWidth ? pt.x / keyWidth : 0;
  int length = static_cast<int>(std::char_traits<char16_t>::length(row));
  return index < length ? row[index] : row[length - 1] == u' ' ? u' ' : 0;
}

void PaintPanel(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
  int rowHeight = rc.bottom / kRowCount;
  int keyWidth = rc.right / 10;
  SetBkMode(dc, TRANSPARENT);
  for (int r = 0; r < kRowCount; ++r) {
    const char16_t* row = kRows[r];
    int length = static_cast<int>(std::char_traits<char16_t>::length(row));
    for (int k = 0; k < length; ++k) {
      int right = row[k] == u' ' ? rc.right : (k + 1) * keyWidth;
      RECT key{k * keyWidth + 1, r * rowHeight + 1, right - 1, (r + 1) * rowHeight - 1};
      FillRect(dc, &key, GetSysColorBrush(COLOR_BTNFACE));
      DrawText(dc, &row[k], 1, &key, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTINGCHANGE:  // the screen turned: the panel keeps to the bottom
      Place(hwnd, PanelRect(), SWP_NOZORDER);
      return 0;
    case WM_PAINT:
      PaintPanel(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (char16_t c = KeyAt(pt, rc.right, rc.bottom)) gui::PostCharInput(c);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTINGCHANGE:
      Place(hwnd, ButtonRect(), SWP_NOZORDER);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      // A small keyboard: a frame with a bar for the keys.
      RECT kb{rc.right / 4, rc.bottom / 4, rc.right * 3 / 4, rc.bottom * 3 / 4};
      FrameRect(dc, &kb, GetSysColorBrush(COLOR_BTNTEXT));
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONUP:
      SipShowIM(IsSipShown() ? SIPF_OFF : SIPF_ON);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = kPanelClass;
    RegisterClass(&wc);
    wc.lpfnWndProc = ButtonProc;
    wc.lpszClassName = kButtonClass;
    RegisterClass(&wc);
  });
}

HWND CreateShellWindow(LPCTSTR cls, RECT rc) {
  RegisterClasses();
  return CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, cls, cls == kButtonClass ? cls : u"",
                        WS_POPUP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                        nullptr, nullptr);
}

void TellTopLevelWindows(HWND panel, HWND button) {
  for (HWND h : gdi::LocalTopLevelWindows()) {
    if (h == panel || h == button) continue;
    if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) SendMessage(h, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    else PostMessage(h, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
  }
}

BOOL ShowPanel(bool show) {
  State& s = TheState();
  HWND panel;
  HWND button;
  {
    std::lock_guard lock(s.mutex);
    if (s.shown == show) return TRUE;
    s.shown = show;
    if (show && (!s.panel || !IsWindow(s.panel))) s.panel = nullptr;
    panel = s.panel;
    button = s.button;
  }
  RECT rc = PanelRect();
  if (show && !panel) {
    panel = CreateShellWindow(kPanelClass, rc);
    std::lock_guard lock(s.mutex);
    s.panel = panel;
  }
  if (panel) {
    if (show) Place(panel, rc, SWP_SHOWWINDOW);
    else ShowWindow(panel, SW_HIDE);
  }
  TellTopLevelWindows(panel, button);
  return TRUE;
}

}  // namespace

bool IsSipShown() {
  std::lock_guard lock(TheState().mutex);
  return TheState().shown;
}

RECT WorkArea() {
  gdi::ScreenMode m = gdi::CurrentScreen();
  RECT rc{0, 0, m.width, m.height};
  if (IsSipShown()) rc.bottom = PanelRect().top;
  return rc;
}

HWND ShowSipButton(bool show) {
  State& s = TheState();
  HWND button;
  {
    std::lock_guard lock(s.mutex);
    button = s.button && IsWindow(s.button) ? s.button : nullptr;
  }
  if (!button) {
    button = CreateShellWindow(kButtonClass, ButtonRect());
    std::lock_guard lock(s.mutex);
    s.button = button;
  }
  if (button) Place(button, ButtonRect(), show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  return button;
}

void ResetInputPanel() {
  State& s = TheState();
  HWND panel;
  HWND button;
  {
    std::lock_guard lock(s.mutex);
    s.shown = false;
    panel = s.panel;
    button = s.button;
    s.panel = s.button = nullptr;
  }
  for (HWND h : {panel, button}) {
    if (h && IsWindow(h) && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) DestroyWindow(h);
  }
}

}  // namespace platform::shell

BOOL SHSipInfo(UINT action, UINT, PVOID pv, UINT) {
  auto* info = static_cast<SIPINFO*>(pv);
  if ((action != SPI_GETSIPINFO && action != SPI_SETSIPINFO) || !info || info->cbSize < sizeof(SIPINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (action == SPI_SETSIPINFO) return platform::shell::ShowPanel((info->fdwFlags & SIPF_ON) != 0);
  info->fdwFlags = SIPF_DOCKED | (platform::shell::IsSipShown() ? SIPF_ON : 0);
  info->rcVisibleDesktop = platform::shell::WorkArea();
  info->rcSipRect = platform::shell::PanelRect();
  info->dwImDataSize = 0;
  return TRUE;
}

BOOL SipShowIM(DWORD flags) { return platform::shell::ShowPanel((flags & SIPF_ON) != 0); }

BOOL SipGetInfo(SIPINFO* info) { return SHSipInfo(SPI_GETSIPINFO, 0, info, 0); }

BOOL SHSipPreference(HWND, SIPSTATE state) {
  switch (state) {
    case SIP_UP: return SipShowIM(SIPF_ON);
    case SIP_DOWN:
    case SIP_FORCEDOWN: return SipShowIM(SIPF_OFF);
    default: return TRUE;
  }
}
