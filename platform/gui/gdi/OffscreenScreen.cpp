/*
 * Composes the process's windows and the drag image into one bitmap, and passes on news of screen
 * changes. Capture lets windows paint first, then under GdiLock stacks their surfaces and draws
 * the drag image last; WritePng saves that result. Start connects screen mode changes to
 * OnScreenChanged.
 */
#include "platform/gui/gdi/OffscreenScreen.h"

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/ImageListApi.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/PaintInternal.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/ThreadId.h"

#include <atomic>


namespace platform::gdi {

namespace {

void OnScreenChanged() {
  ScreenMode m = CurrentScreen();
  // Set before the messages go out, so a window handling WM_SETTINGCHANGE finds the new size.
  platform::gui::SetScreenSize(m.width, m.height);
  for (HWND h : LocalTopLevelWindows()) {
    // Our own thread's windows hear it at once; others through their queue.
    if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) SendMessage(h, WM_SETTINGCHANGE, 0, 0);
    else PostMessage(h, WM_SETTINGCHANGE, 0, 0);
  }
}

}  // namespace

namespace {
std::atomic<OffscreenScreen::ChangeListener> g_changeListener{nullptr};
}  // namespace

void OffscreenScreen::SetChangeListener(ChangeListener listener) { g_changeListener.store(listener); }

void OffscreenScreen::NotifyChanged() {
  // Loaded once, so the pointer tested is the one called even if another thread swaps it
  // meanwhile.
  if (ChangeListener listener = g_changeListener.load()) listener();
}

void OffscreenScreen::Start() {
  SetScreenChangeListener(OnScreenChanged);
  ResetScreen();
}

HBITMAP OffscreenScreen::Capture() {
  // Must come before the lock: other threads' windows paint here and need GdiLock themselves, so
  // holding it could deadlock.
  PaintPendingWindows();
  ScreenMode m = CurrentScreen();
  HBITMAP bitmap = CreateBitmap(m.width, m.height, 1, 32, nullptr);
  if (!bitmap) return nullptr;
  std::lock_guard lock(GdiLock());
  SyncWindowsLocked();
  auto bm = FindAs<BitmapObject>(bitmap, Kind::Bitmap);
  cairo_t* cr = cairo_create(bm->surface->get());
  SetSourceColor(cr, SYS_COLOR_INDEX_FLAG | COLOR_BACKGROUND);
  cairo_paint(cr);
  std::vector<HWND> tops = LocalTopLevelWindows();
  // Walks the list backwards, bottom window first, so upper windows cover lower ones.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    SurfacePtr s = TopLevelSurfaceLocked(*it);
    RECT r{};
    GetWindowRect(*it, &r);
    if (!s) continue;
    s->Flush();
    cairo_set_source_surface(cr, s->get(), r.left, r.top);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  DragImageState drag = CurrentDragImage();
  if (drag.dragging && drag.visible && drag.image) {
    POINT at = drag.position;
    RECT lr{};
    // Makes the position screen-based: a window at 100, position 30 and hotspot 8 draw at 122.
    if (drag.lock && GetWindowRect(drag.lock, &lr)) {
      at.x += lr.left;
      at.y += lr.top;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    {
      // The inner block ends the selection before the DC is deleted.
      gui::ScopedSelect select(dc, bitmap);
      ImageList_Draw(drag.image, 0, dc, at.x - drag.hotspot.x, at.y - drag.hotspot.y, ILD_TRANSPARENT);
    }
    DeleteDC(dc);
  }
  return bitmap;
}

HRESULT OffscreenScreen::WritePng(const std::filesystem::path& path) {
  HBITMAP bitmap = Capture();
  if (!bitmap) return E_OUTOFMEMORY;
  HRESULT hr = SaveBitmapAsPng(bitmap, path);
  DeleteObject(bitmap);
  return hr;
}

}  // namespace platform::gdi
