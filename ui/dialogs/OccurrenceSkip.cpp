#include "ui/dialogs/OccurrenceSkip.h"

#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"

namespace occurrence_skip {

namespace {
// A date counts as set above this value, as everywhere in the model.
constexpr DATE kNoDate = 100.0;
}  // namespace

DATE SkipFrom(const CTodoItem& task, const CRecurrencePattern& pattern) {
  // Where the pattern steps from: the own due date, else its start, else now.
  return pattern.GetBaseDate(task.IsDueDateTimeNull() ? 0.0 : task.GetDueDateTime(FALSE).m_dt, 0.0);
}

double Shift(DATE from, DATE next) { return from > kNoDate && next > kNoDate ? next - from : 0.0; }

BOOL MoveReminder(CReminderItem* reminder, double shift) {
  if (reminder == nullptr) return FALSE;
  reminder->SetReminderDateTime(reminder->GetReminderDateTime() + shift);
  reminder->SetNextAlertDateTime(reminder->GetReminderDateTime());
  reminder->SetAutoAlertIndex(0);
  if (reminder->GetReminderState() != REMINDER_STATE_DONE) return FALSE;
  reminder->SetReminderState(REMINDER_STATE_ACTIVE);
  return TRUE;
}

}  // namespace occurrence_skip
