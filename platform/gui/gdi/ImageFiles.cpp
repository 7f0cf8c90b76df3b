// Decoding BMP, PNG and ICO/CUR data, loading pictures from files and
// resources, and writing PNG files.
#include "platform/base/ProcessHook.h"
#include "platform/base/Utf.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/gdi/GdiInternal.h"
#include "platform/gui/gdi/Images.h"

#include "platform/gui/gdi/Screen.h"
#include "platform/rc/ImageResource.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace platform::gdi {

namespace {

// Limits each side of a decoded DIB or PNG. At 4 bytes a pixel, the largest picture allowed takes
// 16384 * 16384 * 4 bytes, or 1 GiB.
constexpr int kMaxSide = 16384;
// 64 MiB, checked by ReadFileBytes before it allocates the buffer.
constexpr size_t kMaxFile = 64u << 20;

// The module's compiled-in bitmaps and icons; tests may install another.
bool LoadCompiledImage(HINSTANCE instance, LPCTSTR name, UINT type, std::vector<BYTE>* bytes) {
  // String names and cursors are not served, so LoadBytes reports them as not found while this
  // loader is installed.
  if (!IS_INTRESOURCE(name) || type == IMAGE_CURSOR) return false;
  UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  const rc::ImageResource* image =
      type == IMAGE_BITMAP ? rc::FindBitmapBytes(instance, id) : rc::FindIcon(instance, id);
  if (image == nullptr) return false;
  bytes->assign(image->bytes, image->bytes + image->size);
  return true;
}

// Read and swapped under GdiLock. A null loader makes LoadBytes fail with
// ERROR_RESOURCE_NAME_NOT_FOUND.
ImageResourceLoader g_loader = LoadCompiledImage;

// Assembles little-endian values byte by byte, so the pointer needs no alignment. The caller must
// have checked that the bytes exist.
std::uint32_t Read32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Read16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Sets the error and yields a null surface in one step, so decoders can return it directly;
// DecodeIcon calls it just for the error code.
SurfacePtr Fail() {
  SetLastError(ERROR_INVALID_DATA);
  return nullptr;
}

// Cairo's ARGB32 format wants colours already multiplied by alpha. With a 128, r 255 becomes 128
// and g 100 becomes 50.
std::uint32_t Premultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
}

// Extracts one channel through a bit-field mask, scaled to 0..255.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  // Besides meaning an absent channel, a zero mask has no set bit and would keep the shift loop
  // below from ending.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  std::uint32_t m = mask >> shift;
  // For mask 0x03E0 the shift is 5 and m is 31, so a stored 16 scales to 16 * 255 / 31 = 131 and a
  // stored 31 to exactly 255.
  std::uint32_t value = (v >> shift) & m;
  return m ? value * 255 / m : 0;
}

// A DIB: header at `p` (size bytes available), pixels at `bits`. For icon
// entries the height is doubled and a 1-bit AND mask follows the pixels.
SurfacePtr DecodeDib(const BYTE* p, size_t size, const BYTE* bits, size_t bitsSize, bool iconEntry, WORD* bpp) {
  // Twelve bytes is the smallest header accepted, so the size field and the whole short header can
  // be read after this check. Parsing then runs in file order, with `after` tracking where the
  // header, masks and palette end.
  if (size < 12) return Fail();
  std::uint32_t headerSize = Read32(p);
  long width, height;
  int bitCount;
  std::uint32_t compression = BI_RGB, colorsUsed = 0;
  size_t paletteEntry = 4;
  // Red, green, blue, alpha. These suit plain 32-bit pixels; a zero alpha mask means the top byte
  // is tried as alpha instead.
  std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  // The short header has 16-bit sizes and palette entries of three bytes instead of four.
  if (headerSize == 12) {
    width = Read16(p + 4);
    height = static_cast<std::int16_t>(Read16(p + 6));
    bitCount = Read16(p + 10);
    paletteEntry = 3;
  } else if (headerSize >= 40 && headerSize <= size) {
    width = static_cast<std::int32_t>(Read32(p + 4));
    height = static_cast<std::int32_t>(Read32(p + 8));
    bitCount = Read16(p + 14);
    compression = Read32(p + 16);
    colorsUsed = Read32(p + 32);
  } else {
    return Fail();
  }
  // A negative height marks rows stored top first; it is made positive before any size arithmetic.
  bool topDown = height < 0;
  if (topDown) height = -height;
  // An icon's height covers both picture and mask, so a stored 64 means a 32-row image.
  if (iconEntry) height /= 2;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return Fail();
  size_t after = headerSize;
  if (compression == BI_BITFIELDS) {
    if (bitCount != 16 && bitCount != 32) return Fail();
    // Longer headers contain the masks, while after a 40-byte header they follow as 12 extra
    // bytes. Both put them at offset 40, but in the second case the data that follows starts at
    // 52.
    if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) masks[i] = Read32(p + 40 + 4 * i);
      if (headerSize >= 56) masks[3] = Read32(p + 52);
    } else {
      if (size < 40 + 12) return Fail();
      for (int i = 0; i < 3; ++i) masks[i] = Read32(p + 40 + 4 * i);
      after = 52;
    }
  } else if (compression != BI_RGB) {
    return Fail();  // run-length and embedded formats are not read
  } else if (bitCount == 16) {
    // Without explicit masks, 16-bit pixels hold five bits per channel and the top bit is unused.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return Fail();
  }
  std::vector<std::uint32_t> palette;
  if (bitCount <= 8) {
    // Zero colours used means a full palette: 8 bits gives 256 entries, or 1024 bytes at four
    // each. The cap also keeps the multiplication below small.
    size_t count = colorsUsed ? colorsUsed : (1u << bitCount);
    if (count > 256) return Fail();
    if (after + count * paletteEntry > size) return Fail();
    for (size_t i = 0; i < count; ++i) {
      const BYTE* e = p + after + i * paletteEntry;
      // Entries are stored blue, green, red. A fourth byte, if present, is ignored and the colour
      // made opaque.
      palette.push_back(0xFF000000u | (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0]);
    }
    after += count * paletteEntry;
  }
  // Icon entries pass no pixel pointer because their pixels directly follow the palette; BMP files
  // pass the position given in their file header.
  if (!bits) {
    bits = p + after;
    bitsSize = size - after;
  }
  // Rows are padded to four bytes: 10 pixels at 24 bits need 30 bytes and take 32, while the mask
  // row for the same width takes 4.
  size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t needed = stride * height + (iconEntry ? maskStride * height : 0);
  // Missing colour rows are fatal, but an icon cut short before the end of its mask still loads,
  // just without the mask.
  if (bitsSize < stride * height) return Fail();
  bool haveMask = iconEntry && bitsSize >= needed;

  auto surface = std::make_shared<Surface>(static_cast<int>(width), static_cast<int>(height));
  // Cairo requires a flush before its pixels are written directly and a dirty mark afterwards, so
  // this pairs with MarkDirty after the loops.
  surface->Flush();
  // Many 32-bit pictures leave the alpha byte zero throughout. Taken literally they would be
  // invisible, so alpha is used only if at least one pixel has some; otherwise all are opaque.
  bool anyAlpha = false;
  if (bitCount == 32) {
    for (long y = 0; y < height && !anyAlpha; ++y) {
      const BYTE* row = bits + y * stride;
      for (long x = 0; x < width; ++x) {
        std::uint32_t v = Read32(row + x * 4);
        std::uint32_t a = masks[3] ? Channel(v, masks[3]) : (v >> 24);
        if (a) {
          anyAlpha = true;
          break;
        }
      }
    }
  }
  for (long y = 0; y < height; ++y) {
    const BYTE* row = bits + y * stride;
    // Bottom-up files store the last row first: with height 32, file row 0 lands in output row 31.
    long outY = topDown ? y : height - 1 - y;
    std::uint32_t* out = surface->Row(static_cast<int>(outY));
    for (long x = 0; x < width; ++x) {
      std::uint32_t pixel = 0xFF000000u;
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          size_t bitPos = static_cast<size_t>(x) * bitCount;
          // The leftmost pixel sits in the high bits. At 4 bits, x 2 starts at bit 8 and takes the
          // upper half of byte 1 (shift 4), and x 3 the lower half (shift 0).
          int index = (row[bitPos / 8] >> (8 - bitCount - bitPos % 8)) & ((1 << bitCount) - 1);
          // A palette may be shorter than the bit depth can address; indexes past its end become
          // opaque black.
          pixel = index < static_cast<int>(palette.size()) ? palette[index] : 0xFF000000u;
          break;
        }
        case 16: {
          std::uint32_t v = Read16(row + x * 2);
          pixel = 0xFF000000u | (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
          break;
        }
        case 24: {
          const BYTE* e = row + x * 3;
          pixel = 0xFF000000u | (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
          break;
        }
        case 32: {
          std::uint32_t v = Read32(row + x * 4);
          std::uint32_t a = anyAlpha ? (masks[3] ? Channel(v, masks[3]) : (v >> 24)) : 255;
          pixel = Premultiply(a, Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
          break;
        }
      }
      // Real alpha takes precedence over the 1-bit mask. The mask lies after all colour rows in
      // the same row order, so it is indexed with y rather than outY; a set bit means transparent.
      if (haveMask && !anyAlpha) {
        const BYTE* mrow = bits + stride * height + y * maskStride;
        if (mrow[x / 8] & (0x80 >> (x % 8))) pixel = 0;
      }
      out[x] = pixel;
    }
  }
  surface->MarkDirty();
  // Reports the depth of the source, for example 8, although the surface itself holds 32-bit
  // pixels.
  if (bpp) *bpp = static_cast<WORD>(bitCount);
  return surface;
}

// Read position over memory owned by the caller of DecodePng; pos never passes size, because
// ReadPng checks before it advances.
struct ReadState {
  const BYTE* data;
  size_t size;
  size_t pos;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* st = static_cast<ReadState*>(closure);
  // Cairo needs exactly the length it asks for, so a short remainder is an error. Subtracting
  // avoids the overflow that pos + length could have.
  if (st->size - st->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, st->data + st->pos, length);
  st->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

SurfacePtr DecodePng(const BYTE* data, size_t size) {
  ReadState st{data, size, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &st);
  // On failure cairo returns an error surface rather than null, and it still has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return Fail();
  }
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (w > kMaxSide || h > kMaxSide) {
    cairo_surface_destroy(s);
    return Fail();
  }
  // Always 32-bit ARGB, whatever the PNG held.
  auto out = std::make_shared<Surface>(w, h);
  cairo_t* cr = cairo_create(out->get());
  // Replaces the target pixels, alpha included, instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

bool IsPng(const BYTE* p, size_t size) { return size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0; }

bool ReadFileBytes(LPCTSTR name, std::vector<BYTE>* bytes) {
  std::u16string path(name);
  // Windows-style separators are accepted by turning them into slashes before the path is
  // converted to UTF-8.
  std::replace(path.begin(), path.end(), u'\\', u'/');
  std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg gives -1 on failure, so the sign is tested before the cast to an unsigned size.
  if (size < 0 || static_cast<size_t>(size) > kMaxFile) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  in.seekg(0);
  bytes->resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  return static_cast<bool>(in);
}

bool LoadBytes(HINSTANCE instance, LPCTSTR name, UINT type, UINT flags, std::vector<BYTE>* bytes) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (flags & LR_LOADFROMFILE) {
    // A file load needs a real string; an integer id in the pointer must not be dereferenced as a
    // path.
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    return ReadFileBytes(name, bytes);
  }
  ImageResourceLoader loader;
  {
    // Only the pointer is copied under the lock. The loader itself runs without it, so a slow
    // loader does not hold up other GDI calls.
    std::lock_guard lock(GdiLock());
    loader = g_loader;
  }
  if (!loader || !loader(instance, name, type, bytes)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  return true;
}

}  // namespace

// Recognises PNG by its signature and BMP by its first two letters. Icon containers are handled by
// DecodeIcon, which falls back to this for anything else.
SurfacePtr DecodeImage(const void* data, size_t size, WORD* bitsPixel) {
  const auto* p = static_cast<const BYTE*>(data);
  if (!p || size < 2) return Fail();
  if (IsPng(p, size)) {
    if (bitsPixel) *bitsPixel = 32;
    return DecodePng(p, size);
  }
  // 14 bytes of file header plus the smallest DIB header, which makes the offset field at byte 10
  // readable.
  if (size < 14 + 12 || p[0] != 'B' || p[1] != 'M') return Fail();
  std::uint32_t offBits = Read32(p + 10);
  // The pixel offset must lie past both headers and within the data, or size - offBits below would
  // wrap.
  if (offBits < 14 + 12 || offBits > size) return Fail();
  return DecodeDib(p + 14, size - 14, p + offBits, size - offBits, false, bitsPixel);
}

SurfacePtr ScaledSurface(const SurfacePtr& s, int width, int height) {
  // Returns the same surface, not a copy, when no scaling is needed or a side is not positive, so
  // callers must not write to the result as if it were their own.
  if (!s || (s->width() == width && s->height() == height) || width <= 0 || height <= 0) return s;
  auto out = std::make_shared<Surface>(width, height);
  cairo_t* cr = cairo_create(out->get());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_scale(cr, double(width) / s->width(), double(height) / s->height());
  cairo_set_source_surface(cr, s->get(), 0, 0);
  // Nearest-pixel sampling keeps hard edges and avoids mixing in transparent pixels at the border.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

void PaintSurface(const DcObject& dc, const Surface& image, int x, int y, int w, int h) {
  Canvas c(dc);
  if (!c.ok() || w <= 0 || h <= 0) return;
  cairo_t* cr = c.cr();
  // The clip is set in target coordinates, so it has to come before the translate and scale that
  // map the image onto the w by h rectangle.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(w) / image.width(), double(h) / image.height());
  cairo_set_source_surface(cr, image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
}

std::shared_ptr<IconObject> DecodeIcon(const void* data, size_t size, int cx, int cy) {
  const auto* p = static_cast<const BYTE*>(data);
  auto icon = std::make_shared<IconObject>();
  // An icon directory starts with a zero word, then 1 for icons or 2 for cursors. Other data goes
  // to DecodeImage, so a plain BMP or PNG can serve as an icon.
  if (p && size >= 6 && Read16(p) == 0 && (Read16(p + 2) == 1 || Read16(p + 2) == 2)) {
    bool cursor = Read16(p + 2) == 2;
    int count = Read16(p + 4);
    // Six header bytes plus 16 per directory entry: two entries need at least 38 bytes.
    if (count == 0 || 6 + 16 * static_cast<size_t>(count) > size) {
      Fail();
      return nullptr;
    }
    int want = cx > 0 ? cx : GetSystemMetrics(SM_CXICON);
    int best = -1, bestScore = 0;
    for (int i = 0; i < count; ++i) {
      const BYTE* e = p + 6 + 16 * i;
      // The width is a single byte, so 256 is stored as 0.
      int w = e[0] ? e[0] : 256;
      // Exact size first, then the nearest larger, then the largest.
      int score = w == want ? 0 : (w > want ? w - want : 100000 + (want - w));
      // Wanting 32 from widths 16, 48 and 256 gives scores 100016, 16 and 224, so 48 wins. The
      // strict comparison keeps the earlier entry on a tie.
      if (best < 0 || score < bestScore) {
        best = i;
        bestScore = score;
      }
    }
    const BYTE* e = p + 6 + 16 * best;
    std::uint32_t length = Read32(e + 8), offset = Read32(e + 12);
    // The offset is checked first so that size - offset cannot wrap; comparing a sum instead could
    // overflow in 32 bits.
    if (offset > size || length > size - offset || length < 12) {
      Fail();
      return nullptr;
    }
    icon->cursor = cursor;
    // Cursor entries hold the hotspot in the two words that icon entries use for planes and bit
    // count.
    if (cursor) icon->hotspot = POINT{Read16(e + 4), Read16(e + 6)};
    const BYTE* img = p + offset;
    icon->image = IsPng(img, length) ? DecodePng(img, length) : DecodeDib(img, length, nullptr, 0, true, nullptr);
  } else {
    icon->image = DecodeImage(data, size, nullptr);
  }
  if (!icon->image) return nullptr;
  // Entry selection looks at width alone, so the picture may still need resizing. A side that was
  // not requested keeps its decoded length, without preserving proportions.
  if (cx > 0 || cy > 0) {
    icon->image = ScaledSurface(icon->image, cx > 0 ? cx : icon->image->width(), cy > 0 ? cy : icon->image->height());
  }
  return icon;
}

void SetImageResourceLoader(ImageResourceLoader loader) { ExchangeImageResourceLoader(loader); }

ImageResourceLoader ExchangeImageResourceLoader(ImageResourceLoader loader) {
  std::lock_guard lock(GdiLock());
  // The swap leaves the old loader in the by-value parameter, which is returned so a test can
  // reinstall it afterwards.
  std::swap(g_loader, loader);
  return loader;
}

namespace {
// Pairs a readable name with a function that reports the currently installed loader, read under
// the same lock that guards its replacement.
const ProcessHookListing kImageLoaderListing{"the image resource loader", [] {
  std::lock_guard lock(GdiLock());
  return PointerReading(reinterpret_cast<const void*>(g_loader));
}};
}  // namespace

HBITMAP CreateBitmapFromImageData(const void* data, size_t size) {
  std::lock_guard lock(GdiLock());  // decoding draws with cairo
  WORD bpp = 32;
  SurfacePtr s = DecodeImage(data, size, &bpp);
  if (!s) return nullptr;
  auto bm = std::make_shared<BitmapObject>();
  bm->surface = s;
  bm->bitsPixel = bpp;
  return static_cast<HBITMAP>(AddObject(bm));
}

// With both sizes zero, the entry nearest the system icon width is chosen and left unscaled. The
// returned handle belongs to the caller.
HICON CreateIconFromImageData(const void* data, size_t size, int cx, int cy) {
  std::lock_guard lock(GdiLock());
  auto icon = DecodeIcon(data, size, cx, cy);
  if (!icon) return nullptr;
  return reinterpret_cast<HICON>(AddObject(icon));
}

// Reports through the HRESULT: E_HANDLE for an unknown bitmap, E_OUTOFMEMORY when cairo runs out
// of memory, and E_FAIL for its other errors.
HRESULT SaveBitmapAsPng(HBITMAP bitmap, const std::filesystem::path& path) {
  std::lock_guard lock(GdiLock());
  auto bm = FindAs<BitmapObject>(bitmap, Kind::Bitmap);
  if (!bm) return E_HANDLE;
  bm->surface->Flush();
  cairo_status_t st = cairo_surface_write_to_png(bm->surface->get(), path.c_str());
  return st == CAIRO_STATUS_SUCCESS ? S_OK : (st == CAIRO_STATUS_NO_MEMORY ? E_OUTOFMEMORY : E_FAIL);
}

}  // namespace platform::gdi

using namespace platform::gdi;

// Loads the bytes first, without holding GdiLock across the file read, then lets the creation
// functions lock and decode. The requested size applies to icons and cursors; bitmaps keep their
// own.
HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<BYTE> bytes;
  if (!LoadBytes(instance, name, type, flags, &bytes)) return nullptr;
  if (type == IMAGE_BITMAP) return CreateBitmapFromImageData(bytes.data(), bytes.size());
  // A zero side is replaced by the system size only when LR_DEFAULTSIZE is set; otherwise it
  // reaches DecodeIcon as zero and the picture's own side is kept.
  if ((flags & LR_DEFAULTSIZE) && cx == 0) cx = GetSystemMetrics(SM_CXICON);
  if ((flags & LR_DEFAULTSIZE) && cy == 0) cy = GetSystemMetrics(SM_CYICON);
  return CreateIconFromImageData(bytes.data(), bytes.size(), cx, cy);
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name) {
  return static_cast<HBITMAP>(LoadImage(instance, name, IMAGE_BITMAP, 0, 0, 0));
}
