// The framework wrappers: CDC with CPen/CBrush/CFont/CBitmap/CRgn, CImageList,
// temporary wrappers, and CRect/CPoint/CSize.
#include "platform/gui/gdi/DC.h"

#include "platform/gui/Rect.h"
#include "platform/gui/gdi/ImageList.h"
#include "platform/gui/gdi/ScopedSelect.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(DCTest, RectPointAndSizeHelpers) {
  CRect r(10, 20, 50, 80);
  EXPECT_EQ(r.Width(), 40);
  EXPECT_EQ(r.Height(), 60);
  EXPECT_EQ(r.CenterPoint(), CPoint(30, 50));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  // BottomRight() hands back a reference into r, so the assignment moves the corner itself: r
  // becomes (10, 20, 60, 90), which gives the 50 by 70 size.
  r.BottomRight() = CPoint(60, 90);
  EXPECT_EQ(r.Size(), CSize(50, 70));
  r.DeflateRect(5, 5);
  EXPECT_EQ(r, CRect(15, 25, 55, 85));
  r.OffsetRect(-15, -25);
  EXPECT_EQ(r, CRect(0, 0, 40, 60));
  EXPECT_TRUE(r.PtInRect(CPoint(0, 0)));
  // Right and bottom edges lie outside the rectangle, so with a right edge of 40 the last x inside
  // is 39.
  EXPECT_FALSE(r.PtInRect(CPoint(40, 10)));
  // An intersection takes the larger left and top and the smaller right and bottom; the union
  // below takes the opposite.
  EXPECT_EQ(r & CRect(20, 20, 100, 100), CRect(20, 20, 40, 60));
  EXPECT_EQ(r | CRect(50, 50, 70, 70), CRect(0, 0, 70, 70));
  EXPECT_TRUE((r & CRect(100, 100, 110, 110)).IsRectEmpty());
  CRect n(5, 5, 1, 1);
  n.NormalizeRect();
  EXPECT_EQ(n, CRect(1, 1, 5, 5));
  n.MoveToXY(10, 10);
  EXPECT_EQ(n, CRect(10, 10, 14, 14));
  EXPECT_EQ(CPoint(1, 2) + CSize(3, 4), CPoint(4, 6));
  // The coordinates are packed as 16-bit halves. The low half must be read back with its sign, or
  // -3 would come out as 65533.
  EXPECT_EQ(CPoint(static_cast<LPARAM>(MAKELPARAM(-3, 7))), CPoint(-3, 7));
}

TEST(DCTest, DrawsThroughTheWrappersAndRestoresSelections) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 40, 40));
  CBitmap* oldBitmap = dc.SelectObject(&bitmap);
  ASSERT_NE(oldBitmap, nullptr);
  dc.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(39, 39), RGB(255, 255, 255));

  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush brush(RGB(0, 0, 255));
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  // The pen draws the border and the brush fills the inside. The right and bottom edges are left
  // out, so the square covers 2 to 11.
  dc.Rectangle(CRect(2, 2, 12, 12));
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(6, 6), RGB(0, 0, 255));
  // Selecting returns a wrapper for what was replaced, here the red pen. The handles are compared,
  // not the wrapper addresses.
  EXPECT_EQ(dc.SelectObject(oldPen)->m_hObject, pen.m_hObject);
  dc.SelectObject(oldBrush);

  // The first colour draws the left and top edges, the second the right and bottom ones. The
  // inside is not filled, so (25, 25) keeps the white background.
  dc.Draw3dRect(CRect(20, 20, 30, 30), RGB(0, 255, 0), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(20, 20), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(29, 29), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(25, 25), RGB(255, 255, 255));

  CFont font;
  // The size is in tenths of a point: 80 is 8 points, and 8 * 192 / 72 = 21.3 gives 21. The minus
  // sign asks for character height, not cell height.
  ASSERT_TRUE(font.CreatePointFont(80, u"Tahoma", &dc));
  LOGFONT lf{};
  font.GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -21);  // 8 points at 192 pixels an inch
  CFont* oldFont = dc.SelectObject(&font);
  CSize extent = dc.GetTextExtent(CString(u"Hello"));
  EXPECT_GT(extent.cx, 20);
  dc.SelectObject(oldFont);

  // Locals are destroyed in reverse order, so the bitmap goes before dc and must be out of it by
  // then.
  dc.SelectObject(oldBitmap);
  // The old-object pointers above may be temporary wrappers, so they must not be used after this
  // call.
  CDC::DeleteTempMap();
}

// The guard puts back what it replaced on every way out, in reverse order
// when nested, and a null object leaves the selection alone.
TEST(DCTest, ScopedSelectPutsBackWhatItReplaced) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ firstPen = GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ firstBrush = GetCurrentObject(dc, OBJ_BRUSH);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HBRUSH fill = CreateSolidBrush(RGB(0, 255, 0));
  {
    platform::gui::ScopedSelect outer(dc, red);
    EXPECT_EQ(outer.previous(), firstPen);
    platform::gui::ScopedSelect brush(dc, fill);
    {
      platform::gui::ScopedSelect inner(dc, blue);
      EXPECT_EQ(inner.previous(), red);
      EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), blue);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), fill);
    platform::gui::ScopedSelect none(dc, nullptr);
    EXPECT_EQ(none.previous(), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), firstPen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), firstBrush);

  // The wrappers: a CDC and a CGdiObject, and a throw that leaves the scope.
  CDC wrapped;
  ASSERT_TRUE(wrapped.CreateCompatibleDC(nullptr));
  CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ before = GetCurrentObject(wrapped.GetSafeHdc(), OBJ_PEN);
  // The guard's destructor runs while the exception unwinds, before EXPECT_THROW catches it, so
  // the old pen is back by the check below.
  EXPECT_THROW(
      {
        platform::gui::ScopedSelect select(wrapped, &pen);
        EXPECT_EQ(GetCurrentObject(wrapped.GetSafeHdc(), OBJ_PEN), pen.m_hObject);
        throw 1;
      },
      int);
  EXPECT_EQ(GetCurrentObject(wrapped.GetSafeHdc(), OBJ_PEN), before);

  DeleteDC(dc);
  DeleteObject(red);
  DeleteObject(blue);
  DeleteObject(fill);
}

TEST(DCTest, FromHandleWrappersDoNotOwnTheirHandles) {
  HDC hdc = CreateCompatibleDC(nullptr);
  CDC* temp = CDC::FromHandle(hdc);
  // While the temporary map holds a wrapper, the same handle gives the same pointer.
  EXPECT_EQ(temp, CDC::FromHandle(hdc));
  EXPECT_EQ(temp->GetSafeHdc(), hdc);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  CPen::FromHandle(pen);
  // From here temp dangles; the checks below therefore go through the raw handles.
  CDC::DeleteTempMap();
  EXPECT_EQ(GetObjectType(hdc), OBJ_MEMDC);  // still alive
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  {
    CDC owner;
    owner.Attach(hdc);
  }
  EXPECT_EQ(GetObjectType(hdc), 0u);  // the owning wrapper deleted it
  DeleteObject(pen);
  EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);

  // Wrappers left at the end of a thread do not take their handles along.
  HDC other = CreateCompatibleDC(nullptr);
  // The thread leaves its wrapper behind on purpose, and join() makes sure the thread has ended
  // before the handle is checked.
  std::thread([other] { CDC::FromHandle(other); }).join();
  EXPECT_EQ(GetObjectType(other), OBJ_MEMDC);
  DeleteDC(other);
}

TEST(DCTest, ImageListWrapperCopiesAndDraws) {
  CImageList list;
  ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap strip;
  // The strip is 8 by 4, two 4 by 4 images side by side. One Add therefore returns index 0, the
  // first new image, and raises the count to 2.
  strip.CreateCompatibleBitmap(&dc, 8, 4);
  CBitmap* old = dc.SelectObject(&strip);
  dc.FillSolidRect(0, 0, 4, 4, RGB(255, 0, 0));
  dc.FillSolidRect(4, 0, 4, 4, RGB(0, 255, 0));
  dc.SelectObject(old);
  // No pixel of the strip has the mask colour, so both images stay fully opaque.
  EXPECT_EQ(list.Add(&strip, RGB(1, 2, 3)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);
  CImageList copy;
  ASSERT_TRUE(copy.Create(&list));
  // Shrinking the source shows that the copy holds images of its own.
  list.Remove(0);
  EXPECT_EQ(copy.GetImageCount(), 2);

  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&dc, 10, 10);
  old = dc.SelectObject(&canvas);
  // Image 1 is the green half. Drawn at (3, 3) it covers 3 to 6 both ways, so (4, 4) lies inside
  // it.
  EXPECT_TRUE(copy.Draw(&dc, 1, CPoint(3, 3), ILD_TRANSPARENT));
  EXPECT_EQ(dc.GetPixel(4, 4), RGB(0, 255, 0));
  dc.SelectObject(old);
  CDC::DeleteTempMap();
}

}  // namespace
