// The "SCROLLBAR" class: a scroll bar as a control of its own (SBS_HORZ or
// SBS_VERT), and the scroll calls on such a control (SB_CTL).
//
// The bar keeps a range, a page and a position (SCROLLINFO); the position
// stays within min .. max - page + 1. It never moves by itself: taps on the
// arrows, the track and the thumb, and the arrow, page, Home and End keys,
// are told to the parent as WM_VSCROLL (WM_HSCROLL for a horizontal bar)
// with the bar's handle, and the parent sets the new position. Dragging the
// thumb reports SB_THUMBTRACK with the track position, SB_THUMBPOSITION when
// let go; every gesture ends with SB_ENDSCROLL. A held arrow or track repeats.
#include "platform/gui/controls/Control.h"

#include "platform/gui/Activation.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/controls/AutoRepeat.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {
namespace {


class ScrollBarControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case SBM_SETPOS: {
        int old = pos_;
        pos_ = Clamp(static_cast<int>(wParam));
        if (lParam) Invalidate();
        return old;
      }
      case SBM_GETPOS: return pos_;
      case SBM_SETRANGE:
      case SBM_SETRANGEREDRAW: {
        int old = pos_;
        min_ = static_cast<int>(wParam);
        max_ = std::max(min_, static_cast<int>(lParam));
        pos_ = Clamp(pos_);
        if (msg == SBM_SETRANGEREDRAW) Invalidate();
        return old;
      }
      case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<int*>(wParam) = min_;
        if (lParam) *reinterpret_cast<int*>(lParam) = max_;
        return 0;
      case SBM_SETSCROLLINFO: return SetInfo(reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
      case SBM_GETSCROLLINFO: return GetInfo(reinterpret_cast<SCROLLINFO*>(lParam));
      case WM_LBUTTONDOWN: OnDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
      case WM_MOUSEMOVE:
        if (part_ == Part::kThumb) Drag({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      case WM_LBUTTONUP: OnUp(); return 0;
      case WM_TIMER:
        if (part_ != Part::kNone && part_ != Part::kThumb && repeat_.Due(hwnd(), wParam)) Tell(CodeOf(part_));
        return 0;
      case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    bool on = Enabled() && max_ > min_;
    FillSys(dc, client, COLOR_SCROLLBAR);
    RECT track = Track();
    if (part_ == Part::kPageUp || part_ == Part::kPageDown) {
      RECT t = ThumbRect(), pressed = track;
      bool up = part_ == Part::kPageUp;
      if (Vertical()) (up ? pressed.bottom : pressed.top) = up ? t.top : t.bottom;
      else (up ? pressed.right : pressed.left) = up ? t.left : t.right;
      FillSys(dc, pressed, COLOR_3DSHADOW);
    }
    RECT a = ArrowRect(true), b = ArrowRect(false);
    UINT off = on ? 0 : DFCS_INACTIVE;
    DrawFrameControl(dc, &a, DFC_SCROLL, (Vertical() ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | off | (part_ == Part::kLineUp ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &b, DFC_SCROLL, (Vertical() ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | off | (part_ == Part::kLineDown ? DFCS_PUSHED : 0));
    if (on) {
      RECT thumb = ThumbRect();
      DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
  }

 private:
  enum class Part { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

  bool Vertical() const { return (Style() & SBS_VERT) != 0; }
  int Page() const { return static_cast<int>(std::min<UINT>(page_, static_cast<UINT>(max_ - min_ + 1))); }
  int MaxPos() const { return std::max(min_, max_ - std::max(Page() - 1, 0)); }
  int Clamp(int pos) const { return std::clamp(pos, min_, MaxPos()); }

  // Geometry: the two arrow boxes, the track between them and the thumb in it.
  int Length() const {
    RECT c = ClientRect();
    return Vertical() ? c.bottom - c.top : c.right - c.left;
  }
  int Arrow() const {
    RECT c = ClientRect();
    int breadth = Vertical() ? c.right - c.left : c.bottom - c.top;
    return std::min(breadth, Length() / 2);
  }
  RECT ArrowRect(bool first) const {
    RECT c = ClientRect();
    int a = Arrow();
    if (Vertical()) return first ? RECT{c.left, c.top, c.right, c.top + a} : RECT{c.left, c.bottom - a, c.right, c.bottom};
    return first ? RECT{c.left, c.top, c.left + a, c.bottom} : RECT{c.right - a, c.top, c.right, c.bottom};
  }
  RECT Track() const {
    RECT c = ClientRect();
    int a = Arrow();
    if (Vertical()) return {c.left, c.top + a, c.right, c.bottom - a};
    return {c.left + a, c.top, c.right - a, c.bottom};
  }
  int TrackLength() const { return std::max(0, Length() - 2 * Arrow()); }
  int ThumbLength() const {
    int track = TrackLength(), span = max_ - min_ + 1;
    int len = Page() > 0 ? static_cast<int>(static_cast<long>(track) * Page() / std::max(1, span)) : Arrow();
    return std::min(track, std::max(len, platform::gdi::ScalePixels(8)));
  }
  // Offset of the thumb in the track for a position.
  int OffsetOf(int pos) const {
    int room = TrackLength() - ThumbLength(), steps = MaxPos() - min_;
    return steps > 0 ? static_cast<int>(static_cast<long>(room) * (pos - min_) / steps) : 0;
  }
  int PosAt(int offset) const {
    int room = std::max(1, TrackLength() - ThumbLength()), steps = MaxPos() - min_;
    return Clamp(min_ + static_cast<int>((static_cast<long>(offset) * steps + room / 2) / room));
  }
  RECT ThumbRect() const {
    RECT t = Track();
    int at = OffsetOf(dragging() ? trackPos_ : pos_), len = ThumbLength();
    if (Vertical()) return {t.left, t.top + at, t.right, t.top + at + len};
    return {t.left + at, t.top, t.left + at + len, t.bottom};
  }
  bool dragging() const { return part_ == Part::kThumb; }
  int Along(POINT pt) const { return Vertical() ? pt.y : pt.x; }

  Part PartAt(POINT pt) const {
    RECT a = ArrowRect(true), b = ArrowRect(false), thumb = ThumbRect();
    if (PtInRect(&a, pt)) return Part::kLineUp;
    if (PtInRect(&b, pt)) return Part::kLineDown;
    if (max_ <= min_) return Part::kNone;
    if (PtInRect(&thumb, pt)) return Part::kThumb;
    return Along(pt) < Along({thumb.left, thumb.top}) ? Part::kPageUp : Part::kPageDown;
  }
  static int CodeOf(Part p) {
    switch (p) {
      case Part::kLineUp: return SB_LINEUP;
      case Part::kLineDown: return SB_LINEDOWN;
      case Part::kPageUp: return SB_PAGEUP;
      default: return SB_PAGEDOWN;
    }
  }

  LRESULT SetInfo(const SCROLLINFO* si, bool redraw) {
    if (!si) return pos_;
    if (si->fMask & SIF_RANGE) {
      min_ = si->nMin;
      max_ = std::max(si->nMin, si->nMax);
    }
    if (si->fMask & SIF_PAGE) page_ = si->nPage;
    if (si->fMask & SIF_POS) pos_ = si->nPos;
    pos_ = Clamp(pos_);
    if (redraw) Invalidate();
    return pos_;
  }
  LRESULT GetInfo(SCROLLINFO* si) const {
    if (!si || !(si->fMask & SIF_ALL)) return FALSE;
    if (si->fMask & SIF_RANGE) {
      si->nMin = min_;
      si->nMax = max_;
    }
    if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(Page());
    if (si->fMask & SIF_POS) si->nPos = pos_;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = dragging() ? trackPos_ : pos_;
    return TRUE;
  }

  void Tell(int code, int pos = 0) const {
    SendMessage(Parent(), Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                reinterpret_cast<LPARAM>(hwnd()));
  }

  void OnDown(POINT pt) {
    Part p = PartAt(pt);
    if (p == Part::kNone) return;
    if (Style() & WS_TABSTOP) SetFocus(hwnd());
    SetCapture(hwnd());
    RECT thumb = ThumbRect();
    trackPos_ = pos_;
    part_ = p;
    Invalidate();
    if (p == Part::kThumb) {
      grab_ = Along(pt) - Along({thumb.left, thumb.top});
      return;
    }
    Tell(CodeOf(p));
    repeat_.Start(hwnd());
  }
  void Drag(POINT pt) {
    RECT t = Track();
    int next = PosAt(Along(pt) - grab_ - Along({t.left, t.top}));
    if (next == trackPos_) return;
    trackPos_ = next;
    Invalidate();
    Tell(SB_THUMBTRACK, trackPos_);
  }
  void OnUp() {
    if (part_ == Part::kNone) return;
    repeat_.Stop(hwnd());
    if (GetCapture() == hwnd()) ReleaseCapture();
    Part was = part_;
    part_ = Part::kNone;
    if (was == Part::kThumb) Tell(SB_THUMBPOSITION, trackPos_);
    Tell(SB_ENDSCROLL);
    Invalidate();
  }
  void OnKey(UINT vk) {
    bool v = Vertical();
    int code;
    if (vk == (v ? VK_UP : VK_LEFT)) code = SB_LINEUP;
    else if (vk == (v ? VK_DOWN : VK_RIGHT)) code = SB_LINEDOWN;
    else if (vk == VK_PRIOR) code = SB_PAGEUP;
    else if (vk == VK_NEXT) code = SB_PAGEDOWN;
    else if (vk == VK_HOME) code = SB_TOP;
    else if (vk == VK_END) code = SB_BOTTOM;
    else return;
    Tell(code);
    Tell(SB_ENDSCROLL);
  }

  int min_ = 0;
  int max_ = 100;
  UINT page_ = 0;
  int pos_ = 0;
  int trackPos_ = 0;
  AutoRepeat repeat_;
  Part part_ = Part::kNone;
  int grab_ = 0;
};

// The scroll calls reach a scroll bar control through its messages.
bool IsBarControl(HWND hwnd, int bar) {
  if (bar == SB_CTL && IsWindow(hwnd)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

void RegisterScrollBarClass() { RegisterControl<ScrollBarControl>(u"SCROLLBAR"); }

}  // namespace platform::controls

using platform::controls::IsBarControl;

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!IsBarControl(hwnd, bar)) return 0;
  return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!IsBarControl(hwnd, bar)) return FALSE;
  return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (!IsBarControl(hwnd, bar)) return 0;
  return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}

int GetScrollPos(HWND hwnd, int bar) {
  if (!IsBarControl(hwnd, bar)) return 0;
  return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!IsBarControl(hwnd, bar)) return FALSE;
  SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  if (!IsBarControl(hwnd, bar)) return FALSE;
  SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
  return TRUE;
}
