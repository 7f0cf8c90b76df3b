// CUndoActionDueDate: a task's due date, start date and schedule type set
// (the Set Due Date command). Undo writes the old values, Redo the new ones
// (a date of 0 clears it); a failed save leaves the task in memory as it
// was. No byte records.
// Thread rules: the user-interface thread.
#pragma once

#include "model/UndoAction.h"

class CUndoActionDueDate : public CUndoAction {
 public:
  CUndoActionDueDate(LONG itemId, DATE oldDue, DATE oldStart, DATE newDue, DATE newStart, LONG oldScheduleType,
                     LONG newScheduleType);

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

  LONG GetItemID() const { return m_nItemID; }

 private:
  HRESULT Apply(CDataProvider* provider, CTodoTree* tree, DATE due, DATE start, LONG scheduleType);

  LONG m_nItemID;
  DATE m_dOldDue;
  DATE m_dOldStart;
  DATE m_dNewDue;
  DATE m_dNewStart;
  LONG m_nOldScheduleType;
  LONG m_nNewScheduleType;
};
