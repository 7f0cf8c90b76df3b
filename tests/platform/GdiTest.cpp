// GDI objects, shapes, colours, clipping and block transfers on memory DCs.
#include "platform/gui/gdi/Gdi.h"

#include "platform/base/HResult.h"
#include "platform/gui/gdi/Region.h"
#include "tests/platform/GdiTestSupport.h"
#include "tests/platform/TestColors.h"

#include <gtest/gtest.h>

using platform::gdi::Region;
using vorbel::test::MemoryCanvas;

namespace {


// Restores a system colour when the test ends.
class SysColorScope {
 public:
  // The old colour is read in the initialiser list, before the body changes it; reading it later
  // would save the new value.
  SysColorScope(int index, COLORREF value) : index_(index), old_(GetSysColor(index)) {
    SetSysColors(1, &index_, &value);
  }
  ~SysColorScope() { SetSysColors(1, &index_, &old_); }

 private:
  // Kept as a member because SetSysColors takes its indexes by address, in the destructor too.
  int index_;
  COLORREF old_;
};

TEST(GdiTest, RegionsStayDisjointThroughUnionSubtractAndXor) {
  Region r(RECT{0, 0, 10, 10});
  // The two squares share the 5 by 5 corner from (5, 5) to (10, 10). A union that merely appended
  // the second square would count those 25 pixels twice in the area below.
  r.UnionRect(RECT{5, 5, 15, 15});
  EXPECT_EQ(r.Complexity(), 3);
  EXPECT_TRUE(r.Contains(12, 12));
  // Inside the bounding box but in neither square: a region that fell back to its bounds would
  // fail here.
  EXPECT_FALSE(r.Contains(12, 2));
  int area = 0;
  for (const RECT& c : r.rects()) area += (c.right - c.left) * (c.bottom - c.top);
  EXPECT_EQ(area, 100 + 100 - 25);  // no pixel counted twice

  // This rectangle covers the whole bounding box, so every piece has to go, however the union was
  // cut up.
  r.SubtractRect(RECT{0, 0, 15, 15});
  EXPECT_TRUE(r.empty());

  Region a(RECT{0, 0, 4, 4});
  // The squares overlap from x = 2 to 4. Xor drops that strip and keeps 0 to 2 and 4 to 6, so (3,
  // 1) is out while the bounds still reach 6.
  a.Xor(Region(RECT{2, 0, 6, 4}));
  EXPECT_TRUE(a.Contains(0, 0));
  EXPECT_FALSE(a.Contains(3, 1));
  EXPECT_TRUE(a.Contains(5, 3));
  EXPECT_EQ(a.Bounds().right, 6);
}

TEST(GdiTest, RegionHandlesCombineAndAnswerTheirKind) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 0, 20, 10);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  // Across, a runs from 0 to 10 and b from 5 to 20, both with the same height. AND therefore keeps
  // 5 to 10, and DIFF, which is a without b, keeps 0 to 5. COPY takes a alone.
  struct Case {
    int mode;
    int kind;
    RECT box;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 0, 10, 10}},
      {RGN_OR, COMPLEXREGION, {0, 0, 20, 10}},
      {RGN_DIFF, SIMPLEREGION, {0, 0, 5, 10}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The same region receives every result, so each mode must replace what the one before it left
    // there.
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
    RECT box;
    GetRgnBox(out, &box);
    EXPECT_TRUE(EqualRect(&box, &c.box));
  }
  // RGN_AND needs both sources, so a null second one is an error and not an empty region.
  EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(out);
}

TEST(GdiTest, FillRectCoversExactlyTheRectangle) {
  MemoryCanvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{2, 3, 7, 9};
  EXPECT_NE(FillRect(c.dc(), &r, red), 0);
  EXPECT_EQ(c.At(2, 3), kRed);
  EXPECT_EQ(c.At(6, 8), kRed);
  EXPECT_EQ(c.At(7, 8), kWhite);  // right and bottom edges are outside
  EXPECT_EQ(c.At(6, 9), kWhite);
  EXPECT_EQ(c.At(1, 3), kWhite);
  DeleteObject(red);
}

TEST(GdiTest, SystemColourFlagIsResolvedWhenDrawnNotWhenCreated) {
  MemoryCanvas c(10, 10);
  // The flag marks the low bits as a system colour index instead of an RGB value.
  HBRUSH flagged = CreateSolidBrush(SYS_COLOR_INDEX_FLAG | COLOR_STATIC);
  {
    // The first fill happens while the colour is replaced, the second after the scope has put it
    // back. A brush that fixed its colour on creation could not match both.
    SysColorScope scope(COLOR_STATIC, RGB(1, 2, 3));
    RECT r{0, 0, 5, 5};
    FillRect(c.dc(), &r, flagged);
    EXPECT_EQ(c.At(1, 1), RGB(1, 2, 3));
  }
  RECT r{5, 5, 10, 10};
  FillRect(c.dc(), &r, flagged);
  EXPECT_EQ(c.At(6, 6), GetSysColor(COLOR_STATIC));
  // The index + 1 form of a brush, and the system colour brush.
  RECT r2{0, 5, 5, 10};
  // A small integer cast to a handle stands for a system colour. The one added keeps index 0 from
  // looking like a null brush.
  FillRect(c.dc(), &r2, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_HIGHLIGHT + 1)));
  EXPECT_EQ(c.At(1, 6), GetSysColor(COLOR_HIGHLIGHT));
  RECT r3{5, 0, 10, 5};
  FillRect(c.dc(), &r3, GetSysColorBrush(COLOR_ACTIVECAPTION));
  EXPECT_EQ(c.At(6, 1), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(GetSysColor(SYS_COLOR_INDEX_FLAG | COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
  EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_WINDOW)));  // ignored: owned by the system
  // The handle still names a brush after the DeleteObject above reported success.
  EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_WINDOW)), OBJ_BRUSH);
  DeleteObject(flagged);
}

TEST(GdiTest, LinesLeaveOutTheirEndPoint) {
  MemoryCanvas c(20, 20);
  MoveToEx(c.dc(), 2, 5, nullptr);
  LineTo(c.dc(), 10, 5);
  EXPECT_EQ(c.At(2, 5), kBlack);
  EXPECT_EQ(c.At(9, 5), kBlack);
  EXPECT_EQ(c.At(10, 5), kWhite);
  EXPECT_EQ(c.At(5, 4), kWhite);
  EXPECT_EQ(c.At(5, 6), kWhite);
  POINT pos;
  // MoveToEx hands back the position it replaces. The line left it at x = 10 although that pixel
  // was not painted, so a following LineTo would continue without a gap.
  MoveToEx(c.dc(), 0, 0, &pos);
  EXPECT_EQ(pos.x, 10);

  POINT pts[] = {{3, 8}, {3, 15}, {12, 15}};
  // Each segment leaves out its end, but the next one starts there, so the corner at (3, 15)
  // belongs to the second segment. Only the last point, (12, 15), stays unpainted.
  Polyline(c.dc(), pts, 3);
  EXPECT_EQ(c.At(3, 8), kBlack);
  EXPECT_EQ(c.At(3, 12), kBlack);
  EXPECT_EQ(c.At(8, 15), kBlack);
  EXPECT_EQ(c.At(12, 15), kWhite);
}

TEST(GdiTest, RectangleDrawsOutlineWithPenAndFillsWithBrush) {
  MemoryCanvas c(30, 30);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kBlue);
  HGDIOBJ oldPen = SelectObject(c.dc(), pen);
  HGDIOBJ oldBrush = SelectObject(c.dc(), brush);
  // Right and bottom are exclusive: a rectangle from 2 to 12 has its last outline column at 11,
  // and from 2 to 10 its last row at 9.
  Rectangle(c.dc(), 2, 2, 12, 10);
  EXPECT_EQ(c.At(2, 2), kRed);
  EXPECT_EQ(c.At(11, 9), kRed);  // outline on the last column and row inside
  EXPECT_EQ(c.At(12, 9), kWhite);
  EXPECT_EQ(c.At(6, 5), kBlue);

  // A null pen: the fill is one pixel smaller on the right and bottom.
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // With a pen the shape would reach 24; without one the fill stops at 23.
  Rectangle(c.dc(), 15, 15, 25, 25);
  EXPECT_EQ(c.At(15, 15), kBlue);
  EXPECT_EQ(c.At(23, 23), kBlue);
  EXPECT_EQ(c.At(24, 24), kWhite);

  // A hollow brush: outline only.
  SelectObject(c.dc(), pen);
  SelectObject(c.dc(), GetStockObject(HOLLOW_BRUSH));
  Rectangle(c.dc(), 2, 15, 12, 25);
  EXPECT_EQ(c.At(2, 20), kRed);
  EXPECT_EQ(c.At(6, 20), kWhite);

  // SelectObject returns the object it replaces, which shows that the red pen was still the
  // selected one. Both objects leave the DC before they are deleted.
  EXPECT_EQ(SelectObject(c.dc(), oldPen), pen);
  SelectObject(c.dc(), oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(GdiTest, RoundRectEllipseAndPolygonFillTheirInsideOnly) {
  MemoryCanvas c(40, 40);
  HBRUSH brush = CreateSolidBrush(kBlue);
  SelectObject(c.dc(), brush);
  RoundRect(c.dc(), 0, 0, 20, 20, 10, 10);
  EXPECT_EQ(c.At(10, 10), kBlue);
  EXPECT_EQ(c.At(0, 0), kWhite);  // the corner is cut
  // No pen was selected, so the outline comes from the DC's default black pen.
  EXPECT_EQ(c.At(10, 0), kBlack);

  Ellipse(c.dc(), 20, 0, 40, 20);
  EXPECT_EQ(c.At(30, 10), kBlue);
  // The ellipse has its centre at (30, 10) and a radius of 10. This point lies 9 away in both
  // directions, about 12.7 in all, and so falls outside.
  EXPECT_EQ(c.At(21, 1), kWhite);

  POINT tri[] = {{0, 39}, {20, 21}, {39, 39}};
  Polygon(c.dc(), tri, 3);
  // At y = 33 the triangle spans roughly x = 7 to 32, so 20 is well inside. At y = 22 its left
  // edge is near x = 19, which leaves (2, 22) out although it is within the bounding box.
  EXPECT_EQ(c.At(20, 33), kBlue);
  EXPECT_EQ(c.At(2, 22), kWhite);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(GdiTest, DashedPenLeavesGaps) {
  MemoryCanvas c(40, 5);
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(160, 160, 160));
  SelectObject(c.dc(), dashed);
  MoveToEx(c.dc(), 0, 2, nullptr);
  LineTo(c.dc(), 40, 2);
  int on = 0;
  for (int x = 0; x < 40; ++x) on += c.At(x, 2) == RGB(160, 160, 160);
  // The bounds are loose on purpose: the exact dash pattern is left open, but the line must show
  // both dashes and gaps over its 40 pixels.
  EXPECT_GT(on, 10);
  EXPECT_LT(on, 40);
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(dashed);
}

TEST(GdiTest, InvertAndFocusRectAreUndoneByRepeating) {
  MemoryCanvas c(20, 20);
  RECT r{2, 2, 12, 12};
  InvertRect(c.dc(), &r);
  EXPECT_EQ(c.At(5, 5), kBlack);
  InvertRect(c.dc(), &r);
  EXPECT_EQ(c.At(5, 5), kWhite);

  // The focus rectangle is drawn by inverting, so the second call with the same rectangle erases
  // it. A caller that changed the rectangle in between would leave dots behind.
  DrawFocusRect(c.dc(), &r);
  EXPECT_GT(c.Ink(RECT{2, 2, 12, 3}), 2);
  EXPECT_LT(c.Ink(RECT{2, 2, 12, 3}), 10);  // dotted
  // The interior is untouched; only the one pixel wide border is drawn.
  EXPECT_EQ(c.Ink(RECT{3, 3, 11, 11}), 0);
  DrawFocusRect(c.dc(), &r);
  EXPECT_EQ(c.Ink(RECT{0, 0, 20, 20}), 0);
}

TEST(GdiTest, GradientRunsFromTheFirstColourToTheSecond) {
  MemoryCanvas c(101, 10);
  // Channels of a TRIVERTEX are 16 bits wide, so full red is 0xFF00. The right edge, 101, is
  // exclusive: the columns are 0 to 100, and 50 is the exact middle, where both colours are near
  // half.
  TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {101, 10, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(GradientFill(c.dc(), v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  COLORREF left = c.At(0, 5), mid = c.At(50, 5), right = c.At(100, 5);
  EXPECT_GE(GetRValue(left), 250);
  EXPECT_LE(GetBValue(left), 5);
  EXPECT_GE(GetBValue(right), 250);
  EXPECT_NEAR(GetRValue(mid), 128, 8);
  EXPECT_NEAR(GetBValue(mid), 128, 8);

  // The mesh names vertex 7 while only two are passed, so the call must refuse it before reading
  // past the array.
  GRADIENT_RECT bad{0, 7};
  EXPECT_FALSE(GradientFill(c.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GdiTest, ClippingKeepsDrawingInsideAndSaveDcRestoresIt) {
  MemoryCanvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 20, 20};
  int saved = SaveDC(c.dc());
  EXPECT_EQ(IntersectClipRect(c.dc(), 5, 5, 15, 15), SIMPLEREGION);
  // The hole makes the region complex, but it lies inside the 5 to 15 square, so the clip box read
  // below does not change.
  EXPECT_EQ(ExcludeClipRect(c.dc(), 8, 8, 10, 10), COMPLEXREGION);
  RECT box;
  GetClipBox(c.dc(), &box);
  RECT expected{5, 5, 15, 15};
  EXPECT_TRUE(EqualRect(&box, &expected));
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.At(4, 4), CLR_INVALID);  // reading is clipped too
  // The clip has to be lifted before the pixels outside it can be read. The checks after this see
  // what the fill left: the square painted, the hole and the surroundings white.
  ASSERT_TRUE(RestoreDC(c.dc(), saved));
  EXPECT_EQ(c.At(4, 4), kWhite);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(9, 9), kWhite);
  EXPECT_EQ(c.At(14, 14), kRed);
  EXPECT_EQ(c.At(15, 15), kWhite);
  // Restoring a level also removes it from the stack, so the first level cannot be restored twice.
  EXPECT_FALSE(RestoreDC(c.dc(), 1));  // nothing saved any more

  HRGN rgn = CreateRectRgn(0, 0, 3, 3);
  EXPECT_EQ(SelectClipRgn(c.dc(), rgn), SIMPLEREGION);
  DeleteObject(rgn);  // the DC keeps its own copy
  FillRect(c.dc(), &all, red);
  // A null region removes the clip altogether, so the pixel at (4, 4) can be read again.
  SelectClipRgn(c.dc(), nullptr);
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_EQ(c.At(4, 4), kWhite);
  DeleteObject(red);
}

TEST(GdiTest, ViewportOriginMovesDrawingButNotTheClip) {
  MemoryCanvas c(20, 20);
  SetViewportOrgEx(c.dc(), 10, 10, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 2, 2};
  FillRect(c.dc(), &r, red);
  // Reading goes through the origin as drawing does: logical (0, 0) is device (10, 10) here. Once
  // the origin is back at zero, the same pixel is found at (10, 10).
  EXPECT_EQ(c.At(0, 0), kRed);  // logical coordinates
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  EXPECT_EQ(c.At(10, 10), kRed);
  EXPECT_EQ(c.At(0, 0), kWhite);
  DeleteObject(red);
}

TEST(GdiTest, BlockTransfersApplyTheirRasterOperation) {
  // The results follow bit by bit from the three colours: red OR blue gives (255, 0, 255), red AND
  // blue gives black, and green XOR blue gives (0, 255, 255). DSTINVERT uses blue alone and turns
  // it to yellow.
  struct Case {
    DWORD rop;
    COLORREF expected;  // source red, destination blue, brush green
  } cases[] = {
      {SRCCOPY, kRed},
      {SRCPAINT, RGB(255, 0, 255)},
      {SRCAND, RGB(0, 0, 0)},
      {SRCINVERT, RGB(255, 0, 255)},
      {NOTSRCCOPY, RGB(0, 255, 255)},
      {DSTINVERT, RGB(255, 255, 0)},
      {PATCOPY, RGB(0, 255, 0)},
      {PATINVERT, RGB(0, 255, 255)},
      {BLACKNESS, kBlack},
      {WHITENESS, kWhite},
  };
  MemoryCanvas src(4, 4);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 4, 4};
  FillRect(src.dc(), &all, red);
  HBRUSH blue = CreateSolidBrush(kBlue);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    // A fresh destination for each case, so no operation works on the result of the one before.
    MemoryCanvas dst(4, 4);
    FillRect(dst.dc(), &all, blue);
    SelectObject(dst.dc(), green);
    // Only the inner 2 by 2 block is the target, which leaves the corners (0, 0) and (3, 3) to
    // show that nothing is written beyond it.
    ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, c.rop));
    EXPECT_EQ(dst.At(1, 1), c.expected);
    EXPECT_EQ(dst.At(0, 0), kBlue);
    EXPECT_EQ(dst.At(3, 3), kBlue);
    // The green brush is shared by all cases, so it is taken out of each DC before that canvas
    // goes.
    SelectObject(dst.dc(), GetStockObject(WHITE_BRUSH));
  }
  // PatBlt has no source DC, so an operation that reads one is refused; so is a BitBlt with
  // SRCCOPY and a null source.
  EXPECT_FALSE(PatBlt(src.dc(), 0, 0, 1, 1, SRCCOPY));  // needs a source
  EXPECT_FALSE(BitBlt(src.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(green);
}

TEST(GdiTest, StretchAndTransparentBlt) {
  MemoryCanvas src(2, 1);
  SetPixel(src.dc(), 0, 0, kRed);
  SetPixel(src.dc(), 1, 0, kBlue);
  MemoryCanvas dst(8, 4);
  // Each source pixel becomes a 4 by 4 block. Columns 3 and 4, on either side of the seam, must
  // hold the pure colours, so no blending is allowed.
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 8, 4, src.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(3, 3), kRed);
  EXPECT_EQ(dst.At(4, 0), kBlue);
  EXPECT_EQ(dst.At(7, 3), kBlue);

  MemoryCanvas dst2(2, 1);
  // Blue is the transparent colour: the blue pixel is skipped and the white of the destination
  // stays.
  ASSERT_TRUE(TransparentBlt(dst2.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 2, 1, kBlue));
  EXPECT_EQ(dst2.At(0, 0), kRed);
  EXPECT_EQ(dst2.At(1, 0), kWhite);

  // Overlapping source and destination (scrolling a picture by one pixel).
  ASSERT_TRUE(BitBlt(src.dc(), 1, 0, 1, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(src.At(1, 0), kRed);
}

TEST(GdiTest, ObjectsReportThemselvesAndBadHandlesFailCleanly) {
  HPEN pen = CreatePen(PS_DASH, 1, kRed);
  LOGPEN lp{};
  // The return value is the number of bytes written, which for a pen is the whole LOGPEN.
  ASSERT_EQ(GetObject(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, kRed);
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);

  HBITMAP bm = CreateBitmap(5, 3, 1, 1, nullptr);
  BITMAP info{};
  GetObject(bm, sizeof(info), &info);
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  EXPECT_EQ(info.bmBitsPixel, 1);

  EXPECT_TRUE(DeleteObject(pen));
  // A deleted handle must be recognised as dead: the second deletion fails with an error code, and
  // the object type reads as 0.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetObjectType(pen), 0u);
  RECT r{0, 0, 1, 1};
  // A made-up value that no create call returned; it must be looked up and refused, not followed
  // as a pointer.
  EXPECT_EQ(FillRect(reinterpret_cast<HDC>(0x1234), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An empty width and one far too large both give null instead of a bitmap.
  EXPECT_EQ(CreateBitmap(0, 3, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(100000, 3, 1, 32, nullptr), nullptr);

  // A pen deleted while selected keeps drawing until it is replaced.
  MemoryCanvas c(10, 3);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(c.dc(), red);
  DeleteObject(red);
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 5, 1);
  EXPECT_EQ(c.At(2, 1), kRed);
  // Putting the old pen back ends the last use of the deleted one.
  SelectObject(c.dc(), old);
  DeleteObject(bm);
}

TEST(GdiTest, MemoryDcDrawsIntoTheSelectedBitmapOnly) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  HBITMAP a = CreateCompatibleBitmap(dc, 4, 4);
  HBITMAP b = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ first = SelectObject(dc, a);
  PatBlt(dc, 0, 0, 4, 4, WHITENESS);
  SelectObject(dc, b);
  PatBlt(dc, 0, 0, 4, 4, BLACKNESS);
  // The white is still there when the first bitmap comes back, so the black went only into the
  // second one.
  SelectObject(dc, a);
  EXPECT_EQ(GetPixel(dc, 1, 1), kWhite);
  // For a memory DC the horizontal resolution is the width of the selected bitmap.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4);
  // The DC's first bitmap goes back in, so neither of the test's own bitmaps is selected when it
  // is deleted.
  SelectObject(dc, first);
  DeleteDC(dc);
  DeleteObject(a);
  DeleteObject(b);
}

TEST(GdiTest, EdgesAndFrameControlsUseTheSystemColours) {
  MemoryCanvas c(60, 30);
  RECT r{0, 0, 20, 20};
  // BF_MIDDLE fills the face, and BF_ADJUST shrinks the rectangle passed in to what the edge
  // leaves free. A raised edge is two pixels wide, so 0 to 20 becomes 2 to 18 on both axes.
  DrawEdge(c.dc(), &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(c.At(19, 19), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.At(10, 10), GetSysColor(COLOR_BTNFACE));
  RECT inner{2, 2, 18, 18};
  EXPECT_TRUE(EqualRect(&r, &inner));

  RECT b{20, 0, 40, 20};
  DrawFrameControl(c.dc(), &b, DFC_BUTTON, DFCS_BUTTONPUSH);
  COLORREF normal = c.At(20, 0);
  // Drawn over the unpushed button in the same place: the corner must change, as the edge is
  // reversed, while the face keeps its colour.
  DrawFrameControl(c.dc(), &b, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  EXPECT_NE(c.At(20, 0), normal);
  EXPECT_EQ(c.At(30, 10), GetSysColor(COLOR_BTNFACE));

  RECT check{40, 0, 55, 15};
  DrawFrameControl(c.dc(), &check, DFC_BUTTON, DFCS_BUTTONCHECK);
  // The empty box already has ink from its border, so the mark is proved by comparing the two
  // counts and not by looking for ink at all.
  int empty = c.Ink(check, GetSysColor(COLOR_WINDOW));
  DrawFrameControl(c.dc(), &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_GT(c.Ink(check, GetSysColor(COLOR_WINDOW)), empty);
}

}  // namespace
