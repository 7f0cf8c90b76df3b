// Surfaces, DCs and their state, clipping and regions.
#include "platform/base/HResult.h"
#include "platform/gui/Rect.h"
#include "platform/gui/gdi/GdiInternal.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <utility>

namespace platform::gdi {

// Implements drawing surfaces, DC state and regions on top of cairo image surfaces. A handle is
// looked up under GdiLock, by WithDc or directly, and the call then works on the DcObject or
// RegionObject behind it. Three coordinate systems meet here: logical ones from callers, device
// ones in which the program clip is stored, and surface ones for pixels. The viewport leads from
// logical to device, and deviceOrigin from device to surface. EffectiveClip joins all clips in
// surface coordinates, and Canvas applies the result to a cairo context.
Surface::Surface(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height))),
      width_(std::max(1, width)),
      height_(std::max(1, height)) {
  // A new ARGB32 surface is fully transparent; painting makes it opaque black.
  cairo_t* cr = cairo_create(surface_);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// Takes over the caller's reference, which the destructor drops. It must be an image surface,
// since size and pixels are read through the image functions.
Surface::Surface(cairo_surface_t* adopted)
    : surface_(adopted),
      width_(cairo_image_surface_get_width(adopted)),
      height_(cairo_image_surface_get_height(adopted)) {}

Surface::~Surface() { cairo_surface_destroy(surface_); }

// The row is not range-checked, so callers keep y within 0 to height - 1. Rows are a stride apart,
// which may be more than width * 4 bytes. Code using the pointer flushes before reading and marks
// the surface dirty after writing.
std::uint32_t* Surface::Row(int y) const {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_) +
                                          static_cast<size_t>(y) * cairo_image_surface_get_stride(surface_));
}

std::shared_ptr<Surface> Surface::Copy() const {
  auto copy = std::make_shared<Surface>(width_, height_);
  Flush();
  copy->Flush();
  // Goes row by row because the two surfaces may have different strides, as an adopted one can
  // come with its own.
  for (int y = 0; y < height_; ++y) std::copy(Row(y), Row(y) + width_, copy->Row(y));
  copy->MarkDirty();
  return copy;
}

// A memory DC draws into its selected bitmap, another DC into its device surface. The result may
// be null, which callers must check.
Surface* DcObject::Target() const {
  if (memory) return state.bitmap ? state.bitmap->surface.get() : nullptr;
  return deviceSurface.get();
}

Region DcObject::EffectiveClip() const {
  Surface* s = Target();
  // Without a surface the clip is empty, so nothing can be drawn.
  if (!s) return Region();
  Region r(RECT{0, 0, s->width(), s->height()});
  if (systemClip) r.Intersect(*systemClip);
  if (state.clip) {
    // A copy is shifted, so the stored clip stays in device coordinates. With deviceOrigin (100,
    // 50), a clip of 0, 0, 20, 20 becomes 100, 50, 120, 70.
    Region c = *state.clip;
    c.Offset(deviceOrigin.x, deviceOrigin.y);
    r.Intersect(c);
  }
  return r;
}

Canvas::Canvas(const DcObject& dc, bool antialias) {
  Surface* s = dc.Target();
  if (!s) return;
  cr_ = cairo_create(s->get());
  Region clip = dc.EffectiveClip();
  // An empty clip adds no rectangles, and clipping to an empty path then blocks all drawing, as it
  // should.
  for (const RECT& r : clip.rects()) cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr_);
  POINT o = dc.Offset();
  // Comes after the clip, whose rectangles are in surface coordinates; shapes drawn from here on
  // use logical ones.
  cairo_translate(cr_, o.x, o.y);
  cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
}

// False means a hollow brush: the source of cr is unchanged and the caller should skip the fill.
bool SetBrushSource(cairo_t* cr, const BrushObject& brush, POINT offset) {
  if (brush.style == BS_NULL) return false;
  if (brush.style == BS_PATTERN && brush.pattern) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(brush.pattern->get());
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    // Patterns are aligned to the device, not to the shape.
    cairo_matrix_t m;
    // The matrix maps drawing coordinates to pattern coordinates. With offset (10, 0) and a
    // pattern 8 pixels wide, x = 0 samples position 10, which repeats as column 2.
    cairo_matrix_init_translate(&m, offset.x, offset.y);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    // The context holds its own reference by now, so this one can go.
    cairo_pattern_destroy(p);
    return true;
  }
  SetSourceColor(cr, brush.color);
  return true;
}

bool SetPenSource(cairo_t* cr, const PenObject& pen) {
  if (pen.style == PS_NULL) return false;
  SetSourceColor(cr, pen.color);
  // Width 0 still draws a line one unit wide.
  cairo_set_line_width(cr, std::max(1, pen.width));
  static const double dash[] = {6, 2};
  static const double dot[] = {1, 1};
  static const double dashDot[] = {6, 2, 1, 2};
  static const double dashDotDot[] = {6, 2, 1, 2, 1, 2};
  switch (pen.style) {
    case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
    case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
    case PS_DASHDOT: cairo_set_dash(cr, dashDot, 4, 0); break;
    case PS_DASHDOTDOT: cairo_set_dash(cr, dashDotDot, 6, 0); break;
    // Clears any dash pattern left on the context by an earlier pen.
    default: cairo_set_dash(cr, nullptr, 0, 0); break;
  }
  return true;
}

namespace {

// One 1 x 1 bitmap shared by new memory DCs until they select their own. It is created on first
// use without a guard of its own, so call this with GdiLock held.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ bitmap = nullptr;
  if (!bitmap) {
    bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    FindObject(bitmap)->stock = true;
  }
  return bitmap;
}

// Runs fn on the DC under the lock; `fail` when the handle is bad.
template <typename R, typename Fn>
R WithDc(HDC hdc, R fail, Fn fn) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return fail;
  return fn(*dc);
}

std::shared_ptr<RegionObject> FindRgn(HRGN rgn) {
  auto r = FindAs<RegionObject>(rgn, Kind::Region);
  if (!r) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

// The region a DC clips to, in its device coordinates (for GetClipBox and friends).
Region DeviceClip(const DcObject& dc) {
  // Includes the program's clip, unlike DeviceArea, and shifts the result from surface to device
  // coordinates.
  Region r = dc.EffectiveClip();
  r.Offset(-dc.deviceOrigin.x, -dc.deviceOrigin.y);
  return r;
}

// The full device area, for combining with a new program clip.
Region DeviceArea(const DcObject& dc) {
  // Leaves out the program's clip on purpose: this is the starting area when none has been set
  // yet.
  Surface* s = dc.Target();
  if (!s) return Region();
  Region r(RECT{0, 0, s->width(), s->height()});
  if (dc.systemClip) r.Intersect(*dc.systemClip);
  r.Offset(-dc.deviceOrigin.x, -dc.deviceOrigin.y);
  return r;
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

HDC CreateCompatibleDC(HDC hdc) {
  std::lock_guard lock(GdiLock());
  // The reference DC is only checked for validity; null is accepted.
  if (hdc && !FindDc(hdc)) return nullptr;
  auto dc = std::make_shared<DcObject>();
  dc->memory = true;
  InitDcDefaults(*dc);
  // Handle and object are stored side by side and must always name the same bitmap.
  dc->state.bitmapHandle = DefaultBitmap();
  dc->state.bitmap = FindAs<BitmapObject>(dc->state.bitmapHandle, Kind::Bitmap);
  return static_cast<HDC>(AddObject(dc));
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard lock(GdiLock());
  if (!FindDc(hdc)) return FALSE;
  RemoveObject(hdc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  return WithDc(hdc, 0, [](DcObject& dc) {
    // Saves the whole state by value and returns the new depth, so the first save is level 1.
    dc.saved.push_back(dc.state);
    return static_cast<int>(dc.saved.size());
  });
}

BOOL RestoreDC(HDC hdc, int saved) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) -> BOOL {
    int count = static_cast<int>(dc.saved.size());
    // Negative values count back from the latest save: with three saves, -1 means level 3 and -3
    // means level 1. Zero is rejected by the range check.
    int level = saved < 0 ? count + saved + 1 : saved;
    if (level < 1 || level > count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    dc.state = dc.saved[level - 1];
    // Drops the restored level and those above it: restoring level 2 of 3 leaves one save.
    dc.saved.resize(level - 1);
    return TRUE;
  });
}

// A null handle asks about the screen, which CreatePointFont uses when it has no DC; a bad handle
// gives 0. The size is copied out under the lock, which is released before the screen is queried.
int GetDeviceCaps(HDC hdc, int index) {
  bool memoryBitmap = false;
  int bw = 0, bh = 0;
  {
    std::lock_guard lock(GdiLock());
    if (hdc) {
      auto dc = FindDc(hdc);
      if (!dc) return 0;
      if (dc->memory && dc->state.bitmap) {
        memoryBitmap = true;
        bw = dc->state.bitmap->surface->width();
        bh = dc->state.bitmap->surface->height();
      }
    }
  }
  ScreenMode m = CurrentScreen();
  switch (index) {
    // A memory DC reports the size of its bitmap instead of the screen's.
    case HORZRES: return memoryBitmap ? bw : m.width;
    case VERTRES: return memoryBitmap ? bh : m.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return ScreenDpi();
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    default: return 0;
  }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  // The colour is stored as given, so a flagged system colour index keeps its flag and comes back
  // with it.
  return WithDc(hdc, CLR_INVALID, [&](DcObject& dc) { return std::exchange(dc.state.textColor, color); });
}
COLORREF GetTextColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](DcObject& dc) { return dc.state.textColor; });
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](DcObject& dc) { return std::exchange(dc.state.bkColor, color); });
}
COLORREF GetBkColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](DcObject& dc) { return dc.state.bkColor; });
}
int SetBkMode(HDC hdc, int mode) {
  // 0 can signal failure because neither mode has that value.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DcObject& dc) { return std::exchange(dc.state.bkMode, mode); });
}
int GetBkMode(HDC hdc) {
  return WithDc(hdc, 0, [](DcObject& dc) { return dc.state.bkMode; });
}
int SetROP2(HDC hdc, int mode) {
  // Only these three modes are accepted; any other leaves the DC unchanged and returns 0.
  if (mode != R2_COPYPEN && mode != R2_NOT && mode != R2_XORPEN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DcObject& dc) { return std::exchange(dc.state.rop2, mode); });
}
UINT SetTextAlign(HDC hdc, UINT align) {
  // Failure is -1 because 0 is a valid alignment.
  return WithDc(hdc, static_cast<UINT>(-1), [&](DcObject& dc) { return std::exchange(dc.state.textAlign, align); });
}
UINT GetTextAlign(HDC hdc) {
  return WithDc(hdc, static_cast<UINT>(-1), [](DcObject& dc) { return dc.state.textAlign; });
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    // The old origin is written only once the DC is found; after a failure the caller's POINT is
    // as it was.
    if (old) *old = dc.state.viewport;
    dc.state.viewport = POINT{x, y};
    return TRUE;
  });
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    if (origin) *origin = dc.state.viewport;
    return TRUE;
  });
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObject& dc) {
    if (old) *old = dc.state.viewport;
    // Adds to the current origin: (10, 5) moved by (3, -2) becomes (13, 3).
    dc.state.viewport.x += dx;
    dc.state.viewport.y += dy;
    return TRUE;
  });
}

// Regions.

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<RegionObject>();
  // Corners may come in either order: left 10 and right 4 are stored as 4 to 10.
  RECT rc{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  r->region.UnionRect(rc);
  return static_cast<HRGN>(AddObject(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  std::lock_guard lock(GdiLock());
  auto r = FindRgn(rgn);
  if (!r) return FALSE;
  // Replaces the contents but keeps the object, so the handle stays valid.
  r->region.Clear();
  r->region.UnionRect(
      RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return TRUE;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  std::lock_guard lock(GdiLock());
  auto d = FindRgn(dest);
  auto ra = FindRgn(a);
  // A copy ignores b, which may then be null; the other modes need both regions.
  auto rb = mode == RGN_COPY ? ra : FindRgn(b);
  if (!d || !ra || !rb) return ERROR;
  // Worked out in a separate copy, so dest may be the same region as a or b, and an unknown mode
  // leaves dest as it was.
  Region result = ra->region;
  switch (mode) {
    case RGN_AND: result.Intersect(rb->region); break;
    case RGN_OR: result.Union(rb->region); break;
    case RGN_XOR: result.Xor(rb->region); break;
    // The order matters: this is a without b.
    case RGN_DIFF: result.Subtract(rb->region); break;
    case RGN_COPY: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
  }
  d->region = result;
  return result.Complexity();
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
  std::lock_guard lock(GdiLock());
  auto r = FindRgn(rgn);
  if (!r || !rect) return ERROR;
  *rect = r->region.Bounds();
  // The result classifies the region's shape, while ERROR reports a bad handle or a null rect.
  return r->region.Complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  std::lock_guard lock(GdiLock());
  auto r = FindRgn(rgn);
  if (!r) return ERROR;
  r->region.Offset(dx, dy);
  return r->region.Complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  std::lock_guard lock(GdiLock());
  auto r = FindRgn(rgn);
  return r && r->region.Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
  std::lock_guard lock(GdiLock());
  auto r = FindRgn(rgn);
  return r && rect && r->region.Intersects(*rect);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  std::lock_guard lock(GdiLock());
  auto ra = FindRgn(a);
  auto rb = FindRgn(b);
  // Compares the regions' contents, so two different handles can be equal.
  return ra && rb && ra->region == rb->region;
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  if (!dc) return ERROR;
  if (!rgn) {
    dc->state.clip.reset();
  } else {
    auto r = FindRgn(rgn);
    if (!r) return ERROR;
    // The region is copied and taken as device coordinates, without the viewport shift that
    // IntersectClipRect applies.
    dc->state.clip = r->region;
  }
  // Describes the clip that is really in force, after the surface bounds and system clip, not the
  // region passed in.
  return DeviceClip(*dc).Complexity();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](DcObject& dc) {
    // Without a program clip the whole device area is the start, so the stored clip is bounded by
    // the surface as it is now.
    Region current = dc.state.clip ? *dc.state.clip : DeviceArea(dc);
    POINT v = dc.state.viewport;  // the rectangle is logical
    // With viewport (10, 20), the rectangle 0, 0, 5, 5 becomes 10, 20, 15, 25. The clip is stored
    // that way, so moving the viewport later does not move it.
    current.IntersectRect(RECT{left + v.x, top + v.y, right + v.x, bottom + v.y});
    dc.state.clip = current;
    return DeviceClip(dc).Complexity();
  });
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](DcObject& dc) {
    // Starting from the device area matters here too: there must be something to cut the rectangle
    // out of.
    Region current = dc.state.clip ? *dc.state.clip : DeviceArea(dc);
    POINT v = dc.state.viewport;
    current.SubtractRect(RECT{left + v.x, top + v.y, right + v.x, bottom + v.y});
    dc.state.clip = current;
    return DeviceClip(dc).Complexity();
  });
}

int GetClipBox(HDC hdc, LPRECT rect) {
  return WithDc(hdc, ERROR, [&](DcObject& dc) {
    if (!rect) return ERROR;
    Region r = DeviceClip(dc);
    *rect = r.Bounds();
    // Back from device to logical coordinates, the reverse of the shift in IntersectClipRect.
    OffsetRect(rect, -dc.state.viewport.x, -dc.state.viewport.y);
    return r.Complexity();
  });
}

int GetClipRgn(HDC hdc, HRGN rgn) {
  std::lock_guard lock(GdiLock());
  auto dc = FindDc(hdc);
  auto r = FindRgn(rgn);
  if (!dc || !r) return -1;
  // Returns 0 when the program has set no clip, and rgn is then left unchanged. 1 means a clip was
  // copied, -1 a bad handle.
  if (!dc->state.clip) return 0;
  // Copies only the program's own clip, in device coordinates; GetClipBox also takes in the
  // surface bounds and system clip.
  r->region = *dc->state.clip;
  return 1;
}
