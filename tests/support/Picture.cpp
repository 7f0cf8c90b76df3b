/*
 * Compares pictures of the screen, of bitmaps and of PNG files with expected ones, and reports the
 * result as a gtest assertion. Each input first becomes a PNG on disk, then Load turns both sides
 * into plain pixel arrays, Compare flags and counts the differing pixels, and Verdict weighs those
 * counts against the tolerance. Screen checks go through LookAtScreen first, which may look
 * repeatedly and leaves its last look in the file that is then judged. PngMatchesPicture also
 * handles the committed fixtures: it can overwrite them on request, and on a mismatch it keeps the
 * new picture and, for equal sizes, a picture of the differences.
 */
#include "tests/support/Picture.h"

#include "platform/gui/Window.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/system/ThreadId.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vorbel::test {
namespace {

// Pixels as 0xAARRGGBB, row by row.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  // There is no bounds check, so callers keep x and y inside the picture. The cast makes the row
  // offset a size_t before it is multiplied.
  std::uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// Returns false before touching `out`, so a failed load leaves the caller's Pixels as they were.
bool Load(const std::filesystem::path& png, Pixels* out) {
  // cairo reports a missing or broken file through the surface's status and not through a null
  // pointer, hence the check that follows. The deleter releases the surface on every return.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png(png.c_str()), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(surface.get());
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  // The loop below reads each pixel as one 32-bit word with eight bits per colour, which holds for
  // these two formats.
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  out->width = cairo_image_surface_get_width(surface.get());
  out->height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  out->argb.resize(static_cast<size_t>(out->width) * out->height);
  for (int y = 0; y < out->height; ++y) {
    // The stride counts bytes and may include padding after the last pixel, so each row is found
    // from it and not from the width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    // RGB24 leaves the top byte undefined. Setting it to 0xFF makes an opaque picture compare
    // equal whichever of the two formats it was loaded as.
    for (int x = 0; x < out->width; ++x)
      out->argb[static_cast<size_t>(y) * out->width + x] = format == CAIRO_FORMAT_RGB24 ? row[x] | 0xFF000000u : row[x];
  }
  return true;
}

// Compares all four bytes, alpha included, and the limit itself still passes. With channel 48,
// 0xFF102030 and 0xFF105030 are near (green differs by 0x30 = 48), while 0xFF105130 is not.
bool Near(std::uint32_t a, std::uint32_t b, int channel) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > channel) return false;
  }
  return true;
}

// Whether some pixel of `other` within one step of (x, y) is near `from`'s pixel there.
bool HasNearNeighbour(const Pixels& from, const Pixels& other, int x, int y, int channel) {
  const std::uint32_t p = from.At(x, y);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      // Neighbours outside the picture are skipped, so a corner pixel has four candidates, itself
      // included, in place of nine.
      if (nx < 0 || ny < 0 || nx >= other.width || ny >= other.height) continue;
      if (Near(p, other.At(nx, ny), channel)) return true;
    }
  }
  return false;
}

// The differing pixels in red over a faded copy of the committed picture.
void WriteDifferences(const Pixels& committed, const std::vector<bool>& differs, const std::filesystem::path& out) {
  // `differs` must hold one flag for each pixel of `committed`, in the same row order, which is
  // why this is called just for pictures of equal size.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, committed.width, committed.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < committed.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < committed.width; ++x) {
      const size_t i = static_cast<size_t>(y) * committed.width + x;
      if (differs[i]) {
        row[x] = 0xFF0000;
      } else {
        const std::uint32_t p = committed.argb[i];
        const std::uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        // Maps grey 0..255 to 192..255 (255 / 4 is 63), so the faded copy stays light enough for
        // the red to stand out and no channel overflows its byte.
        const std::uint32_t faded = 192 + grey / 4;
        row[x] = (faded << 16) | (faded << 8) | faded;
      }
    }
  }
  // The pixels were written behind cairo's back, so it has to be told before it reads the surface
  // again.
  cairo_surface_mark_dirty(surface);
  cairo_surface_write_to_png(surface, out.c_str());
  cairo_surface_destroy(surface);
}

// Looks at the first character alone: unset, empty and "0" mean no.
bool UpdateRequested() {
  const char* update = std::getenv("VORBEL_UPDATE_FIXTURES");
  return update != nullptr && *update == '1';
}

std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(VORBEL_TEST_FIXTURES_DIR) / name;
}

// Keeps just the file name, so "ui/progress.png" becomes "picture-progress.png" and no subfolder
// has to be made in the temporary folder.
std::filesystem::path WrittenPath(const std::string& name) {
  return TempDir() / ("picture-" + std::filesystem::path(name).filename().string());
}

::testing::AssertionResult Updated(const std::filesystem::path& png, const std::filesystem::path& fixture) {
  std::error_code ec;
  // An error here is not checked on its own: without the folder the copy below fails and reports
  // its own reason.
  std::filesystem::create_directories(fixture.parent_path(), ec);
  if (!std::filesystem::copy_file(png, fixture, std::filesystem::copy_options::overwrite_existing, ec))
    return ::testing::AssertionFailure() << "could not write " << fixture << ": " << ec.message();
  std::printf("picture written: %s (look at it before you commit it)\n", fixture.c_str());
  return ::testing::AssertionSuccess();
}

// Whether a window of this process (a top-level window or a child) belongs
// to a thread other than the calling one.
struct WindowLook {
  // The first two fields are the caller's ids, set before the enumeration. The callbacks reach the
  // struct through their LPARAM and leave the answer in `other`.
  DWORD process;
  DWORD thread;
  bool other = false;
};
BOOL GoOnUnlessOfAnotherThread(HWND h, LPARAM param) {
  auto* look = reinterpret_cast<WindowLook*>(param);
  // Each window overwrites the answer, so the enumeration has to stop at the first foreign one for
  // `other` to stay true.
  look->other = GetWindowThreadProcessId(h, nullptr) != look->thread;
  return !look->other;
}
BOOL GoOnThroughTopLevel(HWND top, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(top, &process);
  // The other processes' windows come after ours.
  if (process != reinterpret_cast<WindowLook*>(param)->process) return FALSE;
  // When the top-level window is already foreign, its children are not visited: one owned by the
  // calling thread would set `other` back to false.
  return GoOnUnlessOfAnotherThread(top, param) && EnumChildWindows(top, GoOnUnlessOfAnotherThread, param);
}
bool AnotherThreadHasWindows() {
  WindowLook look{GetCurrentProcessId(), GetCurrentThreadId()};
  EnumWindows(GoOnThroughTopLevel, reinterpret_cast<LPARAM>(&look));
  return look.other;
}

// Looks at the screen, writing each look to `png`: once, or, while another
// thread has a window, until the look matches `expected` or the wait's
// deadline has passed. An empty `expected` (no committed picture yet) is
// never waited for.
struct Looked {
  // Tells whether the latest look was written, not whether some earlier one was.
  bool written = false;
  bool waitedInVain = false;
};
Looked LookAtScreen(const std::filesystem::path& png, const std::filesystem::path& expected,
                    const PictureTolerance& tolerance) {
  Looked looked;
  // Stores the result as well as returning it, so the caller learns how the last look went even
  // when the wait ends without a match.
  auto look = [&] { return looked.written = platform::gdi::OffscreenScreen::WritePng(png) == S_OK; };
  if (expected.empty() || !AnotherThreadHasWindows()) {
    look();
  } else {
    // A look that could not be written ends the condition before PngsMatch, so an older file is
    // not taken for the current screen.
    looked.waitedInVain =
        !WaitUntil("the screen to show the picture", [&] { return look() && PngsMatch(png, expected, tolerance); });
  }
  return looked;
}

// Said of a mismatch the screen still showed at the end of the wait.
::testing::AssertionResult AfterTheWait(::testing::AssertionResult result, const Looked& looked) {
  // Adds to failures only; a result that passes is returned unchanged.
  if (!result && looked.waitedInVain)
    result << " (the screen, where windows of other threads paint in their own time, still showed this after "
           << kWaitDeadline.count() << " ms)";
  return result;
}

// What differs between two pictures of the same size, and why that is too much.
struct Comparison {
  // One flag per pixel, row by row, set by either the tolerant or the strict rule;
  // WriteDifferences paints from it.
  std::vector<bool> differs;
  size_t count = 0;        // by the tolerant rule
  size_t strictCount = 0;  // in the strict regions
  int crowdedX = -1, crowdedY = -1;
  int mostInSquare = 0;  // at (crowdedX, crowdedY)
};

// Both pictures must have the same size, which the callers check first: the loops use the size of
// `actual` for both.
Comparison Compare(const Pixels& actual, const Pixels& committed, const PictureTolerance& tolerance) {
  Comparison c;
  const int w = actual.width, h = actual.height;
  c.differs.assign(actual.argb.size(), false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Both directions are needed. If a single dark pixel vanishes from a white area, the white
      // pixel now there still finds white neighbours in the committed picture; only the search
      // from the committed dark pixel into the new picture finds nothing near.
      if (!HasNearNeighbour(actual, committed, x, y, tolerance.channel) ||
          !HasNearNeighbour(committed, actual, x, y, tolerance.channel)) {
        c.differs[static_cast<size_t>(y) * w + x] = true;
        ++c.count;
      }
    }
  }
  // The differing pixels in every square, from sums over the rectangles from the corner.
  std::vector<int> sums(static_cast<size_t>(w + 1) * (h + 1), 0);
  // sum(x, y) is the number of differing pixels in columns below x and rows below y. The extra
  // first row and column stay 0, so the recurrence needs no special case at the edges.
  auto sum = [&](int x, int y) -> int& { return sums[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sum(x + 1, y + 1) = sum(x, y + 1) + sum(x + 1, y) - sum(x, y) + (c.differs[static_cast<size_t>(y) * w + x] ? 1 : 0);
  const int side = kDifferenceSquare;
  // A picture narrower or lower than the square has no position to test, so mostInSquare stays 0
  // and just the share and the strict regions decide.
  for (int y = 0; y + side <= h; ++y) {
    for (int x = 0; x + side <= w; ++x) {
      // Takes away the strips to the left and above, then adds back their overlap, which was
      // removed twice. For x = 2, y = 3 and side 8, sum(10, 11) - sum(2, 11) - sum(10, 3) + sum(2,
      // 3) counts columns 2 to 9 of rows 3 to 10.
      const int n = sum(x + side, y + side) - sum(x, y + side) - sum(x + side, y) + sum(x, y);
      if (n > c.mostInSquare) {
        c.mostInSquare = n;
        c.crowdedX = x;
        c.crowdedY = y;
      }
    }
  }
  // Runs after the squares are counted, so pixels flagged here alone do not raise mostInSquare;
  // one strict difference is enough for Verdict to fail.
  for (const RECT& r : tolerance.strict) {
    // Regions are clipped to the picture, with right and bottom exclusive, so one reaching past
    // the edge is compared as far as it goes.
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(h, static_cast<int>(r.bottom)); ++y) {
      for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(w, static_cast<int>(r.right)); ++x) {
        if (Near(actual.At(x, y), committed.At(x, y), tolerance.channel)) continue;
        ++c.strictCount;
        // A pixel the tolerant rule already flagged is not added to `count` again, though it does
        // count as a strict difference.
        if (!c.differs[static_cast<size_t>(y) * w + x]) {
          c.differs[static_cast<size_t>(y) * w + x] = true;
          ++c.count;
        }
      }
    }
  }
  return c;
}

// Empty when the comparison passes, else why not.
std::string Verdict(const Comparison& c, size_t pixels, const PictureTolerance& tolerance) {
  // The cast rounds down: 480x640 has 307200 pixels, and a share of 0.002 gives 614.4, so 614 may
  // differ and 615 fail.
  const size_t allowed = static_cast<size_t>(tolerance.share * static_cast<double>(pixels));
  std::string why;
  if (c.strictCount > 0)
    why += std::to_string(c.strictCount) + " pixels differ where they are compared strictly; ";
  if (c.mostInSquare > kMostDifferingInSquare)
    why += std::to_string(c.mostInSquare) + " differing pixels lie together in the " +
           std::to_string(kDifferenceSquare) + "x" + std::to_string(kDifferenceSquare) + " square at (" +
           std::to_string(c.crowdedX) + ", " + std::to_string(c.crowdedY) + ") (at most " +
           std::to_string(kMostDifferingInSquare) + " may); ";
  if (c.count > allowed)
    why += std::to_string(c.count) + " pixels differ (at most " + std::to_string(allowed) + " may); ";
  return why;
}

}  // namespace

::testing::AssertionResult PngsMatch(const std::filesystem::path& actualPng, const std::filesystem::path& expectedPng,
                                     const PictureTolerance& tolerance) {
  Pixels actual, expected;
  if (!Load(actualPng, &actual)) return ::testing::AssertionFailure() << "the picture " << actualPng << " cannot be read";
  if (!Load(expectedPng, &expected))
    return ::testing::AssertionFailure() << "the picture " << expectedPng << " cannot be read";
  // Must come before Compare, which indexes both pictures with one size.
  if (actual.width != expected.width || actual.height != expected.height)
    return ::testing::AssertionFailure() << "the pictures differ in size";
  if (actual.argb == expected.argb) return ::testing::AssertionSuccess();  // the screen's waits ask often
  const std::string why = Verdict(Compare(actual, expected, tolerance), actual.argb.size(), tolerance);
  if (!why.empty()) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult BitmapsMatch(HBITMAP actual, HBITMAP expected, const PictureTolerance& tolerance) {
  // Numbers the files of each call, so a later comparison in the same run does not overwrite the
  // pictures of an earlier one.
  static int written = 0;
  const std::string n = std::to_string(++written);
  const std::filesystem::path a = TempDir() / ("compared-" + n + "-actual.png");
  const std::filesystem::path e = TempDir() / ("compared-" + n + "-expected.png");
  if (platform::gdi::SaveBitmapAsPng(actual, a) != S_OK || platform::gdi::SaveBitmapAsPng(expected, e) != S_OK)
    return ::testing::AssertionFailure() << "the bitmaps could not be written as PNG";
  return PngsMatch(a, e, tolerance);
}

::testing::AssertionResult PngMatchesPicture(const std::filesystem::path& png, const std::string& name,
                                             PictureTolerance tolerance) {
  const std::filesystem::path fixture = FixturePath(name);
  const std::string hint = "; VORBEL_UPDATE_FIXTURES=1 writes the new picture over tests/fixtures/" + name +
                           " (look at it, then commit it)";
  Pixels actual;
  // Loaded before the fixture is considered, so a file that cannot be read is never copied over a
  // committed picture.
  if (!Load(png, &actual)) return ::testing::AssertionFailure() << "the picture " << png << " cannot be read";
  Pixels committed;
  if (!std::filesystem::exists(fixture)) {
    if (UpdateRequested()) return Updated(png, fixture);
    return ::testing::AssertionFailure() << "there is no committed picture tests/fixtures/" << name << hint;
  }
  if (!Load(fixture, &committed))
    return ::testing::AssertionFailure() << "the committed picture tests/fixtures/" << name << " cannot be read";

  const bool sameSize = actual.width == committed.width && actual.height == committed.height;
  // Identical pictures pass here even when an update is requested, leaving the fixture file
  // untouched.
  if (sameSize && actual.argb == committed.argb) return ::testing::AssertionSuccess();
  Comparison comparison;
  std::string why;
  if (sameSize) {
    comparison = Compare(actual, committed, tolerance);
    why = Verdict(comparison, actual.argb.size(), tolerance);
  }
  // Comes before the tolerant pass below, so a requested update also writes pictures that differ
  // within the tolerance.
  if (UpdateRequested()) return Updated(png, fixture);
  if (sameSize && why.empty()) return ::testing::AssertionSuccess();

  // Errors while keeping the pictures are ignored: the mismatch is reported either way.
  std::error_code ec;
  // For "ui/progress.png" the results are failed-pictures/ui/progress.new.png and
  // progress.diff.png beside it.
  const std::filesystem::path kept = std::filesystem::current_path(ec) / "failed-pictures" / name;
  std::filesystem::create_directories(kept.parent_path(), ec);
  const std::filesystem::path newPicture = kept.parent_path() / (kept.stem().string() + ".new.png");
  std::filesystem::copy_file(png, newPicture, std::filesystem::copy_options::overwrite_existing, ec);
  auto failure = ::testing::AssertionFailure();
  // With different sizes Compare has not run, so there are no flags to draw and the message gives
  // the two sizes instead.
  if (!sameSize) {
    failure << "the picture is " << actual.width << "x" << actual.height << ", the committed tests/fixtures/" << name
            << " is " << committed.width << "x" << committed.height;
  } else {
    const std::filesystem::path diff = kept.parent_path() / (kept.stem().string() + ".diff.png");
    WriteDifferences(committed, comparison.differs, diff);
    failure << "the picture differs from the committed tests/fixtures/" << name << ": " << why
            << "the differences are in " << diff;
  }
  return failure << "; the new picture is " << newPicture << hint;
}

::testing::AssertionResult ScreenMatchesPicture(const std::string& name, PictureTolerance tolerance) {
  const std::filesystem::path png = WrittenPath(name);
  std::filesystem::path fixture = FixturePath(name);
  // An empty path tells LookAtScreen to look once; PngMatchesPicture then deals with the missing
  // fixture by itself.
  if (!std::filesystem::exists(fixture)) fixture.clear();
  const Looked looked = LookAtScreen(png, fixture, tolerance);
  if (!looked.written) return ::testing::AssertionFailure() << "the screen could not be written as " << png;
  // Judges the file the last look left, not a fresh view of the screen, so the verdict and the
  // kept picture agree.
  return AfterTheWait(PngMatchesPicture(png, name, tolerance), looked);
}

::testing::AssertionResult ScreenMatchesPng(const std::filesystem::path& expected, const std::filesystem::path& looks,
                                            const PictureTolerance& tolerance) {
  const Looked looked = LookAtScreen(looks, expected, tolerance);
  if (!looked.written) return ::testing::AssertionFailure() << "the screen could not be written as " << looks;
  // The wait yields only whether a match came, so the last look is compared once more to get the
  // reason for a mismatch.
  return AfterTheWait(PngsMatch(looks, expected, tolerance), looked);
}

::testing::AssertionResult BitmapMatchesPicture(HBITMAP bitmap, const std::string& name,
                                                PictureTolerance tolerance) {
  const std::filesystem::path png = WrittenPath(name);
  if (platform::gdi::SaveBitmapAsPng(bitmap, png) != S_OK)
    return ::testing::AssertionFailure() << "the bitmap could not be written as " << png;
  return PngMatchesPicture(png, name, tolerance);
}

}  // namespace vorbel::test
