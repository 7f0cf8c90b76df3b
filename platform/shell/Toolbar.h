// The toolbar control (class "ToolbarWindow32") and its messages: a row of
// buttons with images from added bitmap strips, separators, check buttons,
// enable / check / hide state, tool tip texts, and windows placed in the row
// (the command bar's combo box). The command bar (CommandBar.h) is the same
// control with menu buttons in front.
//
// A tapped button sends WM_COMMAND (id, BN_CLICKED, the toolbar) to its
// parent (or the window named by TB_SETPARENT); WM_COMMAND from a window in
// the row is passed on there too. Used on the thread that owns the window.
#pragma once

#include "platform/gui/WinMessages.h"
#include "platform/gui/WinTypes.h"

#define TOOLBARCLASSNAME u"ToolbarWindow32"
#define TOOLBARCLASSNAMEW TOOLBARCLASSNAME

struct TBBUTTON {
  int iBitmap;  // image index, or the width of a separator (0: the default)
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[2];
  DWORD_PTR dwData;
  INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;

struct TBADDBITMAP {
  HINSTANCE hInst;  // null: nID is an HBITMAP the caller keeps
  UINT_PTR nID;     // else a bitmap resource of hInst
};
using LPTBADDBITMAP = TBADDBITMAP*;

constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;

constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;

// Window styles.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NOMOVEY = 0x0002;
constexpr DWORD CCS_BOTTOM = 0x0003;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_NODIVIDER = 0x0040;

constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_ISBUTTONPRESSED = WM_USER + 11;
constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_GETSTATE = WM_USER + 18;
constexpr UINT TB_ADDBITMAP = WM_USER + 19;
constexpr UINT TB_ADDBUTTONS = WM_USER + 20;
constexpr UINT TB_INSERTBUTTON = WM_USER + 21;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_SETPARENT = WM_USER + 37;
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_GETRECT = WM_USER + 51;
constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;
// The device's form: wParam the count, lParam an array of texts (copied),
// one per button in order, separators not counted.
constexpr UINT TB_SETTOOLTIPS = WM_USER + 0x51;
// The timer after which a held button shows its tip (ToolTipWindow.h); tests
// may send WM_TIMER with it.
constexpr UINT_PTR kToolTipTimer = 0x5454;
// Ours: the tool tip text of the button at wParam (copied into the
// lParam buffer of at least 80 characters); its length, or -1.
constexpr UINT TB_GETTOOLTIPTEXT = WM_USER + 0x52;
// Ours, for the command bar: puts a button for each pop-up of the menu bar
// lParam (kept, not copied) before button wParam; answers TRUE.
constexpr UINT TB_INSERTMENUBAR = WM_USER + 0x53;
// Ours: the menu bar given with TB_INSERTMENUBAR, or null.
constexpr UINT TB_GETMENUBAR = WM_USER + 0x54;
// Ours: places the child window lParam in the row before button wParam, as
// wide as the window is; answers TRUE.
constexpr UINT TB_INSERTWINDOW = WM_USER + 0x55;
// Ours: the pop-up of the menu button with command id lParam, or else at
// position lParam among the menu buttons; null when none.
constexpr UINT TB_GETMENUBUTTONMENU = WM_USER + 0x56;

namespace platform::shell {

// Registers "ToolbarWindow32" and the command bar class, and makes the
// shell the tap-and-hold recognizer of the controls; once per process.
void RegisterShellClasses();
// Loads toolbar resource `id` of `module` into the toolbar: its bitmap and
// its buttons (separators where the resource has 0). FALSE with the last
// error when the resource or its bitmap is missing.
BOOL LoadToolbarResource(HWND toolbar, HINSTANCE module, UINT id);

}  // namespace platform::shell
