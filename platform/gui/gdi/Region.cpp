/*
 * Does set arithmetic on pixels held as a list of half-open rectangles. Adding and subtracting
 * both rest on Cut, which splits a rectangle around another, and this keeps the list disjoint and
 * free of empty entries. Neighbouring pieces are not merged, so one shape can be stored in several
 * ways.
 */
#include "platform/gui/gdi/Region.h"

#include <algorithm>

namespace platform::gdi {

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Right and bottom edges are exclusive, so rectangles that only touch do not overlap: one ending
// at 10 and one starting at 10 share no pixel.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Appends the parts of r outside cut (at most four rectangles).
void Cut(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
  if (!Overlap(r, cut)) {
    out.push_back(r);
    return;
  }
  // The strips above and below take the full width, those at the sides only the shared rows, so no
  // pixel comes out twice. Cutting 3,3,6,6 out of 0,0,10,10 gives 0,0,10,3, then 0,6,10,10, then
  // 0,3,3,6 and 6,3,10,6.
  if (cut.top > r.top) out.push_back(RECT{r.left, r.top, r.right, cut.top});
  if (cut.bottom < r.bottom) out.push_back(RECT{r.left, cut.bottom, r.right, r.bottom});
  LONG top = std::max(r.top, cut.top);
  LONG bottom = std::min(r.bottom, cut.bottom);
  if (cut.left > r.left) out.push_back(RECT{r.left, top, cut.left, bottom});
  if (cut.right < r.right) out.push_back(RECT{cut.right, top, r.right, bottom});
}

}  // namespace

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int Region::Complexity() const {
  if (rects_.empty()) return 1;  // NULLREGION
  return rects_.size() == 1 ? 2 : 3;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& rect) const {
  if (Empty(rect)) return false;
  for (const RECT& r : rects_) {
    if (Overlap(r, rect)) return true;
  }
  return false;
}

void Region::UnionRect(const RECT& rect) {
  if (Empty(rect)) return;
  // Add only the parts of rect not yet covered, so the list stays disjoint.
  std::vector<RECT> pieces{rect};
  // Each stored rectangle trims what the previous ones left over; once nothing is left, the region
  // already covers rect.
  for (const RECT& have : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) Cut(p, have, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Union(const Region& other) {
  for (const RECT& r : other.rects_) UnionRect(r);
}

void Region::IntersectRect(const RECT& rect) {
  std::vector<RECT> out;
  for (const RECT& r : rects_) {
    RECT i{std::max(r.left, rect.left), std::max(r.top, rect.top), std::min(r.right, rect.right),
           std::min(r.bottom, rect.bottom)};
    if (!Empty(i)) out.push_back(i);
  }
  rects_.swap(out);
}

void Region::Intersect(const Region& other) {
  std::vector<RECT> out;
  for (const RECT& a : rects_) {
    for (const RECT& b : other.rects_) {
      RECT i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
      if (!Empty(i)) out.push_back(i);
    }
  }
  rects_.swap(out);
}

void Region::SubtractRect(const RECT& rect) {
  if (Empty(rect)) return;
  std::vector<RECT> out;
  for (const RECT& r : rects_) Cut(r, rect, out);
  rects_.swap(out);
}

void Region::Subtract(const Region& other) {
  for (const RECT& r : other.rects_) SubtractRect(r);
}

// Both differences are taken from the unchanged operands, hence the copies; *this is overwritten
// last.
void Region::Xor(const Region& other) {
  Region a = *this;
  a.Subtract(other);
  Region b = other;
  b.Subtract(*this);
  a.Union(b);
  *this = a;
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// Compares pixels and not lists: 0,0,10,10 equals the same square stored as two halves, since
// their Xor is empty.
bool Region::operator==(const Region& other) const {
  Region a = *this;
  a.Xor(other);
  return a.empty();
}

}  // namespace platform::gdi
