// CScheduledDates: the dates a task is scheduled by, as CTodoItem::GetDateStatus
// reports them (the task's own, or those of its nearest scheduled ancestor),
// without the status bits that depend on the current time. The to-do list
// builder and the priority calculator ask this of every listed task; reading
// the clock once per task, as GetDateStatus does, cost more than the rest.
// Thread rules: a value; reads the tree of the calling thread.
#pragma once

#include "platform/base/Types.h"

class CTodoItem;

class CScheduledDates {
 public:
  explicit CScheduledDates(const CTodoItem* task);

  BOOL IsScheduled() const { return m_pScheduled != nullptr; }
  BOOL IsDueSet() const { return m_bDueSet; }
  BOOL IsStartSet() const { return m_bStartSet; }
  // 0.0 when not set (or not scheduled).
  double GetDue() const { return m_dDue; }
  double GetStart() const { return m_dStart; }
  // Due minus start; 0 with a start date alone, 1 with a due date alone.
  double GetLead() const { return m_dLead; }
  // The overdue bit of GetDateStatus at `now` (a due date without a time
  // of day is overdue from the next day on).
  BOOL IsOverdue(DATE now) const;

 private:
  const CTodoItem* m_pScheduled = nullptr;
  BOOL m_bDueSet = FALSE;
  BOOL m_bStartSet = FALSE;
  double m_dDue = 0.0;
  double m_dStart = 0.0;
  double m_dLead = 0.0;
};
