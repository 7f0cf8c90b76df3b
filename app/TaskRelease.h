// Before a change frees tasks, everything that holds one lets go of it.
//
// The holders are the application context's shared page state (the zoom,
// the clipboard's source, the import or export subject) and windows: the
// pages' rows and their selection, a drag in progress, a caption or a due
// date being edited in a row, a dialog that shows a task or the task tree.
// The windows hear of it by a notice sent to every window of the program,
// the owned dialogs included, while the tasks still live:
//  - WM_ITEM_DELETED (a task, the page that sends it): that task goes with
//    its subtree; without a task any task may go (an undo, a redo, a purge).
//    A paste that moves a task sends it too, though the task lives on: the
//    rows the other pages show of its subtree stand at its old place, and
//    go as a deleted task's do, to be built where it is now. No dialog that
//    holds a task can be up then (the paste is the outline page's own
//    command), and the page holds on to the task it moved;
//  - WM_CLEAR_LIST: every task goes, and the task tree with them (the
//    document closes the file or reads it again, and the context forgets
//    its page state).
// A window asks IsTaskReleased whether a notice takes what it holds, lets
// go of it at once and finds the tasks again after the change: a page
// builds its rows when it is next shown (the page that made the change
// builds them at once), a dialog ends as cancelled (CMyDialog::HoldTasks).
//
// CTaskRelease sends the first kind for a change that frees tasks while the
// file stays open; the document's close sends the second.
//
// UI thread only.
#pragma once

#include "app/AppMessages.h"
#include "platform/base/Types.h"

class CAppContext;
class CTodoItem;

// Made right before a change frees tasks (once the change cannot fail any
// more, or where a failure frees nothing), gone right after it.
class CTaskRelease {
 public:
  // `going`: the task that goes with its subtree, or null when any task may
  // go. `sender`: the page that makes the change, which lets go by itself
  // (null: every window hears it).
  CTaskRelease(CAppContext& context, CTodoItem* going, HWND sender);
  // The zoom and the clipboard's source take up their tasks again by ID
  // where these stayed; a zoom whose task went ends, and every page hears
  // that (WM_ZOOM_CHANGED).
  ~CTaskRelease();
  CTaskRelease(const CTaskRelease&) = delete;
  CTaskRelease& operator=(const CTaskRelease&) = delete;

 private:
  CAppContext& m_context;
  LONG m_nZoomID = 0;  // the zoom to take up again
  BOOL m_bZoomEnded = FALSE;
  LONG m_nClipboardID = 0;
  BOOL m_bClipboardCut = FALSE;
};

// Whether a notice (`message` WM_ITEM_DELETED with its task in `wParam`, or
// WM_CLEAR_LIST) takes `held`: the task that goes or one below it, or any
// task. Nothing held (null) is never taken.
BOOL IsTaskReleased(UINT message, WPARAM wParam, const CTodoItem* held);

// Whether `message` is a notice that tasks go.
inline BOOL IsTaskReleaseNotice(UINT message) { return message == WM_ITEM_DELETED || message == WM_CLEAR_LIST; }
