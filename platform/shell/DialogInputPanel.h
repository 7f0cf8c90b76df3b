// The input panel for the platform's own dialogs (the find dialog, the file
// dialogs), as the program's dialogs have it from their own code: a command
// bar along the dialog's bottom carries the panel's button (the dialog lays
// its controls out above the bar), and a tap into one of the dialog's text
// fields raises the panel for the dialog. The panel goes down with the
// dialog (InputPanel.h); a dialog that fills the screen is fitted above the
// panel as it comes and goes, the find dialog places itself.
//
// The shell installs GiveDialogInputPanel as the window layer's hook for its
// common dialogs (FileDialogLayout.h) when it is loaded. The dialog's thread.
#pragma once

#include "platform/gui/WinTypes.h"

namespace platform::shell {

// The bar (a child of the dialog with the toolbar id AFX_IDW_TOOLBAR; it
// goes with the dialog), or null when it cannot be made. The text fields
// (editable EDIT windows among the dialog's children) raise the panel at a
// tap either way.
HWND GiveDialogInputPanel(HWND dialog);
// The key under which each such field keeps the procedure it had
// (SubclassRecord.h): it goes with the field's window.
const void* TapFieldKey();

}  // namespace platform::shell
