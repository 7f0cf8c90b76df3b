// The "msctls_trackbar32" class (slider): a range, a position, line and page
// sizes, tick marks every TBM_SETTICFREQ units with TBS_AUTOTICKS, and a
// thumb. Dragging the thumb sends TB_THUMBTRACK while moving and
// TB_THUMBPOSITION at the end; a tap beside the thumb pages towards the tap;
// arrows, Page Up/Down, Home and End move it. Each change is told to the
// parent as WM_HSCROLL (WM_VSCROLL with TBS_VERT) with the trackbar's handle,
// followed by TB_ENDTRACK.
#include "platform/gui/controls/Control.h"

#include "platform/gui/Activation.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {
namespace {

// Keeps a range, a position and the step sizes, and turns mouse and key input into position
// changes that the parent hears about as scroll messages. Input goes through SetPos, which clamps
// and repaints, and then through Tell, which notifies; position messages from the program use
// SetPos or SetRange alone, so they send nothing to the parent. Painting and hit testing share one
// geometry: ChannelRect gives the track, PixelOf and ValueAt convert along it, and ThumbRect is
// placed from pos_. A drag lives in dragging_ and grab_ from button down to button up.
class TrackbarControl : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case TBM_GETPOS: return pos_;
      case TBM_SETPOS: SetPos(static_cast<int>(lParam)); return 0;
      case TBM_GETRANGEMIN: return min_;
      case TBM_GETRANGEMAX: return max_;
      // The two limits are packed as signed 16-bit halves. Without the casts to short, a minimum
      // of -50 would be read as 65486.
      case TBM_SETRANGE: SetRange(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return 0;
      case TBM_SETRANGEMIN: SetRange(static_cast<int>(lParam), max_); return 0;
      case TBM_SETRANGEMAX: SetRange(min_, static_cast<int>(lParam)); return 0;
      // freq_ is kept at 1 or more because it is a divisor below and the step of the loop in
      // Paint, which would not end with a step of 0.
      case TBM_SETTICFREQ: freq_ = std::max(1, static_cast<int>(wParam)); Invalidate(); return 0;
      // Both ends count, hence the 1: a range of 0 to 100 with a tick every 20 gives 100 / 20 + 1
      // = 6.
      case TBM_GETNUMTICS: return (Style() & TBS_NOTICKS) ? 0 : (max_ - min_) / freq_ + 1;
      case TBM_SETPAGESIZE: { int old = page_; page_ = static_cast<int>(lParam); return old; }
      case TBM_GETPAGESIZE: return page_;
      case TBM_SETLINESIZE: { int old = line_; line_ = static_cast<int>(lParam); return old; }
      case TBM_GETLINESIZE: return line_;
      case TBM_GETTHUMBRECT: if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect(); return 0;
      case TBM_GETCHANNELRECT: if (lParam) *reinterpret_cast<RECT*>(lParam) = ChannelRect(); return 0;
      case WM_LBUTTONDOWN: OnDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
      case WM_MOUSEMOVE:
        // grab_ is taken off so that the thumb keeps its place under the pointer instead of
        // jumping to centre on it.
        if (dragging_) Track(Along({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) - grab_, TB_THUMBTRACK);
        return 0;
      case WM_LBUTTONUP:
        // Released only if this window holds the capture, so another window's capture is left
        // alone.
        if (GetCapture() == hwnd()) ReleaseCapture();
        // After a press on the thumb the parent gets the final position and then TB_ENDTRACK.
        // After a press beside it, which never sets dragging_, TB_ENDTRACK comes alone, closing
        // the page step that OnDown reported.
        if (dragging_) {
          dragging_ = false;
          Tell(TB_THUMBPOSITION);
        }
        Tell(TB_ENDTRACK);
        return 0;
      case WM_KEYDOWN: OnKey(static_cast<UINT>(wParam)); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      default: return Control::Handle(msg, wParam, lParam);
    }
  }

 protected:
  void Paint(HDC dc, const RECT& client) override {
    FillRect(dc, &client, ParentBrush(dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
    RECT channel = ChannelRect();
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    if ((Style() & TBS_AUTOTICKS) && !(Style() & TBS_NOTICKS)) {
      for (int v = min_; v <= max_; v += freq_) PaintTick(dc, v);
      // The loop stops short of the end when the range is not a multiple of freq_. For 0 to 100 in
      // steps of 30 it draws 0, 30, 60 and 90, and this adds the tick at 100.
      if ((max_ - min_) % freq_) PaintTick(dc, max_);
    }
    RECT thumb = ThumbRect();
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH | (dragging_ ? DFCS_PUSHED : 0));
    if (Focused()) {
      RECT f = client;
      DrawFocusRect(dc, &f);
    }
  }

 private:
  bool Vertical() const { return (Style() & TBS_VERT) != 0; }
  // Geometry: the channel the thumb runs in, the thumb, and value <-> pixel.
  int ThumbLength() const { return platform::gdi::ScalePixels(11); }
  int ThumbBreadth() const { return platform::gdi::ScalePixels(21); }
  // Half a thumb plus 2 pixels is left free at both ends, so the thumb stays inside the client
  // area at either limit. With an unscaled thumb of 11, a control 200 wide has its channel from 7
  // to 193. With automatic ticks the channel moves up, or left when vertical, to make room for
  // them on the other side.
  RECT ChannelRect() const {
    RECT c = ClientRect();
    int half = ThumbLength() / 2 + 2;
    int mid = Vertical() ? (c.left + c.right) / 2 : (c.top + c.bottom) / 2;
    int off = (Style() & TBS_AUTOTICKS) ? -platform::gdi::ScalePixels(3) : 0;
    if (Vertical()) return {mid - 2 + off, c.top + half, mid + 2 + off, c.bottom - half};
    return {c.left + half, mid - 2 + off, c.right - half, mid + 2 + off};
  }
  int PixelOf(int value) const {
    RECT ch = ChannelRect();
    int from = Vertical() ? ch.top : ch.left, span = (Vertical() ? ch.bottom - ch.top : ch.right - ch.left);
    // For a channel from 7 to 193 and a range of 0 to 100, value 50 lands on 7 + 186 * 50 / 100 =
    // 100. The max keeps an empty range from dividing by zero; its only value sits at the start.
    return from + static_cast<int>(static_cast<long>(span) * (value - min_) / std::max(1, max_ - min_));
  }
  // The inverse of PixelOf, rounded to the nearest value by adding half the span before dividing.
  // With the channel 7 to 193 and a range of 0 to 100, pixel 101 gives (94 * 100 + 93) / 186 = 51.
  // Pixels beyond the channel clamp to the limits, so a drag may leave the control.
  int ValueAt(int pixel) const {
    RECT ch = ChannelRect();
    int from = Vertical() ? ch.top : ch.left, span = std::max<int>(1, Vertical() ? ch.bottom - ch.top : ch.right - ch.left);
    long v = min_ + (static_cast<long>(pixel - from) * (max_ - min_) + span / 2) / span;
    return std::clamp(static_cast<int>(v), min_, max_);
  }
  int Along(POINT pt) const { return Vertical() ? pt.y : pt.x; }
  RECT ThumbRect() const {
    RECT ch = ChannelRect();
    int at = PixelOf(pos_), half = ThumbLength() / 2, b = ThumbBreadth() / 2;
    if (Vertical()) {
      int mid = (ch.left + ch.right) / 2;
      return {mid - b, at - half, mid + b, at + half + 1};
    }
    int mid = (ch.top + ch.bottom) / 2;
    // The right edge is exclusive, hence the 1: with half at 5 and the centre at 100 the thumb
    // covers 95 to 105, 11 pixels.
    return {at - half, mid - b, at + half + 1, mid + b};
  }
  void PaintTick(HDC dc, int value) {
    RECT t = ThumbRect();
    int at = PixelOf(value), len = platform::gdi::ScalePixels(3);
    RECT tick = Vertical() ? RECT{t.right + 2, at, t.right + 2 + len, at + 1} : RECT{at, t.bottom + 2, at + 1, t.bottom + 2 + len};
    FillSys(dc, tick, COLOR_BTNTEXT);
  }

  // A maximum below the minimum is raised to it, so min_ <= max_ holds, which std::clamp requires.
  // The position is then pulled into the new range without telling the parent.
  void SetRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    pos_ = std::clamp(pos_, min_, max_);
    Invalidate();
  }
  void SetPos(int pos) {
    int clamped = std::clamp(pos, min_, max_);
    // An unchanged position causes no repaint.
    if (clamped == pos_) return;
    pos_ = clamped;
    Invalidate();
  }
  void Tell(int code) const {
    UINT msg = Vertical() ? WM_VSCROLL : WM_HSCROLL;
    // Only the two thumb codes carry the position, in the high word. For the others the parent has
    // to ask with TBM_GETPOS.
    WPARAM w = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, pos_) : static_cast<WPARAM>(code);
    SendMessage(Parent(), msg, w, reinterpret_cast<LPARAM>(hwnd()));
  }
  void Track(int pixel, int code) {
    int before = pos_;
    SetPos(ValueAt(pixel));
    // Moves that stay on the same value are not reported. On a channel of 186 pixels with 100
    // steps, nearly two pixels of movement make one step.
    if (pos_ != before || code != TB_THUMBTRACK) Tell(code);
  }

  void OnDown(POINT pt) {
    SetFocus(hwnd());
    SetCapture(hwnd());
    RECT t = ThumbRect();
    if (pt.x >= t.left && pt.x < t.right && pt.y >= t.top && pt.y < t.bottom) {
      dragging_ = true;
      // Pressing at 103 with the thumb centred on 100 stores 3, so a later move to 110 is taken as
      // 107.
      grab_ = Along(pt) - PixelOf(pos_);
      Invalidate();
      return;
    }
    // Worked out before SetPos moves the thumb, because the same answer must pick both the
    // direction and the code sent.
    bool before = Along(pt) < PixelOf(pos_);
    SetPos(pos_ + (before ? -page_ : page_));
    Tell(before ? TB_PAGEUP : TB_PAGEDOWN);
  }

  void OnKey(UINT vk) {
    int code;
    switch (vk) {
      case VK_LEFT: case VK_UP: SetPos(pos_ - line_); code = TB_LINEUP; break;
      case VK_RIGHT: case VK_DOWN: SetPos(pos_ + line_); code = TB_LINEDOWN; break;
      case VK_PRIOR: SetPos(pos_ - page_); code = TB_PAGEUP; break;
      case VK_NEXT: SetPos(pos_ + page_); code = TB_PAGEDOWN; break;
      case VK_HOME: SetPos(min_); code = TB_TOP; break;
      case VK_END: SetPos(max_); code = TB_BOTTOM; break;
      // Other keys change nothing and send nothing. The handled keys notify even when the position
      // was already at its limit.
      default: return;
    }
    Tell(code);
    Tell(TB_ENDTRACK);
  }

  // min_ <= pos_ <= max_ holds throughout; SetRange and SetPos are the places that write these
  // three.
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int freq_ = 1;
  int page_ = 20;
  int line_ = 1;
  bool dragging_ = false;
  // Distance from the thumb's centre to the press, in pixels along the channel. It has meaning
  // only while dragging_ is set.
  int grab_ = 0;
};

}  // namespace

void RegisterTrackbarClass() { RegisterControl<TrackbarControl>(u"msctls_trackbar32"); }

}  // namespace platform::controls
