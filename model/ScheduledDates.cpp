/*
 * Copies the due and start dates once from the nearest scheduled task up the parent chain, then
 * judges overdue against a time the caller passes in.
 */
#include "model/ScheduledDates.h"

#include "model/TodoItem.h"

#include <cmath>

CScheduledDates::CScheduledDates(const CTodoItem* task) {
  const CTodoItem* item = task;
  while (item != nullptr && item->IsUnscheduled()) item = item->GetParent();
  if (item == nullptr) return;
  m_pScheduled = item;
  m_bDueSet = !item->IsDueDateTimeNull();
  m_bStartSet = !item->IsStartDateTimeNull();
  // A date that is not set reads as 0.0 (without making a date of it).
  if (m_bDueSet) m_dDue = item->GetDueDateTime(FALSE).m_dt;
  if (m_bStartSet) m_dStart = item->GetStartDateTime(FALSE).m_dt;
  if (m_dStart > 0.0 && m_dDue == 0.0)
    m_dLead = 0.0;
  else if (m_dStart == 0.0 && m_dDue > 0.0)
    m_dLead = 1.0;
  else
    m_dLead = m_dDue - m_dStart;
}

BOOL CScheduledDates::IsOverdue(DATE now) const {
  if (!(m_dDue > 100.0)) return FALSE;
  // A due date of 45000.0 has no time of day: at 45000.6 the floor, 45000.0, is not above it; at
  // 45001.0 it is.
  const DATE compare = m_dDue - std::floor(m_dDue) > 1e-7 ? now : std::floor(now);
  return compare > m_dDue ? TRUE : FALSE;
}
