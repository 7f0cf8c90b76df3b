// The "SCROLLBAR" class: a scroll bar as a control of its own (SBS_HORZ or
// SBS_VERT). The scroll calls on it (SB_CTL) are in platform/gui/WindowScrollBars.cpp.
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
#include "platform/gui/controls/ScrollBarLayout.h"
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
        if (part_ != Part::kNone && part_ != Part::kThumb && repeat_.Due(hwnd(), wParam)) Tell(ScrollBarLayout::CodeOf(part_));
        return 0;
      case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT&) override { Layout().Paint(dc, Shown(), part_, Enabled()); }

 private:
  using Part = ScrollBarLayout::Part;

  bool Vertical() const { return (Style() & SBS_VERT) != 0; }
  ScrollBarLayout Layout() const { return {ClientRect(), Vertical(), min_, max_, page_}; }
  int Page() const { return Layout().Page(); }
  int Clamp(int pos) const { return Layout().Clamp(pos); }
  bool dragging() const { return part_ == Part::kThumb; }
  int Shown() const { return dragging() ? trackPos_ : pos_; }
  int Along(POINT pt) const { return Layout().Along(pt); }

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
    Part p = Layout().PartAt(pt, pos_);
    if (p == Part::kNone) return;
    if (Style() & WS_TABSTOP) SetFocus(hwnd());
    SetCapture(hwnd());
    RECT thumb = Layout().ThumbRect(pos_);
    trackPos_ = pos_;
    part_ = p;
    Invalidate();
    if (p == Part::kThumb) {
      grab_ = Along(pt) - Along({thumb.left, thumb.top});
      return;
    }
    Tell(ScrollBarLayout::CodeOf(p));
    repeat_.Start(hwnd());
  }
  void Drag(POINT pt) {
    ScrollBarLayout layout = Layout();
    RECT t = layout.Track();
    int next = layout.PosAt(Along(pt) - grab_ - Along({t.left, t.top}));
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

}  // namespace

void RegisterScrollBarClass() { RegisterControl<ScrollBarControl>(u"SCROLLBAR"); }

}  // namespace platform::controls

