// CPoint: a POINT with the framework's helpers. Plain value; any thread.
#pragma once

#include "platform/gui/WinTypes.h"

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
  CPoint(POINT pt) : POINT(pt) {}  // NOLINT: converts like the framework's
  explicit CPoint(SIZE size) : POINT{size.cx, size.cy} {}
  explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT pt) { Offset(pt.x, pt.y); }
  void SetPoint(int nx, int ny) {
    x = nx;
    y = ny;
  }
  // One symmetric ==, from which C++20 derives !=: members would make a
  // comparison of a const and a non-const value ambiguous.
  friend bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
  CPoint& operator+=(POINT pt) {
    Offset(pt);
    return *this;
  }
  CPoint& operator-=(POINT pt) {
    Offset(-pt.x, -pt.y);
    return *this;
  }
  CPoint& operator+=(SIZE s) {
    Offset(s.cx, s.cy);
    return *this;
  }
  CPoint& operator-=(SIZE s) {
    Offset(-s.cx, -s.cy);
    return *this;
  }
  CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
};
