/*
 * Turns a range, page and position into rectangles, and a point back into a part or a position.
 * The arrow boxes are sized first and leave the track; the page sets the thumb's length, and the
 * track left over is shared out among the positions. PartAt tests the same rectangles that Paint
 * draws, so a tap hits what is seen. ScrollBarPen adds the state of a drag: Press notes where the
 * thumb was taken, DragTo turns later points into positions, and Release ends it.
 */
#include "platform/gui/controls/ScrollBarLayout.h"

#include "platform/gui/Activation.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/controls/Control.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>

namespace platform::controls {

// Capped at the number of values in the range: a page of 200 on 0..100 counts as 101. Zero stays
// zero and means no page.
int ScrollBarLayout::Page() const { return static_cast<int>(std::min<UINT>(page, static_cast<UINT>(max - min + 1))); }

// Range 0..100 with page 10 gives 100 - 9 = 91. The result is never below min, which std::clamp in
// Clamp relies on.
int ScrollBarLayout::MaxPos() const { return std::max(min, max - std::max(Page() - 1, 0)); }

int ScrollBarLayout::Clamp(int pos) const { return std::clamp(pos, min, MaxPos()); }

int ScrollBarLayout::Length() const { return vertical ? area.bottom - area.top : area.right - area.left; }

// The boxes are square until the bar is shorter than two of them: 16 wide and 20 long gives boxes
// of 10, and the track is then empty.
int ScrollBarLayout::Arrow() const {
  int breadth = vertical ? area.right - area.left : area.bottom - area.top;
  return std::max(0, std::min(breadth, Length() / 2));
}

RECT ScrollBarLayout::ArrowRect(bool first) const {
  const RECT& c = area;
  int a = Arrow();
  if (vertical) return first ? RECT{c.left, c.top, c.right, c.top + a} : RECT{c.left, c.bottom - a, c.right, c.bottom};
  return first ? RECT{c.left, c.top, c.left + a, c.bottom} : RECT{c.right - a, c.top, c.right, c.bottom};
}

RECT ScrollBarLayout::Track() const {
  const RECT& c = area;
  int a = Arrow();
  if (vertical) return {c.left, c.top + a, c.right, c.bottom - a};
  return {c.left + a, c.top, c.right - a, c.bottom};
}

int ScrollBarLayout::TrackLength() const { return std::max(0, Length() - 2 * Arrow()); }

// The thumb takes the page's share of the track: 200 pixels, page 10 and range 0..99 give 20.
// Without a page it is as long as an arrow box. The lower limit keeps it big enough to hit, and
// the track's length wins over that limit.
int ScrollBarLayout::ThumbLength() const {
  int track = TrackLength(), span = max - min + 1;
  int len = Page() > 0 ? static_cast<int>(static_cast<long>(track) * Page() / std::max(1, span)) : Arrow();
  return std::min(track, std::max(len, platform::gdi::ScalePixels(8)));
}

int ScrollBarLayout::OffsetOf(int pos) const {
  int room = TrackLength() - ThumbLength(), steps = MaxPos() - min;
  // With room 180 and 90 steps, position 45 lies at offset 90. No steps means the thumb stays at
  // the start and nothing is divided by zero.
  return steps > 0 ? static_cast<int>(static_cast<long>(room) * (Clamp(pos) - min) / steps) : 0;
}

int ScrollBarLayout::PosAt(int offset) const {
  int room = std::max(1, TrackLength() - ThumbLength()), steps = MaxPos() - min;
  // Adding half the room rounds to the nearest position: with room 180 and 90 steps, offset 91
  // gives (8190 + 90) / 180 = 46. Offsets beyond either end are clamped.
  return Clamp(min + static_cast<int>((static_cast<long>(offset) * steps + room / 2) / room));
}

RECT ScrollBarLayout::ThumbRect(int pos) const {
  RECT t = Track();
  int at = OffsetOf(pos), len = ThumbLength();
  if (vertical) return {t.left, t.top + at, t.right, t.top + at + len};
  return {t.left + at, t.top, t.left + at + len, t.bottom};
}

ScrollBarLayout::Part ScrollBarLayout::PartAt(POINT pt, int pos) const {
  RECT a = ArrowRect(true), b = ArrowRect(false), thumb = ThumbRect(pos);
  // The arrows come before the Scrollable test, so they are reported even when the range has a
  // single value.
  if (PtInRect(&a, pt)) return Part::kLineUp;
  if (PtInRect(&b, pt)) return Part::kLineDown;
  if (!Scrollable() || !PtInRect(&area, pt)) return Part::kNone;
  if (PtInRect(&thumb, pt)) return Part::kThumb;
  return Along(pt) < Along({thumb.left, thumb.top}) ? Part::kPageUp : Part::kPageDown;
}

int ScrollBarLayout::CodeOf(Part part) {
  switch (part) {
    case Part::kLineUp: return SB_LINEUP;
    case Part::kLineDown: return SB_LINEDOWN;
    case Part::kPageUp: return SB_PAGEUP;
    // Stands for kPageDown; callers sort out kNone and kThumb beforehand.
    default: return SB_PAGEDOWN;
  }
}

int ScrollBarPen::Tap(const ScrollBarLayout& bar, POINT pt, int pos) {
  using Part = ScrollBarLayout::Part;
  const Part part = bar.PartAt(pt, pos);
  if (part == Part::kNone) return -1;
  if (part != Part::kThumb) return ScrollBarLayout::CodeOf(part);
  const RECT thumb = bar.ThumbRect(pos);
  dragging_ = true;
  grab_ = bar.Along(pt) - bar.Along({thumb.left, thumb.top});
  return SB_THUMBTRACK;
}

bool ScrollBarPen::Press(HWND owner, const ScrollBarLayout& bar, POINT pt, int pos,
                         const std::function<void(int code)>& scroll) {
  if (!PtInRect(&bar.area, pt)) return false;
  const int code = Tap(bar, pt, pos);
  // The capture brings the moves to the owner even outside its window. A code of -1 (the track of
  // a range with one value) still counts as a hit but scrolls nothing.
  if (dragging_) SetCapture(owner);
  else if (code >= 0) scroll(code);
  return true;
}

int ScrollBarPen::DragTo(const ScrollBarLayout& bar, POINT pt) const {
  const RECT track = bar.Track();
  // Taking off the grab distance keeps the thumb from jumping under the pen: track start 16, pen
  // at 63 and grab 7 give offset 40.
  return bar.PosAt(bar.Along(pt) - grab_ - bar.Along({track.left, track.top}));
}

void ScrollBarLayout::Paint(HDC dc, int pos, Part pressed, bool enabled) const {
  bool on = enabled && Scrollable();
  FillSys(dc, area, COLOR_SCROLLBAR);
  if (pressed == Part::kPageUp || pressed == Part::kPageDown) {
    RECT t = ThumbRect(pos), held = Track();
    bool up = pressed == Part::kPageUp;
    // Narrows the shaded part to the stretch between the thumb and the arrow on the pressed side.
    if (vertical) (up ? held.bottom : held.top) = up ? t.top : t.bottom;
    else (up ? held.right : held.left) = up ? t.left : t.right;
    FillSys(dc, held, COLOR_3DSHADOW);
  }
  RECT a = ArrowRect(true), b = ArrowRect(false);
  UINT off = on ? 0 : DFCS_INACTIVE;
  DrawFrameControl(dc, &a, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | off | (pressed == Part::kLineUp ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &b, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | off | (pressed == Part::kLineDown ? DFCS_PUSHED : 0));
  if (on) {
    RECT thumb = ThumbRect(pos);
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

}  // namespace platform::controls
