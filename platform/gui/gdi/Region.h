// A region: a set of pixels kept as disjoint rectangles. Used for clip
// regions, HRGN objects and the update regions of windows.
//
// A plain value; not thread-safe (guard it like any other value).
#pragma once

#include "platform/gui/WinTypes.h"

#include <vector>

namespace platform::gdi {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect) { UnionRect(rect); }

  const std::vector<RECT>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  RECT Bounds() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& rect) const;

  void Clear() { rects_.clear(); }
  void UnionRect(const RECT& rect);
  void Union(const Region& other);
  void IntersectRect(const RECT& rect);
  void Intersect(const Region& other);
  void SubtractRect(const RECT& rect);
  void Subtract(const Region& other);
  void Xor(const Region& other);
  void Offset(int dx, int dy);

  bool operator==(const Region& other) const;

 private:
  std::vector<RECT> rects_;  // disjoint and non-empty
};

}  // namespace platform::gdi
