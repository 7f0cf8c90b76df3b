// Keyboard and mouse state, and the entry points through which a screen host
// (or a test) feeds the user's input in as the platform's messages.
//
// A tap is WM_LBUTTONDOWN then WM_LBUTTONUP at the same point; a key is
// WM_KEYDOWN / WM_KEYUP with a virtual-key code, turned into WM_CHAR by
// TranslateMessage. The key table is process-wide. Thread-safe.
#pragma once

#include "platform/gui/WinTypes.h"

#include <cstdint>

// High bit set while the key is down; the low bit of GetKeyState is the
// toggle state of Caps Lock and the like. GetAsyncKeyState reads the key
// table as it is now. GetKeyState reads it too, except for the mouse buttons
// once the thread has taken a mouse message from its queue: those are as that
// message found them (a quick click is over before its press is handled).
SHORT GetAsyncKeyState(int vk);
SHORT GetKeyState(int vk);
BOOL GetCursorPos(LPPOINT pt);
BOOL SetCursorPos(int x, int y);

namespace platform::gui {

// Records a key going down or up (toggles Caps Lock / Num Lock on the way down).
void SetKeyDown(UINT vk, bool down);
// Posts a mouse message for a point on the screen: to the capture window if
// there is one, else to the window under the point; the point reaches the
// window in its client coordinates, and `keys` gains the MK_* bits of the
// mouse buttons down in the key table. Returns the window, or null.
HWND PostMouseInput(UINT message, POINT screenPt, WPARAM keys);
// Posts WM_MOUSEWHEEL for a turn of `delta` (WHEEL_DELTA a notch, positive
// away from the user) with the pointer at a point on the screen: to the
// capture window if there is one, else to the window under the point.
HWND PostWheelInput(POINT screenPt, int delta);
// How many presses (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK) the calling thread has
// taken from its queue: a gesture belongs to the press it started with.
std::uint64_t PressesTaken();
// Posts WM_KEYDOWN / WM_KEYUP (repeat count 1) to the focus window of the
// thread of this process's window in front (OwnForegroundWindow), or to that
// window, and records the key.
HWND PostKeyInput(UINT vk, bool down);
// Posts WM_CHAR for a typed character (one UTF-16 unit) to the same window
// PostKeyInput would choose; for text that no key of the device types.
HWND PostCharInput(char16_t c);

}  // namespace platform::gui
