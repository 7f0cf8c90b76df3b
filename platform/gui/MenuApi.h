// Menus as handles: pop-up menus and menu bars built in code or loaded from
// the resource tool's menu templates, their items (commands, separators,
// pop-ups) with check, radio, grey and text state, and TrackPopupMenu, which
// shows a pop-up menu window of ours on the screen and runs a modal loop
// until an item is tapped or the menu is dismissed.
//
// Items are found by command (MF_BYCOMMAND, searching sub-menus too, as the
// platform does) or by position (MF_BYPOSITION). Destroying a menu destroys
// its pop-ups; RemoveMenu detaches a pop-up without destroying it.
//
// The menu table is process-wide and may be read and changed from any
// thread; TrackPopupMenu runs on the thread that owns the owner window.
#pragma once

#include "platform/gui/WinTypes.h"

#include <functional>

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_RIGHTJUSTIFY = 0x4000;

constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_MENUBARBREAK = MF_MENUBARBREAK;
constexpr UINT MFT_MENUBREAK = MF_MENUBREAK;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFT_RIGHTORDER = 0x2000;
constexpr UINT MFT_RIGHTJUSTIFY = MF_RIGHTJUSTIFY;

constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_ENABLED = MF_ENABLED;
constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
constexpr UINT MFS_UNHILITE = MF_UNHILITE;
constexpr UINT MFS_DEFAULT = MF_DEFAULT;

constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;
constexpr UINT MIIM_DATA = 0x0020;
constexpr UINT MIIM_STRING = 0x0040;  // the text alone
constexpr UINT MIIM_FTYPE = 0x0100;   // the type bits alone

struct MENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPTSTR dwTypeData;  // MFT_STRING: the text
  UINT cch;           // reading: the buffer's size; answered: the text's length
};
using LPMENUITEMINFO = MENUITEMINFO*;
using LPCMENUITEMINFO = const MENUITEMINFO*;
using MENUITEMINFOW = MENUITEMINFO;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;  // screen area the menu must not cover
};
using LPTPMPARAMS = TPMPARAMS*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// A new menu built from template `id` of `module` (null: the executable).
HMENU LoadMenu(HINSTANCE module, UINT id);
HMENU LoadMenu(HINSTANCE module, LPCTSTR name);  // MAKEINTRESOURCE ids only
#define LoadMenuW LoadMenu

// `item` is a command id, or the sub-menu's HMENU with MF_POPUP.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCTSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCTSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCTSTR text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
#define AppendMenuW AppendMenu
#define InsertMenuW InsertMenu
#define ModifyMenuW ModifyMenu

// The previous check / enable state (MF_CHECKED, MF_GRAYED | MF_DISABLED), or
// (DWORD)-1 / -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` with a radio mark and clears the marks of the others in first..last.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The item's MF_* state and type bits; a pop-up has its item count in the
// high byte of the low word. (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

int GetMenuItemCount(HMENU menu);  // -1 for a bad handle
UINT GetMenuItemID(HMENU menu, int position);  // (UINT)-1 for a pop-up or no item
HMENU GetSubMenu(HMENU menu, int position);
// Copies up to maxCount - 1 characters; the length of the text (0 when none).
int GetMenuString(HMENU menu, UINT item, LPTSTR buffer, int maxCount, UINT flags);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
#define GetMenuStringW GetMenuString
#define GetMenuItemInfoW GetMenuItemInfo
#define SetMenuItemInfoW SetMenuItemInfo
#define InsertMenuItemW InsertMenuItem

// Shows the pop-up at (x, y) on the screen, aligned by the TPM_* flags and
// kept on the screen (one taller than the screen scrolls), and runs until an item is tapped, Escape is pressed or
// the user taps outside. The owner gets WM_INITMENUPOPUP for each pop-up
// before it shows (not with TPM_NONOTIFY). With TPM_RETURNCMD the chosen
// command is returned (0: none chosen); otherwise it is posted to the owner
// as WM_COMMAND and the result is nonzero.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the menu this thread is tracking (as if dismissed).
BOOL EndMenu();

// The menu bar of a top-level window (kept; the window draws none of its own).
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL DrawMenuBar(HWND window);

namespace platform::gui {

// Called each time a menu window of a tracked pop-up has been shown (level 0
// the pop-up itself, 1 its sub-menu...), so that tests and scripted runs can
// send it taps and keys. Process-wide; an empty function removes it.
using MenuTrackHook = std::function<void(HWND window, HMENU menu, int level)>;
void SetMenuTrackHook(MenuTrackHook hook);

// Where the item at `position` of the shown menu window lies, in the window's
// client coordinates (empty when there is no such item, or while it is
// scrolled out of sight).
RECT MenuWindowItemRect(HWND window, int position);
// Whether the shown menu window is taller than the screen and scrolls
// between its arrows (a press on one scrolls an item, and on while held).
bool MenuWindowScrolls(HWND window);

// Ends at once, windows and mouse capture included, the menu this thread
// tracks for `window` or for a window of its family (its children, the
// windows it owns): a modal window opens over it.
void EndMenuOf(HWND window);
// Called before a modal dialog or message box shows, so that the taps reach
// it: while this thread tracks a menu or one of its windows holds the mouse,
// the active window is sent WM_CANCELMODE (it lets go of its own modes), the
// menu ends at once whoever owns it, and the window that holds the mouse is
// sent WM_CANCELMODE and loses it. Answers the owner the modal window takes:
// `owner`, or the active window when `owner` went with the menu, or none
// when `owner` is a window of another process.
HWND CancelModesForModal(HWND owner);

}  // namespace platform::gui
