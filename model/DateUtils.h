// Date and text utilities of the whole program: reading the date-time texts
// of the exchange formats, durations in words (written and read), relative
// day words, day and month names of the user's locale, day-of-week masks,
// week numbers and month arithmetic on OLE dates, and small text functions.
//
// Dates are OLE dates (days since 1899-12-30, the time as the fraction).
// Days of the week run 1 = Sunday .. 7 = Saturday; a day mask has bit
// 2 << (day - 1) per day (124 Monday to Friday, 130 the weekend, 254 all).
//
// The words come from the string table (resources/include/date_strings.rh)
// and the user's locale, loaded once into a process-wide cache on first use;
// the cache is filled under a lock, so any thread may call these functions.
// ResetDateTextCaches lets tests load the words again for another locale.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/OleDateTimeSpan.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

// Day fractions.
constexpr double ONE_SECOND = 1.0 / 86400.0;
constexpr double ONE_MINUTE = 60.0 * ONE_SECOND;
constexpr double ONE_HOUR = 60.0 * ONE_MINUTE;

// Day-of-week masks.
constexpr int DAYMASK_EVERY_DAY = 254;
constexpr int DAYMASK_WEEKDAYS = 124;
constexpr int DAYMASK_WEEKEND = 130;

// --- The word cache.
void LoadDateTexts();
void FreeMonthNames();
void ResetDateTextCaches();

// --- Parsing.
// "2010-12-15T08:30:00" or "2010-12-15 08:30:00": 1 and the date, or 0 for
// another form, a signed field or a date outside the OLE dates
// (platform::kMinOleDate..kMaxOleDate). What follows the seconds is ignored.
BOOL ParseDateTimeString(LPCTSTR text, DATE* date);
// A duration in words ("2d 3h", "1 week", "90 min", "3 mo", "2 дня"): the
// total as a valid span; an empty span when the text holds no duration.
COleDateTimeSpan ParseDuration(LPCTSTR text);

// --- Formatting.
// "1 week, 2 days, 12 hours"; empty unless days > 0. Without useDays the
// days go into the hours; weeks need useDays too. Seconds show only with
// showSeconds and, with secondsOnlyAlone, only when nothing else does. When
// shortAfter >= 1 and more than that many parts show, the short words are used.
CString FormatDuration(double days, BOOL useDays, BOOL useWeeks, BOOL secondsOnlyAlone, BOOL showSeconds,
                       int shortAfter);
// Hours (the days included) and minutes in the long words; empty for <= 0.
CString FormatTimeSpan(double days);
// "in 3 days" for n > 0, else "-2 days".
CString FormatDaysText(int n);
// With group words 254, 124 and 130 give "day", "weekday", "weekend day";
// otherwise the short day names of the set bits, Sunday first, joined by ", ".
CString FormatDayMask(int mask, BOOL useGroupWords);
CString GetInstanceText(int n);  // "first".."fourth" for 1..4, else "last"
CString GetMonthName(int month);  // the locale's name; empty outside 1..12
// The cached full or short name of day 1..7 (Sunday first); null outside.
LPCTSTR GetDayName(int day, BOOL abbreviated);
LPCTSTR GetYesterdayText();
LPCTSTR GetTodayText();
LPCTSTR GetTomorrowText();
// The locale's time format without its seconds ("h:mm:ss tt" -> "h:mm tt").
CString GetTimeFormatNoSeconds();

// --- Date arithmetic.
int DayOfWeekToMask(int day);  // 0 outside 1..7
LONG GetJulianDay(int year, int month, int day);
int GetWeekNumber(int year, int month, int day);  // ISO 8601
BOOL IsLeapYear(int year);
int GetDaysInMonth(int year, int month);
DATE AddWeeks(DATE date, int weeks);
// Moves the month by n, wrapping the year, and lowers the day to the month's length.
void AddMonthsToYMD(int& year, int& month, int& day, int months);
DATE AddMonths(DATE date, int months);  // same time of day
DATE AddYears(DATE date, int years);
// The current week around the date by the locale's first day of the week:
// start at 0:00 of that day, end 6.999999 days later. FALSE when the locale
// value could not be read (Monday is used then).
BOOL GetWeekRange(DATE date, DATE* start, DATE* end);
// Slot n (0..95) of a day as a time on 1899-12-30; with `end`, the slot's end.
COleDateTime QuarterHourToTime(int slot, BOOL end);
double GetTimePart(DATE date);
BOOL HasTimePart(DATE date);
BOOL IsDateTimeDifferent(DATE a, DATE b);  // by more than one second
BOOL IsDoubleDifferent(double a, double b, int precision);  // tolerance 10^-precision, 0..7

// --- Text.
// Without leading and trailing blanks, tabs, CR and LF.
CString TrimBlanks(const CString& text);
// Replaces *text by a lower-cased copy; E_OUTOFMEMORY when that fails.
HRESULT MakeLowerBstr(BSTR* text);
// Appends ", " (unless empty), n, and the singular word for n < 2 or the plural.
void AppendCountText(int n, CString& text, LPCTSTR singular, LPCTSTR plural);
