// Pictures of what a person sees, compared with the committed ones.
//
//   EXPECT_TRUE(vorbel::test::ScreenMatchesPicture("ui/progress.png"));
//   EXPECT_TRUE(vorbel::test::BitmapMatchesPicture(sheet, "app/images.png"));
//
// The name is a path under tests/fixtures/. The picture is written to the
// test's temporary folder and compared with the committed one: the sizes must
// be equal, and a pixel counts as different only when no pixel within one
// step of it in the other picture comes within `channel` on every colour, so
// that antialiased glyph edges falling a pixel apart (font rendering) pass
// while a moved control or a changed text does not. At most `share` of the
// pixels may differ, and they must lie scattered: more than
// kMostDifferingInSquare of them in one square of kDifferenceSquare pixels
// is a change a person sees (a check mark, a label moved or recoloured),
// however few they are over the whole picture. Where a small mark tells two
// states apart, the test names its region `strict`: there every pixel must
// come within `channel` of the one in the same place.
//
// On a mismatch the new picture and a picture of the differences (the
// differing pixels in red over a faded copy) are kept in failed-pictures/ of
// the working folder (the test's build folder under ctest); look at them.
//
// Changing a picture on purpose: run the test with VORBEL_UPDATE_FIXTURES=1
// (for example `VORBEL_UPDATE_FIXTURES=1 ctest -R DlgProgressTest`); it writes
// the new picture over the committed one and passes. Look at it, then commit
// it, so that the change shows in review. A picture with no committed file
// yet fails with the same hint.
#pragma once

#include "platform/gui/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorbel::test {

// The two screens every dialog keeps a picture for.
struct ScreenSize {
  int width;
  int height;
};
inline constexpr ScreenSize kPictureScreens[] = {{480, 640}, {240, 320}};
// "480x640": how picture names tell the screens apart.
inline std::string SizeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

inline constexpr int kDifferenceSquare = 8;
inline constexpr int kMostDifferingInSquare = 16;

struct PictureTolerance {
  int channel = 48;       // of 255, per colour
  double share = 0.002;  // of all pixels
  std::vector<RECT> strict;  // regions compared pixel for pixel
};

// The offscreen screen once it shows the picture (windows with an update
// region paint first). A window of another thread paints in that thread's
// own time (the WM_PAINT it takes from its queue, a change posted to it), so
// while another thread of this process has a window, the screen is looked at
// again until it shows the picture or kWaitDeadline has passed, and the last
// look is the one judged (and, with VORBEL_UPDATE_FIXTURES=1, written: after
// the whole wait when the picture changed). Where the calling thread has
// every window the first look is final: nothing paints while it is here.
::testing::AssertionResult ScreenMatchesPicture(const std::string& name, PictureTolerance tolerance = {});
// The screen against a PNG of the test's own, waited for as above; each look
// is written to `looks` and nothing is kept (for tests of the wait itself).
::testing::AssertionResult ScreenMatchesPng(const std::filesystem::path& expected, const std::filesystem::path& looks,
                                            const PictureTolerance& tolerance = {});
// A bitmap the test drew.
::testing::AssertionResult BitmapMatchesPicture(HBITMAP bitmap, const std::string& name,
                                                PictureTolerance tolerance = {});
// A PNG file already written.
::testing::AssertionResult PngMatchesPicture(const std::filesystem::path& png, const std::string& name,
                                             PictureTolerance tolerance = {});
// Two pictures compared as above, `expected` standing for the committed one;
// nothing is written (for tests of the comparison itself).
::testing::AssertionResult PngsMatch(const std::filesystem::path& actual, const std::filesystem::path& expected,
                                     const PictureTolerance& tolerance = {});
::testing::AssertionResult BitmapsMatch(HBITMAP actual, HBITMAP expected, const PictureTolerance& tolerance = {});

}  // namespace vorbel::test
