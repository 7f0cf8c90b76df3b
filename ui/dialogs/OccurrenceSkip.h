// Skipping an occurrence of a recurring task, shared by the Skip Recurrence
// dialog and the timing panel's skip link: where the occurrence moves from,
// and the reminder that moves as far as the occurrence does.
//
// Thread rules: pure functions on the objects given; the UI thread.
#pragma once

#include "platform/base/Types.h"

class CRecurrencePattern;
class CReminderItem;
class CTodoItem;

namespace occurrence_skip {

// The date the task's occurrence moves from, as the pattern steps: its own
// due date, or the pattern's start when it has none of its own, else now.
DATE SkipFrom(const CTodoItem& task, const CRecurrencePattern& pattern);

// How far the occurrence moves: next minus `from`, 0 when `from` is no date.
double Shift(DATE from, DATE next);

// Moves the reminder by `shift`: the next alert is the reminder again, the
// automatic alerts start over and a done reminder is on again (TRUE then).
BOOL MoveReminder(CReminderItem* reminder, double shift);

}  // namespace occurrence_skip
