// Test helpers for drawing: a memory DC with a white bitmap, and pixel
// checks that do not depend on exact glyph shapes.
#pragma once

#include "platform/gui/gdi/Gdi.h"

#include <gtest/gtest.h>

namespace vorbel::test {

// A memory DC with a width x height bitmap selected, painted white.
class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height) : width_(width) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~MemoryCanvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

  // Pixels in [left, right) x [top, bottom) that are not `background`.
  int Ink(const RECT& r, COLORREF background = RGB(255, 255, 255)) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        COLORREF c = GetPixel(dc_, x, y);
        if (c != CLR_INVALID && c != background) ++n;
      }
    }
    return n;
  }
  // Rightmost column with ink in the rows [top, bottom), or -1.
  int RightmostInk(int top, int bottom, COLORREF background = RGB(255, 255, 255)) const {
    for (int x = width_ - 1; x >= 0; --x) {
      if (Ink(RECT{x, top, x + 1, bottom}, background)) return x;
    }
    return -1;
  }
  int LeftmostInk(int top, int bottom, COLORREF background = RGB(255, 255, 255)) const {
    for (int x = 0; x < width_; ++x) {
      if (Ink(RECT{x, top, x + 1, bottom}, background)) return x;
    }
    return -1;
  }

 private:
  int width_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace vorbel::test
