/*
 * Writes a recorded reminder back through the base class and then tells the reminder service what
 * happened. The callback given to WriteRecord sets the owning task just before the save, and the
 * notifications use the reminder as it stands afterwards. Any result other than S_OK ends the run
 * with no notification.
 */
#include "model/UndoActionReminder.h"

#include "model/ModelHost.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/DataProvider.h"

#include <algorithm>

CUndoActionReminder::CUndoActionReminder(const CReminderItem* before, const CReminderItem* after)
    : CUndoAction(UndoSubjectReminder, before, after) {
  SetRecordKind(UndoRecordReminder);
}

HRESULT CUndoActionReminder::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Run(true, provider, tree);
}

HRESULT CUndoActionReminder::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Run(false, provider, tree);
}

HRESULT CUndoActionReminder::Run(bool undo, CDataProvider* provider, CTodoTree* tree) {
  if (provider == nullptr) return E_POINTER;
  const Direction direction = GetDirection(undo);
  CReminderItem reminder;
  const HRESULT hr =
      WriteRecord(direction.useNew, &reminder, direction.mode == WriteMode::kDelete,
                  [this, provider](CDataItem* record) {
                    auto* written = static_cast<CReminderItem*>(record);
                    // A task ID set from outside wins over the mapped one: with 12 set, a record
                    // naming task 7 is saved for 12.
                    written->SetTodoItemID(m_nTodoItemID > 0 ? m_nTodoItemID : MapUndoID(UndoRecordTask, written->GetTodoItemID()));
                    return provider->SaveReminder(written);
                  });
  if (hr != S_OK) return hr;
  if (direction.mode == WriteMode::kDelete) {
    NotifyReminderServiceItemChange(REM_CHANGE_REMOVED, reminder.GetID(), nullptr);
    return hr;
  }
  // Uses the task ID set in the callback, so a re-created task is found. Without a tree or a match
  // the service is still told, with a null item.
  CTodoItem* item = tree ? tree->FindItem(nullptr, reminder.GetTodoItemID()) : nullptr;
  if (direction.mode == WriteMode::kRestore) {
    NotifyReminderServiceItemChange(REM_CHANGE_ADDED, reminder.GetID(), item);
    return hr;
  }
  NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder.GetID(), item);
  // The later time decides: a reminder for 9:00 with its next alert at 9:10 is not yet due at
  // 9:05.
  const DATE due = std::max(reminder.GetReminderDateTime(), reminder.GetNextAlertDateTime());
  if (item && !item->GetIsComplete() && reminder.GetReminderState() == REMINDER_STATE_ACTIVE &&
      due <= COleDateTime::GetCurrentTime().m_dt) {
    if (IModelHost* host = GetModelHost()) host->DisplayDueReminders();
  }
  return hr;
}
