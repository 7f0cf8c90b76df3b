// Focus, mouse capture, the active window and the foreground window.
//
// Focus, capture and the active window are per thread, as on the platform:
// GetFocus answers the calling thread's focus window. The foreground window
// is the user's: it is shared with the other processes of the user.
// SetForegroundWindow accepts a handle with its lowest bit set, meaning
// "bring the windows it owns forward with it". A top-level window keeps the
// window in it that had the focus last and gives it the focus again when it
// is activated (DefWindowProc's WM_ACTIVATE).
#pragma once

#include "platform/gui/WinTypes.h"

// WM_KILLFOCUS to the old window, WM_SETFOCUS to the new; activates the new
// window's top-level window first. Returns the previous focus window. Fails
// (null, the focus unchanged) for a window that is disabled or lies in a
// disabled window, such as the owner of a modal dialog or box that is up.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// WM_ACTIVATE (WA_INACTIVE) to the old, WM_ACTIVATE (WA_ACTIVE) to the new.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

namespace platform::gui {
// The window in the top-level window `top` that had the focus last, when it
// can take it again (still in `top`, shown and enabled), else null. An
// activated window gives the focus back to it, as the platform does.
HWND FocusToRestore(HWND top);
// This process's window in front: the one it made the foreground last,
// while it exists, whatever another process has made the foreground since.
// Each program shows on a desktop window of its own, and the desktop hands
// the keys typed there to that program: they are for this window.
HWND OwnForegroundWindow();
// The user has come to this process's desktop window (a tap or a key
// there): its window in front is the foreground again, for every process.
void TakeForegroundBack();
}  // namespace platform::gui
