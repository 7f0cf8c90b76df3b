// Painting windows: update regions, WM_PAINT and WM_ERASEBKGND, paint and
// window DCs, clipping between parents and children, scrolling.
#include "platform/gui/gdi/Painting.h"

#include "platform/gui/Geometry.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/PaintDC.h"
#include "tests/platform/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using platform::gdi::OffscreenScreen;
using vorbel::test::MakePaintWindow;
using vorbel::test::PumpMessages;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct PaintLog {
  int paints = 0;
  int erases = 0;
  std::vector<RECT> rects;
  BOOL lastErase = FALSE;
};

// A handler that fills what it is asked to paint with one colour. WM_ERASEBKGND
// gets `eraseAnswer`, or the default handling when it is negative.
vorbel::test::PaintHandler Filler(PaintLog* log, COLORREF color, int eraseAnswer = -1) {
  return [=](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg == WM_ERASEBKGND) {
      ++log->erases;
      if (eraseAnswer < 0) return false;
      *r = eraseAnswer;
      return true;
    }
    if (msg != WM_PAINT) return false;
    ++log->paints;
    CPaintDC dc(h);
    log->rects.push_back(dc.m_ps.rcPaint);
    log->lastErase = dc.m_ps.fErase;
    CRect rc;
    GetClientRect(h, &rc);
    dc.FillSolidRect(rc, color);
    *r = 0;
    return true;
  };
}

COLORREF ScreenPixel(int x, int y) {
  HBITMAP shot = OffscreenScreen::Capture();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return c;
}

class WindowPaintTest : public ::testing::Test {
 protected:
  void SetUp() override { OffscreenScreen::Start(); }
  void TearDown() override {
    for (HWND h : windows_) DestroyWindow(h);
    PumpMessages();
  }
  HWND Track(HWND h) {
    EXPECT_NE(h, nullptr);
    windows_.push_back(h);
    return h;
  }
  std::vector<HWND> windows_;
};

TEST_F(WindowPaintTest, InvalidationQueuesOnePaintWithTheUnionOfTheRectangles) {
  PaintLog log;
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, Filler(&log, kRed, 0)));
  EXPECT_EQ(PumpMessages(), 1);  // a new visible window paints once
  EXPECT_EQ(log.paints, 1);
  RECT none;
  EXPECT_FALSE(GetUpdateRect(hwnd, &none, FALSE));

  RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, FALSE);
  RECT pending;
  ASSERT_TRUE(GetUpdateRect(hwnd, &pending, FALSE));
  RECT both{10, 10, 70, 80};
  EXPECT_TRUE(EqualRect(&pending, &both));
  EXPECT_EQ(PumpMessages(), 1);
  ASSERT_EQ(log.paints, 2);
  EXPECT_TRUE(EqualRect(&log.rects.back(), &both));
  EXPECT_EQ(log.erases, 1);  // only the first paint asked to erase

  InvalidateRect(hwnd, nullptr, TRUE);
  PumpMessages();
  EXPECT_EQ(log.erases, 2);
  EXPECT_TRUE(log.lastErase);  // WM_ERASEBKGND answered 0: still to be erased

  InvalidateRect(hwnd, &a, FALSE);
  ValidateRect(hwnd, nullptr);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  PumpMessages();
  EXPECT_TRUE(IsRectEmpty(&log.rects.back()));

  EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(0x7777000), nullptr, FALSE));
}

TEST_F(WindowPaintTest, PaintWindowNowPaintsOnlyAnInvalidWindow) {
  PaintLog log;
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, Filler(&log, kRed, 1)));
  ASSERT_TRUE(platform::gdi::PaintWindowNow(hwnd));
  EXPECT_EQ(log.paints, 1);
  platform::gdi::PaintWindowNow(hwnd);
  EXPECT_EQ(log.paints, 1);
  InvalidateRect(hwnd, nullptr, TRUE);
  platform::gdi::PaintWindowNow(hwnd);
  EXPECT_EQ(log.paints, 2);
  EXPECT_FALSE(log.lastErase);
  PumpMessages();  // the queued WM_PAINT finds nothing left to paint
  EXPECT_EQ(ScreenPixel(50, 50), kRed);
}

TEST_F(WindowPaintTest, DrawingOutsideTheUpdateRegionIsClipped) {
  COLORREF color = kRed;
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                    [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
                                      if (msg != WM_PAINT) return false;
                                      CPaintDC dc(h);
                                      dc.FillSolidRect(0, 0, 100, 100, color);
                                      *r = 0;
                                      return true;
                                    }));
  PumpMessages();
  color = kBlue;
  RECT part{0, 0, 50, 50};
  InvalidateRect(hwnd, &part, FALSE);
  PumpMessages();
  EXPECT_EQ(ScreenPixel(10, 10), kBlue);
  EXPECT_EQ(ScreenPixel(80, 80), kRed);
}

TEST_F(WindowPaintTest, DefaultPaintingErasesWithTheClassBrushAndDrawsBorders) {
  HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200));
  HWND child = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 50, 50));
  ASSERT_TRUE(parent && child);
  EXPECT_EQ(ScreenPixel(100, 100), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ScreenPixel(20, 20), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(ScreenPixel(69, 40), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(ScreenPixel(40, 40), GetSysColor(COLOR_WINDOW));
}

TEST_F(WindowPaintTest, ChildrenAreClippedOnlyWhenTheParentAsks) {
  for (DWORD clip : {DWORD{0}, WS_CLIPCHILDREN}) {
    SCOPED_TRACE(clip);
    PaintLog parentLog, childLog;
    HWND parent =
        Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE | clip, 0, 0, 200, 200, Filler(&parentLog, kRed)));
    HWND child =
        Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, Filler(&childLog, kBlue)));
    PumpMessages();
    EXPECT_EQ(ScreenPixel(75, 75), kBlue);
    int before = childLog.paints;
    InvalidateRect(parent, nullptr, TRUE);
    PumpMessages();
    // Without WS_CLIPCHILDREN the parent paints over the child, which is invalidated too.
    EXPECT_EQ(childLog.paints - before, clip ? 0 : 1);
    EXPECT_EQ(ScreenPixel(75, 75), kBlue);
    EXPECT_EQ(ScreenPixel(10, 10), kRed);
    DestroyWindow(child);
    DestroyWindow(parent);
    PumpMessages();
  }
}

TEST_F(WindowPaintTest, MovingAChildRepaintsWhatItLeft) {
  PaintLog parentLog, childLog;
  HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, Filler(&parentLog, kRed)));
  HWND child = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, Filler(&childLog, kBlue)));
  PumpMessages();
  EXPECT_EQ(ScreenPixel(10, 10), kBlue);
  MoveWindow(child, 100, 100, 50, 50, TRUE);
  EXPECT_EQ(ScreenPixel(10, 10), kRed);
  EXPECT_EQ(ScreenPixel(120, 120), kBlue);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(ScreenPixel(120, 120), kRed);
  ShowWindow(child, SW_SHOW);
  EXPECT_EQ(ScreenPixel(120, 120), kBlue);
  DestroyWindow(child);
  EXPECT_EQ(ScreenPixel(120, 120), kRed);
  // Moving the top-level window alone repaints nothing.
  int paints = parentLog.paints;
  MoveWindow(parent, 10, 10, 200, 200, TRUE);
  EXPECT_EQ(ScreenPixel(15, 15), kRed);
  EXPECT_EQ(ScreenPixel(5, 5), GetSysColor(COLOR_BACKGROUND));
  EXPECT_EQ(parentLog.paints, paints);
}

TEST_F(WindowPaintTest, ClientDcDrawsNowAndNotOnHiddenWindows) {
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100));
  PumpMessages();
  {
    CClientDC dc(hwnd);
    dc.FillSolidRect(0, 0, 10, 10, kRed);
    EXPECT_EQ(dc.GetPixel(5, 5), kRed);
  }
  EXPECT_EQ(ScreenPixel(5, 5), kRed);
  HWND hidden = Track(MakePaintWindow(nullptr, WS_POPUP, 200, 200, 100, 100));
  CClientDC dc(hidden);
  dc.FillSolidRect(0, 0, 10, 10, kRed);
  EXPECT_EQ(dc.GetPixel(5, 5), CLR_INVALID);  // nothing of a hidden window is drawn
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x7777000)), nullptr);
  HDC screen = GetDC(nullptr);
  EXPECT_NE(screen, nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST_F(WindowPaintTest, ScrollWindowExMovesPixelsAndInvalidatesTheRest) {
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                    [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
                                      if (msg != WM_PAINT) return false;
                                      CPaintDC dc(h);
                                      dc.FillSolidRect(0, 0, 100, 100, RGB(255, 255, 255));
                                      dc.FillSolidRect(0, 40, 100, 10, kRed);  // a stripe at y 40..49
                                      *r = 0;
                                      return true;
                                    }));
  PumpMessages();
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT updateRect;
  EXPECT_EQ(ScrollWindowEx(hwnd, 0, -20, nullptr, nullptr, update, &updateRect, 0), SIMPLEREGION);
  RECT expected{0, 80, 100, 100};
  EXPECT_TRUE(EqualRect(&updateRect, &expected));
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));  // not without SW_INVALIDATE
  {
    CClientDC dc(hwnd);
    EXPECT_EQ(dc.GetPixel(50, 25), kRed);
    EXPECT_EQ(dc.GetPixel(50, 45), RGB(255, 255, 255));
  }
  ScrollWindowEx(hwnd, 0, 10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
  RECT pending;
  ASSERT_TRUE(GetUpdateRect(hwnd, &pending, FALSE));
  RECT top{0, 0, 100, 10};
  EXPECT_TRUE(EqualRect(&pending, &top));
  DeleteObject(update);
}

}  // namespace
