// Update regions, BeginPaint/EndPaint, window DCs and scrolling.
#include "platform/base/HResult.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/TitleStrip.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/WindowScrollBars.h"
#include "platform/gui/WindowTable.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/gui/gdi/PaintInternal.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/system/ThreadId.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace platform::gdi {

namespace {

struct WindowState {
  Region update;  // client coordinates
  bool erase = false;
  bool paintQueued = false;
  // As last seen: a child's rectangle in its parent's client coordinates, a
  // top-level window's size (moving it alone needs no painting).
  RECT placed{};
  HWND parent = nullptr;  // for children
  bool visible = false;
  bool seen = false;
};

std::unordered_map<HWND, WindowState>& States() {
  static auto* states = new std::unordered_map<HWND, WindowState>;
  return *states;
}

std::unordered_map<HWND, SurfacePtr>& Surfaces() {
  static auto* surfaces = new std::unordered_map<HWND, SurfacePtr>;
  return *surfaces;
}

bool IsLocal(HWND hwnd) {
  DWORD pid = 0;
  return GetWindowThreadProcessId(hwnd, &pid) && pid == GetCurrentProcessId();
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

HWND TopOf(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root ? root : hwnd;
}

RECT ClientArea(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// A transparent sibling (a group box is one) shows the windows below it.
bool SeeThrough(HWND hwnd) {
  return static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)) & WS_EX_TRANSPARENT;
}

// A window's children in z-order, topmost first.
std::vector<HWND> Children(HWND hwnd) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// A child's window rectangle in its parent's client coordinates.
RECT RectInParent(HWND child, HWND parent) {
  RECT r{};
  GetWindowRect(child, &r);
  POINT o{0, 0};
  ClientToScreen(parent, &o);
  OffsetRect(&r, -o.x, -o.y);
  return r;
}

void QueuePaint(HWND hwnd, WindowState& s) {
  if (!s.update.empty() && !s.paintQueued) {
    s.paintQueued = true;
    PostMessage(hwnd, WM_PAINT, 0, 0);
  }
}

void InvalidateLocked(HWND hwnd, Region region, bool erase, bool allChildren, bool noChildren);

// Passes a region (client coordinates of hwnd) on to the visible children
// under it.
void InvalidateChildrenLocked(HWND hwnd, const Region& region, bool erase, bool allChildren) {
  for (HWND c : Children(hwnd)) {
    if (!(Style(c) & WS_VISIBLE)) continue;
    RECT cr = RectInParent(c, hwnd);
    Region part = region;
    part.IntersectRect(cr);
    if (part.empty()) continue;
    // From the parent's client coordinates to the child's.
    POINT co{0, 0};
    ClientToScreen(c, &co);
    POINT po{0, 0};
    ClientToScreen(hwnd, &po);
    part.Offset(po.x - co.x, po.y - co.y);
    InvalidateLocked(c, part, erase, allChildren, false);
  }
}

// Adds a region (client coordinates) to a window's update region and passes
// it on to the children under it unless the window clips its children.
void InvalidateLocked(HWND hwnd, Region region, bool erase, bool allChildren, bool noChildren) {
  if (!IsWindow(hwnd)) return;
  region.IntersectRect(ClientArea(hwnd));
  if (region.empty()) return;
  WindowState& s = States()[hwnd];
  s.update.Union(region);
  s.erase = s.erase || erase;
  QueuePaint(hwnd, s);
  bool passOn = allChildren || (!noChildren && !(Style(hwnd) & WS_CLIPCHILDREN));
  if (passOn) InvalidateChildrenLocked(hwnd, region, erase, allChildren);
}

void ValidateLocked(HWND hwnd, const Region* region) {
  auto it = States().find(hwnd);
  if (it == States().end()) return;
  if (region) it->second.update.Subtract(*region);
  else it->second.update.Clear();
  if (it->second.update.empty()) {
    it->second.erase = false;
    it->second.paintQueued = false;
  }
}

// The windows of this process, parents before children.
void CollectTree(HWND hwnd, std::vector<HWND>& out) {
  out.push_back(hwnd);
  std::vector<HWND> kids = Children(hwnd);
  // Bottom of the z-order first, so windows on top paint last.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) CollectTree(*it, out);
}

std::vector<HWND> AllLocalWindows() {
  std::vector<HWND> out;
  std::vector<HWND> tops = LocalTopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) CollectTree(*it, out);
  return out;
}

// Where a window DC draws: origin and clip on the top-level image.
bool SetUpWindowDc(DcObject& dc, HWND hwnd, bool client, const Region* paint) {
  HWND top = TopOf(hwnd);
  SurfacePtr surface = TopLevelSurfaceLocked(top);
  if (!surface) return false;
  RECT topRect{};
  GetWindowRect(top, &topRect);
  RECT area{};
  POINT origin{};
  if (client) {
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    origin = POINT{o.x - topRect.left, o.y - topRect.top};
    area = ClientArea(hwnd);
  } else {
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    origin = POINT{wr.left - topRect.left, wr.top - topRect.top};
    area = RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  }
  OffsetRect(&area, origin.x, origin.y);
  Region clip(area);
  if (!IsWindowVisible(hwnd)) clip.Clear();
  // Ancestors' client areas bound what a child may touch.
  for (HWND a = GetParent(hwnd); a && a != GetDesktopWindow() && (Style(hwnd) & WS_CHILD); a = GetParent(a)) {
    POINT o{0, 0};
    ClientToScreen(a, &o);
    RECT ar = ClientArea(a);
    OffsetRect(&ar, o.x - topRect.left, o.y - topRect.top);
    clip.IntersectRect(ar);
    if (!(Style(a) & WS_CHILD)) break;
  }
  auto cutOut = [&](HWND w) {
    if (!(Style(w) & WS_VISIBLE)) return;
    RECT wr{};
    GetWindowRect(w, &wr);
    OffsetRect(&wr, -topRect.left, -topRect.top);
    clip.SubtractRect(wr);
  };
  if (Style(hwnd) & WS_CLIPCHILDREN) {
    for (HWND c : Children(hwnd)) cutOut(c);
  }
  // Every child clips the siblings above it and above its ancestors, as on the
  // device, where the style is implied: nothing paints over a window that
  // covers it.
  for (HWND w = hwnd; w && (Style(w) & WS_CHILD); w = GetParent(w)) {
    for (HWND s = GetWindow(w, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV)) {
      if (!SeeThrough(s)) cutOut(s);
    }
  }
  if (paint) {
    Region p = *paint;
    p.Offset(origin.x, origin.y);
    clip.Intersect(p);
  }
  dc.deviceSurface = surface;
  dc.deviceOrigin = origin;
  dc.systemClip = clip;
  dc.hwnd = hwnd;
  return true;
}

HDC NewWindowDc(HWND hwnd, bool client, const Region* paint) {
  auto dc = std::make_shared<DcObject>();
  InitDcDefaults(*dc);
  if (hwnd) {
    if (!IsWindow(hwnd) || !IsLocal(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (!SetUpWindowDc(*dc, hwnd, client, paint)) return nullptr;
  } else {
    // The screen: a scratch image, as nothing on this device draws on the
    // composed screen directly.
    ScreenMode m = CurrentScreen();
    dc->deviceSurface = std::make_shared<Surface>(m.width, m.height);
  }
  return static_cast<HDC>(AddObject(dc));
}

// Frames outside the client area: a plain border, a client edge, a static edge, scroll bars.
void DrawFrame(HWND hwnd) {
  DWORD style = Style(hwnd);
  auto ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
  bool border = (style & WS_CAPTION) == WS_BORDER;
  bool strip = platform::gui::HasTitleStrip(style);
  if (!border && !strip && !(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) && !(style & (WS_VSCROLL | WS_HSCROLL))) return;
  HDC hdc = NewWindowDc(hwnd, false, nullptr);
  if (!hdc) return;
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  if (border) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (ex & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (ex & WS_EX_STATICEDGE) DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  platform::gui::PaintWindowScrollBars(hwnd, hdc);
  if (strip) platform::gui::PaintTitleStrip(hwnd, hdc);
  RemoveObject(hdc);
}

}  // namespace

std::vector<HWND> LocalTopLevelWindows() {
  // The window table's own list: EnumWindows would also ask every other
  // process for its windows.
  std::lock_guard lock(platform::gui::WindowLock());
  return platform::gui::TopLevelWindows();
}

void SyncWindowsLocked() {
  // Only the windows the window manager marked as changed, and the windows
  // under them (they show, hide and move with them): the cost of a change does
  // not grow with the number of windows.
  std::vector<HWND> changed;
  {
    std::lock_guard lock(platform::gui::WindowLock());
    changed = platform::gui::TakeChangedWindows();
  }
  if (changed.empty()) return;
  // What a child leaves (or no longer covers) shows its parent again.
  // The siblings below it paint there too: they were clipped where it lay.
  auto uncover = [](const WindowState& was, const RECT* still) {
    if (!was.seen || !was.visible || !was.parent || !IsWindow(was.parent)) return;
    Region left(was.placed);
    if (still) left.SubtractRect(*still);
    InvalidateLocked(was.parent, left, true, false, false);
    if (Style(was.parent) & WS_CLIPCHILDREN) InvalidateChildrenLocked(was.parent, left, true, false);
  };
  // The windows that are gone first, then the others, parents before children.
  std::erase_if(changed, [&](HWND c) {
    if (IsWindow(c)) return false;
    Surfaces().erase(c);
    if (auto it = States().find(c); it != States().end()) {
      WindowState was = it->second;
      States().erase(it);
      uncover(was, nullptr);
    }
    return true;
  });
  std::vector<HWND> windows;
  std::unordered_set<HWND> listed;
  for (HWND c : changed) {
    if (GetAncestor(c, GA_ROOT) != c) Surfaces().erase(c);
    std::vector<HWND> tree;
    CollectTree(c, tree);
    for (HWND h : tree) {
      if (listed.insert(h).second) windows.push_back(h);
    }
  }
  for (HWND h : windows) {
    bool child = Style(h) & WS_CHILD;
    HWND parent = child ? GetParent(h) : nullptr;
    RECT placed{};
    if (parent) {
      placed = RectInParent(h, parent);
    } else {
      RECT r{};
      GetWindowRect(h, &r);
      placed = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    }
    bool visible = IsWindowVisible(h);
    WindowState& s = States()[h];
    if (s.seen && EqualRect(&s.placed, &placed) && s.visible == visible && s.parent == parent) continue;
    WindowState was = s;
    s.placed = placed;
    s.parent = parent;
    s.visible = visible;
    s.seen = true;
    if (visible) InvalidateLocked(h, Region(ClientArea(h)), true, true, false);
    uncover(was, visible && was.parent == parent ? &placed : nullptr);
  }
}

SurfacePtr TopLevelSurfaceLocked(HWND top) {
  RECT r{};
  if (!GetWindowRect(top, &r)) return nullptr;
  int w = std::clamp<int>(r.right - r.left, 1, 8192), h = std::clamp<int>(r.bottom - r.top, 1, 8192);
  SurfacePtr& s = Surfaces()[top];
  if (s && s->width() == w && s->height() == h) return s;
  auto fresh = std::make_shared<Surface>(w, h);
  cairo_t* cr = cairo_create(fresh->get());
  SetSourceColor(cr, SYS_COLOR_INDEX_FLAG | COLOR_WINDOW);
  cairo_paint(cr);
  if (s) {  // keep what was there, as a resized window does
    cairo_set_source_surface(cr, s->get(), 0, 0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  s = fresh;
  return s;
}

void SyncWindows() {
  std::lock_guard lock(GdiLock());
  SyncWindowsLocked();
}

BOOL PaintWindowNow(HWND hwnd) {
  bool pending;
  {
    std::lock_guard lock(GdiLock());
    if (!IsWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    SyncWindowsLocked();
    auto it = States().find(hwnd);
    pending = it != States().end() && !it->second.update.empty();
  }
  if (pending) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

LRESULT DefPaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      WNDCLASS wc{};
      TCHAR name[256];
      if (!GetClassName(hwnd, name, 256) || !GetClassInfo(nullptr, name, &wc) || !wc.hbrBackground) return 0;
      RECT r{};
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, wc.hbrBackground);
      return 1;
    }
    default: return 0;
  }
}

namespace {

// Paints every window with a pending update once; false when none had one.
bool PaintPendingRound() {
  std::vector<HWND> pending;
  {
    std::lock_guard lock(GdiLock());
    SyncWindowsLocked();
    for (HWND h : AllLocalWindows()) {
      auto it = States().find(h);
      if (it != States().end() && !it->second.update.empty()) pending.push_back(h);
    }
  }
  for (HWND h : pending) {
    if (!IsWindow(h)) continue;
    SendMessage(h, WM_PAINT, 0, 0);
    bool still;
    {
      std::lock_guard lock(GdiLock());
      auto it = States().find(h);
      still = it != States().end() && !it->second.update.empty();
    }
    if (still && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) DefPaintProc(h, WM_PAINT, 0, 0);
  }
  return !pending.empty();
}

}  // namespace

void PaintPendingWindows() {
  // Parents before children; a child that had painted before its parent's
  // paint covered it is pending again, and paints in the next round.
  for (int round = 0; round < 3; ++round) {
    if (!PaintPendingRound()) return;
  }
}

}  // namespace platform::gdi

using namespace platform::gdi;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  HDC hdc;
  bool erase;
  {
    std::lock_guard lock(GdiLock());
    if (!IsWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    SyncWindowsLocked();
    WindowState& s = States()[hwnd];
    Region update = s.update;
    erase = s.erase;
    s.update.Clear();
    s.erase = false;
    s.paintQueued = false;
    // A window that does not clip its children paints over them: whatever it
    // covers they paint again after it, also where their own paint came
    // first (queued before the parent's, or the parent's paint asked for by
    // another thread), so a child is never left covered by its parent.
    if (!(Style(hwnd) & WS_CLIPCHILDREN) && IsWindowVisible(hwnd)) InvalidateChildrenLocked(hwnd, update, true, true);
    DrawFrame(hwnd);
    hdc = NewWindowDc(hwnd, true, &update);
    if (!hdc) return nullptr;
    paint->rcPaint = update.Bounds();
  }
  paint->hdc = hdc;
  paint->fErase = erase ? (SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0) : FALSE;
  return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  {
    std::lock_guard lock(GdiLock());
    RemoveObject(paint->hdc);
  }
  OffscreenScreen::NotifyChanged();
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  std::lock_guard lock(GdiLock());
  if (hwnd) SyncWindowsLocked();
  return NewWindowDc(hwnd, true, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  std::lock_guard lock(GdiLock());
  if (hwnd) SyncWindowsLocked();
  return NewWindowDc(hwnd, false, nullptr);
}

int ReleaseDC(HWND, HDC hdc) {
  bool window = false;
  {
    std::lock_guard lock(GdiLock());
    auto dc = FindDc(hdc);
    if (!dc || dc->memory) return 0;
    window = dc->hwnd != nullptr;
    RemoveObject(hdc);
  }
  if (window) OffscreenScreen::NotifyChanged();
  return 1;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  std::vector<HWND> targets;
  {
    std::lock_guard lock(GdiLock());
    SyncWindowsLocked();
    if (!hwnd) {
      targets = LocalTopLevelWindows();
    } else {
      // Another process's windows paint in that process.
      if (!IsWindow(hwnd) || !IsLocal(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      targets.push_back(hwnd);
    }
    for (HWND h : targets) {
      Region region(ClientArea(h));
      if (hwnd && rgn) {
        auto r = FindAs<RegionObject>(rgn, Kind::Region);
        if (!r) return FALSE;
        region = r->region;
      } else if (hwnd && rect) {
        region = Region(*rect);
      }
      bool all = (flags & RDW_ALLCHILDREN) || !hwnd;
      if (flags & RDW_INVALIDATE) {
        InvalidateLocked(h, region, flags & RDW_ERASE, all, flags & RDW_NOCHILDREN);
      } else if (flags & RDW_VALIDATE) {
        ValidateLocked(h, (rect || rgn) ? &region : nullptr);
      }
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    if (hwnd) PaintWindowNow(hwnd);
    else PaintPendingWindows();
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) { return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE); }

BOOL ValidateRgn(HWND hwnd, HRGN rgn) { return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE); }

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  std::lock_guard lock(GdiLock());
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SyncWindowsLocked();
  const Region& u = States()[hwnd].update;
  if (rect) *rect = u.Bounds();
  return !u.empty();
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL) {
  std::lock_guard lock(GdiLock());
  auto r = FindAs<RegionObject>(rgn, Kind::Region);
  if (!IsWindow(hwnd) || !r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  SyncWindowsLocked();
  r->region = States()[hwnd].update;
  return r->region.Complexity();
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   LPRECT updateRect, UINT flags) {
  std::vector<HWND> movedChildren;
  int result;
  {
    std::lock_guard lock(GdiLock());
    if (!IsWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return ERROR;
    }
    SyncWindowsLocked();
    RECT client = ClientArea(hwnd);
    RECT area = scroll ? *scroll : client;
    RECT bounds = client;
    if (clip) IntersectRect(&bounds, &bounds, clip);
    Region source(area);
    source.IntersectRect(bounds);
    Region dest = source;
    dest.Offset(dx, dy);
    dest.IntersectRect(bounds);
    // Move the pixels through a DC clipped to where they may land.
    HDC hdc = NewWindowDc(hwnd, true, nullptr);
    if (hdc) {
      auto dc = FindDc(hdc);
      dc->state.clip = dest;
      RECT a = source.Bounds();
      BitBlt(hdc, a.left + dx, a.top + dy, a.right - a.left, a.bottom - a.top, hdc, a.left, a.top, SRCCOPY);
      RemoveObject(hdc);
    }
    // The pending update region moves with the pixels.
    WindowState& s = States()[hwnd];
    Region moving = s.update;
    moving.Intersect(source);
    s.update.Subtract(moving);
    moving.Offset(dx, dy);
    moving.Intersect(dest);
    s.update.Union(moving);
    Region uncovered = source;
    uncovered.Subtract(dest);
    if (flags & SW_INVALIDATE) InvalidateLocked(hwnd, uncovered, flags & SW_ERASE, false, false);
    if (update) {
      if (auto r = FindAs<RegionObject>(update, Kind::Region)) r->region = uncovered;
    }
    if (updateRect) *updateRect = uncovered.Bounds();
    result = uncovered.Complexity();
    if (flags & SW_SCROLLCHILDREN) {
      // Without a scroll rectangle every child moves, also those outside the
      // client area (a scrolled dialog's controls below its bottom edge).
      for (HWND c : Children(hwnd)) {
        RECT cr = RectInParent(c, hwnd);
        RECT hit;
        if (!scroll || IntersectRect(&hit, &cr, &area)) movedChildren.push_back(c);
      }
    }
  }
  for (HWND c : movedChildren) {
    RECT cr = RectInParent(c, hwnd);
    SetWindowPos(c, nullptr, cr.left + dx, cr.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  OffscreenScreen::NotifyChanged();
  return result;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
