// CUndoActionReminder: a task's reminder written, changed or deleted; used
// nested inside the task's CUndoActionTodoItem. After a successful write the
// reminder service is told: a restored reminder as added, a deleted one as
// removed, an edited one as changed - and when that edited reminder of an
// open task is already due, the main frame is asked to show due reminders.
// Thread rules: the user-interface thread.
#pragma once

#include "model/UndoAction.h"

class CReminderItem;

class CUndoActionReminder : public CUndoAction {
 public:
  CUndoActionReminder(const CReminderItem* before, const CReminderItem* after);

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

  // The task the record belongs to, when the store gave the task a new ID
  // (0: the ID inside the record).
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }

 private:
  HRESULT Run(bool undo, CDataProvider* provider, CTodoTree* tree);

  LONG m_nTodoItemID = 0;
};
