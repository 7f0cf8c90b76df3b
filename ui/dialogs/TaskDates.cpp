#include "ui/dialogs/TaskDates.h"

#include "model/TodoItem.h"

double OwnLeadTime(const CTodoItem& task) {
  if (task.IsDueDateTimeNull() || task.IsStartDateTimeNull()) return 0.0;
  const double lead = task.GetDueDateTime(FALSE).m_dt - task.GetStartDateTime(FALSE).m_dt;
  return lead > 0.0 ? lead : 0.0;
}

void MoveTaskDates(CTodoItem* task, const COleDateTime& due, double lead) {
  const BOOL hasStart = !task->IsStartDateTimeNull();
  task->SetDueDateTime(due);
  if (hasStart) task->SetStartDateTime(COleDateTime(due.m_dt - lead));
}
