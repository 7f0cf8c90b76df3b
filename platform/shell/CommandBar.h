// The Pocket PC command bar: one row holding the menu bar (a button per
// pop-up, which drops it), toolbar buttons with bitmaps and tool tips, and
// windows such as a combo box. It is the toolbar control (Toolbar.h) under
// the class name "menu_worker", so every TB_* message works on it.
//
// CommandBar_Create makes it a child across the top of its parent;
// SHCreateMenuBar makes it the shell's menu bar: a top-level window owned by
// the parent, across the bottom of the screen, with the SIP button at its
// right end (SHCMBF_HIDESIPBUTTON: none, and the shell's own hidden). Commands of its buttons, menu
// items and windows reach the parent (the owner) as WM_COMMAND. Used on the
// thread that owns the parent.
#pragma once

#include "platform/gui/WinTypes.h"
#include "platform/shell/Toolbar.h"

constexpr TCHAR kCommandBarClass[] = u"menu_worker";

// SHMENUBARINFO flags.
constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;

struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;  // the menu bar: a menu resource of hInstRes (no SHCMBF_EMPTYBAR)
  HINSTANCE hInstRes;
  int nBmpId;       // a bitmap strip of hInstRes for buttons added later (0: none)
  int cBmpImages;
  HWND hwndMB;      // out: the bar
  COLORREF clrBk;
};
using PSHMENUBARINFO = SHMENUBARINFO*;

constexpr UINT SHCMBM_SETSUBMENU = WM_USER + 400;
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;  // lParam: a menu button's id or position
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;
constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;

// CommandBar_AddAdornments flags (the device's bars carry no adornments).
constexpr DWORD CMDBAR_HELP = 0x0001;
constexpr DWORD CMDBAR_OK = 0x0002;

BOOL SHCreateMenuBar(PSHMENUBARINFO info);

HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id);
// Menu resource `menuId` of `instance` as the bar's menu buttons, before button `position`.
BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD menuId, WORD position);
// With a null instance `menu` is an HMENU (kept), else a resource name.
BOOL CommandBar_InsertMenubarEx(HWND bar, HINSTANCE instance, LPTSTR menu, WORD position);
// Adds a bitmap strip, resource `bitmapId` of `instance` (null: the
// executable); the index of its first image, or -1.
int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int bitmapId, int imageCount, int imageWidth,
                         int imageHeight);
BOOL CommandBar_AddButtons(HWND bar, UINT count, LPTBBUTTON buttons);
BOOL CommandBar_InsertButton(HWND bar, int position, LPTBBUTTON button);
// A combo box (class "COMBOBOX", WS_CHILD | WS_VISIBLE | style) of that
// width and id placed before button `position`; its WM_COMMAND reaches the
// bar's owner.
HWND CommandBar_InsertComboBox(HWND bar, HINSTANCE instance, int width, UINT style, WORD id, WORD position);
// The menu bar; `position` is ignored, as on the device.
HMENU CommandBar_GetMenu(HWND bar, WORD position);
BOOL CommandBar_AddAdornments(HWND bar, DWORD flags, DWORD reserved);
BOOL CommandBar_AddToolTips(HWND bar, UINT count, LPTSTR* texts);
int CommandBar_Height(HWND bar);
BOOL CommandBar_Show(HWND bar, BOOL show);
BOOL CommandBar_IsVisible(HWND bar);
BOOL CommandBar_DrawMenuBar(HWND bar, WORD position);
void CommandBar_Destroy(HWND bar);

namespace platform::shell {

// The SIP button at the right end of a command bar, as the device's menu bar
// carries it: a tap raises or lowers the input panel. A dialog with its own
// bar along its bottom shows it there, so that the panel can be lowered
// while the dialog covers the shell's button. FALSE for a bad bar.
BOOL ShowBarSipButton(HWND bar, bool show);
// The bar's SIP button, or null.
HWND BarSipButton(HWND bar);

}  // namespace platform::shell
