// CPoint: a POINT with the framework's conveniences. Header-only; a value type.
#pragma once

#include "platform/gui/WinTypes.h"

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int initX, int initY) : POINT{initX, initY} {}
  CPoint(POINT pt) : POINT(pt) {}
  // From a point packed in a message parameter (x low word, y high word, signed).
  explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT pt) { Offset(pt.x, pt.y); }
  bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
  bool operator!=(POINT pt) const { return !(*this == pt); }
  CPoint& operator+=(POINT pt) {
    Offset(pt);
    return *this;
  }
  CPoint& operator-=(POINT pt) {
    Offset(-pt.x, -pt.y);
    return *this;
  }
  CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
  CPoint operator-(POINT pt) const { return CPoint(x - pt.x, y - pt.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
};
