// IModelHost: what the task model needs of the application around it: the
// open file's data provider, settings and loaded lists, the undo manager,
// the state the pages share (zoom item, remembered outline item, the change
// flags that make pages rebuild), the messages to the main frame, the wait
// cursor, the information box and the purge confirmation list. The
// application context implements it: the program's own context is the
// process's host, and a host installed over it (a context of a test, the
// purge dialog's) answers while it is installed. The model builds and runs
// without any (no provider, no lists, no undo, nothing shown, and a purge
// list that is never confirmed).
//
// Thread rules: install before other threads use it; everything here is
// called on the user-interface thread.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"

#include <functional>

class CDataProvider;
class CDatabaseConfig;
class CPlaceItems;
class CTodoItem;
class CTodoTree;
class CTodoViewIndexItems;
class CUndoManager;

// The application context's outline view flags, one per group of outline
// views; whatever changes the items a group shows raises its flag and the
// outline page rebuilds that group's views.
enum OutlineViewFlag : int {
  OUTLINE_FLAG_FIRST_VIEW = 0,       // goals
  OUTLINE_FLAG_SECOND_VIEW = 1,      // projects
  OUTLINE_FLAG_RECENTLY_MODIFIED = 2,
  OUTLINE_FLAG_RECENTLY_COMPLETED = 3,
  OUTLINE_FLAG_PROJECT_VIEWS = 4,    // completed by projects
  OUTLINE_FLAG_DATE_VIEWS = 5,
  OUTLINE_FLAG_REMINDER_VIEW = 6,    // next alert time
  OUTLINE_FLAG_COUNT = 7
};

// The rows of the purge confirmation list, filled by the caller.
class IPurgeListFill {
 public:
  virtual ~IPurgeListFill() = default;
  // Appends the task as a checked row; a null task adds nothing.
  virtual void AddItem(CTodoItem* item) = 0;
};

class IModelHost {
 public:
  virtual ~IModelHost() = default;
  // The open file's provider, or null when no file is open.
  virtual CDataProvider* GetCurrentProvider() = 0;
  // The open file's settings, or null.
  virtual CDatabaseConfig* GetDatabaseConfig() = 0;
  // The item the outline is zoomed into, or null.
  virtual CTodoItem* GetZoomItem() = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // The information box (an OK button and the information icon).
  virtual void ShowInformation(LPCTSTR text) = 0;
  // The modal purge confirmation list: `fill` runs while the dialog
  // initialises. Answers the dialog's result; only IDOK (1) confirms.
  virtual int ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) = 0;

  // --- the open file's lists and undo history (each null when none) ---
  virtual CTodoTree* GetTodoTree() = 0;
  virtual CPlaceItems* GetPlaces() = 0;
  // The manual order entries of the open file.
  virtual CTodoViewIndexItems* GetViewIndexItems() = 0;
  virtual CUndoManager* GetUndoManager() = 0;

  // --- device-wide settings ---
  // "MaxUndoCount" as stored; the undo manager applies the 5..100 range.
  virtual int GetMaxUndoCount() = 0;

  // --- shared page state ---
  // The item the outline page selects when it is rebuilt; -1 = none.
  virtual LONG GetRememberedOutlineItemID() = 0;
  virtual void SetRememberedOutlineItemID(LONG id) = 0;
  // Raises (TRUE) or clears one of the outline view flags.
  virtual void SetOutlineViewFlag(OutlineViewFlag flag, BOOL set) = 0;
  // Set after undo or redo inserted, removed or moved tasks.
  virtual void SetRestoreRememberedSelection(BOOL set) = 0;
  // Raises both contexts-changed flags (for the to-do list and for the
  // contexts page) after contexts changed through undo or redo.
  virtual void RaiseContextsChanged() = 0;

  // --- messages to the main frame ---
  // A recurring task was completed: the application sends WM_TASK_COMPLETED
  // to every window under the main frame with a record of the three values
  // (the record lives only for the call).
  virtual void TaskCompleted(CTodoItem* item, CTodoItem* completedCopy, BOOL subtasksReopened) = 0;
  // A reminder is due now: the application posts WM_DISPLAY_REMINDERS to the
  // main frame window.
  virtual void DisplayDueReminders() = 0;
};

// The installed host (not owned), else the process's host, or null.
IModelHost* GetModelHost();
void SetModelHost(IModelHost* host);
// Installs a host (or null) and answers the installed one it replaced.
IModelHost* ExchangeModelHost(IModelHost* host);
// The host that answers while none is installed: the program's own context,
// set once when it is made and kept for the life of the process.
void SetProcessModelHost(IModelHost* host);

// Installs a host for a scope (the application context's lifetime, a test).
using CScopedModelHost = platform::ScopedHook<&ExchangeModelHost>;

// Raises an outline view flag when a host is installed.
void RaiseOutlineViewFlag(OutlineViewFlag flag);

// Shows the wait cursor for a scope when a host is installed.
class CModelWaitCursor {
 public:
  CModelWaitCursor();
  ~CModelWaitCursor();
  CModelWaitCursor(const CModelWaitCursor&) = delete;
  CModelWaitCursor& operator=(const CModelWaitCursor&) = delete;

 private:
  IModelHost* m_pHost;
};
