// Internal to platform/gui: a window's own scroll bars (WS_VSCROLL at the
// right edge, WS_HSCROLL at the bottom), drawn by the window manager outside
// the client area, as the frame is. Taps on them arrive as non-client mouse
// messages (WM_NCLBUTTONDOWN with HTVSCROLL / HTHSCROLL, then WM_NCMOUSEMOVE
// and WM_NCLBUTTONUP until the button comes up), which DefWindowProc turns
// into WM_VSCROLL / WM_HSCROLL: line and page steps at once (repeating while
// held on the arrow or the track), SB_THUMBTRACK
// while the thumb is dragged, SB_THUMBPOSITION where it is let go, and
// SB_ENDSCROLL at the end of every gesture. The bars never move by
// themselves: the window sets the position it settles on.
// Classes with CS_OWNSCROLLBARS (our controls) keep their own bars instead.
//
// Thread rules: the window's thread, as for its other messages; the routing
// call is made by whoever posts input.
#pragma once

#include "platform/gui/WinTypes.h"

namespace platform::gui {

// A mouse message about to be posted to *target at a screen point, changed
// into its non-client form when it concerns one of the window's bars: a
// press on a bar, then every move and the release until the button comes up
// (sent to the window pressed, wherever they happen; *target changes to it).
// Answers the message to post and sets *hit (HTVSCROLL / HTHSCROLL) and
// *lParam (the screen point).
UINT RouteScrollBarMouse(HWND* target, UINT message, POINT screenPt, WPARAM* hit, LPARAM* lParam);

// DefWindowProc's handling of WM_NCLBUTTONDOWN / WM_NCMOUSEMOVE / WM_NCLBUTTONUP.
LRESULT TrackScrollBarMouse(HWND hwnd, UINT message, WPARAM hit, LPARAM lParam);

// Draws a window's shown bars through a DC on its whole window rectangle.
void PaintWindowScrollBars(HWND hwnd, HDC windowDc);

}  // namespace platform::gui
