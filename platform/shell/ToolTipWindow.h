// The tool tip bubble of toolbar and command-bar buttons: a small top-level
// window of the class "tooltips_class32" showing one line of text next to
// the button. On the device a tip shows while a button is held down (there
// is no hovering pen), so the toolbar shows the bubble when a press lasts
// and takes it away when the press ends. It never takes the activation or
// the focus. Used on the toolbar's thread.
#pragma once

#include "platform/gui/WinTypes.h"

#include <string>

namespace platform::shell {

constexpr TCHAR kToolTipClass[] = u"tooltips_class32";

// Shows `text` in a new bubble owned by `owner`'s top-level window, below
// `anchor` (a screen rectangle, the button) or above it when the room below
// is short, kept on the screen. Null when the text is empty.
HWND ShowToolTip(HWND owner, const std::u16string& text, const RECT& anchor);
// Takes a bubble away (null: nothing).
void HideToolTip(HWND bubble);

}  // namespace platform::shell
