/*
 * Checks the rectangle functions for hit testing, combining, moving and subtracting, including
 * empty and null arguments. Results are compared through one small helper that wraps EqualRect.
 */
#include "platform/gui/Rect.h"

#include <gtest/gtest.h>

namespace {

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

}  // namespace

TEST(RectTest, PointsOnTheRightAndBottomEdgesAreOutside) {
  RECT r;
  SetRect(&r, 10, 20, 30, 40);
  // Left and top are inside, right and bottom are not: x runs from 10 to 29 and y from 20 to 39.
  struct Case {
    POINT pt;
    bool inside;
  } cases[] = {{{10, 20}, true}, {{29, 39}, true}, {{30, 25}, false}, {{15, 40}, false}, {{9, 25}, false}};
  for (auto& c : cases) EXPECT_EQ(PtInRect(&r, c.pt) != FALSE, c.inside) << c.pt.x << "," << c.pt.y;
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(RectTest, IntersectUnionOffsetInflate) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_TRUE(Same(out, RECT{5, 5, 10, 10}));
  RECT far{50, 50, 60, 60};
  EXPECT_FALSE(IntersectRect(&out, &a, &far));
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_TRUE(UnionRect(&out, &a, &b));
  EXPECT_TRUE(Same(out, RECT{0, 0, 20, 20}));
  RECT empty{3, 3, 3, 9};
  EXPECT_TRUE(UnionRect(&out, &empty, &a));  // an empty rectangle adds nothing
  EXPECT_TRUE(Same(out, a));
  OffsetRect(&out, 5, -2);
  EXPECT_TRUE(Same(out, RECT{5, -2, 15, 8}));
  // Each side moves outwards, so the width grows by 2 and the height by 4.
  InflateRect(&out, 1, 2);
  EXPECT_TRUE(Same(out, RECT{4, -4, 16, 10}));
  EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
}

TEST(RectTest, SubtractRemovesOnlyAWholeSide) {
  RECT a{0, 0, 10, 10}, out;
  RECT top{0, 0, 10, 4};
  EXPECT_TRUE(SubtractRect(&out, &a, &top));
  EXPECT_TRUE(Same(out, RECT{0, 4, 10, 10}));
  // Cutting out the middle would leave a ring, which one rectangle can't describe, so the source
  // comes back whole.
  RECT middle{2, 2, 8, 8};
  EXPECT_TRUE(SubtractRect(&out, &a, &middle));
  EXPECT_TRUE(Same(out, a));
  RECT all{-1, -1, 11, 11};
  EXPECT_FALSE(SubtractRect(&out, &a, &all));
}
