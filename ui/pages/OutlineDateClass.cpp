/*
 * Places a date in a numbered class by testing from the nearest class outwards, so the first match
 * wins and the order of the tests is part of the rules. Both dates are first cut to whole days;
 * weeks are then compared by the day number of their Monday and months by calendar year and month.
 * The weekday functions undo the weekday part of that numbering.
 */
#include "ui/pages/OutlineDateClass.h"

#include "model/DateUtils.h"
#include "platform/base/OleDateTime.h"

#include <cmath>

namespace outline {

namespace {

// Whole days: day 0 is Saturday 30 December 1899.
long long Day(DATE date) { return static_cast<long long>(std::floor(date)); }

// Days since the Monday of the day's week (0 Monday .. 6 Sunday).
int DaysSinceMonday(long long day) { return static_cast<int>(((day + 5) % 7 + 7) % 7); }

long long MondayOf(long long day) { return day - DaysSinceMonday(day); }

bool SameWeek(long long a, long long b) { return MondayOf(a) == MondayOf(b); }

bool SameMonth(DATE a, DATE b) {
  COleDateTime x(a), y(b);
  return x.GetYear() == y.GetYear() && x.GetMonth() == y.GetMonth();
}

}  // namespace

int FutureDateClass(DATE date, DATE today) {
  const long long d = Day(date);
  const long long t = Day(today);
  if (d < t) return 0;
  if (d == t) return 1;
  // Tested before the week, so on a Sunday the following Monday is class 2 and not 10.
  if (d == t + 1) return 2;
  // With today a Wednesday, the Friday of that week gives 3 + 4 = 7.
  if (SameWeek(d, t)) return 3 + DaysSinceMonday(d);  // Monday 3 .. Sunday 9
  if (SameWeek(d, t + 7)) return 10;
  const DATE dayStart = static_cast<DATE>(d);
  const DATE todayStart = static_cast<DATE>(t);
  if (SameMonth(dayStart, todayStart)) return 11;
  if (SameMonth(dayStart, AddMonths(todayStart, 1))) return 12;
  return 13;
}

int PastDateClass(DATE date, DATE today) {
  const long long d = Day(date);
  const long long t = Day(today);
  if (d > t) return kNoClass;
  if (d == t) return 0;
  if (d == t - 1) return 1;
  if (SameWeek(d, t)) return 8 - DaysSinceMonday(d);  // Sunday 2 .. Monday 8
  if (SameWeek(d, t - 7)) return 9;
  const DATE dayStart = static_cast<DATE>(d);
  const DATE todayStart = static_cast<DATE>(t);
  if (SameMonth(dayStart, todayStart)) return 10;
  if (SameMonth(dayStart, AddMonths(todayStart, -1))) return 11;
  return 12;
}

// Monday is weekday 2, Sunday 1.
int FutureClassWeekday(int dateClass) {
  if (dateClass < 3 || dateClass > 9) return 0;
  // Class 7 gives (7 - 3 + 1) % 7 + 1 = 6, Friday; the modulo brings Sunday, class 9, round to 1.
  return (dateClass - 3 + 1) % 7 + 1;
}

int PastClassWeekday(int dateClass) {
  if (dateClass < 2 || dateClass > 8) return 0;
  return (8 - dateClass + 1) % 7 + 1;
}

BOOL IsClassExpanded(int dateClass, BOOL future) { return dateClass <= (future ? 2 : 10); }

}  // namespace outline
