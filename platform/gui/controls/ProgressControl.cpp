// The "msctls_progress32" class: a range (PBM_SETRANGE / PBM_SETRANGE32),
// a position clamped into it (PBM_SETPOS answers the old one), a step, and
// a sunken bar filled in the highlight colour up to the position.
#include "platform/gui/controls/Control.h"

#include <algorithm>

namespace platform::controls {
namespace {

// Keeps a range, a position and a step, changed by messages through Handle and drawn by Paint.
// Range and position changes go through SetRange and SetPos, which hold low_ <= pos_ <= high_ and
// ask for a repaint; BarRect depends on that to stay inside the frame.
class ProgressControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case PBM_SETRANGE: return SetRange(LOWORD(lParam), HIWORD(lParam));
      case PBM_SETRANGE32: return SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
      case PBM_GETRANGE:
        if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = {low_, high_};
        return wParam ? low_ : high_;
      case PBM_SETPOS: return SetPos(static_cast<int>(wParam));
      // Clamps at the ends, unlike PBM_STEPIT, which wraps.
      case PBM_DELTAPOS: return SetPos(pos_ + static_cast<int>(wParam));
      case PBM_GETPOS: return pos_;
      case PBM_SETSTEP: {
        int old = step_;
        step_ = static_cast<int>(wParam);
        return old;
      }
      case PBM_STEPIT: {
        int next = pos_ + step_;
        // The overshoot carries on from the low end: in 0 to 100, a step of 10 from 95 gives 105
        // and lands on 5. Reaching 100 exactly does not wrap, and a negative step stops at low_.
        if (next > high_) next = low_ + (next - high_);  // wraps, as on the platform
        return SetPos(next);
      }
      case PBM_SETBARCOLOR: {
        COLORREF old = bar_;
        bar_ = static_cast<COLORREF>(lParam);
        Invalidate();
        return static_cast<LRESULT>(old);
      }
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    RECT rc = client;
    FillSys(dc, rc, COLOR_BTNFACE);
    // BF_ADJUST shrinks rc to the inside of the edge, so the bar does not paint over it.
    DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    RECT bar = BarRect(rc);
    if (bar_ == CLR_DEFAULT) FillSys(dc, bar, COLOR_HIGHLIGHT);
    else {
      HBRUSH b = CreateSolidBrush(bar_);
      FillRect(dc, &bar, b);
      DeleteObject(b);
    }
  }

 private:
  // The filled part of the inside for the current position.
  RECT BarRect(const RECT& inside) const {
    // At least 1, so an empty range does not divide by zero. Position 25 of 0 to 100 fills 50 of
    // 200 pixels.
    long span = std::max(1, high_ - low_);
    RECT bar = inside;
    if (Style() & PBS_VERTICAL) bar.top = inside.bottom - static_cast<int>((inside.bottom - inside.top) * static_cast<long>(pos_ - low_) / span);
    else bar.right = inside.left + static_cast<int>((inside.right - inside.left) * static_cast<long>(pos_ - low_) / span);
    return bar;
  }
  LRESULT SetRange(int low, int high) {
    // This answer holds only 16 bits of each old limit; PBM_GETRANGE gives them whole.
    LRESULT old = MAKELONG(static_cast<WORD>(low_), static_cast<WORD>(high_));
    low_ = low;
    // Limits of 50 and 20 become 50 to 50, because std::clamp requires low <= high.
    high_ = std::max(low, high);
    pos_ = std::clamp(pos_, low_, high_);
    Invalidate();
    return old;
  }
  LRESULT SetPos(int pos) {
    int old = pos_;
    pos_ = std::clamp(pos, low_, high_);
    if (pos_ != old) Invalidate();
    return old;
  }

  int low_ = 0;
  int high_ = 100;
  int pos_ = 0;
  int step_ = 10;
  COLORREF bar_ = CLR_DEFAULT;
};

}  // namespace

void RegisterProgressClass() { RegisterControl<ProgressControl>(u"msctls_progress32"); }

}  // namespace platform::controls
