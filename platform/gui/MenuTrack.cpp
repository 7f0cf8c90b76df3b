// TrackPopupMenu: the pop-up menu windows and their modal loop.
//
// Each open level (the pop-up, then a sub-menu opened from it...) is a
// top-level window of class "VorbelPopupMenu" drawn by us. The first level
// holds the capture, so every tap reaches the tracker; taps are handled in
// screen coordinates against all open levels: a tap on a command ends the
// loop with it, a tap on a pop-up item opens its sub-menu, a tap on a grey
// item or a separator does nothing, and a tap outside every level dismisses
// the menu. A level taller than the screen is as high as the screen and
// scrolls between two arrows: a press on one scrolls an item and goes on
// while held; the keys scroll to the item they move to.
#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MenuTable.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/Message.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::gui {
namespace {

using menus::Item;

std::mutex g_hookMutex;
MenuTrackHook g_hook;

// One open menu window. A menu taller than the screen shows as much of it
// as fits between two scroll arrows, as the device's menus do.
struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  std::vector<Item> items;
  std::vector<RECT> rows;   // the items laid out in one column, nothing scrolled
  std::vector<RECT> rects;  // client coordinates, one per item; empty while scrolled out of sight
  int hot = -1;
  int first = 0;   // the first item shown
  int arrow = 0;   // height of each scroll arrow; 0 when every item shows
  int height = 0;  // of the window
};

struct Tracker {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  bool done = false;
  UINT command = 0;
  // The stylus went down on the menu: only then does lifting it on an item
  // choose the item, so the lift that ends the tap-and-hold that opened the
  // menu chooses nothing.
  bool pressed = false;
  // Where the current press opened a sub-menu: a sub-menu that opens under the
  // stylus must not take the lift of that same tap as a choice.
  std::optional<POINT> subMenuOpenedAt;
  // The scroll arrow the stylus holds down (level, -1 up / +1 down): it goes on scrolling.
  std::optional<std::pair<size_t, int>> heldArrow;
};

thread_local Tracker* t_tracker = nullptr;

constexpr LPCTSTR kClassName = u"VorbelPopupMenu";

int Pad() { return gdi::ScalePixels(4); }
int CheckColumn() { return gdi::ScalePixels(14); }
int ArrowColumn() { return gdi::ScalePixels(12); }
int SeparatorHeight() { return gdi::ScalePixels(6); }
int ArrowHeight() { return gdi::ScalePixels(12); }
constexpr UINT_PTR kScrollTimer = 0x4D53;
constexpr UINT kScrollRepeatMs = 120;

bool IsSeparator(const Item& item) { return (item.type & MFT_SEPARATOR) != 0; }
bool IsSelectable(const Item& item) { return !IsSeparator(item) && !(item.state & (MF_GRAYED | MF_DISABLED)); }

// The text before the tab, and the accelerator text after it.
std::pair<std::u16string, std::u16string> SplitText(const std::u16string& text) {
  size_t tab = text.find(u'\t');
  if (tab == std::u16string::npos) return {text, u""};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Lays the items out in one column; answers the window's size.
SIZE Layout(Level& level) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRIC tm{};
  int textWidth = 0, accelWidth = 0;
  bool anyPopup = false;
  {
    ScopedSelect font(dc, MenuFont());
    GetTextMetrics(dc, &tm);
    for (const Item& item : level.items) {
      if (IsSeparator(item)) continue;
      auto [label, accel] = SplitText(item.text);
      SIZE s{};
      GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &s);
      textWidth = std::max<int>(textWidth, s.cx);
      if (!accel.empty()) {
        GetTextExtentPoint32(dc, accel.c_str(), static_cast<int>(accel.size()), &s);
        accelWidth = std::max<int>(accelWidth, s.cx + 3 * Pad());
      }
      anyPopup = anyPopup || item.sub;
    }
  }
  DeleteDC(dc);
  int rowHeight = std::max<int>(tm.tmHeight + 2 * Pad(), gdi::ScalePixels(20));
  int width = 1 + CheckColumn() + Pad() + textWidth + accelWidth + (anyPopup ? ArrowColumn() : 0) + 2 * Pad() + 1;
  width = std::max(width, gdi::ScalePixels(60));
  level.rows.clear();
  int y = 1;
  for (const Item& item : level.items) {
    int h = IsSeparator(item) ? SeparatorHeight() : rowHeight;
    level.rows.push_back({1, y, width - 1, y + h});
    y += h;
  }
  level.rects = level.rows;
  return {width, y + 1};
}

// The scroll arrows of a level that scrolls, in client coordinates.
RECT UpArrowRect(const Level& level) { return {1, 1, level.rows.empty() ? 1 : level.rows[0].right, 1 + level.arrow}; }
RECT DownArrowRect(const Level& level) {
  return {1, level.height - 1 - level.arrow, level.rows.empty() ? 1 : level.rows[0].right, level.height - 1};
}

// Places the items shown from `first` on between the arrows.
void PlaceRows(Level& level) {
  if (level.arrow == 0) {
    level.rects = level.rows;
    return;
  }
  level.rects.assign(level.rows.size(), RECT{});
  const int bottom = DownArrowRect(level).top;
  const int dy = UpArrowRect(level).bottom - level.rows[static_cast<size_t>(level.first)].top;
  for (size_t i = static_cast<size_t>(level.first); i < level.rows.size(); ++i) {
    RECT r = level.rows[i];
    OffsetRect(&r, 0, dy);
    if (r.bottom > bottom) break;
    level.rects[i] = r;
  }
}

bool IsShown(const Level& level, size_t index) { return !IsRectEmpty(&level.rects[index]); }

// The largest first item with which the last item still shows.
int LastFirst(const Level& level) {
  if (level.arrow == 0 || level.rows.empty()) return 0;
  const int room = DownArrowRect(level).top - UpArrowRect(level).bottom;
  int first = static_cast<int>(level.rows.size()) - 1;
  while (first > 0 && level.rows.back().bottom - level.rows[static_cast<size_t>(first - 1)].top <= room) --first;
  return first;
}

// Scrolls by `step` items; false when it is at that end already.
bool ScrollLevel(Level& level, int step) {
  const int first = std::clamp(level.first + step, 0, LastFirst(level));
  if (first == level.first) return false;
  level.first = first;
  PlaceRows(level);
  InvalidateRect(level.window, nullptr, FALSE);
  return true;
}

// Scrolls until the item shows.
void ScrollIntoView(Level& level, int index) {
  if (level.arrow == 0 || index < 0) return;
  while (index < level.first && ScrollLevel(level, -1)) {
  }
  while (!IsShown(level, static_cast<size_t>(index)) && ScrollLevel(level, 1)) {
  }
}

void PaintCheck(HDC dc, RECT cell, bool radio, COLORREF color) {
  int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  int r = gdi::ScalePixels(3);
  if (radio) {
    HBRUSH brush = CreateSolidBrush(color);
    {
      ScopedSelect fill(dc, brush);
      ScopedSelect noPen(dc, GetStockObject(NULL_PEN));
      Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    }
    DeleteObject(brush);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, std::max(1, gdi::ScalePixels(2) / 2 + 1), color);
  {
    ScopedSelect select(dc, pen);
    POINT mark[3] = {{cx - r - 1, cy}, {cx - 1, cy + r}, {cx + r + 1, cy - r - 1}};
    Polyline(dc, mark, 3);
  }
  DeleteObject(pen);
}

void PaintArrow(HDC dc, RECT cell, COLORREF color) {
  int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  int r = gdi::ScalePixels(3);
  HBRUSH brush = CreateSolidBrush(color);
  {
    ScopedSelect fill(dc, brush);
    ScopedSelect noPen(dc, GetStockObject(NULL_PEN));
    POINT tri[3] = {{cx - r / 2, cy - r}, {cx + r / 2 + 1, cy}, {cx - r / 2, cy + r}};
    Polygon(dc, tri, 3);
  }
  DeleteObject(brush);
}

// The scroll arrow of a level under a client point: -1 up, +1 down, 0 none.
int ArrowAt(const Level& level, POINT client) {
  if (level.arrow == 0) return 0;
  RECT upArrow = UpArrowRect(level), downArrow = DownArrowRect(level);
  if (PtInRect(&upArrow, client)) return -1;
  if (PtInRect(&downArrow, client)) return 1;
  return 0;
}

// A scroll arrow: a triangle pointing the way it scrolls, grey at that end.
void PaintScrollArrow(HDC dc, RECT cell, bool up, bool enabled) {
  const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  const int r = gdi::ScalePixels(4);
  HBRUSH brush = CreateSolidBrush(GetSysColor(enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
  {
    ScopedSelect fill(dc, brush);
    ScopedSelect noPen(dc, GetStockObject(NULL_PEN));
    const int tip = up ? cy - r / 2 - 1 : cy + r / 2 + 1;
    const int base = up ? cy + r / 2 + 1 : cy - r / 2 - 1;
    POINT tri[3] = {{cx - r, base}, {cx + r + 1, base}, {cx, tip}};
    Polygon(dc, tri, 3);
  }
  DeleteObject(brush);
}

void PaintLevel(HDC dc, const Level& level, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWTEXT));
  if (level.arrow > 0) {
    PaintScrollArrow(dc, UpArrowRect(level), true, level.first > 0);
    PaintScrollArrow(dc, DownArrowRect(level), false, level.first < LastFirst(level));
  }
  ScopedSelect font(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < level.items.size(); ++i) {
    const Item& item = level.items[i];
    if (!IsShown(level, i)) continue;
    RECT rc = level.rects[i];
    if (IsSeparator(item)) {
      RECT line{rc.left + Pad(), (rc.top + rc.bottom) / 2, rc.right - Pad(), (rc.top + rc.bottom) / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
      continue;
    }
    bool hot = static_cast<int>(i) == level.hot && IsSelectable(item);
    bool grey = (item.state & MF_GRAYED) != 0;
    if (hot) FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF color = GetSysColor(grey ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, color);
    RECT check{rc.left, rc.top, rc.left + CheckColumn(), rc.bottom};
    if (item.state & MF_CHECKED) PaintCheck(dc, check, (item.type & MFT_RADIOCHECK) != 0, color);
    auto [label, accel] = SplitText(item.text);
    RECT text{check.right + Pad(), rc.top, rc.right - Pad() - (item.sub ? ArrowColumn() : 0), rc.bottom};
    DrawText(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!accel.empty()) {
      DrawText(dc, accel.c_str(), static_cast<int>(accel.size()), &text,
               DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (item.sub) PaintArrow(dc, {rc.right - ArrowColumn() - Pad(), rc.top, rc.right - Pad(), rc.bottom}, color);
  }
}

int LevelOfWindow(const Tracker& t, HWND window) {
  for (size_t i = 0; i < t.levels.size(); ++i) {
    if (t.levels[i].window == window) return static_cast<int>(i);
  }
  return -1;
}

void CloseLevelsFrom(Tracker& t, size_t first) {
  while (t.levels.size() > first) {
    HWND window = t.levels.back().window;
    t.levels.pop_back();
    if (window) DestroyWindow(window);
  }
}

void Finish(Tracker& t, UINT command) {
  t.command = command;
  t.done = true;
}

// Dismissed while something else runs above the menu's loop (a modal box):
// its windows and the mouse go now, not when that loop comes back.
void EndAtOnce(Tracker& t) {
  Finish(t, 0);  // the capture change that follows is ours
  if (!t.levels.empty() && GetCapture() == t.levels.front().window) ReleaseCapture();
  CloseLevelsFrom(t, 0);
}

void SetHot(Tracker& t, size_t level, int index) {
  if (t.levels[level].hot == index) return;
  t.levels[level].hot = index;
  InvalidateRect(t.levels[level].window, nullptr, FALSE);
}

// Opens level `depth` for `menu` with its corner at `pt` (or its right edge
// there when it does not fit). FALSE when the window cannot be made.
bool OpenLevel(Tracker& t, HMENU menu, POINT pt, UINT flags, int parentIndex, const RECT* parentItem);

void OpenSubMenu(Tracker& t, size_t level, int index) {
  CloseLevelsFrom(t, level + 1);
  const Item& item = t.levels[level].items[static_cast<size_t>(index)];
  RECT rc = t.levels[level].rects[static_cast<size_t>(index)];
  POINT corner{rc.right, rc.top - 1};
  ClientToScreen(t.levels[level].window, &corner);
  RECT screenItem = rc;
  POINT tl{rc.left, rc.top};
  ClientToScreen(t.levels[level].window, &tl);
  OffsetRect(&screenItem, tl.x - rc.left, tl.y - rc.top);
  OpenLevel(t, item.sub, corner, TPM_LEFTALIGN | TPM_TOPALIGN, index, &screenItem);
}

void HandlePointerAt(Tracker& t, POINT screen, bool up);

// A tap or a press at a point on the screen. `up`: the stylus was lifted.
void HandlePointer(Tracker& t, POINT screen, bool up) {
  if (!up) t.subMenuOpenedAt.reset();
  if (t.heldArrow) {  // a new press or the lift ends the scrolling of a held arrow
    if (t.heldArrow->first < t.levels.size()) KillTimer(t.levels[t.heldArrow->first].window, kScrollTimer);
    t.heldArrow.reset();
  }
  HandlePointerAt(t, screen, up);
  if (up) {
    t.pressed = false;
    t.subMenuOpenedAt.reset();
  }
}

// The held arrow's timer: one more item while the stylus stays on it.
void ScrollHeldArrow(Tracker& t, HWND window) {
  const int l = LevelOfWindow(t, window);
  if (!t.heldArrow || l < 0 || t.heldArrow->first != static_cast<size_t>(l)) {
    KillTimer(window, kScrollTimer);
    return;
  }
  POINT client{};
  GetCursorPos(&client);
  ScreenToClient(window, &client);
  Level& level = t.levels[static_cast<size_t>(l)];
  if (ArrowAt(level, client) != t.heldArrow->second || !ScrollLevel(level, t.heldArrow->second)) {
    KillTimer(window, kScrollTimer);
    t.heldArrow.reset();
  }
}

void HandlePointerAt(Tracker& t, POINT screen, bool up) {
  for (size_t l = t.levels.size(); l-- > 0;) {
    RECT wr{};
    GetWindowRect(t.levels[l].window, &wr);
    if (!PtInRect(&wr, screen)) continue;
    POINT client = screen;
    ScreenToClient(t.levels[l].window, &client);
    if (!up) t.pressed = true;
    if (int way = ArrowAt(t.levels[l], client)) {
      // A press on an arrow scrolls, and goes on while the stylus stays there.
      if (!up) {
        CloseLevelsFrom(t, l + 1);
        SetHot(t, l, -1);
        ScrollLevel(t.levels[l], way);
        t.heldArrow = std::make_pair(l, way);
        SetTimer(t.levels[l].window, kScrollTimer, kScrollRepeatMs, nullptr);
      }
      return;
    }
    for (size_t i = 0; i < t.levels[l].rects.size(); ++i) {
      if (!PtInRect(&t.levels[l].rects[i], client)) continue;
      const Item& item = t.levels[l].items[i];
      if (!IsSelectable(item)) {
        SetHot(t, l, -1);
        return;
      }
      SetHot(t, l, static_cast<int>(i));
      if (item.sub) {
        if (!up && !(t.levels.size() > l + 1 && t.levels[l + 1].menu == item.sub)) {
          OpenSubMenu(t, l, static_cast<int>(i));
          t.subMenuOpenedAt = screen;
        }
        return;
      }
      const bool liftOfOpeningTap =
          t.subMenuOpenedAt && screen.x == t.subMenuOpenedAt->x && screen.y == t.subMenuOpenedAt->y;
      if (up && liftOfOpeningTap) return;
      CloseLevelsFrom(t, l + 1);
      if (up && t.pressed) Finish(t, item.id);
      return;
    }
    return;  // on the frame
  }
  // Outside every level: a press dismisses the menu.
  if (!up) Finish(t, 0);
}

void MoveHot(Tracker& t, int step) {
  Level& level = t.levels.back();
  int n = static_cast<int>(level.items.size());
  if (n == 0) return;
  int i = level.hot;
  for (int tries = 0; tries < n; ++tries) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (IsSelectable(level.items[static_cast<size_t>(i)])) {
      ScrollIntoView(level, i);
      SetHot(t, t.levels.size() - 1, i);
      return;
    }
  }
}

void HandleKey(Tracker& t, UINT vk) {
  size_t depth = t.levels.size() - 1;
  Level& level = t.levels.back();
  switch (vk) {
    case VK_ESCAPE:
    case VK_LEFT:
      if (depth == 0) {
        if (vk == VK_ESCAPE) Finish(t, 0);
      } else {
        CloseLevelsFrom(t, depth);
      }
      break;
    case VK_UP: MoveHot(t, -1); break;
    case VK_DOWN: MoveHot(t, 1); break;
    case VK_RIGHT:
    case VK_RETURN:
      if (level.hot >= 0) {
        const Item& item = level.items[static_cast<size_t>(level.hot)];
        if (item.sub) {
          OpenSubMenu(t, depth, level.hot);
        } else if (vk == VK_RETURN) {
          Finish(t, item.id);
        }
      }
      break;
    default: break;
  }
}

LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tracker* t = t_tracker;
  int level = t ? LevelOfWindow(*t, hwnd) : -1;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client{};
      GetClientRect(hwnd, &client);
      if (level >= 0) PaintLevel(dc, t->levels[static_cast<size_t>(level)], client);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (t && level >= 0 && !t->done) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP;
        // The right button chooses only with TPM_RIGHTBUTTON.
        if (!right || (t->flags & TPM_RIGHTBUTTON)) HandlePointer(*t, pt, msg == WM_LBUTTONUP || msg == WM_RBUTTONUP);
      }
      return 0;
    case WM_KEYDOWN:
      if (t && level >= 0 && !t->done) HandleKey(*t, static_cast<UINT>(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      // A level that scrolls moves three items a notch of the wheel.
      if (t && level >= 0 && !t->done) ScrollLevel(t->levels[static_cast<size_t>(level)], WheelLines(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kScrollTimer) {
        if (t && level >= 0 && !t->done) ScrollHeldArrow(*t, hwnd);
        else KillTimer(hwnd, kScrollTimer);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CANCELMODE:
      if (t && level >= 0 && !t->done) EndAtOnce(*t);
      return 0;
    case WM_CAPTURECHANGED:
      if (t && level == 0 && !t->done && reinterpret_cast<HWND>(lParam) != hwnd) Finish(*t, 0);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LPCTSTR MenuClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuWindowProc;
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);
  });
  return kClassName;
}

bool OpenLevel(Tracker& t, HMENU menu, POINT pt, UINT flags, int parentIndex, const RECT* parentItem) {
  if (!(t.flags & TPM_NONOTIFY) && t.owner) {
    SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                MAKELPARAM(parentIndex < 0 ? 0 : parentIndex, FALSE));
  }
  if (t.done) return false;
  auto items = menus::Items(menu);
  if (!items) return false;
  Level level;
  level.menu = menu;
  level.items = std::move(*items);
  SIZE size = Layout(level);
  // Taller than the screen: as high as the screen, scrolling between arrows.
  const int screenHeight = gdi::CurrentScreen().height;
  if (size.cy > screenHeight && !level.rows.empty()) {
    size.cy = screenHeight;
    level.arrow = ArrowHeight();
  }
  level.height = size.cy;
  PlaceRows(level);
  if (flags & TPM_CENTERALIGN) {
    pt.x -= size.cx / 2;
  } else if (flags & TPM_RIGHTALIGN) {
    pt.x -= size.cx;
  }
  if (flags & TPM_VCENTERALIGN) {
    pt.y -= size.cy / 2;
  } else if (flags & TPM_BOTTOMALIGN) {
    pt.y -= size.cy;
  }
  // A sub-menu that does not fit on the right opens on the left of its item.
  if (parentItem && pt.x + size.cx > gdi::CurrentScreen().width) pt.x = parentItem->left - size.cx;
  pt = gdi::KeepOnScreen(pt, size);
  HWND window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, MenuClass(), u"", WS_POPUP, pt.x, pt.y, size.cx,
                               size.cy, t.owner, nullptr, nullptr, nullptr);
  if (!window) return false;
  level.window = window;
  t.levels.push_back(std::move(level));
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  if (t.levels.size() == 1) SetCapture(window);
  MenuTrackHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  if (hook) hook(window, menu, static_cast<int>(t.levels.size()) - 1);
  return true;
}

// The menu's modal loop: keys go to the open menu whatever has the focus;
// everything else is dispatched. Ends when the menu is done, its first
// window goes (its owner was destroyed) or WM_QUIT arrives (posted again).
void RunMenuLoop(Tracker& t) {
  HWND first = t.levels.front().window;
  ScopedModalLoop loop(first);
  MSG msg{};
  while (!t.done && IsWindow(first)) {
    int got = GetMessage(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_KEYDOWN) {
      HandleKey(t, static_cast<UINT>(msg.wParam));
      continue;
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// FALSE when the menu cannot be shown; *command gets the chosen command or 0.
bool Track(HMENU menu, UINT flags, int x, int y, HWND owner, UINT* command) {
  *command = 0;
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (t_tracker) {  // one menu at a time on a thread
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Tracker tracker;
  tracker.owner = owner;
  tracker.flags = flags;
  t_tracker = &tracker;
  if (owner && !(flags & TPM_NONOTIFY)) SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
  bool shown = OpenLevel(tracker, menu, {x, y}, flags, -1, nullptr);
  if (shown) RunMenuLoop(tracker);
  if (GetCapture() && !tracker.levels.empty() && GetCapture() == tracker.levels.front().window) {
    tracker.done = true;  // the capture change that follows is ours
    ReleaseCapture();
  }
  CloseLevelsFrom(tracker, 0);
  t_tracker = nullptr;
  if (owner && IsWindow(owner) && !(flags & TPM_NONOTIFY)) SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
  *command = tracker.command;
  return shown || tracker.done;
}

}  // namespace

void SetMenuTrackHook(MenuTrackHook hook) { ExchangeMenuTrackHook(std::move(hook)); }

MenuTrackHook ExchangeMenuTrackHook(MenuTrackHook hook) {
  std::lock_guard lock(g_hookMutex);
  std::swap(g_hook, hook);
  return hook;
}

bool HasMenuTrackHook() {
  std::lock_guard lock(g_hookMutex);
  return static_cast<bool>(g_hook);
}

namespace {
const ProcessHookListing kTrackHookListing{"the menu track hook",
                                           [] { return InstalledReading(HasMenuTrackHook()); }};
}  // namespace

RECT MenuWindowItemRect(HWND window, int position) {
  Tracker* t = t_tracker;
  int level = t ? LevelOfWindow(*t, window) : -1;
  if (level < 0 || position < 0 || static_cast<size_t>(position) >= t->levels[static_cast<size_t>(level)].rects.size())
    return {};
  return t->levels[static_cast<size_t>(level)].rects[static_cast<size_t>(position)];
}

bool MenuWindowScrolls(HWND window) {
  Tracker* t = t_tracker;
  int level = t ? LevelOfWindow(*t, window) : -1;
  return level >= 0 && t->levels[static_cast<size_t>(level)].arrow > 0;
}

void EndMenuOf(HWND window) {
  Tracker* t = t_tracker;
  if (!t || t->done || !t->owner || !window) return;
  // The menu's owner, its top window and the windows that own that, in turn.
  for (HWND w = t->owner == window ? window : GetAncestor(t->owner, GA_ROOT); w; w = GetWindow(w, GW_OWNER)) {
    if (w == window) {
      EndAtOnce(*t);
      return;
    }
  }
}

HWND CancelModesForModal(HWND owner) {
  // Only a mode there is: a dialog that ends itself on WM_CANCELMODE (the
  // system taking its input away) must not end for a box of its own.
  if ((t_tracker != nullptr && !t_tracker->done) || GetCapture() != nullptr) {
    if (HWND active = GetActiveWindow()) SendMessage(active, WM_CANCELMODE, 0, 0);
    // The active window ends only menus of its own family: a menu of a
    // hidden window, or of none, ends here.
    if (t_tracker != nullptr && !t_tracker->done) EndAtOnce(*t_tracker);
    // A dropped list or a drag in another window holds the mouse still: it
    // stops what it does, and the mouse is taken from it whatever it answers.
    if (HWND held = GetCapture()) {
      SendMessage(held, WM_CANCELMODE, 0, 0);
      if (GetCapture() != nullptr) ReleaseCapture();
    }
  }
  if (owner && !IsWindow(owner)) owner = GetActiveWindow();  // it was the menu that just ended
  // A window of another process (the one in front, say) can own nothing of
  // this process: the box would never be made.
  if (owner && IsRemoteHandle(owner)) owner = nullptr;
  return owner;
}

}  // namespace platform::gui

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  UINT command = 0;
  bool ok = platform::gui::Track(menu, flags, x, y, owner, &command);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  if (command && owner) PostMessage(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return ok;
}

BOOL EndMenu() {
  auto* t = platform::gui::t_tracker;
  if (!t) return FALSE;
  t->command = 0;
  t->done = true;
  if (!t->levels.empty()) PostMessage(t->levels.front().window, WM_NULL, 0, 0);  // wakes the menu's loop
  return TRUE;
}
