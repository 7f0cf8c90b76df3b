// Painting windows: update regions, WM_PAINT and WM_ERASEBKGND, window DCs
// and scrolling.
//
// Every top-level window has an image of its own (child windows draw into
// their top-level window's image through a clipped DC); screens compose
// those images. Invalidating a window adds to its update region and queues
// one WM_PAINT for it; BeginPaint takes the region (sending WM_ERASEBKGND
// when asked to erase), EndPaint ends it. A parent without WS_CLIPCHILDREN
// passes invalidation on to the children under it, as on the platform. A
// window that appears, moves or changes size is invalidated, and so is the
// part of its parent it leaves. Any thread may invalidate; BeginPaint
// belongs to the window's own thread.
#pragma once

#include "platform/gui/gdi/Gdi.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;   // the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;  // bounds of the update region, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// A DC on the client area (GetDC) or the whole window (GetWindowDC); null
// for the screen. Give it back with ReleaseDC.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// A null window invalidates every window of the process; a null rectangle
// the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);  // TRUE when the region is not empty
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);

// Moves the client area's pixels (and the pending update region) by dx, dy
// and invalidates what is uncovered when SW_INVALIDATE is given. With
// SW_SCROLLCHILDREN the children move too: all of them without a scroll
// rectangle, else those it touches.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   LPRECT updateRect, UINT flags);
// ScrollWindowEx invalidating what is uncovered; without a scroll rectangle
// the children move along.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

namespace platform::gdi {

// Notices windows that appeared, moved, changed size, were shown or hidden
// or went away since the last look, and invalidates what they uncovered and
// cover now (queueing WM_PAINT). Every painting call and every screen
// capture looks first; the window manager calls it after such changes so
// that WM_PAINT comes without waiting for the next look.
void SyncWindows();
// What UpdateWindow does: sends WM_PAINT now when the window's update region
// is not empty.
BOOL PaintWindowNow(HWND hwnd);
// The default handling DefWindowProc gives WM_PAINT (begin and end a paint),
// WM_ERASEBKGND (fill with the class brush; answers 1 when it did) and
// WM_NCPAINT (nothing to do: frames are drawn by BeginPaint). Other
// messages answer 0.
LRESULT DefPaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends WM_PAINT to every window of this process with an update region,
// parents before children; a window whose procedure does not validate gets
// the default painting.
void PaintPendingWindows();

}  // namespace platform::gdi
