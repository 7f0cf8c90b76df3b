// The dialogs that fill the screen follow the work area (InputPanel.h). As
// the input panel comes and goes, and as the screen turns, a dialog that
// filled the work area (less a shell menu bar of its own below it) fills it
// again, shown or still hidden, so that what the panel would cover (its
// tabs, its buttons) moves above it.
//
// While the panel is up, the bar a full-screen dialog carries along its
// bottom (a command bar child with CCS_BOTTOM, as the program's dialogs and
// ours have it) stands in the strip below the panel, where the device's menu
// bar is: it becomes the dialog's shell menu bar (a top-level window owned by
// the dialog, its commands still the dialog's), and the dialog fills the
// area above the panel. As the panel goes down it goes back along the
// dialog's bottom. The shell's menu bars keep to that strip as the screen
// turns.
//
// The shell's own: the input panel refits after it came or went; a turn of
// the screen is heard from the window layer (Geometry.h). The dialogs' thread.
#pragma once

#include "platform/gui/WinTypes.h"

namespace platform::shell {

// Whether the window is a dialog (of the dialog class).
bool IsDialog(HWND hwnd);
// The strip along the bottom of the screen where the device's menu bar is.
RECT MenuBarStrip();
// What a full-screen dialog fills of `workArea`: all of it, less a shell
// menu bar of its own below it.
RECT FullScreenArea(HWND dialog, RECT workArea);
// After the work area changed from `before` to the current one.
void RefitDialogs(const RECT& before);
// The bar a dialog carries along its bottom, or in the strip below the panel
// while that is up; null when it has none.
HWND DialogBar(HWND dialog);

}  // namespace platform::shell
