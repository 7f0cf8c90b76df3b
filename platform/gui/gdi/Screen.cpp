/*
 * Keeps one screen mode for the process and derives pixel density, system metrics and popup
 * positions from it. Readers take a copy under ScreenLock. SetScreenMode and a real rotation
 * change the mode under the lock, release it and then call Notify.
 */
#include "platform/gui/gdi/Screen.h"

#include "platform/base/HResult.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::gdi {

namespace {

std::mutex& ScreenLock() {
  static std::mutex m;
  return m;
}
ScreenMode g_mode;
ScreenChangeListener g_listener = nullptr;

void Notify() {
  // The listener is copied under the lock and called after it is released, because ScreenLock is
  // not recursive and a listener that asks for CurrentScreen would otherwise deadlock.
  ScreenChangeListener listener;
  {
    std::lock_guard lock(ScreenLock());
    listener = g_listener;
  }
  if (listener) listener();
}

}  // namespace

ScreenMode CurrentScreen() {
  std::lock_guard lock(ScreenLock());
  return g_mode;
}

void SetScreenMode(int width, int height) {
  {
    std::lock_guard lock(ScreenLock());
    g_mode.width = std::clamp(width, 1, 8192);
    g_mode.height = std::clamp(height, 1, 8192);
    g_mode.orientation = width <= height ? DMDO_0 : DMDO_90;
  }
  Notify();
}

void ResetScreen() {
  int w = 480, h = 640;
  if (const char* size = std::getenv("VORBEL_SCREEN_SIZE")) {
    int pw = 0, ph = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "240x320" converts two fields and is accepted, "240x320a"
    // converts three and is refused. A refused or missing value leaves 480 x 640.
    if (std::sscanf(size, "%dx%d%c", &pw, &ph, &extra) == 2 && pw >= 64 && ph >= 64 && pw <= 4096 && ph <= 4096) {
      w = pw;
      h = ph;
    }
  }
  SetScreenMode(w, h);
}

bool IsHighResolution() {
  ScreenMode m = CurrentScreen();
  return std::max(m.width, m.height) >= 480;
}

int ScreenDpi() { return IsHighResolution() ? 192 : 96; }

int ScalePixels(int normal) { return IsHighResolution() ? normal * 2 : normal; }

POINT KeepOnScreen(POINT pt, SIZE size) {
  ScreenMode screen = CurrentScreen();
  // The lower bound is applied last so that it wins for oversized windows. On a screen 480 wide, x
  // 450 with width 100 becomes 380; with width 600 the minimum is -120 and the result 0.
  pt.x = std::max(0, std::min<int>(pt.x, screen.width - size.cx));
  pt.y = std::max(0, std::min<int>(pt.y, screen.height - size.cy));
  return pt;
}

POINT DropDownOrigin(const RECT& anchor, SIZE size, bool alignRight) {
  POINT pt{alignRight ? anchor.right - size.cx : anchor.left, anchor.bottom};
  // On a screen 640 high, an anchor from 600 to 620 and a height of 50 would end at 670, so the
  // list opens at 550 instead.
  if (pt.y + size.cy > CurrentScreen().height) pt.y = anchor.top - size.cy;
  return KeepOnScreen(pt, size);
}

void SetScreenChangeListener(ScreenChangeListener listener) {
  std::lock_guard lock(ScreenLock());
  g_listener = listener;
}

}  // namespace platform::gdi

using namespace platform::gdi;

int GetSystemMetrics(int index) {
  ScreenMode m = CurrentScreen();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return m.width;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: return m.height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return ScalePixels(13);
    case SM_CYCAPTION:
    case SM_CYMENU: return ScalePixels(26);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXEDGE:
    case SM_CYEDGE: return ScalePixels(2);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return ScalePixels(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return ScalePixels(16);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return ScalePixels(4);
    default: return 0;
  }
}

LONG ChangeDisplaySettingsEx(LPCTSTR device, LPDEVMODE mode, HWND, DWORD flags, LPVOID) {
  if (device || !mode || mode->dmSize < sizeof(DEVMODE)) {
    return DISP_CHANGE_BADPARAM;
  }
  if (flags & ~CDS_TEST) return DISP_CHANGE_BADFLAGS;
  bool test = flags & CDS_TEST;
  // The query for supported orientations comes before the plain orientation field, so it wins when
  // both are set, and it is valid only as a test.
  if (mode->dmFields & DM_DISPLAYQUERYORIENTATION) {
    if (!test) return DISP_CHANGE_BADPARAM;
    mode->dmDisplayOrientation = DMDO_90 | DMDO_180 | DMDO_270;
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!(mode->dmFields & DM_DISPLAYORIENTATION)) return DISP_CHANGE_BADMODE;
  ScreenMode now = CurrentScreen();
  if (test) {
    mode->dmDisplayOrientation = now.orientation;
    return DISP_CHANGE_SUCCESSFUL;
  }
  DWORD to = mode->dmDisplayOrientation;
  if (to != DMDO_0 && to != DMDO_90 && to != DMDO_180 && to != DMDO_270) return DISP_CHANGE_BADMODE;
  auto sideways = [](DWORD o) { return o == DMDO_90 || o == DMDO_270; };
  {
    std::lock_guard lock(ScreenLock());
    // Width and height swap only between upright and sideways: 0 to 90 turns 480 x 640 into 640 x
    // 480, while 90 to 270 keeps the size. The comparison reads g_mode under the lock, not the
    // earlier copy, so a change made in between is respected.
    if (sideways(to) != sideways(g_mode.orientation)) std::swap(g_mode.width, g_mode.height);
    g_mode.orientation = to;
  }
  Notify();
  return DISP_CHANGE_SUCCESSFUL;
}
