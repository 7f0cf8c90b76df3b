#include "tests/support/Picture.h"

#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "tests/support/TestEnvironment.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

namespace vorbel::test {
namespace {

// Pixels as 0xAARRGGBB, row by row.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

bool Load(const std::filesystem::path& png, Pixels* out) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png(png.c_str()), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(surface.get());
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  out->width = cairo_image_surface_get_width(surface.get());
  out->height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  out->argb.resize(static_cast<size_t>(out->width) * out->height);
  for (int y = 0; y < out->height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < out->width; ++x)
      out->argb[static_cast<size_t>(y) * out->width + x] = format == CAIRO_FORMAT_RGB24 ? row[x] | 0xFF000000u : row[x];
  }
  return true;
}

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
      if (nx < 0 || ny < 0 || nx >= other.width || ny >= other.height) continue;
      if (Near(p, other.At(nx, ny), channel)) return true;
    }
  }
  return false;
}

// The differing pixels in red over a faded copy of the committed picture.
void WriteDifferences(const Pixels& committed, const std::vector<bool>& differs, const std::filesystem::path& out) {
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
        const std::uint32_t faded = 192 + grey / 4;
        row[x] = (faded << 16) | (faded << 8) | faded;
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  cairo_surface_write_to_png(surface, out.c_str());
  cairo_surface_destroy(surface);
}

bool UpdateRequested() {
  const char* update = std::getenv("VORBEL_UPDATE_FIXTURES");
  return update != nullptr && *update == '1';
}

std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(VORBEL_TEST_FIXTURES_DIR) / name;
}

std::filesystem::path WrittenPath(const std::string& name) {
  return TempDir() / ("picture-" + std::filesystem::path(name).filename().string());
}

::testing::AssertionResult Updated(const std::filesystem::path& png, const std::filesystem::path& fixture) {
  std::error_code ec;
  std::filesystem::create_directories(fixture.parent_path(), ec);
  if (!std::filesystem::copy_file(png, fixture, std::filesystem::copy_options::overwrite_existing, ec))
    return ::testing::AssertionFailure() << "could not write " << fixture << ": " << ec.message();
  std::printf("picture written: %s (look at it before you commit it)\n", fixture.c_str());
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult PngMatchesPicture(const std::filesystem::path& png, const std::string& name,
                                             PictureTolerance tolerance) {
  const std::filesystem::path fixture = FixturePath(name);
  const std::string hint = "; VORBEL_UPDATE_FIXTURES=1 writes the new picture over tests/fixtures/" + name +
                           " (look at it, then commit it)";
  Pixels actual;
  if (!Load(png, &actual)) return ::testing::AssertionFailure() << "the picture " << png << " cannot be read";
  Pixels committed;
  if (!std::filesystem::exists(fixture)) {
    if (UpdateRequested()) return Updated(png, fixture);
    return ::testing::AssertionFailure() << "there is no committed picture tests/fixtures/" << name << hint;
  }
  if (!Load(fixture, &committed))
    return ::testing::AssertionFailure() << "the committed picture tests/fixtures/" << name << " cannot be read";

  std::vector<bool> differs(actual.argb.size(), false);
  size_t count = 0;
  const bool sameSize = actual.width == committed.width && actual.height == committed.height;
  if (sameSize) {
    if (actual.argb == committed.argb) return ::testing::AssertionSuccess();
    for (int y = 0; y < actual.height; ++y) {
      for (int x = 0; x < actual.width; ++x) {
        if (!HasNearNeighbour(actual, committed, x, y, tolerance.channel) ||
            !HasNearNeighbour(committed, actual, x, y, tolerance.channel)) {
          differs[static_cast<size_t>(y) * actual.width + x] = true;
          ++count;
        }
      }
    }
  }
  if (UpdateRequested()) return Updated(png, fixture);
  const size_t allowed = static_cast<size_t>(tolerance.share * static_cast<double>(actual.argb.size()));
  if (sameSize && count <= allowed) return ::testing::AssertionSuccess();

  std::error_code ec;
  const std::filesystem::path kept = std::filesystem::current_path(ec) / "failed-pictures" / name;
  std::filesystem::create_directories(kept.parent_path(), ec);
  const std::filesystem::path newPicture = kept.parent_path() / (kept.stem().string() + ".new.png");
  std::filesystem::copy_file(png, newPicture, std::filesystem::copy_options::overwrite_existing, ec);
  auto failure = ::testing::AssertionFailure();
  if (!sameSize) {
    failure << "the picture is " << actual.width << "x" << actual.height << ", the committed tests/fixtures/" << name
            << " is " << committed.width << "x" << committed.height;
  } else {
    const std::filesystem::path diff = kept.parent_path() / (kept.stem().string() + ".diff.png");
    WriteDifferences(committed, differs, diff);
    failure << count << " pixels differ from the committed tests/fixtures/" << name << " (at most " << allowed
            << " may); the differences are in " << diff;
  }
  return failure << "; the new picture is " << newPicture << hint;
}

::testing::AssertionResult ScreenMatchesPicture(const std::string& name, PictureTolerance tolerance) {
  const std::filesystem::path png = WrittenPath(name);
  if (platform::gdi::OffscreenScreen::WritePng(png) != S_OK)
    return ::testing::AssertionFailure() << "the screen could not be written as " << png;
  return PngMatchesPicture(png, name, tolerance);
}

::testing::AssertionResult BitmapMatchesPicture(HBITMAP bitmap, const std::string& name,
                                                PictureTolerance tolerance) {
  const std::filesystem::path png = WrittenPath(name);
  if (platform::gdi::SaveBitmapAsPng(bitmap, png) != S_OK)
    return ::testing::AssertionFailure() << "the bitmap could not be written as " << png;
  return PngMatchesPicture(png, name, tolerance);
}

}  // namespace vorbel::test
