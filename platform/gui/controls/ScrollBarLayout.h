// The geometry and look of one scroll bar: two arrow boxes, the track
// between them and the thumb in it, for a range, a page and a position.
// Shared by the "SCROLLBAR" control, the bars the window manager draws at
// the edge of a window with WS_VSCROLL / WS_HSCROLL and the bars the list
// box, list view, tree view and multi-line edit draw inside themselves, so
// all look and answer taps alike. A value type; any thread.
#pragma once

#include "platform/gui/WinTypes.h"
#include "platform/gui/gdi/Gdi.h"

#include <functional>

namespace platform::controls {

struct ScrollBarLayout {
  enum class Part { kNone, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };

  RECT area{};  // where the bar is drawn (any coordinates the caller uses)
  bool vertical = true;
  int min = 0;
  int max = 0;
  UINT page = 0;

  int Page() const;
  // The largest position: the range less the page.
  int MaxPos() const;
  int Clamp(int pos) const;
  bool Scrollable() const { return max > min; }

  RECT ArrowRect(bool first) const;
  RECT Track() const;
  RECT ThumbRect(int pos) const;
  int Along(POINT pt) const { return vertical ? pt.y : pt.x; }
  // The position that puts the thumb's leading edge `offset` pixels into the track.
  int PosAt(int offset) const;
  Part PartAt(POINT pt, int pos) const;
  // The WM_VSCROLL / WM_HSCROLL code of an arrow or track part.
  static int CodeOf(Part part);

  // Draws the bar showing `pos`; `pressed` is the part held down.
  void Paint(HDC dc, int pos, Part pressed, bool enabled) const;

 private:
  int Length() const;
  int Arrow() const;
  int TrackLength() const;
  int ThumbLength() const;
  int OffsetOf(int pos) const;
};

// A control's own bar under the pen: a tap on an arrow or the track is a
// scroll step; a tap on the thumb takes it, and it then follows the pen
// until the pen is lifted.
class ScrollBarPen {
 public:
  // A press of the pen on the bar that `owner` draws: false when it missed
  // the bar. On an arrow or the track `scroll` takes the step's code at once;
  // on the thumb the owner takes the capture, for the moves (DragTo) until
  // the pen is lifted.
  bool Press(HWND owner, const ScrollBarLayout& bar, POINT pt, int pos, const std::function<void(int code)>& scroll);
  bool Dragging() const { return dragging_; }
  // Where the dragged thumb puts the position.
  int DragTo(const ScrollBarLayout& bar, POINT pt) const;
  void Release() { dragging_ = false; }

 private:
  // The WM_VSCROLL code of the tapped part, SB_THUMBTRACK when the thumb
  // was taken, or -1 when the tap missed the bar.
  int Tap(const ScrollBarLayout& bar, POINT pt, int pos);

  bool dragging_ = false;
  int grab_ = 0;  // from the thumb's leading edge to the pen
};

}  // namespace platform::controls
