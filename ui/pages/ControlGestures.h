// What the program's control classes share about taps and keys: the shell's
// tap-and-hold recognition run from a control's button-down, the long-press
// timer of the Enter key, and the reflected gesture notifications a control
// may answer for itself. UI thread only.
#pragma once

#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"

// The list and tree controls ask their parent for the selected item's details.
#if __has_include("app/AppMessages.h")
#include "app/AppMessages.h"
#else
constexpr UINT WM_SHOW_ITEM_DETAILS = WM_USER + 0x7D;
#endif

namespace ui {

// The shell's context-menu gesture (a tap held down), sent as WM_NOTIFY code.
constexpr UINT kContextMenuGesture = 1000;
// The controls' own gesture notifications that a control may swallow.
constexpr UINT kGestureRecognize = static_cast<UINT>(-16);
constexpr UINT kGestureQuery = static_cast<UINT>(-50);

// Long press of Enter: a timer of this id and period starts at the key-down.
constexpr UINT_PTR kLongPressTimer = 670;
constexpr UINT kLongPressMs = 100;

// Runs the shell's recognition at a point of `control`'s client area. True
// when the stylus was held: the shell has then sent the context-menu gesture
// to the control's parent and the tap is used up.
bool RecognizeTapAndHold(HWND control, POINT clientPoint);

// True while the Enter key is held down.
bool IsEnterHeld();

// Makes a timer id 0 again after stopping it (when the window still exists).
void StopLongPressTimer(CWnd& control, UINT_PTR& timer);

}  // namespace ui
