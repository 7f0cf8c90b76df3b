/*
 * Puts a stored set of due date, start date and schedule type on a task and saves it. Undo and
 * Redo share Apply and differ only in the values they pass. The task object itself is what gets
 * saved, so it is changed first, and a snapshot puts it back when the save fails.
 */
#include "model/UndoActionDueDate.h"

#include "model/ModelHost.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/DataProvider.h"

namespace {

// The dates and schedule type of a task, to put back after a failed save.
struct DueDates {
  // Whether a date is set is kept beside its value, so that restoring can clear a date that was
  // null.
  bool dueSet;
  COleDateTime due;
  bool startSet;
  COleDateTime start;
  LONG scheduleType;
  LONGLONG version;

  explicit DueDates(const CTodoItem* item)
      : dueSet(!item->IsDueDateTimeNull()),
        due(item->GetDueDateTime()),
        startSet(!item->IsStartDateTimeNull()),
        start(item->GetStartDateTime()),
        scheduleType(item->GetScheduleType()),
        version(item->GetVer()) {}
};

void SetDates(CTodoItem* item, bool dueSet, const COleDateTime& due, bool startSet, const COleDateTime& start,
              LONG scheduleType) {
  if (dueSet)
    item->SetDueDateTime(due);
  else
    item->SetDueDateTimeNull();
  if (startSet)
    item->SetStartDateTime(start);
  else
    item->SetStartDateTimeNull();
  item->SetScheduleType(scheduleType);
}

}  // namespace

CUndoActionDueDate::CUndoActionDueDate(LONG itemId, DATE oldDue, DATE oldStart, DATE newDue, DATE newStart,
                                       LONG oldScheduleType, LONG newScheduleType)
    : CUndoAction(UndoSubjectTodoItem, nullptr, nullptr),
      m_nItemID(itemId),
      m_dOldDue(oldDue),
      m_dOldStart(oldStart),
      m_dNewDue(newDue),
      m_dNewStart(newStart),
      m_nOldScheduleType(oldScheduleType),
      m_nNewScheduleType(newScheduleType) {
  // The base got no records and has chosen UndoCreate, which is replaced here; the task's ID is
  // kept in m_nItemID, as the base IDs stay -1.
  SetOperation(UndoSetDueDate);
}

HRESULT CUndoActionDueDate::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Apply(provider, tree, m_dOldDue, m_dOldStart, m_nOldScheduleType);
}

HRESULT CUndoActionDueDate::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Apply(provider, tree, m_dNewDue, m_dNewStart, m_nNewScheduleType);
}

HRESULT CUndoActionDueDate::Apply(CDataProvider* provider, CTodoTree* tree, DATE due, DATE start,
                                  LONG scheduleType) {
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  CTodoItem* item = tree->FindItem(nullptr, MapUndoID(UndoRecordTask, m_nItemID));
  if (item == nullptr) return S_FALSE;
  LONGLONG version = 0;
  // Fetched before the task is touched, so a failure here has nothing to restore.
  HRESULT hr = UndoNextVersion(provider, &version);
  if (FAILED(hr)) return hr;
  const DueDates before(item);
  item->SetVer(version);
  // Zero or less means no date: a due value of 45000.5 with a start of 0 sets the due date and
  // clears the start date.
  SetDates(item, due > 0.0, COleDateTime(due), start > 0.0, COleDateTime(start), scheduleType);
  hr = provider->SaveTodoItem(item, TRUE);
  if (FAILED(hr)) {
    SetDates(item, before.dueSet, before.due, before.startSet, before.start, before.scheduleType);
    item->SetVer(before.version);
    return hr;
  }
  // Reached only after a successful save; a missing task or a failed run raises no flag.
  RaiseOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS);
  return hr;
}
