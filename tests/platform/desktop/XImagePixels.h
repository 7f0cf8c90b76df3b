// The pixels of a picture read from a test's X server, as 0x00RRGGBB words.
// Shared by the desktop host's tests and the end-to-end tests of the program
// on the desktop.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace vorbel::test {

// Reads width x height pixels of `image` into `out`, row after row. The test
// server's 24-bit screen comes as 32-bit little-endian words of 0x00RRGGBB,
// copied a row at a time; another layout goes pixel by pixel.
inline void ReadRgbPixels(XImage* image, int width, int height, std::uint32_t* out) {
  const bool words = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                     std::endian::native == std::endian::little && image->red_mask == 0xFF0000 &&
                     image->green_mask == 0x00FF00 && image->blue_mask == 0x0000FF;
  for (int py = 0; py < height; ++py) {
    std::uint32_t* row = out + static_cast<size_t>(py) * width;
    if (words) {
      std::memcpy(row, image->data + static_cast<size_t>(py) * image->bytes_per_line, sizeof(std::uint32_t) * width);
      for (int px = 0; px < width; ++px) row[px] &= 0xFFFFFF;
    } else {
      for (int px = 0; px < width; ++px) row[px] = static_cast<std::uint32_t>(XGetPixel(image, px, py) & 0xFFFFFF);
    }
  }
}

}  // namespace vorbel::test
