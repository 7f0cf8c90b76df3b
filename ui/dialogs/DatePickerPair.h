// A date shown in two pickers, the date picker for its day and the time
// picker for its time of day, as the Timing page and the recurrence wizard's
// start and end page show due, start and reminder dates; and the lead time
// between two such dates as the lead-time box shows it. UI thread only.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/controls/DateTimeCtrl.h"

// Posted by a page to itself when its lead-time box changed, so that the
// box's text is final when it is read; 0, 0.
constexpr UINT WM_APPLY_LEAD_TIME = WM_USER + 0x75;

namespace date_pickers {

// The date picker's day, plus the time picker's time of day when withTime;
// 0 while the date picker holds no date.
DATE Read(const CDateTimeCtrl& date, const CDateTimeCtrl& time, BOOL withTime);
// A value above 0: its day into the date picker and, when withTime, its time
// of day into the time picker. Otherwise the date picker holds no date (when
// it can) and the time picker shows 00:00.
void Write(DATE value, CDateTimeCtrl& date, CDateTimeCtrl& time, BOOL withTime);
// The time picker's time of day as a fraction of a day (0 when it holds none).
double TimeOfDay(const CDateTimeCtrl& time);
void SetTimeOfDay(CDateTimeCtrl& time, double dayFraction);
// The date picker holds no date.
BOOL IsEmpty(const CDateTimeCtrl& date);
// The picker shows no date: the given text (the "None" of a picker that may be
// empty) as its display format, or its ordinary format again for null.
void SetNoneText(CDateTimeCtrl& date, LPCTSTR text);

// A lead time in the user's duration words (weeks allowed), "0" for none.
CString LeadTimeText(double days);
// The whole days and the time of day of a date.
DATE DayOf(DATE date);
double TimePartOf(DATE date);

}  // namespace date_pickers
