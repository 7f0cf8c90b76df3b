// Moving a task's dates as one: the due date goes where the user or the
// recurrence puts it, and the start date follows at the same distance
// before it. The model's lead time is the due date minus the start date,
// which for a task with only a due date is the whole due date; moves use
// the lead time of the task's own two dates instead.
#pragma once

#include "platform/base/OleDateTime.h"

class CTodoItem;

// The time from the task's own start date to its own due date; 0 when it
// lacks either date or its start lies after its due date.
double OwnLeadTime(const CTodoItem& task);

// Sets the task's own due date and moves its own start date to `lead` before
// it; a task with a due date but no start date keeps none.
void MoveTaskDates(CTodoItem* task, const COleDateTime& due, double lead);
