// Painting windows: update regions, WM_PAINT and WM_ERASEBKGND, paint and
// window DCs, clipping between parents and children, scrolling.
#include "platform/gui/gdi/Painting.h"

#include "platform/gui/Geometry.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/PaintDC.h"
#include "tests/platform/PaintTestSupport.h"
#include "tests/platform/TestColors.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using platform::gdi::OffscreenScreen;
using vorbel::test::MakePaintWindow;
using vorbel::test::PumpMessages;

namespace {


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

COLORREF CapturedPixel(int x, int y) {
  HBITMAP shot = OffscreenScreen::Capture();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return c;
}

// Dispatches what is queued, as a thread's message loop does, with no
// painting call of its own; answers how many WM_PAINTs came.
int DispatchQueued() {
  int paints = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_PAINT) ++paints;
    DispatchMessage(&msg);
  }
  return paints;
}

int g_defaultPaints = 0;

LRESULT CountingDefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) ++g_defaultPaints;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A class whose procedure leaves everything to DefWindowProc.
LPCTSTR DefaultProcClass(LPCTSTR name, HBRUSH background) {
  WNDCLASS wc{};
  wc.lpfnWndProc = CountingDefaultProc;
  wc.lpszClassName = name;
  wc.hbrBackground = background;
  RegisterClass(&wc);  // a second registration of the same name fails harmlessly
  return name;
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
  EXPECT_EQ(CapturedPixel(50, 50), kRed);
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
  EXPECT_EQ(CapturedPixel(10, 10), kBlue);
  EXPECT_EQ(CapturedPixel(80, 80), kRed);
}

TEST_F(WindowPaintTest, DefaultPaintingErasesWithTheClassBrushAndDrawsBorders) {
  HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200));
  HWND child = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 50, 50));
  ASSERT_TRUE(parent && child);
  EXPECT_EQ(CapturedPixel(100, 100), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(CapturedPixel(20, 20), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(CapturedPixel(69, 40), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(CapturedPixel(40, 40), GetSysColor(COLOR_WINDOW));
}

TEST_F(WindowPaintTest, ChildrenAreClippedOnlyWhenTheParentAsks) {
  for (DWORD clip : {DWORD{0}, DWORD{WS_CLIPCHILDREN}}) {
    SCOPED_TRACE(clip);
    PaintLog parentLog, childLog;
    HWND parent =
        Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE | clip, 0, 0, 200, 200, Filler(&parentLog, kRed)));
    HWND child =
        Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, Filler(&childLog, kBlue)));
    PumpMessages();
    EXPECT_EQ(CapturedPixel(75, 75), kBlue);
    int before = childLog.paints;
    InvalidateRect(parent, nullptr, TRUE);
    PumpMessages();
    // Without WS_CLIPCHILDREN the parent paints over the child, which is invalidated too.
    EXPECT_EQ(childLog.paints - before, clip ? 0 : 1);
    EXPECT_EQ(CapturedPixel(75, 75), kBlue);
    EXPECT_EQ(CapturedPixel(10, 10), kRed);
    DestroyWindow(child);
    DestroyWindow(parent);
    PumpMessages();
  }
}

TEST_F(WindowPaintTest, TheMessageLoopPaintsParentsBeforeTheirChildren) {
  // The child's paint is queued before its parent's: the loop must still
  // paint the parent first, or the parent would cover the child.
  PaintLog parentLog, childLog, grandLog;
  HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, Filler(&parentLog, kRed)));
  HWND child = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 20, 20, 150, 150, Filler(&childLog, kRed)));
  HWND grand = Track(MakePaintWindow(child, WS_CHILD | WS_VISIBLE, 30, 30, 50, 50, Filler(&grandLog, kBlue)));
  DispatchQueued();
  ASSERT_EQ(CapturedPixel(75, 75), kBlue);
  InvalidateRect(grand, nullptr, TRUE);
  InvalidateRect(parent, nullptr, TRUE);
  const int grandPaints = grandLog.paints;
  DispatchQueued();
  EXPECT_EQ(grandLog.paints, grandPaints + 1);  // once, after both ancestors
  HDC dc = GetDC(parent);  // the window's image as the loop left it, with nothing painted by a capture
  EXPECT_EQ(GetPixel(dc, 75, 75), kBlue);
  EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
  ReleaseDC(parent, dc);
  DestroyWindow(parent);
}

TEST_F(WindowPaintTest, AChildThatPaintedBeforeItsParentPaintsAgainAfterIt) {
  // The children paint first (a capture on another thread asks for their
  // paints before the loop takes the parent's): the parent's paint covers
  // them, the child that clips its own children and the grandchild below
  // it, and they must paint again after it.
  PaintLog parentLog, childLog, grandLog;
  HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, Filler(&parentLog, kRed)));
  HWND child = Track(
      MakePaintWindow(parent, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 150, 150, Filler(&childLog, kRed)));
  HWND grand = Track(MakePaintWindow(child, WS_CHILD | WS_VISIBLE, 30, 30, 50, 50, Filler(&grandLog, kBlue)));
  DispatchQueued();
  ASSERT_EQ(CapturedPixel(75, 75), kBlue);
  InvalidateRect(parent, nullptr, TRUE);
  InvalidateRect(grand, nullptr, TRUE);
  UpdateWindow(grand);
  UpdateWindow(child);
  DispatchQueued();
  HDC dc = GetDC(parent);  // as the loop left it
  EXPECT_EQ(GetPixel(dc, 75, 75), kBlue);
  EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
  ReleaseDC(parent, dc);
  DestroyWindow(parent);
}

TEST_F(WindowPaintTest, MovingAChildRepaintsWhatItLeft) {
  PaintLog parentLog, childLog;
  HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, Filler(&parentLog, kRed)));
  HWND child = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, Filler(&childLog, kBlue)));
  PumpMessages();
  EXPECT_EQ(CapturedPixel(10, 10), kBlue);
  MoveWindow(child, 100, 100, 50, 50, TRUE);
  EXPECT_EQ(CapturedPixel(10, 10), kRed);
  EXPECT_EQ(CapturedPixel(120, 120), kBlue);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(CapturedPixel(120, 120), kRed);
  ShowWindow(child, SW_SHOW);
  EXPECT_EQ(CapturedPixel(120, 120), kBlue);
  DestroyWindow(child);
  EXPECT_EQ(CapturedPixel(120, 120), kRed);
  // Moving the top-level window alone repaints nothing.
  int paints = parentLog.paints;
  MoveWindow(parent, 10, 10, 200, 200, TRUE);
  EXPECT_EQ(CapturedPixel(15, 15), kRed);
  EXPECT_EQ(CapturedPixel(5, 5), GetSysColor(COLOR_BACKGROUND));
  EXPECT_EQ(parentLog.paints, paints);
}

// A window hidden or shown through its style (no ShowWindow) is seen by the
// next painting call, as are the windows under it, among many others.
TEST_F(WindowPaintTest, AStyleChangeIsSeenByTheNextPaintingCall) {
  PaintLog parentLog, childLog, innerLog, otherLog;
  HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, Filler(&parentLog, kRed)));
  for (int i = 0; i < 40; ++i) {
    MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 100 + i, 100, 1, 1, Filler(&otherLog, kRed));
  }
  HWND child = MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, Filler(&childLog, kRed));
  MakePaintWindow(child, WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, Filler(&innerLog, kBlue));
  PumpMessages();
  ASSERT_EQ(CapturedPixel(10, 10), kBlue);
  auto style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
  SetWindowLong(child, GWL_STYLE, static_cast<LONG>(style & ~WS_VISIBLE));
  EXPECT_EQ(CapturedPixel(10, 10), kRed);
  SetWindowLong(child, GWL_STYLE, static_cast<LONG>(style));
  EXPECT_EQ(CapturedPixel(10, 10), kBlue);
}

TEST_F(WindowPaintTest, ClientDcDrawsNowAndNotOnHiddenWindows) {
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100));
  PumpMessages();
  {
    CClientDC dc(hwnd);
    dc.FillSolidRect(0, 0, 10, 10, kRed);
    EXPECT_EQ(dc.GetPixel(5, 5), kRed);
  }
  EXPECT_EQ(CapturedPixel(5, 5), kRed);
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

TEST_F(WindowPaintTest, AShownWindowIsPaintedByItsMessageLoopAlone) {
  for (bool createdVisible : {true, false}) {
    SCOPED_TRACE(createdVisible);
    g_defaultPaints = 0;
    DWORD style = WS_POPUP | (createdVisible ? WS_VISIBLE : 0);
    HWND hwnd = Track(CreateWindowEx(0, DefaultProcClass(u"VorbelDefaultPaint", nullptr), u"", style, 0, 0, 100,
                                     100, nullptr, nullptr, nullptr, nullptr));
    if (!createdVisible) {
      EXPECT_EQ(DispatchQueued(), 0);  // nothing to paint while hidden
      ShowWindow(hwnd, SW_SHOW);
    }
    EXPECT_EQ(DispatchQueued(), 1);
    EXPECT_EQ(g_defaultPaints, 1);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));  // DefWindowProc validated it
  }
}

TEST_F(WindowPaintTest, UpdateWindowPaintsBeforeReturning) {
  PaintLog log;
  HWND hwnd = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, Filler(&log, kRed, 1)));
  EXPECT_EQ(log.paints, 0);  // queued, not sent yet
  EXPECT_TRUE(UpdateWindow(hwnd));
  EXPECT_EQ(log.paints, 1);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));

  RECT part{10, 10, 30, 30};
  InvalidateRect(hwnd, &part, FALSE);
  EXPECT_TRUE(UpdateWindow(hwnd));
  ASSERT_EQ(log.paints, 2);
  EXPECT_TRUE(EqualRect(&log.rects.back(), &part));
  EXPECT_TRUE(UpdateWindow(hwnd));  // nothing left to paint
  EXPECT_EQ(log.paints, 2);

  EXPECT_FALSE(UpdateWindow(reinterpret_cast<HWND>(0x7777000)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowPaintTest, DefWindowProcErasesWithTheClassBrush) {
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  struct Case {
    LPCTSTR className;
    HBRUSH brush;
    COLORREF expected;
  } cases[] = {
      {u"VorbelDefaultPaintGreen", green, RGB(0, 128, 0)},
      {u"VorbelDefaultPaintHighlight", reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_HIGHLIGHT + 1)),
       GetSysColor(COLOR_HIGHLIGHT)},
  };
  ASSERT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW));  // a fresh window image is COLOR_WINDOW
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<const char*>(c.className));
    HWND hwnd = Track(CreateWindowEx(0, DefaultProcClass(c.className, c.brush), u"", WS_POPUP | WS_VISIBLE, 0, 0,
                                     100, 100, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DispatchQueued(), 1);
    ASSERT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));  // painted by the loop, not by the capture
    EXPECT_EQ(CapturedPixel(50, 50), c.expected);
    EXPECT_EQ(CapturedPixel(99, 99), c.expected);
    DestroyWindow(hwnd);
  }
  // Without a class brush there is nothing to erase with.
  HWND bare = Track(CreateWindowEx(0, DefaultProcClass(u"VorbelDefaultPaintBare", nullptr), u"",
                                   WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr));
  HWND green2 = Track(CreateWindowEx(0, u"VorbelDefaultPaintGreen", u"", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100,
                                     nullptr, nullptr, nullptr, nullptr));
  for (auto [hwnd, answer] : {std::pair{bare, 0}, std::pair{green2, 1}}) {
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(DefWindowProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), answer);
    ReleaseDC(hwnd, dc);
  }
  DestroyWindow(green2);
  DeleteObject(green);
}

TEST_F(WindowPaintTest, WhatAChildLeavesIsRepaintedByTheMessageLoop) {
  enum Change { kMove, kHide, kDestroy, kReparent };
  for (Change change : {kMove, kHide, kDestroy, kReparent}) {
    SCOPED_TRACE(change);
    PaintLog parentLog, childLog, otherLog;
    HWND parent = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, Filler(&parentLog, kRed)));
    HWND other = Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE, 250, 0, 100, 100, Filler(&otherLog, kRed)));
    HWND child = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, Filler(&childLog, kBlue)));
    DispatchQueued();
    ASSERT_EQ(CapturedPixel(10, 10), kBlue);
    int parentPaints = parentLog.paints, childPaints = childLog.paints;
    switch (change) {
      case kMove: MoveWindow(child, 100, 100, 50, 50, TRUE); break;
      case kHide: ShowWindow(child, SW_HIDE); break;
      case kDestroy: DestroyWindow(child); break;
      case kReparent: SetParent(child, other); break;
    }
    EXPECT_GE(DispatchQueued(), 1);
    ASSERT_EQ(parentLog.paints, parentPaints + 1);
    POINT left{10, 10};
    EXPECT_TRUE(PtInRect(&parentLog.rects.back(), left));
    // Where the child shows now it is painted too.
    EXPECT_EQ(childLog.paints - childPaints, change == kMove || change == kReparent ? 1 : 0);
    for (HWND h : {parent, other, child}) {
      if (IsWindow(h)) {
        EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
      }
    }
    EXPECT_EQ(CapturedPixel(10, 10), kRed);
    if (change == kMove) {
      EXPECT_EQ(CapturedPixel(120, 120), kBlue);
    }
    if (change == kReparent) {
      EXPECT_EQ(CapturedPixel(260, 10), kBlue);
    }
    if (IsWindow(child)) DestroyWindow(child);
    DestroyWindow(other);
    DestroyWindow(parent);
    DispatchQueued();
  }
}

// A control on top of another (a button over a tab strip, over the tab's
// page) stays whole whatever paints under it, with no WS_CLIPSIBLINGS asked
// for; a transparent one (a group box) lets what is below paint through.
TEST_F(WindowPaintTest, NothingPaintsOverTheSiblingsAboveIt) {
  constexpr COLORREF kGreen = RGB(0, 255, 0);
  for (DWORD parentClip : {DWORD{0}, DWORD{WS_CLIPCHILDREN}}) {
    SCOPED_TRACE(parentClip);
    PaintLog parentLog, underLog, pageLog, overLog, frameLog;
    HWND parent =
        Track(MakePaintWindow(nullptr, WS_POPUP | WS_VISIBLE | parentClip, 0, 0, 200, 200, Filler(&parentLog, kRed)));
    HWND under = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, Filler(&underLog, kBlue)));
    HWND page = Track(MakePaintWindow(under, WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, Filler(&pageLog, kBlue)));
    HWND over = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 150, 10, 40, 20, Filler(&overLog, kGreen)));
    HWND frame = Track(MakePaintWindow(parent, WS_CHILD | WS_VISIBLE, 10, 150, 40, 40, Filler(&frameLog, kGreen)));
    SetWindowLong(frame, GWL_EXSTYLE, static_cast<LONG>(GetWindowLong(frame, GWL_EXSTYLE) | WS_EX_TRANSPARENT));
    SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindow(parent, GW_CHILD), over);
    DispatchQueued();
    ASSERT_EQ(CapturedPixel(160, 20), kGreen);
    const int overPaints = overLog.paints;
    InvalidateRect(under, nullptr, TRUE);
    InvalidateRect(page, nullptr, TRUE);
    InvalidateRect(frame, nullptr, TRUE);
    DispatchQueued();
    UpdateWindow(page);  // the page painting last, as after its own update
    InvalidateRect(page, nullptr, TRUE);
    UpdateWindow(page);
    EXPECT_EQ(overLog.paints, overPaints);  // it had nothing to paint again
    EXPECT_EQ(CapturedPixel(160, 20), kGreen);
    EXPECT_EQ(CapturedPixel(100, 100), kBlue);
    EXPECT_EQ(CapturedPixel(20, 160), kBlue);  // painted through the transparent sibling

    // Where the top one leaves, those below paint again, also when the
    // parent clips its children and has nothing to paint there itself.
    MoveWindow(over, 100, 100, 40, 20, TRUE);
    DispatchQueued();
    EXPECT_EQ(CapturedPixel(160, 20), kBlue);
    EXPECT_EQ(CapturedPixel(110, 110), kGreen);
    DestroyWindow(parent);
    DispatchQueued();
  }
}

}  // namespace
