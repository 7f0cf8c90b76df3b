// A screen of a chosen size for the storage core's helpers (IsVGAScreen and
// the code that picks its pixel sizes from it). Install with SetScreenMetrics
// and remove again at the end of the test.
#pragma once

#include "storage/ScreenMetrics.h"

namespace vorbel::test {

class FixedScreen : public IScreenMetrics {
 public:
  FixedScreen(int width, int height) : width_(width), height_(height) {}
  int GetScreenWidth() override { return width_; }
  int GetScreenHeight() override { return height_; }

 private:
  int width_;
  int height_;
};

}  // namespace vorbel::test
