#include "platform/shell/InputPanel.h"

#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/PaintInternal.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/FullScreenDialogs.h"
#include "platform/shell/SubclassRecord.h"
#include "platform/system/ThreadId.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace platform::shell {
namespace {

constexpr TCHAR kPanelClass[] = u"VorbelSipPanel";
constexpr TCHAR kButtonClass[] = u"MS_SIPBUTTON";

// The keyboard: five rows of keys, each as wide as its weight asks of its
// row (a letter weighs 4). A key types its character, shifted while Shift is
// on (for the next character) or Caps (for letters, until tapped again), or
// sends its virtual key (Backspace, Tab, Enter, the arrows).
enum class KeyKind { kChar, kVirtual, kShift, kCaps };
struct Key {
  const char16_t* label;    // also the character of a kChar key
  const char16_t* shifted;  // what Shift makes of a kChar key
  int weight;
  KeyKind kind = KeyKind::kChar;
  UINT vk = 0;
};
struct Row {
  const Key* keys;
  int count;
};

constexpr Key kRow0[] = {{u"`", u"~", 4},  {u"1", u"!", 4}, {u"2", u"@", 4}, {u"3", u"#", 4}, {u"4", u"$", 4},
                         {u"5", u"%", 4},  {u"6", u"^", 4}, {u"7", u"&", 4}, {u"8", u"*", 4}, {u"9", u"(", 4},
                         {u"0", u")", 4},  {u"-", u"_", 4}, {u"=", u"+", 4}, {u"\u232B", nullptr, 8, KeyKind::kVirtual, VK_BACK}};
constexpr Key kRow1[] = {{u"Tab", nullptr, 6, KeyKind::kVirtual, VK_TAB},
                         {u"q", u"Q", 4}, {u"w", u"W", 4}, {u"e", u"E", 4}, {u"r", u"R", 4}, {u"t", u"T", 4},
                         {u"y", u"Y", 4}, {u"u", u"U", 4}, {u"i", u"I", 4}, {u"o", u"O", 4}, {u"p", u"P", 4},
                         {u"[", u"{", 4}, {u"]", u"}", 4}, {u"\\", u"|", 6}};
constexpr Key kRow2[] = {{u"Caps", nullptr, 7, KeyKind::kCaps},
                         {u"a", u"A", 4}, {u"s", u"S", 4}, {u"d", u"D", 4}, {u"f", u"F", 4}, {u"g", u"G", 4},
                         {u"h", u"H", 4}, {u"j", u"J", 4}, {u"k", u"K", 4}, {u"l", u"L", 4}, {u";", u":", 4},
                         {u"'", u"\"", 4}, {u"Enter", nullptr, 9, KeyKind::kVirtual, VK_RETURN}};
constexpr Key kRow3[] = {{u"Shift", nullptr, 9, KeyKind::kShift},
                         {u"z", u"Z", 4}, {u"x", u"X", 4}, {u"c", u"C", 4}, {u"v", u"V", 4}, {u"b", u"B", 4},
                         {u"n", u"N", 4}, {u"m", u"M", 4}, {u",", u"<", 4}, {u".", u">", 4}, {u"/", u"?", 4},
                         {u"Shift", nullptr, 11, KeyKind::kShift}};
constexpr Key kRow4[] = {{u"\u2190", nullptr, 6, KeyKind::kVirtual, VK_LEFT},
                         {u"\u2192", nullptr, 6, KeyKind::kVirtual, VK_RIGHT},
                         {u"space", nullptr, 36, KeyKind::kVirtual, VK_SPACE},
                         {u"\u2191", nullptr, 6, KeyKind::kVirtual, VK_UP},
                         {u"\u2193", nullptr, 6, KeyKind::kVirtual, VK_DOWN}};
constexpr Row kRows[] = {{kRow0, 14}, {kRow1, 14}, {kRow2, 13}, {kRow3, 12}, {kRow4, 5}};
constexpr int kRowCount = 5;

struct State {
  std::mutex mutex;
  bool shown = false;
  HWND panel = nullptr;
  HWND button = nullptr;
  // Used on the panel's thread only.
  bool shift = false;        // the next character is shifted
  bool caps = false;         // letters are shifted until Caps is tapped again
  const Key* pressed = nullptr;  // drawn pressed while the stylus is on it
  // The windows are told of the panel only once the press that moved it is over.
  bool settling = false;
  RECT settleFrom{};  // the work area before the change they are to hear of
  // The top-level window the shown panel is for: the panel goes down when it
  // loses the activation or is destroyed. Null: nobody's (it stays until lowered).
  HWND owner = nullptr;
};

constexpr UINT_PTR kSettleTimer = 0x5349;
constexpr UINT kSettleMs = 30;
State& TheState() {
  static State state;
  return state;
}

int PanelHeight() { return gdi::ScalePixels(80); }

// The panel sits on the menu bar strip at the bottom, which keeps the menu
// bar and the SIP button reachable.
RECT PanelRect() {
  const RECT strip = MenuBarStrip();
  return RECT{0, strip.top - PanelHeight(), strip.right, strip.top};
}

// The work area leaves the panel and the menu bar strip under it free.
void KeepWorkArea(bool shown) {
  gui::SetWorkAreaBottomInset(shown ? gdi::CurrentScreen().height - PanelRect().top : 0);
}

// The SIP button: 45 x 26 pixels (scaled) at the right of the menu bar strip.
RECT ButtonRect() {
  RECT rc = MenuBarStrip();
  rc.left = rc.right - SipButtonWidth();
  return rc;
}

void Place(HWND hwnd, RECT rc, UINT flags) {
  SetWindowPos(hwnd, HWND_TOPMOST, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOACTIVATE | flags);
}

// Calls `visit(key, rect)` for each key of a panel `width` x `height`.
template <typename Visit>
void ForEachKey(int width, int height, Visit visit) {
  for (int r = 0; r < kRowCount; ++r) {
    int total = 0;
    for (int k = 0; k < kRows[r].count; ++k) total += kRows[r].keys[k].weight;
    int at = 0;
    for (int k = 0; k < kRows[r].count; ++k) {
      const Key& key = kRows[r].keys[k];
      RECT rc{at * width / total, r * height / kRowCount, (at + key.weight) * width / total,
              (r + 1) * height / kRowCount};
      at += key.weight;
      visit(key, rc);
    }
  }
}

const Key* KeyAt(POINT pt, int width, int height) {
  const Key* found = nullptr;
  ForEachKey(width, height, [&](const Key& key, const RECT& rc) {
    if (PtInRect(&rc, pt)) found = &key;
  });
  return found;
}

bool IsLetter(const Key& key) { return key.shifted && key.label[0] >= u'a' && key.label[0] <= u'z'; }

// What a character key types now (and shows).
const char16_t* Face(const Key& key, const State& s) {
  if (key.kind != KeyKind::kChar) return key.label;
  const bool up = IsLetter(key) ? s.shift != s.caps : s.shift;
  return up ? key.shifted : key.label;
}

HFONT KeyFont(int rowHeight) {
  LOGFONT lf{};
  lf.lfHeight = -std::max(8, rowHeight * 11 / 20);
  lf.lfWeight = FW_NORMAL;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Tahoma", 7);
  return CreateFontIndirect(&lf);
}

void PaintPanel(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
  State& s = TheState();
  HFONT font = KeyFont(rc.bottom / kRowCount);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  ForEachKey(rc.right, rc.bottom, [&](const Key& key, RECT cell) {
    InflateRect(&cell, -1, -1);
    // A key that is held, or a Shift or Caps that is on, shows pressed.
    const bool on = &key == s.pressed || (key.kind == KeyKind::kShift && s.shift) || (key.kind == KeyKind::kCaps && s.caps);
    FillRect(dc, &cell, GetSysColorBrush(on ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    const char16_t* face = Face(key, s);
    DrawText(dc, face, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  });
  SelectObject(dc, old);
  DeleteObject(font);
  EndPaint(hwnd, &ps);
}

// A virtual key goes down and up as a key of the device's keyboard would.
void TypeVirtualKey(UINT vk) {
  gui::PostKeyInput(vk, true);
  gui::PostKeyInput(vk, false);
}

void PressKey(HWND hwnd, const Key& key) {
  State& s = TheState();
  switch (key.kind) {
    case KeyKind::kShift:
      s.shift = !s.shift;
      break;
    case KeyKind::kCaps:
      s.caps = !s.caps;
      break;
    case KeyKind::kVirtual:
      TypeVirtualKey(key.vk);
      break;
    case KeyKind::kChar:
      gui::PostCharInput(Face(key, s)[0]);
      s.shift = false;
      break;
  }
  s.pressed = &key;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void SettleLater(HWND panel);

LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTINGCHANGE:  // the screen turned: the panel keeps to the bottom
      Place(hwnd, PanelRect(), SWP_NOZORDER);
      if (IsSipShown()) KeepWorkArea(true);
      return 0;
    case WM_PAINT:
      PaintPanel(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (const Key* key = KeyAt(pt, rc.right, rc.bottom)) PressKey(hwnd, *key);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kSettleTimer) SettleLater(hwnd);
      return 0;
    case WM_LBUTTONUP:
      if (TheState().pressed) {
        TheState().pressed = nullptr;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// A small keyboard: a frame, two rows of keys and a space bar.
void PaintSipButton(HDC dc, const RECT& rc) {
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
  const int h = std::max(9, static_cast<int>(rc.bottom) * 3 / 5);
  const int w = h * 5 / 3;
  RECT kb{(rc.right - w) / 2, (rc.bottom - h) / 2, 0, 0};
  kb.right = kb.left + w;
  kb.bottom = kb.top + h;
  FrameRect(dc, &kb, ink);
  RECT in = kb;
  InflateRect(&in, -2, -2);
  const int iw = in.right - in.left, ih = in.bottom - in.top;
  auto fill = [&](int l, int t, int r, int b) {
    RECT key{in.left + l, in.top + t, in.left + std::max(r, l + 1), in.top + std::max(b, t + 1)};
    FillRect(dc, &key, ink);
  };
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < 5; ++k) fill(k * iw / 5, row * ih / 3, (k + 1) * iw / 5 - 1, (row + 1) * ih / 3 - 1);
  }
  fill(iw / 5, 2 * ih / 3, 4 * iw / 5 - 1, ih);
}

// The SIP button: the shell's own window on the menu bar strip, or a command
// bar's child at the bar's right end (the bar places it).
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTINGCHANGE:
      if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) Place(hwnd, ButtonRect(), SWP_NOZORDER);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      PaintSipButton(dc, rc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONUP:
      TogglePanel();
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
  // The panel stays above every window; the button, on the menu bar strip,
  // is covered by the dialogs that open over it (their own bars are there).
  const DWORD topmost = cls == kButtonClass ? 0 : WS_EX_TOPMOST;
  return CreateWindowEx(topmost | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, cls, cls == kButtonClass ? cls : u"",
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

// The windows follow the panel: dialogs refit, every window hears of it.
void Settle(const RECT& before, HWND panel, HWND button) {
  RefitDialogs(before);
  TellTopLevelWindows(panel, button);
}

// The settle put off while a press was on: done once the stylus is lifted.
void SettleLater(HWND panel) {
  if (GetKeyState(VK_LBUTTON) < 0) return;
  KillTimer(panel, kSettleTimer);
  State& s = TheState();
  RECT before{};
  HWND button;
  {
    std::lock_guard lock(s.mutex);
    if (!s.settling) return;
    s.settling = false;
    before = s.settleFrom;
    button = s.button;
  }
  Settle(before, panel, button);
}

BOOL ShowPanel(bool show, HWND owner);

// The owner watch: the owner's window procedure is subclassed while the panel
// is up for it, so that its deactivation or end lowers the panel.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WNDPROC proc = SubclassRecord::Replaced(hwnd, OwnerWatchKey());
  if (proc == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  State& s = TheState();
  bool owns = false;
  {
    std::lock_guard lock(s.mutex);
    owns = s.shown && s.owner == hwnd;
    if (msg == WM_NCDESTROY && s.owner == hwnd) s.owner = nullptr;
  }
  if (msg == WM_NCDESTROY) SubclassRecord::Remove(hwnd, OwnerWatchKey(), OwnerProc);
  const bool leaving = msg == WM_DESTROY || (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE);
  if (owns && leaving) ShowPanel(false, nullptr);
  return CallWindowProc(proc, hwnd, msg, wParam, lParam);
}

// Stops watching `hwnd` where that can be undone now (on its own thread, with
// the watch's procedure still its own); otherwise the watch stays, idle.
void Unwatch(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) return;
  SubclassRecord::Remove(hwnd, OwnerWatchKey(), OwnerProc);
}

// The panel is for `owner` now; the former owner is no longer watched.
void SetOwner(HWND owner) {
  State& s = TheState();
  HWND former;
  {
    std::lock_guard lock(s.mutex);
    former = s.owner;
    s.owner = owner;
  }
  if (former && former != owner) Unwatch(former);
  // Watched on its own thread only; an idle watch it kept is taken up again.
  if (!owner || GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId()) return;
  SubclassRecord::Install(owner, OwnerWatchKey(), OwnerProc);
}

// The top-level window that takes the typing on the calling thread: the one
// with the focus, else the active one; while that one is disabled because a
// dialog of its own is opening over it (the panel is asked for while the
// dialog initialises), that dialog.
HWND TypingWindow() {
  HWND focus = GetFocus();
  HWND top = focus ? GetAncestor(focus, GA_ROOT) : GetActiveWindow();
  if (!top || IsWindowEnabled(top)) return top;
  struct Search {
    HWND owner;
    HWND found;
  } search{top, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* search = reinterpret_cast<Search*>(p);
        if (GetWindow(h, GW_OWNER) != search->owner || !IsWindowEnabled(h) || !IsDialog(h)) return TRUE;
        search->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found ? search.found : top;
}

BOOL ShowPanel(bool show, HWND owner) {
  State& s = TheState();
  HWND panel;
  HWND button;
  if (show) SetOwner(owner);
  else SetOwner(nullptr);
  {
    std::lock_guard lock(s.mutex);
    if (s.shown == show) return TRUE;
    s.shown = show;
    if (show && (!s.panel || !IsWindow(s.panel))) s.panel = nullptr;
    panel = s.panel;
    button = s.button;
  }
  const RECT before = gui::WorkArea();
  KeepWorkArea(show);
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
  // A press that moved the focus (and so the panel) is still on the screen:
  // what it pressed stays where it is until the stylus is lifted.
  if (panel && GetWindowThreadProcessId(panel, nullptr) == GetCurrentThreadId() && GetKeyState(VK_LBUTTON) < 0) {
    {
      std::lock_guard lock(s.mutex);
      if (!s.settling) s.settleFrom = before;
      s.settling = true;
    }
    SetTimer(panel, kSettleTimer, kSettleMs, nullptr);
    return TRUE;
  }
  Settle(before, panel, button);
  return TRUE;
}

}  // namespace

bool IsSipShown() {
  std::lock_guard lock(TheState().mutex);
  return TheState().shown;
}

RECT WorkArea() { return gui::WorkArea(); }

int SipButtonWidth() { return gdi::ScalePixels(45); }

RECT DialogArea(HWND dialog) { return FullScreenArea(dialog, gui::WorkArea()); }

HWND CreateBarSipButton(HWND bar) {
  RegisterClasses();
  RECT rc{};
  GetClientRect(bar, &rc);
  const int width = SipButtonWidth();
  return CreateWindowEx(WS_EX_NOACTIVATE, kButtonClass, kButtonClass, WS_CHILD | WS_VISIBLE, rc.right - width, 0,
                        width, rc.bottom, bar, nullptr, nullptr, nullptr);
}

bool IsSipButton(HWND hwnd) { return controls::HasClass(hwnd, kButtonClass); }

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
  if (button) {
    const RECT rc = ButtonRect();
    SetWindowPos(button, HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  return button;
}

RECT KeyRect(const std::u16string& label) {
  RECT found{};
  const RECT panel = PanelRect();
  ForEachKey(panel.right - panel.left, panel.bottom - panel.top, [&](const Key& key, const RECT& rc) {
    if (IsRectEmpty(&found) && label == key.label) found = rc;
  });
  return found;
}

void TogglePanel() {
  const bool show = !IsSipShown();
  ShowPanel(show, show ? TypingWindow() : nullptr);
}

const void* OwnerWatchKey() {
  static const char key = 0;
  return &key;
}

void ResetInputPanel() {
  State& s = TheState();
  HWND panel;
  HWND button;
  {
    std::lock_guard lock(s.mutex);
    s.owner = nullptr;
  }
  // The watched windows of this thread are its top-level windows.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM) -> BOOL {
        Unwatch(h);
        return TRUE;
      },
      0);
  {
    std::lock_guard lock(s.mutex);
    s.shown = false;
    panel = s.panel;
    button = s.button;
    s.panel = s.button = nullptr;
    s.shift = s.caps = false;
    s.pressed = nullptr;
    s.settling = false;
    KeepWorkArea(false);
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
  if (action == SPI_SETSIPINFO) return SipShowIM(info->fdwFlags & SIPF_ON);
  info->fdwFlags = SIPF_DOCKED | (platform::shell::IsSipShown() ? SIPF_ON : 0);
  info->rcVisibleDesktop = platform::shell::WorkArea();
  info->rcSipRect = platform::shell::PanelRect();
  info->dwImDataSize = 0;
  return TRUE;
}

BOOL SipShowIM(DWORD flags) {
  const bool show = (flags & SIPF_ON) != 0;
  return platform::shell::ShowPanel(show, show ? platform::shell::TypingWindow() : nullptr);
}

BOOL SipGetInfo(SIPINFO* info) { return SHSipInfo(SPI_GETSIPINFO, 0, info, 0); }

BOOL SHSipPreference(HWND hwnd, SIPSTATE state) {
  switch (state) {
    case SIP_UP:
      return platform::shell::ShowPanel(true, hwnd && IsWindow(hwnd) ? GetAncestor(hwnd, GA_ROOT)
                                                                     : platform::shell::TypingWindow());
    case SIP_DOWN:
    case SIP_FORCEDOWN: return SipShowIM(SIPF_OFF);
    default: return TRUE;
  }
}
