// CSize: a SIZE with the framework's helpers. Plain value; any thread.
#pragma once

#include "platform/gui/WinTypes.h"

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx, int cy) : SIZE{cx, cy} {}
  CSize(SIZE s) : SIZE(s) {}  // NOLINT: converts like the framework's
  explicit CSize(POINT pt) : SIZE{pt.x, pt.y} {}

  void SetSize(int w, int h) {
    cx = w;
    cy = h;
  }
  // One symmetric ==, from which C++20 derives !=: members would make a
  // comparison of a const and a non-const value ambiguous.
  friend bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
  CSize& operator+=(SIZE s) {
    cx += s.cx;
    cy += s.cy;
    return *this;
  }
  CSize& operator-=(SIZE s) {
    cx -= s.cx;
    cy -= s.cy;
    return *this;
  }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};
