/*
 * Works out what is on the screen from pixels alone: changed areas, dialog captions, and the
 * frames of menus and buttons. LayoutOf computes the fixed parts from the size, while the other
 * functions scan a picture for known colours or dark lines. A box found by one can be handed to
 * the next: a change to MenuBox, a caption to CaptionButton or BoxBelow, and any box to Buttons.
 * Boxes follow the CRect rule that right and bottom lie one past the last pixel.
 */
#include "tests/monkey/MonkeyScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vorbel::monkey {
namespace {

constexpr std::uint32_t kCaptionBlue = 0x000080;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFace = 0xD4D0C8;  // the face of bars, boxes and buttons

// Pixels lie row after row. x and y must be inside the picture, which is why MenuBox and Buttons
// clip their box first.
std::uint32_t At(const DesktopPicture& p, int x, int y) { return p.pixels[static_cast<size_t>(y) * p.width + x]; }

// All three channels must be below 0x50, so the caption blue with its 0x80 is not dark.
bool IsDark(std::uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50 && (pixel & 0xFF) < 0x50;
}

// A box wholly outside comes back with no width or no height, and the scans over it then read no
// pixel.
CRect Clipped(CRect box, const DesktopPicture& p) {
  box.left = std::max<LONG>(box.left, 0);
  box.top = std::max<LONG>(box.top, 0);
  box.right = std::min<LONG>(box.right, p.width);
  box.bottom = std::min<LONG>(box.bottom, p.height);
  return box;
}

}  // namespace

// The shorter side decides the scale, so 320x240 and 240x320 both get 1. At 480x640 the scale is
// 2: the bar is 52 high, the tabs 42, a row 34, and the body ends at 546. The three parts cover
// the screen without overlap.
ScreenLayout LayoutOf(int width, int height) {
  ScreenLayout layout;
  layout.width = width;
  layout.height = height;
  layout.scale = std::min(width, height) >= 480 ? 2 : 1;
  const int bar = layout.Scaled(26), tabs = layout.Scaled(21);
  layout.bar = CRect(0, height - bar, width, height);
  layout.tabs = CRect(0, height - bar - tabs, width, height - bar);
  layout.body = CRect(0, 0, width, height - bar - tabs);
  layout.row = layout.Scaled(17);
  return layout;
}

std::vector<CRect> ChangedBoxes(const DesktopPicture& before, const DesktopPicture& after, int cell,
                                int fewestCells) {
  std::vector<CRect> boxes;
  if (before.empty() || after.empty() || before.width != after.width || before.height != after.height || cell < 1)
    return boxes;
  // Rounded up, so a remainder gets a narrower square of its own: 250 pixels in squares of 16 make
  // 16 columns.
  const int columns = (after.width + cell - 1) / cell, rows = (after.height + cell - 1) / cell;
  // 0 is unchanged, 1 changed, 2 changed and already taken into a group.
  std::vector<char> changed(static_cast<size_t>(columns) * rows, 0);
  const size_t width = static_cast<size_t>(after.width);
  for (int y = 0; y < after.height; ++y) {
    const std::uint32_t* a = &before.pixels[y * width];
    const std::uint32_t* b = &after.pixels[y * width];
    // Equal rows are skipped with one comparison before the row is looked at square by square.
    if (std::memcmp(a, b, width * sizeof *a) == 0) continue;
    for (int cx = 0; cx < columns; ++cx) {
      const size_t from = static_cast<size_t>(cx) * cell, count = std::min<size_t>(cell, width - from);
      if (std::memcmp(a + from, b + from, count * sizeof *a) != 0) changed[static_cast<size_t>(y / cell) * columns + cx] = 1;
    }
  }
  // Each group of touching squares (diagonals too) is one box.
  std::vector<int> stack;
  for (int start = 0; start < columns * rows; ++start) {
    if (changed[start] != 1) continue;
    // Starts inside out, so the first square sets all four edges.
    CRect box(columns, rows, -1, -1);
    int count = 0;
    changed[start] = 2;
    stack.push_back(start);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int cx = at % columns, cy = at / columns;
      ++count;
      box = CRect(std::min<LONG>(box.left, cx), std::min<LONG>(box.top, cy), std::max<LONG>(box.right, cx),
                  std::max<LONG>(box.bottom, cy));
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
          char& next = changed[static_cast<size_t>(ny) * columns + nx];
          if (next == 1) {
            // Marked when pushed, not when popped, so no square gets onto the stack twice.
            next = 2;
            stack.push_back(ny * columns + nx);
          }
        }
      }
    }
    if (count < fewestCells) continue;
    // Squares are counted inclusively, hence the + 1: columns 2 to 4 in squares of 8 become pixels
    // 16 to 40. Clipping trims the narrower last squares.
    boxes.push_back(Clipped(CRect(box.left * cell, box.top * cell, (box.right + 1) * cell, (box.bottom + 1) * cell),
                            after));
  }
  // The stable sort leaves boxes of equal area in scan order, so the same pictures give the same
  // list.
  std::stable_sort(boxes.begin(), boxes.end(), [](const CRect& a, const CRect& b) {
    return a.Width() * a.Height() > b.Width() * b.Height();
  });
  return boxes;
}

// Searches upwards from the bottom for a row at least four fifths dark: 80 pixels in a box 100
// wide. Without such a row the whole clipped box is returned.
CRect MenuBox(const DesktopPicture& picture, const CRect& changed) {
  const CRect box = Clipped(changed, picture);
  for (int y = box.bottom - 1; y > box.top; --y) {
    int dark = 0;
    for (int x = box.left; x < box.right; ++x) dark += IsDark(At(picture, x, y));
    if (dark * 5 >= box.Width() * 4) return CRect(box.left, box.top, box.right, y + 1);
  }
  return box;
}

std::vector<CRect> Captions(const DesktopPicture& picture, int minWidth) {
  std::vector<CRect> bands;
  bool inBand = false;
  for (int y = 0; y < picture.height; ++y) {
    // Only the outermost blue pixels and their number count, so the letters of a title do not
    // break a row.
    int count = 0, left = picture.width, right = -1;
    for (int x = 0; x < picture.width; ++x) {
      if (At(picture, x, y) != kCaptionBlue) continue;
      ++count;
      left = std::min(left, x);
      right = x;
    }
    if (count < minWidth) {
      inBand = false;
      continue;
    }
    if (!inBand) bands.push_back(CRect(left, y, right + 1, y + 1));
    CRect& band = bands.back();
    band = CRect(std::min<LONG>(band.left, left), band.top, std::max<LONG>(band.right, right + 1), y + 1);
    inBand = true;
  }
  return bands;
}

CRect CaptionButton(const DesktopPicture& picture, const CRect& caption, int scale) {
  // The button is a white frame: its top and bottom edges are long white
  // runs in the band's right half, far longer than a stroke of the title.
  const int minRun = 16 * scale;
  CRect button;
  for (int y = caption.top; y < caption.bottom; ++y) {
    int x = (caption.left + caption.right) / 2;
    while (x < caption.right) {
      if (At(picture, x, y) != kWhite) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < caption.right && At(picture, x, y) == kWhite) ++x;
      if (x - from < minRun) continue;
      button = button.IsRectEmpty() ? CRect(from, y, x, y + 1)
                                    : CRect(std::min<LONG>(button.left, from), button.top,
                                            std::max<LONG>(button.right, x), y + 1);
    }
  }
  // One white line is not enough: the first and last long runs must span at least 4 rows, or 8 at
  // scale 2.
  return button.Height() >= 4 * scale ? button : CRect();
}

// A single column, 2 pixels in from the left edge, stands for the whole box. If the pixel under
// the caption is not the face colour, the result is just the caption.
CRect BoxBelow(const DesktopPicture& picture, const CRect& caption) {
  const int x = std::min<int>(caption.left + 2, picture.width - 1);
  int y = caption.bottom;
  while (y < picture.height && At(picture, x, y) == kFace) ++y;
  return CRect(caption.left, caption.top, caption.right, y);
}

std::vector<CRect> Buttons(const DesktopPicture& picture, const CRect& within, int minWidth, int minHeight) {
  const CRect area = Clipped(within, picture);
  // A tenth of the edge may be light: 54 dark pixels of 60 are enough. The sides, in contrast,
  // must be dark throughout.
  auto darkRun = [&](int y, int from, int to) {
    int dark = 0;
    for (int x = from; x < to; ++x) dark += IsDark(At(picture, x, y));
    return dark * 10 >= (to - from) * 9;
  };
  auto darkColumn = [&](int x, int from, int to) {
    for (int y = from; y < to; ++y) {
      if (!IsDark(At(picture, x, y))) return false;
    }
    return true;
  };
  std::vector<CRect> found;
  for (int y = area.top; y < area.bottom; ++y) {
    int x = area.left;
    while (x < area.right) {
      if (!IsDark(At(picture, x, y))) {
        ++x;
        continue;
      }
      int end = x;
      while (end < area.right && IsDark(At(picture, end, y))) ++end;
      // Dark runs that start or end within a button already found, such as its own bottom edge or
      // its label, must not start another.
      const bool inside = std::any_of(found.begin(), found.end(), [&](const CRect& b) {
        return PtInRect(&b, POINT{x, y}) || PtInRect(&b, POINT{end - 1, y});
      });
      if (end - x >= minWidth && !inside) {
        // The frame's bottom edge, under the whole top edge, with both sides between.
        for (int bottom = y + minHeight - 1; bottom < std::min<int>(area.bottom, y + 4 * minHeight); ++bottom) {
          // The bottom edge is sought from minHeight up to four times that: for minHeight 10 and a
          // top at 100, rows 109 to 139. The nearest match wins.
          if (darkRun(bottom, x, end) && darkColumn(x, y, bottom) && darkColumn(end - 1, y, bottom)) {
            found.push_back(CRect(x, y, end, bottom + 1));
            break;
          }
        }
      }
      x = end;
    }
  }
  return found;
}

}  // namespace vorbel::monkey
