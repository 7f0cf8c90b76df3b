#include "ui/dialogs/TaskDates.h"

#include "model/TodoItem.h"

void MoveTaskDates(CTodoItem* task, const COleDateTime& due, double lead) {
  // Only a task with a due date and no start keeps none: any other start
  // follows the due date, and a task without dates starts on it.
  const bool dueOnly = !task->IsDueDateTimeNull() && task->IsStartDateTimeNull();
  task->SetDueDateTime(due);
  if (!dueOnly) task->SetStartDateTime(COleDateTime(due.m_dt - lead));
}
