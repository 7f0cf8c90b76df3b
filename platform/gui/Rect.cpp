/*
 * Does the rectangle arithmetic that CRect's methods call. Intersecting, uniting and subtracting
 * rest on IsRectEmpty to tell whether any area is left, and work out their result before writing
 * it, so dst may be the same rectangle as a or b.
 */
#include "platform/gui/Rect.h"

#include <algorithm>

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  *rc = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// Null and reversed rectangles count as empty too.
BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  // Compares edges, not area, so two empty rectangles at different places are unequal.
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rc, POINT pt) {
  if (!rc) return FALSE;
  return pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  // Each side moves, so the width grows by 2 * dx; negative values shrink and can leave the
  // rectangle reversed, which reads as empty.
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Rectangles that only touch do not overlap: 0 to 10 and 10 to 20 give left 10 and right 10,
  // which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  if (IsRectEmpty(a) && IsRectEmpty(b)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  // An empty rectangle is ignored, so its position does not stretch the union.
  if (IsRectEmpty(a)) {
    *dst = *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT cut;
  if (IntersectRect(&cut, a, b)) {
    // What is left is a rectangle only if the cut spans the full width or height and touches an
    // edge. From 0,0,100,50 a cut of 0,0,30,50 leaves 30,0,100,50; one from 40 to 60 would leave
    // two pieces, so r stays a.
    bool fullWidth = cut.left <= a->left && cut.right >= a->right;
    bool fullHeight = cut.top <= a->top && cut.bottom >= a->bottom;
    if (fullWidth && fullHeight) {
      SetRectEmpty(&r);
    } else if (fullWidth && cut.top <= a->top) {
      r.top = cut.bottom;
    } else if (fullWidth && cut.bottom >= a->bottom) {
      r.bottom = cut.top;
    } else if (fullHeight && cut.left <= a->left) {
      r.left = cut.right;
    } else if (fullHeight && cut.right >= a->right) {
      r.right = cut.left;
    }
  }
  *dst = r;
  return !IsRectEmpty(&r);
}
