// The window messages that the main program's windows send each other, in
// the application range (WM_USER and up): one list of numbers, with who sends
// what and what the two parameters carry. Senders and receivers use these
// names only; the numbers are fixed because the device sync library and
// other processes send some of them (WM_ACTIVESYNC_TIMER, WM_IS_DATA_LOADED,
// WM_BRING_TO_FRONT, the popup messages).
//
// The four progress messages are declared by the storage core, which posts
// them; they are repeated here by name so that this stays the whole list.
// The requests that other processes send to the notify window travel as
// WM_COPYDATA codes and are not listed here.
//
// Records that travel by address within one process (the drop record here,
// the completion record of the task model) use pointer-sized fields.
//
// Thread rules: constants only.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"
#include "platform/gui/WinMessages.h"
#include "storage/ProgressMessages.h"

// Delivery: P posted, S sent, D sent to all descendants of the main window
// (DF: only framework windows), C sent to the direct children.

// P, a page to itself. wParam the tree control's window; lParam the task whose caption is edited.
constexpr UINT WM_BEGIN_LABEL_EDIT = WM_USER + 0x66;
// WM_PROGRESS_SETRANGE (0x467), WM_PROGRESS_SETPOS (0x468), WM_PROGRESS_SETTEXT
// (0x469), WM_PROGRESS_SHOWBAR (0x46A): storage/ProgressMessages.h.
static_assert(WM_PROGRESS_SETRANGE == WM_USER + 0x67 && WM_PROGRESS_SETPOS == WM_USER + 0x68 &&
              WM_PROGRESS_SETTEXT == WM_USER + 0x69 && WM_PROGRESS_SHOWBAR == WM_USER + 0x6A);
// S, tree control to its page. wParam the tree item; lParam 0. The page opens the task's note.
constexpr UINT WM_NOTE_ICON_TAPPED = WM_USER + 0x6B;
// P (S from the main frame). wParam an item ID (a task; a context on the
// contexts page); lParam 1 from the main frame, else 0. The receiver selects
// the item.
constexpr UINT WM_SELECT_ITEM = WM_USER + 0x6C;
// P, a page to itself after a change; 0, 0. Refresh the toolbar commands.
constexpr UINT WM_UPDATE_TOOLBARS = WM_USER + 0x6D;
// P, a page to the main frame, which sends it on to its direct children (C); 0, 0; result 0.
constexpr UINT WM_RECALC_LAYOUT = WM_USER + 0x6E;
// S, a properties dialog to a page. wParam 0 previous, 1 next; lParam the
// dialog's ADJACENT_ITEM_DATA. Nonzero when there is a neighbour.
constexpr UINT WM_GET_ADJACENT_ITEM = WM_USER + 0x6F;
// S, tree control to its page. wParam the tree item; lParam 0. Open the task's details.
constexpr UINT WM_DUE_DATE_TAPPED = WM_USER + 0x70;
// WM_USER + 0x71 and WM_USER + 0x75 are private to the recurrence wizard's pages.
// S, tree control to its page. wParam the tree item; lParam 0. Open the recurrence wizard.
constexpr UINT WM_RECURRENCE_ICON_TAPPED = WM_USER + 0x72;
// D, after a recurring completion. wParam a TASK_COMPLETED_DATA* (the task
// model's record: the task, its completed copy or null, the subtasks-re-opened
// flag); lParam 0.
constexpr UINT WM_TASK_COMPLETED = WM_USER + 0x73;
// S to itself from a dialog's initialisation, or DF after the options dialog; 0, 0.
constexpr UINT WM_APPLY_APPEARANCE = WM_USER + 0x74;
// DF. wParam 1 zoom in, 0 zoom out; lParam the sending page's window (which ignores it).
constexpr UINT WM_ZOOM_CHANGED = WM_USER + 0x76;
// P to itself after a rebuild; 0, 0. Scroll the tree fully to the left.
constexpr UINT WM_RESET_HSCROLL = WM_USER + 0x77;
// S, hours view to its parent while dragging. wParam, lParam: the anchor and
// the current cell (two 32-bit coordinates each: day, quarter hour).
constexpr UINT WM_HOURS_TRACKING = WM_USER + 0x78;
// S, hours view to its parent when the drag ends; 0, 0.
constexpr UINT WM_HOURS_TRACK_END = WM_USER + 0x79;
// D, from the document before the items are deleted; 0, 0. Pages empty their lists.
constexpr UINT WM_CLEAR_LIST = WM_USER + 0x7A;
// P after a double tap, S after Enter, list or tree control to its page.
// wParam the control's window; lParam 0.
constexpr UINT WM_SHOW_ITEM_DETAILS = WM_USER + 0x7D;
// DF when a task was removed. wParam the removed CTodoItem*; lParam the sending page's window.
constexpr UINT WM_ITEM_DELETED = WM_USER + 0x7E;
// DF; 0, 0. The pages read the shown icons again.
constexpr UINT WM_SHOW_ICONS_CHANGED = WM_USER + 0x7F;
// D after a reload; P to the to-do list page only after a device sync that
// changed nothing; 0, 0. Rebuild from the application context's lists.
constexpr UINT WM_DATA_RELOADED = WM_USER + 0x80;
// S by another process to the notify window. wParam a window; lParam 0; result 0.
constexpr UINT WM_POPUP_OPENED = WM_USER + 0x81;
constexpr UINT WM_POPUP_CLOSED = WM_USER + 0x82;
// 0, 0; result 0.
constexpr UINT WM_CLOSE_POPUPS = WM_USER + 0x83;
// D from the notify window's AddTask. wParam the new CTodoItem*; lParam 0.
constexpr UINT WM_TASK_ADDED = WM_USER + 0x84;
// S, notify window to the main frame. wParam the data-file path (text); lParam 0; result 0.
constexpr UINT WM_OPEN_FILE = WM_USER + 0x85;
// 0x486 and 0x487 are the reminder service's WM_REM_ACTIVATE and WM_REM_REFRESH.
// D. wParam the reminder ID; lParam the to-do item ID.
constexpr UINT WM_REMINDER_DISMISSED = WM_USER + 0x88;
constexpr UINT WM_REMINDER_UPDATED = WM_USER + 0x89;
// S, tree control to its page. wParam the tree item; lParam 0.
constexpr UINT WM_REMINDER_ICON_TAPPED = WM_USER + 0x8A;
// P to the main frame; 0, 0. Bring up the reminder service's window.
constexpr UINT WM_DISPLAY_REMINDERS = WM_USER + 0x8B;
// P with 1 when a device sync starts, S with 0 when it ends; to the main frame; lParam 0.
constexpr UINT WM_SYNC_IN_PROGRESS = WM_USER + 0x8C;
// S to the main frame. wParam a CMDLINE_TASK_IDS*; lParam 0. The result of
// what the switches asked as an HRESULT (S_FALSE: no open task to complete).
constexpr UINT WM_POST_FILE_OPEN = WM_USER + 0x8D;
// S, main frame to the outline page. wParam the task ID; lParam 0. The
// completion's HRESULT when the page had the task's row (S_FALSE: complete
// already, or no to-do), else WM_COMPLETE_ITEM_NO_ROW.
constexpr UINT WM_COMPLETE_ITEM = WM_USER + 0x8E;
constexpr HRESULT WM_COMPLETE_ITEM_NO_ROW = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
// S, tree control to its parent at the end of a drag. wParam the control's
// window; lParam a DROP_ITEM_DATA* (the sender frees it after the send).
constexpr UINT WM_DROP_ITEM = WM_USER + 0x8F;
// S, tree control to its page. wParam the tree item; lParam 0. Toggle the star.
constexpr UINT WM_STAR_ICON_TAPPED = WM_USER + 0x90;
// P every 10 seconds by the device sync library to the notify window; 0, 0.
constexpr UINT WM_ACTIVESYNC_TIMER = WM_USER + 300;
// S by the device sync library to the notify window; 0, 0. Nonzero while loading.
constexpr UINT WM_IS_DATA_LOADED = WM_USER + 301;
// P by a second instance to the notify window; 0, 0.
constexpr UINT WM_BRING_TO_FRONT = WM_USER + 302;

static_assert(WM_BEGIN_LABEL_EDIT == 0x466 && WM_STAR_ICON_TAPPED == 0x490);
static_assert(WM_ACTIVESYNC_TIMER == 0x52C && WM_IS_DATA_LOADED == 0x52D && WM_BRING_TO_FRONT == 0x52E);

// The record of WM_DROP_ITEM (tree item handles of the sending control).
struct DROP_ITEM_DATA {
  UINT_PTR sourceItem;
  UINT_PTR targetItem;
  UINT_PTR copy;     // 1 copy, 0 move
  UINT_PTR asChild;  // 1 as the target's child, 0 after it
};
