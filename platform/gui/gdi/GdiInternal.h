// Internal to platform/gui/gdi: the objects behind GDI handles, the surfaces
// they draw on, and the helpers every drawing call shares.
//
// Everything here is used with GdiLock() held (a recursive mutex taken by each
// public GDI call). Never send a window message while holding it.
#pragma once

#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Region.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::gdi {

std::recursive_mutex& GdiLock();

// A 32-bit premultiplied ARGB image. New surfaces are opaque black, as new
// bitmaps are on the platform.
class Surface {
 public:
  Surface(int width, int height);
  // Adopts a surface (takes the reference).
  explicit Surface(cairo_surface_t* adopted);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  cairo_surface_t* get() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Direct pixel access: call Flush before reading, MarkDirty after writing.
  std::uint32_t* Row(int y) const;
  void Flush() const { cairo_surface_flush(surface_); }
  void MarkDirty() const { cairo_surface_mark_dirty(surface_); }
  std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  std::shared_ptr<Surface> Copy() const;

 private:
  cairo_surface_t* surface_;
  int width_;
  int height_;
};
using SurfacePtr = std::shared_ptr<Surface>;

// Pixel <-> COLORREF (opaque pixels; premultiplied values are undone).
std::uint32_t PixelOf(COLORREF color);
COLORREF ColorOfPixel(std::uint32_t pixel);

// A colour with the system flag resolved to its current value (flag removed).
COLORREF ResolveColor(COLORREF color);
void SetSourceColor(cairo_t* cr, COLORREF color);

enum class Kind { Pen, Brush, Font, Bitmap, Region, Dc, Icon, ImageList };

struct GdiObject {
  explicit GdiObject(Kind k) : kind(k) {}
  virtual ~GdiObject() = default;
  const Kind kind;
  bool stock = false;  // owned by the system; DeleteObject leaves it alone
};
using ObjectPtr = std::shared_ptr<GdiObject>;

struct PenObject : GdiObject {
  PenObject() : GdiObject(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  SurfacePtr pattern;  // BS_PATTERN
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;
  int internalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

// A font as asked for and as resolved on the host.
struct FontObject : GdiObject {
  FontObject() : GdiObject(Kind::Font) {}
  LOGFONT logFont{};
  std::string family;  // the host family drawn (UTF-8)
  double emPixels = 12;  // Pango absolute size
  PangoFontDescription* description = nullptr;
  mutable std::optional<FontMetrics> metrics;  // measured on first use
  ~FontObject() override;
};

struct BitmapObject : GdiObject {
  BitmapObject() : GdiObject(Kind::Bitmap) {}
  SurfacePtr surface;
  WORD bitsPixel = 32;
};

struct RegionObject : GdiObject {
  RegionObject() : GdiObject(Kind::Region) {}
  Region region;
};

// An icon or cursor: a picture with transparency and a hot spot.
struct IconObject : GdiObject {
  IconObject() : GdiObject(Kind::Icon) {}
  SurfacePtr image;
  POINT hotspot{0, 0};
  bool cursor = false;
};

// Selected objects and settings of a DC; SaveDC copies it.
struct DcState {
  std::shared_ptr<PenObject> pen;
  std::shared_ptr<BrushObject> brush;
  std::shared_ptr<FontObject> font;
  std::shared_ptr<BitmapObject> bitmap;  // memory DCs
  HGDIOBJ penHandle = nullptr;
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ fontHandle = nullptr;
  HGDIOBJ bitmapHandle = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT position{0, 0};
  POINT viewport{0, 0};
  std::optional<Region> clip;  // the program's clip, in device coordinates
};

struct DcObject : GdiObject {
  DcObject() : GdiObject(Kind::Dc) {}
  bool memory = false;
  DcState state;
  std::vector<DcState> saved;
  // A DC on a window or the screen: the surface it draws on, where the
  // device's (0, 0) lies on it and the part of the surface it may touch.
  SurfacePtr deviceSurface;
  POINT deviceOrigin{0, 0};
  std::optional<Region> systemClip;  // surface coordinates
  HWND hwnd = nullptr;
  // Called by ReleaseDC / EndPaint owners; unused by memory DCs.
  Surface* Target() const;
  // Device coordinates of logical (0, 0) on the surface.
  POINT Offset() const {
    return POINT{deviceOrigin.x + state.viewport.x, deviceOrigin.y + state.viewport.y};
  }
  // Where drawing may land, in surface coordinates.
  Region EffectiveClip() const;
};

// Handle table. Handles are small integers cast to pointers, never reused
// addresses, so a stale handle does not name a newer object.
HGDIOBJ AddObject(ObjectPtr object);
ObjectPtr FindObject(HGDIOBJ handle);  // null: ERROR_INVALID_HANDLE set
bool RemoveObject(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> FindAs(HGDIOBJ handle, Kind kind) {
  ObjectPtr o = FindObject(handle);
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}
std::shared_ptr<DcObject> FindDc(HDC hdc);  // ERROR_INVALID_HANDLE when not a DC
void InitDcDefaults(DcObject& dc);

// A Cairo context on a DC's target, clipped, with logical coordinates.
class Canvas {
 public:
  explicit Canvas(const DcObject& dc, bool antialias = false);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }
  bool ok() const { return cr_ != nullptr; }

 private:
  cairo_t* cr_ = nullptr;
};

// Sets the brush as the source; false for a hollow brush.
bool SetBrushSource(cairo_t* cr, const BrushObject& brush, POINT offset);
// Sets the pen's colour, width and dashes; false for a null pen.
bool SetPenSource(cairo_t* cr, const PenObject& pen);

// Brushes given as a system colour index + 1.
std::shared_ptr<BrushObject> BrushFromHandle(HBRUSH brush);

// Runs fn(x, y, pixel&) over every surface pixel of a device rectangle that
// the DC may touch (rect in logical coordinates).
template <typename Fn>
void ForEachPixel(const DcObject& dc, const RECT& logical, Fn fn) {
  Surface* s = dc.Target();
  if (!s) return;
  POINT o = dc.Offset();
  RECT r{logical.left + o.x, logical.top + o.y, logical.right + o.x, logical.bottom + o.y};
  Region clip = dc.EffectiveClip();
  clip.IntersectRect(r);
  s->Flush();
  for (const RECT& c : clip.rects()) {
    for (int y = c.top; y < c.bottom; ++y) {
      std::uint32_t* row = s->Row(y);
      for (int x = c.left; x < c.right; ++x) fn(x, y, row[x]);
    }
  }
  s->MarkDirty();
}

// Text on Pango.
PangoContext* TextContext(cairo_t* cr);  // a context of the shared font map, updated for cr
cairo_t* MeasureCairo();                 // a scratch context for measuring
std::shared_ptr<FontObject> MakeFont(const LOGFONT& lf);
std::shared_ptr<FontObject> DcFont(const DcObject& dc);
// A layout of one paragraph (or several lines) in the font; attributes for
// underline and strike-out set.
PangoLayout* MakeLayout(cairo_t* cr, const FontObject& font, const std::string& utf8);
FontMetrics MetricsOf(const FontObject& font);
// Text extent in pixels (width rounded up, height = font height).
SIZE TextExtent(const FontObject& font, const std::u16string& text);

// Pictures from image bytes: BMP or PNG (null: ERROR_INVALID_DATA set).
SurfacePtr DecodeImage(const void* data, size_t size, WORD* bitsPixel);
// The best picture of an icon or cursor file (ICO/CUR; BMP and PNG are taken whole) for a size.
std::shared_ptr<IconObject> DecodeIcon(const void* data, size_t size, int cx, int cy);
// Scales a picture (nearest pixel), or returns it when the size matches.
SurfacePtr ScaledSurface(const SurfacePtr& s, int width, int height);
// Paints a picture with transparency at logical (x, y), scaled to w x h.
void PaintSurface(const DcObject& dc, const Surface& image, int x, int y, int w, int h);

}  // namespace platform::gdi
