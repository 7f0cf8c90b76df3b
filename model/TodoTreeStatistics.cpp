// Statistics of the data-file information dialog and the subtree totals.
#include "model/TodoTree.h"

#include "model/DateUtils.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"

#include <cmath>
#include <cstring>

namespace {

// Counts one item into the same struct that supplies the date ranges, so GetStatistics has to fill
// those before the walk. The groups are independent: a completed recurring project raises several
// counters. It returns 0 throughout, so no item ends the walk.
DWORD CountStatistics(CTodoTree*, CTodoItem* item, int, void* context) {
  auto* stats = static_cast<TodoStatistics*>(context);
  ++stats->total;
  if (item->GetIsComplete()) {
    ++stats->completed;
    if (!item->IsCompletionDateTimeNull()) {
      // Day, week and month are tested separately, so a task done today can count in all three.
      // Within a period the else keeps the current and the previous one apart. A completed task
      // without a date counts in completed alone.
      const double done = item->GetCompletionDateTime().m_dt;
      if (done >= stats->todayStart && done <= stats->todayEnd)
        ++stats->completedToday;
      else if (done >= stats->yesterdayStart && done < stats->todayStart)
        ++stats->completedYesterday;
      if (done >= stats->weekStart && done <= stats->weekEnd)
        ++stats->completedThisWeek;
      else if (done >= stats->lastWeekStart && done < stats->weekStart)
        ++stats->completedLastWeek;
      if (done >= stats->monthStart && done <= stats->nextMonthStart)
        ++stats->completedThisMonth;
      else if (done >= stats->lastMonthStart && done < stats->monthStart)
        ++stats->completedLastMonth;
    }
  } else if (!item->IsDueDateTimeEmpty()) {
    double due = 0.0;
    const DWORD status = item->GetDateStatus(&due);
    // The status is a set of flags, so both are tested rather than one or the other.
    if (status & DATESTATUS_OVERDUE) ++stats->overdue;
    if (status & DATESTATUS_DUE_SOON) ++stats->nearDue;
  }
  if (item->GetIsProject()) {
    ++stats->projects;
    const LONG status = item->GetProjectStatus();
    // Statuses 1 to 3 go to slots 0 to 2; a project with another status counts in projects alone.
    if (status >= 1 && status <= 3) ++stats->projectStatus[status - 1];
  }
  if (item->GetRecType() >= 0 && item->GetRecType() <= 7) ++stats->recurring;
  if (item->GetReminder() && item->GetReminder()->GetReminderState() == 1) ++stats->activeReminders;
  return 0;
}

struct Totals {
  double estimateMin = 0.0, estimateMax = 0.0, estimateMinComplete = 0.0, estimateMaxComplete = 0.0;
  LONGLONG effort = 0, effortComplete = 0;
};

DWORD AddTotals(CTodoTree*, CTodoItem* item, int, void* context) {
  auto* totals = static_cast<Totals*>(context);
  const BOOL complete = item->GetIsComplete();
  // Estimates of zero or less count as not given and leave the sums alone.
  if (item->GetEstimateMin() > 0.0) {
    totals->estimateMin += item->GetEstimateMin();
    if (complete) totals->estimateMinComplete += item->GetEstimateMin();
  }
  if (item->GetEstimateMax() > 0.0) {
    totals->estimateMax += item->GetEstimateMax();
    if (complete) totals->estimateMaxComplete += item->GetEstimateMax();
  }
  LONG effort = item->GetEffort();
  if (effort < 0) effort = 50;  // not set: the middle
  // Effort is held to 0 to 100 per task: -1 adds 50, 130 adds 100.
  if (effort > 100) effort = 100;
  totals->effort += effort;
  if (complete) totals->effortComplete += effort;
  return 0;
}

}  // namespace

void CTodoTree::GetStatistics(TodoStatistics* stats) {
  if (!stats) return;
  // Clears the counters and must precede the ranges, which live in the same struct.
  std::memset(stats, 0, sizeof(*stats));
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const double today = std::floor(now.m_dt);
  stats->todayStart = today;
  // 0.00001 of a day is about 0.86 seconds, so the range ends just before the next midnight.
  stats->todayEnd = today + 1.0 - 0.00001;  // not ceil(now): at midnight that is today's start
  stats->yesterdayStart = today - 1.0;
  GetWeekRange(now.m_dt, &stats->weekStart, &stats->weekEnd);
  stats->lastWeekStart = stats->weekStart - 7.0;
  const int year = now.GetYear(), month = now.GetMonth();
  // On the 17th this goes back 16 days, to the 1st.
  stats->monthStart = today - (now.GetDay() - 1);
  stats->nextMonthStart = stats->monthStart + GetDaysInMonth(year, month);
  const int lastMonth = month == 1 ? 12 : month - 1;
  // In January the previous month is December of the year before. On 10 March 2023 the current
  // month starts on 1 March and the last one 28 days earlier.
  stats->lastMonthStart = stats->monthStart - GetDaysInMonth(month == 1 ? year - 1 : year, lastMonth);
  TraversePreOrder(CountStatistics, nullptr, stats);
}

// Sums into a local struct and hands out the results at the end; a caller passes null for totals
// it does not want.
void CTodoTree::GetSubtreeTotals(CTodoItem* start, double* estimateMin, double* estimateMax,
                                 double* estimateMinComplete, double* estimateMaxComplete, LONGLONG* effort,
                                 LONGLONG* effortComplete) {
  Totals totals;
  TraversePreOrder(AddTotals, start, &totals);
  if (estimateMin) *estimateMin = totals.estimateMin;
  if (estimateMax) *estimateMax = totals.estimateMax;
  if (estimateMinComplete) *estimateMinComplete = totals.estimateMinComplete;
  if (estimateMaxComplete) *estimateMaxComplete = totals.estimateMaxComplete;
  if (effort) *effort = totals.effort;
  if (effortComplete) *effortComplete = totals.effortComplete;
}
