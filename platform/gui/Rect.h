// Rectangle and point helpers, and CRect. A RECT includes its left/top edge
// and excludes its right/bottom edge; an empty rectangle has no width or
// height. Pure functions; any thread. A null pointer argument answers FALSE.
#pragma once

#include "platform/gui/WinTypes.h"

#include <utility>

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rc);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL OffsetRect(LPRECT rc, int dx, int dy);
BOOL InflateRect(LPRECT rc, int dx, int dy);
// Both answer an empty result (and FALSE) when nothing is covered.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// The part of a not covered by b when that part is a rectangle; else a.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);

#include "platform/gui/Point.h"
#include "platform/gui/Size.h"

// CRect: a RECT with the framework's helpers (width, height, corners,
// inflating, intersecting...). Header-only; a value type.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT: converts like the framework's
  CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}  // NOLINT
  CRect(POINT pt, SIZE s) : RECT{pt.x, pt.y, pt.x + s.cx, pt.y + s.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  bool IsRectEmpty() const { return ::IsRectEmpty(this); }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(POINT pt) const { return ::PtInRect(this, pt); }

  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(const RECT* src) { ::CopyRect(this, src); }
  bool EqualRect(const RECT* other) const { return ::EqualRect(this, other); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void InflateRect(const RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(const RECT* r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  void MoveToX(int x) {
    right = x + Width();
    left = x;
  }
  void MoveToY(int y) {
    bottom = y + Height();
    top = y;
  }
  void MoveToXY(int x, int y) {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT pt) { MoveToXY(pt.x, pt.y); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  bool IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
  bool UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
  bool SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }

  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  // One symmetric ==, from which C++20 derives !=: members would make a
  // comparison of a const and a non-const value ambiguous.
  friend bool operator==(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b); }
  CRect& operator+=(POINT pt) {
    OffsetRect(pt);
    return *this;
  }
  CRect& operator-=(POINT pt) {
    OffsetRect(-pt.x, -pt.y);
    return *this;
  }
  CRect& operator&=(const RECT& r) {
    RECT a = *this;
    ::IntersectRect(this, &a, &r);
    return *this;
  }
  CRect& operator|=(const RECT& r) {
    RECT a = *this;
    ::UnionRect(this, &a, &r);
    return *this;
  }
  CRect operator+(POINT pt) const {
    CRect r(*this);
    r.OffsetRect(pt);
    return r;
  }
  CRect operator-(POINT pt) const {
    CRect r(*this);
    r.OffsetRect(-pt.x, -pt.y);
    return r;
  }
  CRect operator&(const RECT& other) const {
    CRect r;
    ::IntersectRect(&r, this, &other);
    return r;
  }
  CRect operator|(const RECT& other) const {
    CRect r;
    ::UnionRect(&r, this, &other);
    return r;
  }
};
