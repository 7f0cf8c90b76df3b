// Moving a task's dates as one: the due date goes where the user or the
// recurrence puts it, and the start date follows at the task's lead time
// (CTodoItem::GetLeadTime) before it.
#pragma once

#include "platform/base/OleDateTime.h"

class CTodoItem;

// Sets the task's own due date and moves its own start date to `lead` before
// it; a task with a due date but no start date keeps none.
void MoveTaskDates(CTodoItem* task, const COleDateTime& due, double lead);
