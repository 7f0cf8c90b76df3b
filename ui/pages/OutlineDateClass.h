// The date classes of the outline's date views: which header a date is
// listed under, counted forwards from today (the start, due and alert views:
// "Overdue", "Today", "Tomorrow", the rest of this week by weekday, "Next
// Week", "This Month", "Next Month", "Future") or backwards (the created,
// modified and completed views: "Today", "Yesterday", the rest of this week
// by weekday, "Last Week", "This Month", "Last Month", "Older").
//
// Weeks are ISO weeks (Monday to Sunday): two dates share a week exactly
// when they share the week's Monday, so a week running over New Year is one
// week and dates a year apart never are. Pure functions; any thread.
#pragma once

#include "platform/base/Types.h"

namespace outline {

constexpr int kFutureClassCount = 14;  // 0 "Overdue" .. 13 "Future"
constexpr int kPastClassCount = 13;    // 0 "Today" .. 12 "Older"
constexpr int kNoClass = -1;

// The class of `date` against `today` (both cut to whole days), or kNoClass
// for a past class of a date after today.
int FutureDateClass(DATE date, DATE today);
int PastDateClass(DATE date, DATE today);

// The weekday (1 Sunday .. 7 Saturday) a weekday class names, 0 for the
// other classes.
int FutureClassWeekday(int dateClass);
int PastClassWeekday(int dateClass);

// Whether a header of this class starts open: up to "Tomorrow" forwards, up
// to "This Month" backwards.
BOOL IsClassExpanded(int dateClass, BOOL future);

}  // namespace outline
