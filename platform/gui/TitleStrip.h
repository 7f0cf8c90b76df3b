// The title strip of a captioned pop-up (a dialog, a message box). The device shows the caption of the window in front, with
// the Done button ("ok") at its right, in a bar above it; here each such
// window carries that bar itself, in its non-client area above the client,
// so that a full-screen dialog looks as it does on the device.
//
// The Done button is off until the window asks for it (the framework's
// dialogs do, as the shell's SHInitDialog does for them); WS_NONAVDONEBUTTON
// keeps it off. A tap on it sends WM_COMMAND IDOK to the window. Taps on the
// strip arrive as WM_NCLBUTTONDOWN / WM_NCLBUTTONUP (HTCAPTION, or HTCLOSE
// on the button), which DefWindowProc handles.
//
// Thread rules: any thread may ask; the strip is drawn and pressed on the
// window's thread.
#pragma once

#include "platform/gui/WinTypes.h"

namespace platform::gui {

// The hit code of the Done button within the strip.
constexpr LRESULT kHitDoneButton = 20;  // HTCLOSE

// A top-level pop-up with a caption has a strip.
bool HasTitleStrip(DWORD style);
int TitleStripHeight();

// Shows or hides the Done button (the strip is redrawn). FALSE for a bad window.
BOOL SetDoneButton(HWND hwnd, bool show);
// The button is asked for and not kept off by WS_NONAVDONEBUTTON (it shows
// when the window has a strip).
bool HasDoneButton(HWND hwnd);

// Draws the strip through a DC on the window's whole rectangle.
void PaintTitleStrip(HWND hwnd, HDC windowDc);

// As RouteScrollBarMouse: a press or release on the strip of *target becomes
// its non-client form, with *hit HTCAPTION or kHitDoneButton and *lParam the
// screen point. Answers the message to post.
UINT RouteTitleStripMouse(HWND* target, UINT message, POINT screenPt, WPARAM* hit, LPARAM* lParam);

// DefWindowProc's handling of WM_NCLBUTTONDOWN / WM_NCLBUTTONUP on the strip:
// TRUE when the message concerned it.
bool TrackTitleStripMouse(HWND hwnd, UINT message, WPARAM hit);

}  // namespace platform::gui
