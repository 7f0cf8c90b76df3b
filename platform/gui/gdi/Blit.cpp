// Block transfers: BitBlt, StretchBlt, PatBlt and TransparentBlt, with any
// ternary raster operation, done on the pixels directly.
#include "platform/base/HResult.h"
#include "platform/gui/gdi/GdiInternal.h"

#include <algorithm>
#include <optional>

namespace platform::gdi {

namespace {

// Mixes brush, source and destination pixels for the Win32 blit calls, which differ only in the
// arguments they hand to Transfer. Transfer works under GdiLock: it finds the DCs, turns negative
// sizes into flips, takes a Snapshot of the source and then lets ForEachPixel visit the
// destination. For each visited pixel it scales back to a source pixel and combines the values
// through Rop3, with PatternPixel as the brush input. The snapshot has to be complete before the
// first write.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    // Bit i of the code is the result for one input combination: 4 in i means brush set, 2 source
    // set, 1 destination set. Code 0xCC has bits 2, 3, 6 and 7, exactly those with the source set,
    // so r becomes s.
    if (code & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Compares the result bits for source 1 with those for source 0; if they match, the source has no
// influence. 0xF0 gives 0x30 on both sides, so false; 0xCC gives 0x33 against 0, so true.
bool UsesSource(std::uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }

// The brush's pixel at a surface position (0 for a hollow brush).
std::uint32_t PatternPixel(const BrushObject* brush, int x, int y) {
  if (!brush || brush->style == BS_NULL) return 0xFF000000u;
  if (brush->style == BS_PATTERN && brush->pattern) {
    const Surface& s = *brush->pattern;
    // The second modulo handles negative positions: x = -1 with width 8 gives -1, then 7, then 7.
    int px = ((x % s.width()) + s.width()) % s.width();
    int py = ((y % s.height()) + s.height()) % s.height();
    return s.Pixel(px, py);
  }
  return PixelOf(ResolveColor(brush->color));
}

struct Source {
  std::vector<std::uint32_t> pixels;  // a copy, so source and destination may overlap
  std::vector<bool> present;
  int x = 0, y = 0, width = 0, height = 0;
  bool Get(int sx, int sy, std::uint32_t* out) const {
    int i = (sy - y) * width + (sx - x);
    if (sx < x || sy < y || sx >= x + width || sy >= y + height || !present[i]) return false;
    *out = pixels[i];
    return true;
  }
};

// Copies a logical rectangle of the source DC (what lies outside it stays absent).
Source Snapshot(const DcObject& src, int x, int y, int w, int h) {
  Source out;
  POINT o = src.Offset();
  out.x = x + o.x;
  out.y = y + o.y;
  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<size_t>(w) * h, 0);
  out.present.assign(static_cast<size_t>(w) * h, false);
  Surface* s = src.Target();
  if (!s) return out;
  // Drawing that cairo still holds back must reach the pixel memory before Row reads it directly.
  s->Flush();
  for (int j = 0; j < h; ++j) {
    int sy = out.y + j;
    if (sy < 0 || sy >= s->height()) continue;
    for (int i = 0; i < w; ++i) {
      int sx = out.x + i;
      if (sx < 0 || sx >= s->width()) continue;
      out.pixels[j * w + i] = s->Row(sy)[sx];
      out.present[j * w + i] = true;
    }
  }
  return out;
}

BOOL Transfer(HDC dest, int x, int y, int w, int h, HDC srcDc, int sx, int sy, int sw, int sh, DWORD rop,
              std::optional<COLORREF> transparent) {
  // Bounded so a wild size cannot make us spin or allocate without end.
  if (std::abs(w) > 16384 || std::abs(h) > 16384 || std::abs(sw) > 16384 || std::abs(sh) > 16384) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(dest);
  if (!dc) return FALSE;
  auto code = static_cast<std::uint8_t>((rop >> 16) & 0xFF);
  // Tests whether a key was passed, not its value, so black (0) works as a transparent colour.
  bool useSource = transparent || UsesSource(code);
  std::shared_ptr<DcObject> src;
  if (useSource) {
    src = FindDc(srcDc);
    if (!src) return FALSE;
  }
  bool flipX = false, flipY = false;
  // A negative size becomes a positive one from the other edge: x = 10, w = -4 turns into x = 6, w
  // = 4, mirrored. Mirroring on both destination and source cancels out.
  if (w < 0) { x += w; w = -w; flipX = !flipX; }
  if (h < 0) { y += h; h = -h; flipY = !flipY; }
  if (sw < 0) { sx += sw; sw = -sw; flipX = !flipX; }
  if (sh < 0) { sy += sh; sh = -sh; flipY = !flipY; }
  // An empty destination counts as success, and later divisions by w and h rely on this exit.
  if (w == 0 || h == 0) return TRUE;
  Source source;
  if (useSource) {
    if (sw == 0 || sh == 0) return TRUE;
    source = Snapshot(*src, sx, sy, sw, sh);
  }
  POINT o = dc->Offset();
  // Pixels of a non-memory DC are kept at alpha 255; a memory bitmap may receive the source's
  // alpha.
  bool opaqueTarget = !dc->memory;
  COLORREF key = transparent ? ResolveColor(*transparent) : 0;
  const BrushObject* brush = dc->state.brush.get();
  ForEachPixel(*dc, RECT{x, y, x + w, y + h}, [&](int px, int py, std::uint32_t& d) {
    std::uint32_t s = 0;
    if (useSource) {
      int dx = px - o.x - x, dy = py - o.y - y;
      if (flipX) dx = w - 1 - dx;
      if (flipY) dy = h - 1 - dy;
      // Nearest-pixel scaling: with sw = 2 and w = 4, dx 0 to 3 picks source columns 0, 0, 1, 1.
      int fx = source.x + static_cast<int>((static_cast<long long>(dx) * sw) / w);
      int fy = source.y + static_cast<int>((static_cast<long long>(dy) * sh) / h);
      // Where the source has no pixel, the destination keeps its old value.
      if (!source.Get(fx, fy, &s)) return;
      if (transparent && (ColorOfPixel(s) == key || (s >> 24) == 0)) return;
    }
    std::uint32_t result;
    if (code == 0xCC) {
      result = s;
    } else {
      // The operation also runs over the alpha bits, where 0xFF xor 0xFF would give 0, so alpha is
      // set again afterwards.
      result = 0xFF000000u | (Rop3(code, PatternPixel(brush, px, py), s, d) & 0x00FFFFFFu);
    }
    if (opaqueTarget) result |= 0xFF000000u;
    d = result;
  });
  return TRUE;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  return Transfer(dest, x, y, width, height, src, srcX, srcY, width, height, rop, std::nullopt);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  return Transfer(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop, std::nullopt);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  // There is no source DC here, so operations that depend on one are refused.
  if (UsesSource(static_cast<std::uint8_t>((rop >> 16) & 0xFF))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Transfer(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop, std::nullopt);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
  return Transfer(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, SRCCOPY, transparent);
}
