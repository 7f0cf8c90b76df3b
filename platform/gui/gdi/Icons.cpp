// Icons and cursors: system icons, drawing, building from bitmaps, and the
// current cursor.
#include "platform/gui/gdi/GdiInternal.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/Screen.h"

#include <cmath>
#include <utility>

namespace platform::gdi {

namespace {

// The system icons: a coloured disc with a white mark, drawn once per size.
HICON SystemIcon(WORD id) {
  // Entries are keyed by id alone, so the second request for an id returns the first handle, at
  // the size read when it was first drawn. The list is heap allocated and never freed, so no
  // destructor runs on it at exit. Callers must hold GdiLock, as LoadIcon does, because lookup and
  // insertion are not locked here.
  static std::vector<std::pair<WORD, HICON>>* made = new std::vector<std::pair<WORD, HICON>>;
  for (auto& [key, icon] : *made) {
    if (key == id) return icon;
  }
  int size = GetSystemMetrics(SM_CXICON);
  auto icon = std::make_shared<IconObject>();
  // A stock icon is shared by everyone who asks for its id. The flag makes DestroyIcon succeed
  // without removing it, which keeps the cached handle valid.
  icon->stock = true;
  icon->image = std::make_shared<Surface>(size, size);
  cairo_t* cr = cairo_create(icon->image->get());
  // Wipes the surface to fully transparent, then returns to normal blending so the corners outside
  // the disc stay see-through.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  double r = size / 2.0;
  switch (id) {
    case 32513: cairo_set_source_rgb(cr, 0.8, 0, 0); break;       // hand (stop)
    case 32514: cairo_set_source_rgb(cr, 0, 0.3, 0.8); break;     // question
    case 32515: cairo_set_source_rgb(cr, 0.95, 0.75, 0); break;   // exclamation
    case 32516: cairo_set_source_rgb(cr, 0, 0.3, 0.8); break;     // information
    default: cairo_set_source_rgb(cr, 0.5, 0.5, 0.5); break;      // application
  }
  // At size 32 the centre is 16 and the radius 15, leaving a one-pixel margin so the smoothed edge
  // is not cut off.
  cairo_arc(cr, r, r, r - 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // The mark is a bar centred on the disc: at size 32 it starts at x 14, y 8 and is 4 wide and
  // 12.8 high.
  cairo_rectangle(cr, r - size / 16.0, size / 4.0, size / 8.0, size / 2.5);
  cairo_fill(cr);
  cairo_destroy(cr);
  icon->image->MarkDirty();
  HICON h = reinterpret_cast<HICON>(AddObject(icon));
  made->emplace_back(id, h);
  return h;
}

// Guarded by GdiLock. Null until SetCursor first stores a handle.
HCURSOR g_cursor = nullptr;

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

// A null instance with an id from 32512 to 32516 gives a shared system icon. Everything else,
// including other integer ids, goes to LoadImage, which does its own locking; the zero sizes there
// keep the chosen picture's own dimensions.
HICON LoadIcon(HINSTANCE instance, LPCTSTR name) {
  if (!instance && name && IS_INTRESOURCE(name)) {
    WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (id >= 32512 && id <= 32516) {
      std::lock_guard lock(GdiLock());
      return SystemIcon(id);
    }
  }
  return static_cast<HICON>(LoadImage(instance, name, IMAGE_ICON, 0, 0, 0));
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard lock(GdiLock());
  auto i = FindAs<IconObject>(icon, Kind::Icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock icons report success but stay registered, since SystemIcon and LoadCursor keep handing
  // out the same handles.
  if (!i->stock) RemoveObject(icon);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT flags) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  auto i = FindAs<IconObject>(icon, Kind::Icon);
  if (!dc) return FALSE;
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A zero side means the system icon size with DI_DEFAULTSIZE, otherwise the image's own size.
  // Each side is settled separately and before the background fill, which needs the final
  // rectangle.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : i->image->width();
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : i->image->height();
  if (background) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(hdc, &r, background);
  }
  // True when the mask bit is set and the image bit is not. Flags with neither bit, such as 0,
  // fall through and paint the image.
  if ((flags & DI_NORMAL) == DI_MASK) {
    // The mask alone: black where the icon is opaque.
    SurfacePtr s = ScaledSurface(i->image, cx, cy);
    s->Flush();
    ForEachPixel(*dc, RECT{x, y, x + cx, y + cy}, [&](int px, int py, std::uint32_t& d) {
      POINT o = dc->Offset();
      // Turns the pixel position back into one inside the scaled image by removing the DC offset
      // and then the target corner: with offset 10 and x 5, px 17 reads column 2.
      int sx = px - o.x - x, sy = py - o.y - y;
      // Half opaque or more counts as solid and turns black; other destination pixels are left as
      // they were.
      if ((s->Pixel(sx, sy) >> 24) >= 128) d = 0xFF000000u;
    });
    return TRUE;
  }
  PaintSurface(*dc, *i->image, x, y, cx, cy);
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

HICON CreateIconIndirect(const ICONINFO* info) {
  // The colour bitmap is required even though ICONINFO allows leaving it out; the mask is
  // optional.
  if (!info || !info->hbmColor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(GdiLock());
  auto color = FindAs<BitmapObject>(info->hbmColor, Kind::Bitmap);
  auto mask = info->hbmMask ? FindAs<BitmapObject>(info->hbmMask, Kind::Bitmap) : nullptr;
  // A mask handle that was given but not found is an error, unlike a null one, which just skips
  // masking.
  if (!color || (info->hbmMask && !mask)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto icon = std::make_shared<IconObject>();
  // The icon gets its own copy, so the caller keeps ownership of both bitmaps and may delete them
  // afterwards.
  icon->image = color->surface->Copy();
  icon->cursor = !info->fIcon;
  icon->hotspot = POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  if (mask) {
    Surface& s = *icon->image;
    mask->surface->Flush();
    // Stops at the smaller of the two sizes, so pixels the mask does not cover keep their colour.
    for (int y = 0; y < s.height() && y < mask->surface->height(); ++y) {
      for (int x = 0; x < s.width() && x < mask->surface->width(); ++x) {
        // White in the mask means transparent. The test ignores the top byte, and the whole pixel
        // is zeroed because premultiplied transparent pixels must carry no colour.
        if ((mask->surface->Pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu) s.Row(y)[x] = 0;
      }
    }
    s.MarkDirty();
  }
  return reinterpret_cast<HICON>(AddObject(icon));
}

// Hands out two newly registered bitmaps, copies of the icon's state, which the caller must
// release with DeleteObject.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  std::lock_guard lock(GdiLock());
  auto i = FindAs<IconObject>(icon, Kind::Icon);
  if (!i || !info) {
    SetLastError(i ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto color = std::make_shared<BitmapObject>();
  color->surface = i->image->Copy();
  auto mask = std::make_shared<BitmapObject>();
  mask->bitsPixel = 1;
  mask->surface = std::make_shared<Surface>(i->image->width(), i->image->height());
  Surface& m = *mask->surface;
  i->image->Flush();
  m.Flush();
  for (int y = 0; y < m.height(); ++y) {
    // Any non-zero alpha gives black and zero alpha gives white, the same convention
    // CreateIconIndirect reads, so the transparent area survives a round trip.
    for (int x = 0; x < m.width(); ++x) m.Row(y)[x] = (i->image->Pixel(x, y) >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
  }
  m.MarkDirty();
  info->fIcon = !i->cursor;
  info->xHotspot = static_cast<DWORD>(i->hotspot.x);
  info->yHotspot = static_cast<DWORD>(i->hotspot.y);
  info->hbmColor = static_cast<HBITMAP>(AddObject(color));
  info->hbmMask = static_cast<HBITMAP>(AddObject(mask));
  return TRUE;
}

HICON CopyIcon(HICON icon) {
  std::lock_guard lock(GdiLock());
  auto i = FindAs<IconObject>(icon, Kind::Icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The stock flag is deliberately not among the copied fields: the copy is registered under its
  // own handle, apart from the shared system icon.
  auto copy = std::make_shared<IconObject>();
  copy->image = i->image->Copy();
  copy->hotspot = i->hotspot;
  copy->cursor = i->cursor;
  return reinterpret_cast<HICON>(AddObject(copy));
}

HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name) {
  if (!instance && name && IS_INTRESOURCE(name)) {
    WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    // Held across both the search and the insertion, so two threads asking for the same id get one
    // handle.
    std::lock_guard lock(GdiLock());
    static std::vector<std::pair<WORD, HCURSOR>>* made = new std::vector<std::pair<WORD, HCURSOR>>;
    for (auto& [key, c] : *made) {
      if (key == id) return c;
    }
    // Ids outside this range are never added to the cache, so they reach this check on each call.
    if (id < 32512 || id > 32515) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    auto cursor = std::make_shared<IconObject>();
    cursor->stock = true;
    cursor->cursor = true;
    cursor->image = std::make_shared<Surface>(GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR));
    HCURSOR h = reinterpret_cast<HCURSOR>(AddObject(cursor));
    made->emplace_back(id, h);
    return h;
  }
  return static_cast<HCURSOR>(LoadImage(instance, name, IMAGE_CURSOR, 0, 0, 0));
}

// Returns the previous handle so the caller can put it back later; null is accepted as a value.
HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard lock(GdiLock());
  return std::exchange(g_cursor, cursor);
}

HCURSOR GetCursor() {
  std::lock_guard lock(GdiLock());
  return g_cursor;
}
