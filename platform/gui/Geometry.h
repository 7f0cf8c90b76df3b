// Window geometry: window and client rectangles, moving and sizing, z-order,
// coordinate mapping and hit testing by window rectangle.
//
// A window's rectangle is kept relative to its parent's client area; a plain
// border (WS_BORDER without a caption) or an edge style takes client space.
// Any thread may read; moving sends WM_WINDOWPOSCHANGED, then WM_MOVE and/or
// WM_SIZE, to the window's own thread.
#pragma once

#include "platform/gui/WinStyles.h"
#include "platform/gui/WinTypes.h"

BOOL GetWindowRect(HWND hwnd, LPRECT rect);  // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rect);  // (0, 0, width, height) of the client area
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
// Maps points from one window's client coordinates to another's (null: the
// screen); answers the offset as MAKELONG(dx, dy).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// The deepest visible, enabled window under a screen point.
HWND WindowFromPoint(POINT pt);
// The child of `parent` under a point in parent's client coordinates, the
// parent itself when no child is there, null when the point is outside.
HWND ChildWindowFromPoint(HWND parent, POINT pt);
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);

namespace platform::gui {

// The screen the windows live on (default 480 x 640); set by the screen host
// as the screen turns. Every top-level window of the process that covered
// the former screen, shown or hidden, is made to cover the new one (a main
// window, a document list made at start), then the work-area listener hears
// of the change; the windows hear WM_SETTINGCHANGE after that, from the host.
void SetScreenSize(int width, int height);

// The work area: the screen less the strip the shell keeps at its bottom
// while its input panel is up. Dialogs that fill the screen fill this.
RECT WorkArea();
// The shell's: how many pixels at the bottom of the screen it keeps (0: none).
void SetWorkAreaBottomInset(int pixels);
// Whoever fits windows to the work area (the shell, its full-screen dialogs)
// is told of a new screen with the work area the windows had on the former
// one, on the thread that changed the screen. One listener; null removes it.
// Answers the one it replaced.
using WorkAreaListener = void (*)(const RECT& formerWorkArea);
WorkAreaListener SetWorkAreaListener(WorkAreaListener listener);

}  // namespace platform::gui
