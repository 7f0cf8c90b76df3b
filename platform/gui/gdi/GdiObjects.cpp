// The handle table, stock objects, and creating, selecting, reading and
// deleting pens, brushes, bitmaps and regions (fonts: Fonts.cpp).
#include "platform/base/HResult.h"
#include "platform/gui/gdi/GdiInternal.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace platform::gdi {

namespace {

// Keeps GDI objects in one process-wide table that maps handle numbers to shared pointers, and
// makes, selects, reads and deletes pens, brushes, bitmaps and regions through it. Creation calls
// fill an object and pass it to AddObject; later calls turn the handle back into the object with
// FindObject, FindAs or FindDc. Selecting stores a second shared pointer in the DC, so dropping
// the table's reference on delete does not free an object still in use. Stock objects and system
// colour brushes are made on first request and cached. The table is only touched with GdiLock
// held.
struct Table {
  std::unordered_map<std::uintptr_t, ObjectPtr> objects;
  std::uintptr_t next = 0x10000;
};

// Called with GdiLock held, since the map itself has no locking of its own.
Table& Objects() {
  static Table* table = new Table;  // lives to the end: objects may outlive static destructors
  return *table;
}


}  // namespace

// The mutex must be recursive because locked calls nest: CreateDIBSection calls CreateBitmap,
// which calls AddObject, and each takes the lock again. It is allocated once and never destroyed,
// so calls made during static destruction still find it.
std::recursive_mutex& GdiLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

HGDIOBJ AddObject(ObjectPtr object) {
  std::lock_guard lock(GdiLock());
  Table& t = Objects();
  std::uintptr_t id = t.next;
  // Numbers only grow, so a removed handle is not given out again: 0x10000, then 0x10004, 0x10008.
  // Starting at 0x10000 also keeps handles clear of the small values 1 to 29 that BrushFromHandle
  // reads as system colours.
  t.next += 4;
  t.objects.emplace(id, std::move(object));
  return reinterpret_cast<HGDIOBJ>(id);
}

ObjectPtr FindObject(HGDIOBJ handle) {
  std::lock_guard lock(GdiLock());
  Table& t = Objects();
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The caller gets its own reference, so the object outlives a RemoveObject from another thread
  // while the caller works on it.
  return it->second;
}

bool RemoveObject(HGDIOBJ handle) {
  // Drops only the table's reference. The object is destroyed here if nobody else, such as a DC
  // state, holds one.
  std::lock_guard lock(GdiLock());
  return Objects().objects.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

std::shared_ptr<DcObject> FindDc(HDC hdc) {
  auto dc = FindAs<DcObject>(hdc, Kind::Dc);
  // FindAs sets no error when the handle exists but is of another kind, so the error is set here
  // for both cases.
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

std::shared_ptr<BrushObject> BrushFromHandle(HBRUSH brush) {
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  // A value from 1 to 29 is a system colour index plus one, not a handle: 6 means index 5,
  // COLOR_WINDOW. The brush made for it is temporary, is not entered in the table and goes away
  // with the returned pointer.
  if (value >= 1 && value <= SYS_COLOR_COUNT) {
    auto b = std::make_shared<BrushObject>();
    b->color = SYS_COLOR_INDEX_FLAG | static_cast<COLORREF>(value - 1);
    return b;
  }
  return FindAs<BrushObject>(brush, Kind::Brush);
}

// Fills both the object pointer and the handle of each slot, because drawing uses the first and
// SelectObject returns the second. The bitmap slot is left untouched.
void InitDcDefaults(DcObject& dc) {
  DcState& s = dc.state;
  s.penHandle = GetStockObject(BLACK_PEN);
  s.pen = FindAs<PenObject>(s.penHandle, Kind::Pen);
  s.brushHandle = GetStockObject(WHITE_BRUSH);
  s.brush = FindAs<BrushObject>(s.brushHandle, Kind::Brush);
  s.fontHandle = GetStockObject(SYSTEM_FONT);
  s.font = FindAs<FontObject>(s.fontHandle, Kind::Font);
}

namespace {

// Makes a new object on each call; GetStockObject does the caching. The stock flag set here is
// what makes DeleteObject leave the object in place.
HGDIOBJ MakeStock(int index) {
  auto stockBrush = [](COLORREF c, UINT style) {
    auto b = std::make_shared<BrushObject>();
    b->color = c;
    b->style = style;
    b->stock = true;
    return AddObject(b);
  };
  auto stockPen = [](COLORREF c, int style) {
    auto p = std::make_shared<PenObject>();
    p->color = c;
    p->style = style;
    p->stock = true;
    return AddObject(p);
  };
  switch (index) {
    case WHITE_BRUSH: return stockBrush(RGB(255, 255, 255), BS_SOLID);
    case LTGRAY_BRUSH: return stockBrush(RGB(192, 192, 192), BS_SOLID);
    case GRAY_BRUSH: return stockBrush(RGB(128, 128, 128), BS_SOLID);
    case DKGRAY_BRUSH: return stockBrush(RGB(64, 64, 64), BS_SOLID);
    case BLACK_BRUSH: return stockBrush(RGB(0, 0, 0), BS_SOLID);
    case NULL_BRUSH: return stockBrush(0, BS_NULL);
    case WHITE_PEN: return stockPen(RGB(255, 255, 255), PS_SOLID);
    case BLACK_PEN: return stockPen(RGB(0, 0, 0), PS_SOLID);
    case NULL_PEN: return stockPen(0, PS_NULL);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
      LOGFONT lf{};
      // Sized for the screen as the dialogs' fonts are: a high-resolution screen
      // draws them with twice the pixels.
      lf.lfHeight = -ScalePixels(index == SYSTEM_FONT ? 12 : 11);
      lf.lfWeight = FW_NORMAL;
      lf.lfCharSet = DEFAULT_CHARSET;
      // The size includes the terminating NUL, so the name is complete in the face array.
      std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
      auto f = MakeFont(lf);
      f->stock = true;
      return AddObject(f);
    }
    default: return nullptr;
  }
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

// The lock covers both lookup and creation, so two threads asking for the same index get one
// shared handle. An unknown index is not cached and fails again on each call.
HGDIOBJ GetStockObject(int index) {
  std::lock_guard lock(GdiLock());
  static std::unordered_map<int, HGDIOBJ>* stock = new std::unordered_map<int, HGDIOBJ>;
  // A stock font is kept per screen resolution (the screen can be started again at another size).
  const bool font = index == SYSTEM_FONT || index == DEFAULT_GUI_FONT;
  // Fonts at high resolution get a separate key, so SYSTEM_FONT is stored under 13 or 0x1000D.
  // Without this, a font sized for one resolution would be returned at the other.
  const int key = font && IsHighResolution() ? index | 0x10000 : index;
  auto it = stock->find(key);
  if (it != stock->end()) return it->second;
  HGDIOBJ h = MakeStock(index);
  if (!h) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  stock->emplace(key, h);
  return h;
}

HBRUSH GetSysColorBrush(int index) {
  // Accepts a plain or a flagged index: 0x40000005 becomes 5.
  index &= ~static_cast<int>(SYS_COLOR_INDEX_FLAG);
  if (index < 0 || index >= SYS_COLOR_COUNT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(GdiLock());
  static HGDIOBJ brushes[SYS_COLOR_COUNT] = {};
  if (!brushes[index]) {
    auto b = std::make_shared<BrushObject>();
    // The brush holds the flagged index rather than a colour value, so the cached brush stays
    // valid after SetSysColors.
    b->color = SYS_COLOR_INDEX_FLAG | static_cast<COLORREF>(index);
    b->stock = true;
    brushes[index] = AddObject(b);
  }
  return static_cast<HBRUSH>(brushes[index]);
}

DWORD GetObjectType(HGDIOBJ object) {
  ObjectPtr o = FindObject(object);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Dc: return static_cast<DcObject&>(*o).memory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObject>();
  p->style = style;
  // Widths of zero or less become 1, and GetObject later reports that 1.
  p->width = std::max(1, width);
  p->color = color;
  return static_cast<HPEN>(AddObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x part of the width counts. A style too large for int turns negative and is refused
  // by the range check in CreatePen.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObject>();
  b->color = color;
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  std::lock_guard lock(GdiLock());
  auto bm = FindAs<BitmapObject>(bitmap, Kind::Bitmap);
  if (!bm) return nullptr;
  auto b = std::make_shared<BrushObject>();
  b->style = BS_PATTERN;
  b->pattern = bm->surface->Copy();  // the brush keeps its own copy, as the platform does
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (brush->lbStyle) {
    case BS_SOLID:
    case BS_HATCHED:  // hatches are drawn solid
      return CreateSolidBrush(brush->lbColor);
    // Returns the shared stock brush, which DeleteObject leaves alone, so callers may delete the
    // result like any other brush.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  std::lock_guard lock(GdiLock());
  if (hdc && !FindDc(hdc)) return nullptr;  // null: the screen
  return CreateBitmap(width, height, 1, 32, nullptr);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  // Bounded so that a bad size cannot exhaust memory.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // cairo hands its pooled objects between threads unseen by ThreadSanitizer;
  // made under the lock, they reach the next drawing thread in order.
  std::lock_guard lock(GdiLock());
  auto bm = std::make_shared<BitmapObject>();
  bm->surface = std::make_shared<Surface>(width, height);
  bm->bitsPixel = static_cast<WORD>(bitsPerPixel);
  // With null bits the surface keeps the opaque black it was created with.
  if (bits) {
    const BYTE* src = static_cast<const BYTE*>(bits);
    Surface& s = *bm->surface;
    s.Flush();
    if (bitsPerPixel == 1) {
      int stride = ((width + 15) / 16) * 2;  // rows are padded to 16 bits
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // The leftmost pixel is the highest bit. For x = 10 this tests byte 1 with mask 0x20; at
          // width 17 each row takes 4 bytes.
          bool white = src[y * stride + x / 8] & (0x80 >> (x % 8));
          s.Row(y)[x] = white ? 0xFFFFFFFFu : 0xFF000000u;
        }
      }
    } else if (bitsPerPixel == 32) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const BYTE* p = src + (static_cast<size_t>(y) * width + x) * 4;
          // Source bytes are blue, green, red and a fourth that is ignored: 10 20 30 00 in hex
          // becomes 0xFF302010. Alpha is forced to full, so the pixel is valid in premultiplied
          // form.
          s.Row(y)[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
      }
    } else if (bitsPerPixel == 24) {
      // Rows are padded to an even number of bytes: a width of 3 needs 9 and takes 10.
      int stride = ((width * 3 + 1) / 2) * 2;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const BYTE* p = src + static_cast<size_t>(y) * stride + x * 3;
          s.Row(y)[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
      }
    }
    s.MarkDirty();
  }
  return static_cast<HBITMAP>(AddObject(bm));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Cleared first, so the caller holds a null pointer after any failure.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biBitCount != 32 ||
      info->bmiHeader.biHeight >= 0 || info->bmiHeader.biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(GdiLock());
  // The height is negative for top-down rows and is negated for the surface: -480 gives 480 rows.
  // CreateBitmap checks the size limits.
  HBITMAP h = CreateBitmap(info->bmiHeader.biWidth, -info->bmiHeader.biHeight, 1, 32, nullptr);
  if (!h) return nullptr;
  auto bm = FindAs<BitmapObject>(h, Kind::Bitmap);
  bm->surface->Flush();
  // Points straight into the surface's memory, so it is valid only as long as the surface lives.
  if (bits) *bits = bm->surface->Row(0);
  return h;
}

BOOL GdiFlush() {
  std::lock_guard lock(GdiLock());
  // Sections are written through their pointer; tell every bitmap surface.
  for (auto& [id, o] : Objects().objects) {
    if (o->kind == Kind::Bitmap) static_cast<BitmapObject&>(*o).surface->MarkDirty();
  }
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(GdiLock());
  ObjectPtr o = FindObject(object);
  if (!o || o->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success without removing anything, since stock handles are shared by all callers.
  if (o->stock) return TRUE;
  RemoveObject(object);  // a DC that still has it selected keeps it alive
  return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
  std::lock_guard lock(GdiLock());
  ObjectPtr o = FindObject(object);
  if (!o) return 0;
  // Shared ending for each kind: a null buffer asks for the size, a short one fails without a
  // partial copy, and a larger one is accepted.
  auto give = [&](const void* data, int needed) {
    if (!buffer) return needed;
    if (size < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, data, needed);
    return needed;
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto& p = static_cast<PenObject&>(*o);
      LOGPEN lp{static_cast<UINT>(p.style), POINT{p.width, 0}, p.color};
      return give(&lp, sizeof(lp));
    }
    case Kind::Brush: {
      auto& b = static_cast<BrushObject&>(*o);
      LOGBRUSH lb{b.style, b.color, 0};
      return give(&lb, sizeof(lb));
    }
    // Gives the font as requested, not the host family it was resolved to.
    case Kind::Font: return give(&static_cast<FontObject&>(*o).logFont, sizeof(LOGFONT));
    case Kind::Bitmap: {
      auto& b = static_cast<BitmapObject&>(*o);
      BITMAP bm{};
      bm.bmWidth = b.surface->width();
      bm.bmHeight = b.surface->height();
      bm.bmPlanes = 1;
      bm.bmBitsPixel = b.bitsPixel;
      // Describes rows at the declared depth, padded to 16 bits, not the 32-bit surface: a 10
      // pixel wide monochrome bitmap reports 2.
      bm.bmWidthBytes = ((bm.bmWidth * b.bitsPixel + 15) / 16) * 2;
      return give(&bm, sizeof(bm));
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

// Replaces both the object pointer and the handle, and returns the previous handle so the caller
// can select it back. The pointer keeps the object usable even after its handle is deleted.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return nullptr;
  ObjectPtr o = FindObject(object);
  if (!o) return nullptr;
  DcState& s = dc->state;
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case Kind::Pen:
      old = s.penHandle;
      s.pen = std::static_pointer_cast<PenObject>(o);
      s.penHandle = object;
      return old;
    case Kind::Brush:
      old = s.brushHandle;
      s.brush = std::static_pointer_cast<BrushObject>(o);
      s.brushHandle = object;
      return old;
    case Kind::Font:
      old = s.fontHandle;
      s.font = std::static_pointer_cast<FontObject>(o);
      s.fontHandle = object;
      return old;
    case Kind::Bitmap:
      // Only a memory DC draws on a selected bitmap; other DCs have a device surface.
      if (!dc->memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      old = s.bitmapHandle;
      s.bitmap = std::static_pointer_cast<BitmapObject>(o);
      s.bitmapHandle = object;
      return old;
    case Kind::Region: {
      // Selecting a region sets the clip region (a copy) and answers its kind.
      int kind = SelectClipRgn(hdc, static_cast<HRGN>(object));
      // For a region the result is a small number such as SIMPLEREGION cast to a handle, not an
      // object to select back.
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(kind));
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return nullptr;
  }
}

// Returns the stored handle without looking it up, so it may name an object already deleted.
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->state.penHandle;
    case OBJ_BRUSH: return dc->state.brushHandle;
    case OBJ_FONT: return dc->state.fontHandle;
    case OBJ_BITMAP: return dc->state.bitmapHandle;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}
