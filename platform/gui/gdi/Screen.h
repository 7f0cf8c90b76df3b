// The screen: its size and orientation, the system metrics derived from it,
// and the display-settings call that rotates it.
//
// The device has two pixel regimes: a screen whose larger side is 480 or more
// is high-resolution (192 pixels per logical inch, metrics doubled), smaller
// screens are normal (96). Default 480 x 640 portrait; $VORBEL_SCREEN_SIZE
// ("240x320", "640x480"...) read by ResetScreen, or SetScreenMode, change it.
// Any thread.
#pragma once

#include "platform/gui/WinTypes.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
// 0 for an unknown index.
int GetSystemMetrics(int index);

// Display orientation values and the display-settings record.
constexpr DWORD DMDO_0 = 0;
constexpr DWORD DMDO_90 = 1;
constexpr DWORD DMDO_180 = 2;
constexpr DWORD DMDO_270 = 4;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;
constexpr DWORD DM_DISPLAYQUERYORIENTATION = 0x01000000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD CDS_TEST = 0x00000002;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_BADFLAGS = -4;
constexpr LONG DISP_CHANGE_BADPARAM = -5;
struct DEVMODE {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFrequency;
  DWORD dmDisplayOrientation;
};
using DEVMODEW = DEVMODE;
using LPDEVMODE = DEVMODE*;
// Only the orientation is changeable. With CDS_TEST and
// DM_DISPLAYQUERYORIENTATION dmDisplayOrientation receives the supported
// set (DMDO_90 | DMDO_180 | DMDO_270); with CDS_TEST and
// DM_DISPLAYORIENTATION the current orientation. Without CDS_TEST the screen
// turns, and the windows hear WM_SETTINGCHANGE.
LONG ChangeDisplaySettingsEx(LPCTSTR device, LPDEVMODE mode, HWND hwnd, DWORD flags, LPVOID param);
#define ChangeDisplaySettingsExW ChangeDisplaySettingsEx

namespace platform::gdi {

struct ScreenMode {
  int width = 480;   // as seen now (after rotation)
  int height = 640;
  DWORD orientation = DMDO_0;
};
ScreenMode CurrentScreen();
// Sets the size as seen now (orientation 0 when width <= height, else DMDO_90).
void SetScreenMode(int width, int height);
// Back to the default, or to $VORBEL_SCREEN_SIZE when it is set and valid.
void ResetScreen();
bool IsHighResolution();  // the larger side is 480 or more
int ScreenDpi();          // 192 or 96
// Scales a normal-screen pixel constant to the current screen.
int ScalePixels(int normal);

// Where a window of `size` goes on the screen so that all of it shows: `pt`
// moved back inside (towards the top left when it is larger than the screen).
POINT KeepOnScreen(POINT pt, SIZE size);
// Where a drop-down of `size` opens from `anchor` (screen coordinates): below
// it, or above it when there is no room below; its left edge under the
// anchor's (its right edge under the anchor's with `alignRight`); kept on the
// screen.
POINT DropDownOrigin(const RECT& anchor, SIZE size, bool alignRight);

// Told after the screen changed (size or orientation); one listener, set by
// the screen host.
using ScreenChangeListener = void (*)();
void SetScreenChangeListener(ScreenChangeListener listener);

}  // namespace platform::gdi
