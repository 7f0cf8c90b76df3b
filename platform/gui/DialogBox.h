// The dialog manager: dialogs built from the resource tool's templates, the
// default dialog procedure, and the keyboard of a dialog (Tab and Shift+Tab
// through the WS_TABSTOP controls, Enter presses the default button, Escape
// IDCANCEL).
//
// Positions in a template are dialog units of the dialog's font: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height, measured with the drawing layer's
// text metrics. The font is the template's (DS_SETFONT) or Tahoma 8.
//
// Tab also brings the control it moves to into view in the dialogs around it
// that scroll (their own vertical scroll bar, told with SB_THUMBPOSITION).
//
// A dialog's messages go first to its DLGPROC (kept at DWL_DLGPROC); what it
// leaves (returns FALSE) gets the default handling: WM_CLOSE becomes
// IDCANCEL, DM_GETDEFID/DM_SETDEFID keep the default button, WM_GETFONT gives
// the dialog font. Dialogs are used on the thread that made them.
#pragma once

#include "platform/gui/DialogCodes.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WinTypes.h"
#include "platform/rc/DialogTemplate.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;

// The kinds of WM_CTLCOLOR* (message - WM_CTLCOLORMSGBOX), as OnCtlColor gets them.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

constexpr UINT DM_GETDEFID = 0x0400;
constexpr UINT DM_SETDEFID = 0x0401;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr UINT WM_NEXTDLGCTL = 0x0028;

// Builds the dialog and its controls, fills combo and list boxes from the
// dialog's init data, sends WM_SETFONT and WM_INITDIALOG (lParam = init),
// gives the focus to the first tab stop when WM_INITDIALOG answers nonzero
// (an edit field's text selected, as Tab selects it),
// and shows the dialog when its template says WS_VISIBLE. Null (with the last
// error) when the template is missing or a window cannot be made.
HWND CreateDialogIndirectParam(HINSTANCE instance, const platform::rc::DialogTemplate* dialogTemplate, HWND parent,
                               DLGPROC dialogProc, LPARAM init);
HWND CreateDialogParam(HINSTANCE instance, UINT templateId, HWND parent, DLGPROC dialogProc, LPARAM init);
// Runs the dialog modal, parent disabled, until EndDialog; its result, or -1.
INT_PTR DialogBoxParam(HINSTANCE instance, UINT templateId, HWND parent, DLGPROC dialogProc, LPARAM init);
// Marks the dialog ended with that result and hides it (a modal dialog's
// owner is enabled first); the modal loop that runs it returns. The window
// stays until destroyed.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Handles a message meant for the dialog or one of its controls: the keys
// above, everything else translated and dispatched. FALSE when the message is
// not the dialog's.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// The next (or previous) visible, enabled WS_TABSTOP control after `control`,
// wrapping; controls of child dialogs count as the dialog's own.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// Base units of the default dialog font: LOWORD width, HIWORD height.
LONG GetDialogBaseUnits();

namespace platform::gui {
// A dialog font: the face at `pointSize` points at the screen's resolution
// (Tahoma 8 is the dialogs' own). The caller deletes it.
HFONT MakeDialogFont(const char16_t* face, int pointSize, int weight, bool italic);
// TRUE once EndDialog ran for the dialog; *result gets its result.
BOOL IsDialogEnded(HWND dialog, INT_PTR* result);
// The owner a modal dialog's loop disabled: EndDialog enables it again
// before it hides the dialog, so that the activation goes back to it.
void SetModalDialogOwner(HWND dialog, HWND owner);
// The dialog window class ("#32770"), registered on first use.
LPCTSTR DialogClassName();
}  // namespace platform::gui
