/*
 * Keeps window rectangles, stacking order and screen size, and answers where windows are and what
 * lies under a point. Rectangles are stored relative to the parent's client area, so screen
 * positions are worked out on demand by adding the parent's client origin. Reads and changes of
 * window objects happen under the window lock, while the screen size, work area inset and listener
 * are separate atomics. MoveWindow, BringWindowToTop and SetScreenSize all go through
 * SetWindowPos, which updates the window under the lock and sends the messages after releasing it.
 */
#include "platform/gui/Geometry.h"

#include "platform/base/HResult.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Message.h"
#include "platform/gui/Rect.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowTable.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/ThreadId.h"

#include <algorithm>
#include <atomic>
#include <vector>

using namespace platform::gui;

namespace {

std::atomic<int> g_screenWidth{480};
std::atomic<int> g_screenHeight{640};
std::atomic<int> g_workAreaInset{0};
std::atomic<WorkAreaListener> g_workAreaListener{nullptr};
const platform::ProcessHookListing kWorkAreaListenerListing{
    "the work area's listener", [] { return platform::PointerReading(reinterpret_cast<const void*>(g_workAreaListener.load())); }};

RECT WorkAreaOf(const RECT& screen) {
  // Limiting the inset to the screen's height keeps the area from turning negative: on a screen
  // 640 high, an inset of 80 gives a bottom of 560 and one of 700 gives 0.
  const int inset = std::min<int>(g_workAreaInset.load(), screen.bottom);
  return RECT{0, 0, screen.right, screen.bottom - inset};
}

// Window rectangle in screen coordinates (lock held).
RECT ScreenRectOf(const WindowObject& w) {
  RECT r = w.rect;
  if (w.parent) {
    if (WindowObject* p = FindWindowObject(w.parent)) {
      POINT o = ClientOriginOnScreen(*p);
      OffsetRect(&r, o.x, o.y);
    }
  }
  return r;
}

RECT ClientRectOnScreen(const WindowObject& w) {
  RECT r = ScreenRectOf(w);
  RECT in = ClientInsets(w);
  r.left += in.left;
  r.top += in.top;
  // When the insets are larger than the window, the client area shrinks to empty instead of
  // turning inside out.
  r.right = std::max(r.left, r.right - in.right);
  r.bottom = std::max(r.top, r.bottom - in.bottom);
  return r;
}

// Deepest child of w under a screen point (lock held).
HWND HitTest(HWND hwnd, POINT pt) {
  WindowObject* w = FindWindowObject(hwnd);
  RECT client = ClientRectOnScreen(*w);
  // A point on the border or caption belongs to the window itself, so its children are not tried.
  if (!PtInRect(&client, pt)) return hwnd;
  // The children are listed front first, so the first one that contains the point wins.
  for (HWND c : w->children) {
    WindowObject* cw = FindWindowObject(c);
    // Hidden and transparent children are passed over, which lets the point reach a sibling behind
    // them.
    if (!(cw->style & WS_VISIBLE) || (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    RECT r = ScreenRectOf(*cw);
    if (!PtInRect(&r, pt)) continue;
    if (cw->style & WS_DISABLED) return hwnd;  // a disabled child swallows the point for its parent
    return HitTest(c, pt);
  }
  return hwnd;
}

}  // namespace

namespace platform::gui {

void SetScreenSize(int width, int height) {
  const RECT former = ScreenRect();
  g_screenWidth = std::max(1, width);
  g_screenHeight = std::max(1, height);
  const RECT screen = ScreenRect();
  if (EqualRect(&former, &screen)) return;
  // The windows are collected under the lock and resized after it, because SetWindowPos takes the
  // lock itself and sends messages to their handlers.
  std::vector<HWND> covering;
  {
    std::lock_guard lock(WindowLock());
    for (HWND h : TopLevelWindows()) {
      const WindowObject* w = FindWindowObject(h);
      // Only an exact match counts as covering the screen; a window fitted to a smaller work area
      // is left for the listener to handle.
      if (!w->destroying && EqualRect(&w->rect, &former)) covering.push_back(h);
    }
  }
  for (HWND h : covering) {
    SetWindowPos(h, nullptr, 0, 0, screen.right, screen.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Called after the resizing, with the old screen less the present inset: a former 480 by 640
  // screen with an inset of 80 gives {0, 0, 480, 560}.
  if (WorkAreaListener listener = g_workAreaListener.load()) listener(WorkAreaOf(former));
}

RECT ScreenRect() { return RECT{0, 0, g_screenWidth.load(), g_screenHeight.load()}; }

RECT WorkArea() {
  return WorkAreaOf(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

void SetWorkAreaBottomInset(int pixels) { g_workAreaInset = std::max(0, pixels); }

WorkAreaListener SetWorkAreaListener(WorkAreaListener listener) { return g_workAreaListener.exchange(listener); }

}  // namespace platform::gui

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == DesktopHandle()) {
    *rect = ScreenRect();
    return TRUE;
  }
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = ScreenRectOf(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == DesktopHandle()) {
    *rect = ScreenRect();
    return TRUE;
  }
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the size is taken from the screen rectangle, as a client area starts at (0, 0) in its own
  // coordinates.
  RECT c = ClientRectOnScreen(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works in two stages. Under the lock it stores the new rectangle and order and copies what the
// messages need; after the lock is released it shows, activates and notifies, since handlers may
// call back into these functions.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false, sized = false, topLevel = false, ownThread = false;
  SIZE client{};
  POINT origin{};
  WINDOWPOS wp{};
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    RECT r = w->rect;
    // The move shifts all four edges, so the size survives when SWP_NOSIZE is set. {10, 10, 110,
    // 60} moved to (20, 30) becomes {20, 30, 120, 80}, and a new width of 50 then puts the right
    // edge at 70.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(cx, 0);
      r.bottom = r.top + std::max(cy, 0);
    }
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    w->rect = r;
    if (!(flags & SWP_NOZORDER) && !w->parent &&
        (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
      // Top-level windows keep their bands (WindowTable.h).
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      RaiseTopLevel(hwnd, false);
    } else if (!(flags & SWP_NOZORDER) && insertAfter != HWND_NOTOPMOST) {
      // Children come here, and so do top-level windows placed at the bottom or behind a given
      // window. The window is taken out before it is put back, so it is never listed twice.
      auto& siblings = SiblingsOf(*w);
      std::erase(siblings, hwnd);
      if (insertAfter == HWND_BOTTOM) {
        siblings.push_back(hwnd);
      } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
        siblings.insert(siblings.begin(), hwnd);
      } else {
        // The window goes directly behind insertAfter: with A, B, C, placing C after A gives A, C,
        // B. If insertAfter is not a sibling, the window goes to the front.
        auto it = std::find(siblings.begin(), siblings.end(), insertAfter);
        siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, hwnd);
      }
    }
    RECT in = ClientInsets(*w);
    client = SIZE{std::max<LONG>(0, r.right - r.left - in.left - in.right), std::max<LONG>(0, r.bottom - r.top - in.top - in.bottom)};
    // A changed frame (scroll bars shown or hidden) can change the client area alone.
    if ((flags & SWP_FRAMECHANGED) && (client.cx != w->reportedClient.cx || client.cy != w->reportedClient.cy)) sized = true;
    // Remembers the client size that the WM_SIZE below announces, so a later frame change can tell
    // whether the client area differs from it.
    if (sized) w->reportedClient = client;
    if (moved || sized) MarkWindowChanged(hwnd);
    // The client area's corner, not the window's, is what WM_MOVE carries; for a child it is
    // relative to the parent's client area.
    origin = POINT{r.left + in.left, r.top + in.top};
    topLevel = !w->parent;
    ownThread = w->threadId == GetCurrentThreadId();
    // Filled from the resulting rectangle, so it holds the real place and size even when the flags
    // told us to ignore the arguments.
    wp = WINDOWPOS{hwnd, insertAfter, r.left, r.top, r.right - r.left, r.bottom - r.top, flags};
  }
  if (moved || sized) WindowsChanged();
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // Comes after the showing and hiding above, so a window shown by this very call can be
  // activated. A child, or a window of another thread, is not.
  if (topLevel && ownThread && !(flags & SWP_NOACTIVATE) && IsWindowVisible(hwnd)) SetActiveWindow(hwnd);
  // A change of order alone sends this message without WM_MOVE or WM_SIZE.
  if (moved || sized || !(flags & SWP_NOZORDER)) SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (sized) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
  return TRUE;
}

// The zeros are ignored because of the two flags; only the order changes.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!pt) return FALSE;
  // The desktop's client coordinates are screen coordinates, so the point stays as it is.
  if (hwnd == DesktopHandle()) return TRUE;
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!pt) return FALSE;
  if (hwnd == DesktopHandle()) return TRUE;
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  // Null and the desktop keep the origin (0, 0), which stands for the screen. From a client origin
  // of (10, 20) to one of (100, 50) the offset is (-90, -30), so (5, 5) becomes (-85, -25).
  POINT a{0, 0}, b{0, 0};
  if (from && from != DesktopHandle() && !ClientToScreen(from, &a)) return 0;
  if (to && to != DesktopHandle() && !ClientToScreen(to, &b)) return 0;
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // An offset of zero is a valid answer too, so the last error is cleared to keep an older one
  // from being read as a failure.
  SetLastError(0);
  return MAKELONG((SHORT)dx, (SHORT)dy);
}

HWND WindowFromPoint(POINT pt) {
  std::lock_guard lock(WindowLock());
  for (HWND h : TopLevelWindows()) {
    WindowObject* w = FindWindowObject(h);
    // A disabled top-level window lets the point through to the window behind it, unlike a
    // disabled child, whose parent gets the point.
    if (!(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || w->destroying) continue;
    RECT r = w->rect;
    if (PtInRect(&r, pt)) return HitTest(h, pt);
  }
  return nullptr;
}

// CWP_ALL skips nothing, so hidden, disabled and transparent children can be the answer.
HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(parent);
  if (!w) return nullptr;
  RECT c = ClientRectOnScreen(*w);
  RECT local{0, 0, c.right - c.left, c.bottom - c.top};
  if (!PtInRect(&local, pt)) return nullptr;
  for (HWND h : w->children) {
    WindowObject* cw = FindWindowObject(h);
    if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    // Child rectangles are already in the parent's client coordinates, so the point is compared as
    // it is. Only direct children are looked at, front first.
    if (PtInRect(&cw->rect, pt)) return h;
  }
  return parent;
}
