// The scroll calls (SB_CTL on a scroll bar control, SB_HORZ / SB_VERT on a
// window's own bars) and the window manager's bars themselves.
#include "platform/gui/WindowScrollBars.h"

#include "platform/base/HResult.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowTable.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ScrollBarLayout.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

using platform::controls::ScrollBarLayout;

namespace platform::gui {
namespace {

using Part = ScrollBarLayout::Part;

bool IsWindowBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// A shown bar's layout in window coordinates (lock held).
bool LayoutOf(const WindowObject& w, int bar, ScrollBarLayout* layout) {
  // A bar that is not shown has no layout: *layout is left as it was, and callers must go by the
  // result.
  if (!ShowsWindowBar(w, bar)) return false;
  RECT b = BorderInsets(w.style, w.exStyle);
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  int v = GetSystemMetrics(SM_CXVSCROLL), h = GetSystemMetrics(SM_CYHSCROLL);
  // With both bars shown each stops short of the other, which leaves a corner to neither. A 200 x
  // 100 window with borders of 1 and bars 17 thick gives the vertical bar {182, 1, 199, 82} and
  // the horizontal one {1, 82, 182, 99}.
  bool both = ShowsWindowBar(w, SB_VERT) && ShowsWindowBar(w, SB_HORZ);
  RECT area = bar == SB_VERT ? RECT{width - b.right - v, b.top, width - b.right, height - b.bottom - (both ? h : 0)}
                             : RECT{b.left, height - b.bottom - h, width - b.right - (both ? v : 0), height - b.bottom};
  const WindowScrollBar& s = w.bars[bar];
  *layout = ScrollBarLayout{area, bar == SB_VERT, s.min, s.max, s.page};
  return true;
}

// Screen point to window coordinates (lock held).
POINT InWindow(const WindowObject& w, POINT screen) {
  RECT wr{};
  GetWindowRect(w.hwnd, &wr);
  return POINT{screen.x - wr.left, screen.y - wr.top};
}

// Paints the bars at once through a window DC instead of waiting for a paint message. Callers let
// go of the window lock first; the painting takes it again to copy the state.
void RedrawBars(HWND hwnd) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  PaintWindowScrollBars(hwnd, dc);
  ReleaseDC(hwnd, dc);
}

// The position shares wParam with the code and is cut to 16 bits: 70000 arrives as 4464. During
// SB_THUMBTRACK a window with a larger range reads the full value with GetScrollInfo and
// SIF_TRACKPOS.
void Tell(HWND hwnd, int bar, int code, int pos = 0) {
  SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Shows or hides bars by their style bits; the frame changes, so the client
// area does, and the window hears of it.
BOOL SetBarStyle(HWND hwnd, int bar, bool show) {
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  DWORD next = show ? (style | bits) : (style & ~bits);
  // Without a change of the bits no style messages are sent and nothing is invalidated.
  if (next != style) {
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>(static_cast<LONG>(next)));
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Also when another call changed the style before: WM_SIZE follows the client size.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

}  // namespace

namespace {

// The bar a press went to, decided when the input is posted (before the
// window has handled the press): the rest of the gesture goes there too.
struct BarPress {
  HWND hwnd = nullptr;
  int bar = -1;
};
// One gesture at a time for the whole process; a null hwnd means none. It is dropped on release,
// on a new press, or when its window is found to be gone.
BarPress g_press;  // guarded by WindowLock()

// A held arrow or track repeats its step, after a pause and then steadily,
// while the pen stays on that part (paging stops when the thumb reaches it).
constexpr UINT_PTR kRepeatTimer = 0x5342;
// The press itself makes the first step, so a hold of 750 ms steps at about 0, 400, 500, 600 and
// 700 ms.
constexpr UINT kRepeatPauseMs = 400;
constexpr UINT kRepeatPaceMs = 100;

void RepeatStep(HWND hwnd, UINT, UINT_PTR, DWORD) {
  int bar = -1, code = -1;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    ScrollBarLayout layout;
    if (w && w->tracking.bar >= 0 && LayoutOf(*w, w->tracking.bar, &layout)) {
      bar = w->tracking.bar;
      // The last pen position is tested against the current scroll position, not the one at the
      // press: each page step moves the thumb, and once it lies under the pen the part differs and
      // no code is sent.
      Part part = layout.PartAt(w->tracking.last, w->bars[bar].pos);
      if (static_cast<int>(part) == w->tracking.part) code = ScrollBarLayout::CodeOf(part);
    }
  }
  // No tracked bar, because the gesture ended, the bar was hidden or the window is gone, ends the
  // timer. A pen that merely left the part keeps it running, so the steps resume when it comes
  // back.
  if (bar < 0) {
    KillTimer(hwnd, kRepeatTimer);
    return;
  }
  // Setting the same timer again replaces the first long pause with the steady pace. It comes
  // before Tell, which runs the window's own handler: if that ends the gesture, its KillTimer is
  // not undone here.
  SetTimer(hwnd, kRepeatTimer, kRepeatPaceMs, RepeatStep);
  if (code >= 0) Tell(hwnd, bar, code);
}

}  // namespace

// Turns a client mouse message that belongs to a window bar into its non-client form, which
// TrackScrollBarMouse then handles. The outputs are written only when the message is rerouted;
// otherwise it comes back unchanged and so do they.
UINT RouteScrollBarMouse(HWND* target, UINT message, POINT screenPt, WPARAM* hit, LPARAM* lParam) {
  std::lock_guard lock(WindowLock());
  // A press left on a destroyed window would otherwise draw later moves and the next release to a
  // dead handle.
  if (g_press.hwnd && !FindWindowObject(g_press.hwnd)) g_press = BarPress{};
  // A new press ends a gesture whose release never came.
  if (g_press.hwnd && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) g_press = BarPress{};
  int bar = -1;
  if (g_press.hwnd) {
    if (message == WM_MOUSEMOVE) message = WM_NCMOUSEMOVE;
    else if (message == WM_LBUTTONUP) message = WM_NCLBUTTONUP;
    else return message;
    *target = g_press.hwnd;
    // Read before a release clears g_press, since the hit code below still needs it.
    bar = g_press.bar;
    if (message == WM_NCLBUTTONUP) g_press = BarPress{};
  } else if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    WindowObject* w = FindWindowObject(*target);
    if (!w) return message;
    POINT pt = InWindow(*w, screenPt);
    for (int b : {SB_VERT, SB_HORZ}) {
      ScrollBarLayout layout;
      if (LayoutOf(*w, b, &layout) && PtInRect(&layout.area, pt)) bar = b;
    }
    // A press in the client area, on the border or in the corner between two bars stays an
    // ordinary press.
    if (bar < 0) return message;
    // A double click becomes a plain press too, so the second of two quick clicks on an arrow
    // steps again.
    message = WM_NCLBUTTONDOWN;
    g_press = BarPress{*target, bar};
  } else {
    return message;
  }
  *hit = static_cast<WPARAM>(bar == SB_VERT ? HTVSCROLL : HTHSCROLL);
  *lParam = MAKELPARAM(screenPt.x, screenPt.y);
  return message;
}

// Updates the window's tracking state under the lock and only notes what to send; capture, timer,
// painting and messages follow once the lock is free, because they can run window procedures.
LRESULT TrackScrollBarMouse(HWND hwnd, UINT message, WPARAM hit, LPARAM lParam) {
  if (hit != static_cast<WPARAM>(HTVSCROLL) && hit != static_cast<WPARAM>(HTHSCROLL)) return 0;
  int bar = hit == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ;
  POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int code = -1, pos = 0;
  bool end = false;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    ScrollBarLayout layout;
    if (!w || !LayoutOf(*w, bar, &layout)) return 0;
    POINT pt = InWindow(*w, screen);
    ScrollBarTracking& t = w->tracking;
    const WindowScrollBar& s = w->bars[bar];
    if (message == WM_NCLBUTTONDOWN) {
      // A disabled bar takes the press without starting to track, so there is no capture, timer or
      // scroll message.
      Part part = s.disabled ? Part::kNone : layout.PartAt(pt, s.pos);
      if (part == Part::kNone) return 0;
      RECT thumb = layout.ThumbRect(s.pos);
      // The grab is the distance from the thumb's start to the pen, so the thumb does not jump
      // when the drag begins: a press at 46 on a thumb starting at 40 keeps 6.
      t = ScrollBarTracking{bar, static_cast<int>(part), layout.Along(pt) - layout.Along({thumb.left, thumb.top}), s.pos,
                            pt};
      // A press on the thumb sends nothing yet; its messages come with movement and release.
      if (part != Part::kThumb) code = ScrollBarLayout::CodeOf(part);
    } else if (t.bar != bar) {
      // A move or release whose press was not accepted, as on a disabled bar, has nothing to
      // continue.
      return 0;
    } else if (message == WM_NCMOUSEMOVE) {
      // Kept for arrows and tracks as well, since RepeatStep uses it to tell whether the pen is
      // still on the pressed part.
      t.last = pt;
      if (t.part != static_cast<int>(Part::kThumb)) return 0;
      RECT track = layout.Track();
      // Takes off the grab and the track's start to get the thumb's offset in the track: with a
      // grab of 6 and a track starting at 17, a pen at 66 gives 43.
      int next = layout.PosAt(layout.Along(pt) - t.grab - layout.Along({track.left, track.top}));
      // Moves too small to reach another position send no message.
      if (next == t.trackPos) return 0;
      // Only the tracked position follows the pen; the bar's own position stays until the window
      // sets it in answer to the scroll messages.
      t.trackPos = next;
      code = SB_THUMBTRACK;
      pos = next;
    } else {  // WM_NCLBUTTONUP
      if (t.part == static_cast<int>(Part::kThumb)) {
        code = SB_THUMBPOSITION;
        pos = t.trackPos;
      }
      // Cleared after the final position was taken and before any message goes out, so a handler
      // already finds the gesture over.
      t = ScrollBarTracking{};
      end = true;
    }
  }
  if (message == WM_NCLBUTTONDOWN) SetCapture(hwnd);
  // A code is set here only for arrows and tracks, so holding the thumb starts no repeat.
  if (message == WM_NCLBUTTONDOWN && code >= 0) SetTimer(hwnd, kRepeatTimer, kRepeatPauseMs, RepeatStep);
  if (end) KillTimer(hwnd, kRepeatTimer);
  // Capture that has meanwhile gone to another window is left alone.
  if (end && GetCapture() == hwnd) ReleaseCapture();
  RedrawBars(hwnd);
  if (code >= 0) Tell(hwnd, bar, code, pos);
  // Comes last, after SB_THUMBPOSITION when a thumb was dragged; for an arrow or track it is the
  // only message of the release.
  if (end) Tell(hwnd, bar, SB_ENDSCROLL);
  return 0;
}

void PaintWindowScrollBars(HWND hwnd, HDC windowDc) {
  struct Shown {
    ScrollBarLayout layout;
    int pos;
    Part pressed;
    bool enabled;
  };
  // What to draw is copied under the lock and painted after it is released, so drawing does not
  // hold up other threads.
  std::vector<Shown> shown;
  RECT corner{};
  bool both = false;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(hwnd);
    if (!w) return;
    // The order matters: with both bars shown, the corner below takes shown[0] as the horizontal
    // bar and shown[1] as the vertical one.
    for (int bar : {SB_HORZ, SB_VERT}) {
      ScrollBarLayout layout;
      if (!LayoutOf(*w, bar, &layout)) continue;
      const WindowScrollBar& s = w->bars[bar];
      bool tracking = w->tracking.bar == bar;
      Part pressed = tracking ? static_cast<Part>(w->tracking.part) : Part::kNone;
      // A dragged thumb is drawn where the pen has it, even if the window has not taken over that
      // position.
      bool thumb = tracking && pressed == Part::kThumb;
      shown.push_back({layout, thumb ? w->tracking.trackPos : s.pos, pressed, !s.disabled && !(w->style & WS_DISABLED)});
    }
    both = shown.size() == 2;
    if (both) corner = RECT{shown[1].layout.area.left, shown[0].layout.area.top, shown[1].layout.area.right, shown[0].layout.area.bottom};
  }
  for (const Shown& s : shown) s.layout.Paint(windowDc, s.pos, s.pressed, s.enabled);
  if (both) FillRect(windowDc, &corner, GetSysColorBrush(COLOR_3DFACE));
}

}  // namespace platform::gui

using namespace platform::gui;

namespace {

// The scroll calls reach a scroll bar control through its messages.
bool IsBarControl(HWND hwnd) {
  // Tests only that the handle is a window; what the scroll bar messages do there is up to its
  // procedure.
  if (IsWindow(hwnd)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

bool BadBar(int bar) {
  // Keeps the index into a window's bars in range for WithBar, which does not check it. SB_BOTH is
  // refused too, so ShowScrollBar, which accepts it, makes its own test.
  if (bar == SB_CTL || IsWindowBar(bar)) return false;
  SetLastError(ERROR_INVALID_PARAMETER);
  return true;
}

// Runs f on a window bar under the lock; false when the window is gone.
template <class F>
bool WithBar(HWND hwnd, int bar, F f) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // Runs with the lock held, so the callers' functions only copy values and leave redrawing and
  // messages for afterwards.
  f(*w, w->bars[bar]);
  return true;
}

// Our controls keep their own bars: the scroll calls read theirs.
bool OwnsBars(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  return w && w->cls && (w->cls->wc.style & CS_OWNSCROLLBARS);
}

// Serves only the arithmetic of range, page and position, for which the empty area and the
// direction stand unused.
ScrollBarLayout RangeOf(const WindowScrollBar& s) { return ScrollBarLayout{RECT{}, true, s.min, s.max, s.page}; }

}  // namespace

// Returns the position after clamping, which may differ from the one asked for. Range and page are
// stored before the position, so that all three given together are judged by the new range.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (BadBar(bar)) return 0;
  if (bar == SB_CTL) {
    if (!IsBarControl(hwnd)) return 0;
    return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
  }
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int pos = 0;
  bool restyle = false, show = false;
  bool ok = WithBar(hwnd, bar, [&](WindowObject& w, WindowScrollBar& s) {
    if (info->fMask & SIF_RANGE) {
      s.min = info->nMin;
      // A maximum below the minimum is raised to it: 10 to 5 becomes 10 to 10.
      s.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s.page = info->nPage;
    if (info->fMask & SIF_POS) s.pos = info->nPos;
    ScrollBarLayout range = RangeOf(s);
    // Done even without SIF_POS, since a smaller range or larger page can leave the old position
    // outside.
    s.pos = range.Clamp(s.pos);
    pos = s.pos;
    bool ownBars = w.cls && (w.cls->wc.style & CS_OWNSCROLLBARS);
    if ((info->fMask & (SIF_RANGE | SIF_PAGE)) && !ownBars) {
      // The bar shows while there is somewhere to scroll, or regardless with SIF_DISABLENOSCROLL.
      // A call that sets only the position never shows or hides it.
      show = range.MaxPos() > s.min || (info->fMask & SIF_DISABLENOSCROLL);
      restyle = ((w.style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0) != show;
    }
  });
  if (!ok) return 0;
  // Showing or hiding changes the frame and so happens whatever redraw says; it must wait until
  // the lock is released, as it sends messages.
  if (restyle) SetBarStyle(hwnd, bar, show);
  else if (redraw) RedrawBars(hwnd);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (BadBar(bar)) return FALSE;
  if (bar == SB_CTL) {
    if (!IsBarControl(hwnd)) return FALSE;
    return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  }
  if (!info || !(info->fMask & SIF_ALL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A control that keeps its own bars is asked first; if it answers 0, the values stored with the
  // window are used.
  if (OwnsBars(hwnd) && SendMessage(hwnd, platform::controls::kGetOwnScrollInfo, static_cast<WPARAM>(bar),
                                    reinterpret_cast<LPARAM>(info)))
    return TRUE;
  return WithBar(hwnd, bar, [&](WindowObject& w, WindowScrollBar& s) {
    if (info->fMask & SIF_RANGE) {
      info->nMin = s.min;
      info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(RangeOf(s).Page());
    if (info->fMask & SIF_POS) info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = w.tracking.bar == bar ? w.tracking.trackPos : s.pos;
  });
}

// Returns the position before the call, or 0 on failure. The window gets no scroll message, so it
// must move its contents itself.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (BadBar(bar)) return 0;
  if (bar == SB_CTL) return IsBarControl(hwnd) ? static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw)) : 0;
  int old = 0;
  if (!WithBar(hwnd, bar, [&](WindowObject&, WindowScrollBar& s) {
        old = s.pos;
        s.pos = RangeOf(s).Clamp(pos);
      }))
    return 0;
  if (redraw) RedrawBars(hwnd);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (BadBar(bar)) return 0;
  if (bar == SB_CTL) return IsBarControl(hwnd) ? static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0)) : 0;
  SCROLLINFO own{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  if (OwnsBars(hwnd) && SendMessage(hwnd, platform::controls::kGetOwnScrollInfo, static_cast<WPARAM>(bar),
                                    reinterpret_cast<LPARAM>(&own)))
    return own.nPos;
  int pos = 0;
  WithBar(hwnd, bar, [&](WindowObject&, WindowScrollBar& s) { pos = s.pos; });
  return pos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (BadBar(bar)) return FALSE;
  if (bar == SB_CTL) {
    if (!IsBarControl(hwnd)) return FALSE;
    SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
    return TRUE;
  }
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  // The result of SetScrollInfo is a position, where 0 is a valid answer, so success is judged by
  // the window still existing.
  return IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  if (BadBar(bar)) return FALSE;
  if (bar == SB_CTL) {
    if (!IsBarControl(hwnd)) return FALSE;
    SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    return TRUE;
  }
  return WithBar(hwnd, bar, [&](WindowObject&, WindowScrollBar& s) {
    if (minPos) *minPos = s.min;
    if (maxPos) *maxPos = s.max;
  });
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (!IsWindowBar(bar) && bar != SB_BOTH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SetBarStyle(hwnd, bar, show != FALSE);
}

// Disabling works on a whole bar: ESB_DISABLE_BOTH turns it off and every other value of arrows
// turns it on. For window bars the result tells whether a state changed, so repeating a call gives
// FALSE.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (bar == static_cast<UINT>(SB_CTL)) {
    EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
    return TRUE;
  }
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != static_cast<UINT>(b) && bar != static_cast<UINT>(SB_BOTH)) continue;
    if (!WithBar(hwnd, b, [&](WindowObject&, WindowScrollBar& s) {
          bool off = arrows == ESB_DISABLE_BOTH;
          changed = changed || s.disabled != off;
          s.disabled = off;
        }))
      return FALSE;
  }
  if (changed) RedrawBars(hwnd);
  return changed;
}
