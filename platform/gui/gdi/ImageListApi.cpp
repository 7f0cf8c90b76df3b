/*
 * Keeps image lists as GDI objects, each a vector of equally sized 32-bit surfaces, and draws
 * their pictures by index. Bitmaps come in through AddPictures, which turns masks into pixel
 * alpha, so no separate mask is stored; DrawImage later composes from that alpha alone. Handles
 * are resolved by FindList under GdiLock, and calls nest while it is held (ImageList_Replace calls
 * ImageList_Add), so the lock has to be recursive. The drag functions only update the shared
 * g_drag and announce the change; OffscreenScreen draws the drag image when it composes the
 * screen.
 */
#include "platform/gui/gdi/ImageListApi.h"

#include "platform/base/HResult.h"
#include "platform/gui/gdi/GdiInternal.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/OffscreenScreen.h"

#include <algorithm>
#include <utility>

namespace platform::gdi {

namespace {

// Each surface in images measures cx by cy. DrawImage reads pixels by these two numbers, so code
// that changes the size must drop the pictures, and code that adds one must bring it to this size.
struct ImageListObject : GdiObject {
  ImageListObject() : GdiObject(Kind::ImageList) {}
  int cx = 16;
  int cy = 16;
  UINT flags = 0;
  int grow = 4;
  // With CLR_NONE, drawing with CLR_DEFAULT as background is transparent until
  // ImageList_SetBkColor sets a colour.
  COLORREF bkColor = CLR_NONE;
  std::vector<SurfacePtr> images;
};

// Sets the last error itself, so callers only return their failure value. The kind check refuses
// handles of other GDI objects.
std::shared_ptr<ImageListObject> FindList(HIMAGELIST list) {
  auto l = FindAs<ImageListObject>(list, Kind::ImageList);
  if (!l) SetLastError(ERROR_INVALID_HANDLE);
  return l;
}

// Guarded by GdiLock. Its image is a private list of one picture, destroyed by ImageList_EndDrag
// or by the next ImageList_BeginDrag.
DragImageState g_drag;

// The drag image shows on the screen's picture: its changes are the picture's.
// Told after the lock is given back, on leaving the call.
struct DragPictureChange {
  // Locals are destroyed in reverse order, so callers declare this before their lock_guard; the
  // other way round, the listener would run with the lock still held. It fires on early returns
  // too.
  ~DragPictureChange() { OffscreenScreen::NotifyChanged(); }
};

// Cuts a picture into images of the list's size; transparent where `isMasked` says so.
template <typename MaskFn>
int AddPictures(ImageListObject& list, const Surface& picture, MaskFn isMasked) {
  // Left-over columns are dropped: 70 pixels at cx 16 give 4 pictures and the last 6 columns are
  // ignored. A bitmap narrower than cx still gives one picture.
  int count = std::max(1, picture.width() / list.cx);
  int first = static_cast<int>(list.images.size());
  // Pixels are read directly below, so pending cairo drawing has to reach memory first; MarkDirty
  // is the counterpart after writing.
  picture.Flush();
  for (int n = 0; n < count; ++n) {
    auto img = std::make_shared<Surface>(list.cx, list.cy);
    img->Flush();
    for (int y = 0; y < list.cy; ++y) {
      std::uint32_t* out = img->Row(y);
      for (int x = 0; x < list.cx; ++x) {
        int sx = n * list.cx + x;
        // Parts of a picture beyond the bitmap become transparent, even in a list without
        // ILC_MASK.
        if (sx >= picture.width() || y >= picture.height()) {
          out[x] = 0;
          continue;
        }
        std::uint32_t p = picture.Pixel(sx, y);
        if (!(list.flags & ILC_MASK)) {
          out[x] = p | 0xFF000000u;  // no mask: opaque
        } else {
          // The test gets bitmap coordinates (sx, not x), since a mask bitmap is laid out like the
          // whole strip. A transparent pixel is all zero because colours are premultiplied by
          // alpha.
          out[x] = isMasked(sx, y, p) ? 0 : p;
        }
      }
    }
    img->MarkDirty();
    list.images.push_back(img);
  }
  return first;
}

// Mixes a premultiplied pixel with a colour and keeps its alpha. The target is scaled by alpha
// first: with alpha 128, channel 100, target 100 and 50 percent, t is 50 and the result 75.
std::uint32_t Blend(std::uint32_t p, COLORREF with, int percent) {
  std::uint32_t a = p >> 24;
  // Transparent pixels stay untouched, so the tint follows the picture's shape and not its
  // rectangle.
  if (!a) return p;
  COLORREF c = ResolveColor(with);
  auto mix = [&](std::uint32_t channel, std::uint32_t target) {
    std::uint32_t t = target * a / 255;  // premultiplied
    return (channel * (100 - percent) + t * percent) / 100;
  };
  return (a << 24) | (mix((p >> 16) & 0xFF, GetRValue(c)) << 16) | (mix((p >> 8) & 0xFF, GetGValue(c)) << 8) |
         mix(p & 0xFF, GetBValue(c));
}

// Composes one picture onto the DC; the caller holds GdiLock. For each pixel the order is: mask
// output if asked for, blend towards rgbFg, then lay the result over the background colour or over
// what the DC already shows.
BOOL DrawImage(ImageListObject& list, int index, DcObject& dc, int x, int y, int dx, int dy, COLORREF rgbBk,
               COLORREF rgbFg, UINT style) {
  if (index < 0 || index >= static_cast<int>(list.images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // dx and dy crop and never scale: 0 or less means the full size, and 40 on a 16 wide list still
  // draws 16.
  int w = dx > 0 ? std::min(dx, list.cx) : list.cx;
  int h = dy > 0 ? std::min(dy, list.cy) : list.cy;
  const Surface& src = *list.images[index];
  src.Flush();
  COLORREF background = rgbBk == CLR_DEFAULT ? list.bkColor : rgbBk;
  // Without ILC_MASK the background colour is ignored, whatever rgbBk says.
  bool transparent = (style & ILD_TRANSPARENT) || background == CLR_NONE || !(list.flags & ILC_MASK);
  COLORREF fg = rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE ? (SYS_COLOR_INDEX_FLAG | COLOR_HIGHLIGHT) : rgbFg;
  // ILD_BLEND50 wins when both blend bits are set.
  int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  bool maskOnly = style & ILD_MASK;
  POINT o = dc.Offset();
  std::uint32_t bk = transparent ? 0 : PixelOf(ResolveColor(background));
  ForEachPixel(dc, RECT{x, y, x + w, y + h}, [&](int px, int py, std::uint32_t& d) {
    // px and py include the DC's offset. With offset 10 and x 5, px 18 is picture column 3.
    std::uint32_t p = src.Pixel(px - o.x - x, py - o.y - y);
    std::uint32_t a = p >> 24;
    if (maskOnly) {
      // Black for the shape and white for the rest, the same convention ImageList_Add reads from a
      // mask bitmap.
      d = a >= 128 ? 0xFF000000u : 0xFFFFFFFFu;
      return;
    }
    if (blend) p = Blend(p, fg, blend);
    std::uint32_t under = transparent ? d : bk;
    if (a == 255) {
      d = p;
    } else {
      // p is premultiplied: p + under * (1 - a).
      auto ch = [&](int shift) {
        // For example, alpha 128, channel 100 and 200 underneath give 100 + 200 * 127 / 255 = 199.
        return ((p >> shift) & 0xFF) + (((under >> shift) & 0xFF) * (255 - a)) / 255;
      };
      std::uint32_t outA = a + ((under >> 24) * (255 - a)) / 255;
      d = (outA << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
    // Only memory DCs keep the computed alpha; elsewhere the result is forced opaque.
    if (!dc.memory) d |= 0xFF000000u;
  });
  return TRUE;
}

// Whether a picture's pixel belongs to the shape a disabled button shows:
// opaque enough and not light (light parts read as background, as on the
// device's toolbars).
bool IsInk(const Surface& image, int x, int y, int w, int h) {
  // DrawDisabledImage asks beyond the picture: for a width of 16 it passes columns -1 to 16, which
  // must not reach Pixel.
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  std::uint32_t p = image.Pixel(x, y);
  std::uint32_t a = p >> 24;
  // Also keeps alpha 0 away from the division below.
  if (a < 128) return false;
  // Premultiplied: back to the colour before weighing its lightness.
  auto channel = [&](int shift) { return ((p >> shift) & 0xFF) * 255 / a; };
  // Weighted brightness from 0 to 255. Grey 192 gives 192 and counts as ink; full yellow gives 225
  // and does not.
  std::uint32_t light = (channel(16) * 299 + channel(8) * 587 + channel(0) * 114) / 1000;
  return light < 200;
}

}  // namespace

BOOL DrawDisabledImage(HIMAGELIST list, int index, HDC hdc, int x, int y) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  auto dc = FindDc(hdc);
  if (!l || !dc) return FALSE;
  if (index < 0 || index >= static_cast<int>(l->images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Surface& image = *l->images[index];
  image.Flush();
  const int w = l->cx, h = l->cy;
  const std::uint32_t shadow = PixelOf(ResolveColor(SYS_COLOR_INDEX_FLAG | COLOR_BTNSHADOW)) | 0xFF000000u;
  const std::uint32_t light = PixelOf(ResolveColor(SYS_COLOR_INDEX_FLAG | COLOR_BTNHIGHLIGHT)) | 0xFF000000u;
  POINT o = dc->Offset();
  // The shape in the shadow colour over the same shape in the highlight
  // colour one pixel down and right: an engraved look.
  ForEachPixel(*dc, RECT{x, y, x + w + 1, y + h + 1}, [&](int px, int py, std::uint32_t& d) {
    const int ix = px - o.x - x, iy = py - o.y - y;
    // The pixel's own place is tested first, so shadow wins where the two shapes overlap. A lone
    // ink pixel at (3,3) gives shadow there and highlight at (4,4); pixels in neither shape keep
    // what the DC had.
    if (IsInk(image, ix, iy, w, h)) d = shadow;
    else if (IsInk(image, ix - 1, iy - 1, w, h)) d = light;
  });
  return TRUE;
}

// Returns a copy that can be read without the lock, but the image handle in it lives only as long
// as the drag.
DragImageState CurrentDragImage() {
  std::lock_guard lock(GdiLock());
  return g_drag;
}

}  // namespace platform::gdi

using namespace platform::gdi;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_shared<ImageListObject>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(1, grow);
  // Only reserves room, for 1024 pictures at most; the new list is empty whatever initial says.
  l->images.reserve(static_cast<size_t>(std::min(initial, 1024)));
  return reinterpret_cast<HIMAGELIST>(AddObject(l));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  std::lock_guard lock(GdiLock());
  // Checked before removal, so a handle of another kind of object is refused instead of being
  // removed.
  if (!FindList(list)) return FALSE;
  RemoveObject(list);
  return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l) return nullptr;
  auto copy = std::make_shared<ImageListObject>();
  copy->cx = l->cx;
  copy->cy = l->cy;
  copy->flags = l->flags;
  copy->grow = l->grow;
  copy->bkColor = l->bkColor;
  // Surfaces are shared pointers; copying the pixels keeps the two lists independent.
  for (const auto& img : l->images) copy->images.push_back(img->Copy());
  return reinterpret_cast<HIMAGELIST>(AddObject(copy));
}

int ImageList_GetImageCount(HIMAGELIST list) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l || count > 65536) return FALSE;
  // Real surfaces are added because resize alone would append null pointers, which drawing
  // dereferences. The resize below thus only ever shrinks.
  while (l->images.size() < count) {
    auto img = std::make_shared<Surface>(l->cx, l->cy);
    l->images.push_back(img);
  }
  l->images.resize(count);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return FALSE;
  l->cx = cx;
  l->cy = cy;
  // Pictures of the old size would break the rule that each surface is cx by cy. This happens even
  // when the size given is the current one.
  l->images.clear();
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l) return CLR_NONE;
  // Returns the previous colour; CLR_NONE can therefore mean either an invalid list or no colour
  // set before.
  return std::exchange(l->bkColor, color);
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  return l ? l->bkColor : CLR_NONE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  auto bm = FindAs<BitmapObject>(image, Kind::Bitmap);
  if (!l || !bm) return -1;
  // A mask handle that isn't a bitmap counts as no mask; the image's own alpha then decides.
  std::shared_ptr<BitmapObject> mk = mask ? FindAs<BitmapObject>(mask, Kind::Bitmap) : nullptr;
  if (mk) mk->surface->Flush();
  return AddPictures(*l, *bm->surface, [&](int x, int y, std::uint32_t p) {
    if (!mk) return (p >> 24) == 0;
    // Pixels beyond a smaller mask are kept.
    if (x >= mk->surface->width() || y >= mk->surface->height()) return false;
    // The mask's alpha is left out of the comparison; only pure white means transparent.
    return (mk->surface->Pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
  });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  auto bm = FindAs<BitmapObject>(image, Kind::Bitmap);
  if (!l || !bm) return -1;
  // The key may be read from the pixels on the next line, before AddPictures does its own flush.
  bm->surface->Flush();
  COLORREF key = mask == CLR_DEFAULT ? ColorOfPixel(bm->surface->Pixel(0, 0)) : ResolveColor(mask);
  // The match is exact, so shades near the key colour, such as smoothed edges, stay visible.
  return AddPictures(*l, *bm->surface,
                     [&](int, int, std::uint32_t p) { return (p >> 24) == 0 || ColorOfPixel(p) == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  auto i = FindAs<IconObject>(icon, Kind::Icon);
  if (!l || !i) return -1;
  if (index < -1 || index >= static_cast<int>(l->images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  SurfacePtr scaled = ScaledSurface(i->image, l->cx, l->cy);
  // ScaledSurface may return the icon's own surface. Without the copy, the list would share it and
  // the alpha change below would write into the icon.
  SurfacePtr img = scaled == i->image ? i->image->Copy() : scaled;
  // Pictures in a list without a mask are opaque, as in AddPictures.
  if (!(l->flags & ILC_MASK)) {
    img->Flush();
    for (int y = 0; y < img->height(); ++y) {
      for (int x = 0; x < img->width(); ++x) img->Row(y)[x] |= 0xFF000000u;
    }
    img->MarkDirty();
  }
  if (index == -1) {
    l->images.push_back(img);
    return static_cast<int>(l->images.size()) - 1;
  }
  l->images[index] = img;
  return index;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l) return FALSE;
  if (index < 0 || index >= static_cast<int>(l->images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Replaces by appending and moving. With 5 pictures and a bitmap three pictures wide,
  // ImageList_Add creates 5, 6 and 7; number 5 goes to the requested slot and the resize drops the
  // appended ones. If adding fails, the list is unchanged.
  size_t before = l->images.size();
  if (ImageList_Add(list, image, mask) < 0) return FALSE;
  l->images[index] = l->images[before];
  l->images.resize(before);
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l) return FALSE;
  if (index == -1) {
    l->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(l->images.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Later pictures move down by one, so indexes kept by callers shift: after removing 2, the old 3
  // is 2.
  l->images.erase(l->images.begin() + index);
  return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST dest, int destIndex, HIMAGELIST src, int srcIndex, UINT) {
  std::lock_guard lock(GdiLock());
  auto d = FindList(dest);
  auto s = FindList(src);
  if (!d || !s || srcIndex < 0 || srcIndex >= static_cast<int>(s->images.size()) || destIndex < 0 ||
      destIndex >= static_cast<int>(d->images.size())) {
    return FALSE;
  }
  // Scaled to the destination's size, then copied so that no two slots share a surface, even
  // within one list.
  d->images[destIndex] = ScaledSurface(s->images[srcIndex], d->cx, d->cy)->Copy();
  return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return nullptr;
  auto icon = std::make_shared<IconObject>();
  icon->image = l->images[index]->Copy();
  return reinterpret_cast<HICON>(AddObject(icon));
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style) {
  // Zero sizes select the whole picture, and CLR_DEFAULT picks the list's own background colour
  // and the highlight colour.
  return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT style) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  auto dc = FindDc(hdc);
  if (!l || !dc) return FALSE;
  return DrawImage(*l, index, *dc, x, y, dx, dy, rgbBk, rgbFg, style);
}

HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCTSTR name, int cx, int grow, COLORREF mask, UINT type,
                               UINT flags) {
  // The width check also protects the division by cx below.
  if (type != IMAGE_BITMAP || cx <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Of the flags only LR_LOADFROMFILE is passed on; 0, 0 asks for no particular size.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImage(instance, name, IMAGE_BITMAP, 0, 0, flags & LR_LOADFROMFILE));
  if (!bitmap) return nullptr;
  BITMAP info{};
  GetObject(bitmap, sizeof(info), &info);
  // A mask of CLR_NONE gives an opaque list. If GetObject fills in nothing, the zero height makes
  // ImageList_Create fail and null is returned.
  HIMAGELIST list = ImageList_Create(cx, info.bmHeight, (mask == CLR_NONE ? 0 : ILC_MASK) | ILC_COLOR32,
                                     std::max<int>(1, info.bmWidth / cx), grow);
  if (list) {
    int added = mask == CLR_NONE ? ImageList_Add(list, bitmap, nullptr) : ImageList_AddMasked(list, bitmap, mask);
    if (added < 0) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  }
  // The list holds its own copies of the pixels, so the bitmap goes on success and failure alike.
  DeleteObject(bitmap);
  return list;
}

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotspotX, int hotspotY) {
  std::lock_guard lock(GdiLock());
  auto l = FindList(list);
  // Checked before the old drag is torn down, so a bad index leaves a running drag as it was.
  if (!l || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
  if (g_drag.image) ImageList_Destroy(g_drag.image);
  // The picture becomes index 0 of a private list, so the source list may change or be destroyed
  // during the drag.
  HIMAGELIST copy = ImageList_Create(l->cx, l->cy, l->flags | ILC_MASK, 1, 1);
  auto c = FindList(copy);
  c->images.push_back(l->images[index]->Copy());
  // The reset also clears visible, so the new image stays hidden until it is shown.
  g_drag = DragImageState{};
  g_drag.dragging = true;
  g_drag.image = copy;
  g_drag.hotspot = POINT{hotspotX, hotspotY};
  return TRUE;
}

void ImageList_EndDrag() {
  DragPictureChange change;
  std::lock_guard lock(GdiLock());
  if (g_drag.image) ImageList_Destroy(g_drag.image);
  // Works without a drag in progress too. Clearing the state keeps the destroyed handle from being
  // used again.
  g_drag = DragImageState{};
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  DragPictureChange change;
  std::lock_guard guard(GdiLock());
  if (!g_drag.dragging) return FALSE;
  g_drag.lock = lock;
  g_drag.position = POINT{x, y};
  g_drag.visible = true;
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  DragPictureChange change;
  std::lock_guard guard(GdiLock());
  if (!g_drag.dragging) return FALSE;
  // Only hides: the drag, its position and its lock window remain.
  g_drag.visible = false;
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  DragPictureChange change;
  std::lock_guard guard(GdiLock());
  if (!g_drag.dragging) return FALSE;
  // Updated while hidden too, so the image reappears at the latest place.
  g_drag.position = POINT{x, y};
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  DragPictureChange change;
  std::lock_guard guard(GdiLock());
  if (!g_drag.dragging) return FALSE;
  // Unlike ImageList_DragEnter, keeps the lock window and position as they are.
  g_drag.visible = show != FALSE;
  return TRUE;
}

HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot) {
  std::lock_guard guard(GdiLock());
  if (!g_drag.dragging) return nullptr;
  if (position) *position = g_drag.position;
  if (hotspot) *hotspot = g_drag.hotspot;
  return g_drag.image;
}
