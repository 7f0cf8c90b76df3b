/*
 * Converts between calendar fields, OLE dates and FILETIME ticks, using days since 1970-01-01 as
 * the common middle step. DaysFromCivil and CivilFromDays do the calendar arithmetic, and the two
 * epoch constants move a day count to or from 1899 and 1601. Fields are validated before they are
 * converted, because the day arithmetic itself accepts anything. The local time functions look up
 * the host's offset for a moment and shift the ticks by it. Failures return false or FALSE, and
 * the FILETIME conversions also set the last error.
 */
#include "platform/base/SystemTime.h"

#include <cmath>
#include <ctime>

#include "platform/base/HResult.h"

namespace platform {
namespace {

constexpr LONGLONG kSecondsPerDay = 86400;
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
constexpr ULONGLONG kTicksPerDay = kSecondsPerDay * kTicksPerSecond;
// Both epoch offsets are negative: subtracting one turns Unix days into days since that epoch, and
// adding it goes back.
constexpr LONGLONG kOleEpochFromUnix = -25569;     // 1899-12-30 in days since 1970-01-01
constexpr LONGLONG kFileEpochFromUnix = -134774;   // 1601-01-01 in days since 1970-01-01
// The same distance as kFileEpochFromUnix: 134774 days * 86400 seconds.
constexpr LONGLONG kUnixEpochSeconds = 11644473600LL;  // 1601 -> 1970 in seconds
constexpr ULONGLONG kMaxFileTicks = 0x7FFFFFFFFFFFFFFFULL;

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years).
LONGLONG DaysFromCivil(LONGLONG y, int m, int d) {
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 2000-03-01, era is 5 and doe is 0, so the result is 5 * 146097 - 719468 = 11017.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years, which keeps yoe within
  // 0..399.
  const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  const LONGLONG yoe = y - era * 400;
  // Months run from March = 0 to February = 11, and (153 * m + 2) / 5 gives the days before each:
  // 31 for April, 61 for May.
  const LONGLONG doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const LONGLONG doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG* year, int* month, int* day) {
  z += 719468;
  const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  const LONGLONG doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On an era's last day, doe 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would give 400, a year too many.
  const LONGLONG yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const LONGLONG doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const LONGLONG mp = (5 * doy + 2) / 153;
  *day = (int)(doy - (153 * mp + 2) / 5 + 1);
  *month = (int)(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2);
}

bool ValidFields(int year, int month, int day, int hour, int minute, int second) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// The UTC offset, in seconds, of the host's time zone at the given moment.
bool UtcOffsetAt(LONGLONG unixSeconds, LONGLONG* offset) {
  const time_t t = (time_t)unixSeconds;
  struct tm local {};
  // Fails when the year does not fit struct tm. The offset read from it is positive east of UTC
  // and includes daylight saving time.
  if (localtime_r(&t, &local) == nullptr) return false;
  *offset = local.tm_gmtoff;
  return true;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool OleDateFromParts(int year, int month, int day, int hour, int minute, int second, DATE* out) {
  if (year < 100 || year > 9999 || !ValidFields(year, month, day, hour, minute, second)) return false;
  // The time is added away from zero: 1899-12-28 18:00 has days -2 and frac 0.75, which gives
  // -2.75.
  const double days = (double)(DaysFromCivil(year, month, day) - kOleEpochFromUnix);
  const double frac = (hour * 3600 + minute * 60 + second) / (double)kSecondsPerDay;
  *out = days >= 0 ? days + frac : days - frac;
  return true;
}

bool OleDateToParts(DATE date, DateParts* out) {
  // The limits are a day wider than the valid range because rounding may still change the day; the
  // exact test follows below. Refusing NaN and huge values here also keeps the cast to LONGLONG
  // defined.
  if (!std::isfinite(date) || date < kMinOleDate - 1 || date > kMaxOleDate + 1) return false;
  double whole = std::trunc(date);
  LONGLONG day = (LONGLONG)whole;
  LONGLONG secs = std::llround(std::fabs(date - whole) * (double)kSecondsPerDay);
  // For -1.999999 the day is -1 and the seconds round to 86400, so the result is day 0 at
  // 00:00:00. The day goes up even when negative, since time runs forward within each day.
  if (secs >= kSecondsPerDay) {  // rounds up into the next day (forward in time)
    ++day;
    secs -= kSecondsPerDay;
  }
  if (day < (LONGLONG)kMinOleDate || day > (LONGLONG)kMaxOleDate) return false;
  LONGLONG year;
  CivilFromDays(day + kOleEpochFromUnix, &year, &out->month, &out->day);
  out->year = (int)year;
  out->hour = (int)(secs / 3600);
  out->minute = (int)(secs / 60 % 60);
  out->second = (int)(secs % 60);
  // 1899-12-30 was a Saturday.
  out->dayOfWeek = (int)(((day + 6) % 7 + 7) % 7) + 1;
  out->dayOfYear = (int)(DaysFromCivil(year, out->month, out->day) - DaysFromCivil(year, 1, 1)) + 1;
  return true;
}

double OleDateToLinear(DATE date) {
  const double whole = std::trunc(date);
  return whole + std::fabs(date - whole);
}

// Undoes OleDateToLinear: -0.75 has floor -1 and fraction 0.25, which gives -1.25.
DATE OleDateFromLinear(double days) {
  const double whole = std::floor(days);
  const double frac = days - whole;
  return whole >= 0 ? days : whole - frac;
}

}  // namespace platform

using namespace platform;

BOOL SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* pvtime) {
  if (st == nullptr || pvtime == nullptr) return FALSE;
  return OleDateFromParts(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond, pvtime)
             ? TRUE
             : FALSE;
}

// Weekdays shift from 1..7 to 0..6, and milliseconds are zero because the parts are already
// rounded to seconds. On failure st is left as it was.
BOOL VariantTimeToSystemTime(DATE vtime, SYSTEMTIME* st) {
  DateParts p;
  if (st == nullptr || !OleDateToParts(vtime, &p)) return FALSE;
  *st = SYSTEMTIME{(WORD)p.year,   (WORD)p.month,  (WORD)(p.dayOfWeek - 1), (WORD)p.day,
                   (WORD)p.hour,   (WORD)p.minute, (WORD)p.second,          0};
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  // The largest tick count accepted falls within year 30828, so 30827 is the last year that fits
  // completely. wDayOfWeek is not examined.
  if (st == nullptr || ft == nullptr || st->wYear < 1601 || st->wYear > 30827 ||
      !ValidFields(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond) ||
      st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG days = (ULONGLONG)(DaysFromCivil(st->wYear, st->wMonth, st->wDay) - kFileEpochFromUnix);
  const ULONGLONG secs = (ULONGLONG)st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  *ft = TicksToFileTime(days * kTicksPerDay + secs * kTicksPerSecond + st->wMilliseconds * 10000ULL);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (ft == nullptr || st == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG ticks = FileTimeToTicks(*ft);
  if (ticks > kMaxFileTicks) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONGLONG days = (LONGLONG)(ticks / kTicksPerDay);
  const ULONGLONG rest = ticks % kTicksPerDay;
  LONGLONG year;
  int month, day;
  CivilFromDays(days + kFileEpochFromUnix, &year, &month, &day);
  // Ticks within the limit can still reach into 30828, which SystemTimeToFileTime would refuse.
  if (year > 30827) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG secs = rest / kTicksPerSecond;
  st->wYear = (WORD)year;
  st->wMonth = (WORD)month;
  st->wDay = (WORD)day;
  st->wDayOfWeek = (WORD)((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = (WORD)(secs / 3600);
  st->wMinute = (WORD)(secs / 60 % 60);
  st->wSecond = (WORD)(secs % 60);
  // Anything below a millisecond is cut off, not rounded, so a round trip through SYSTEMTIME can
  // lose up to 9999 ticks.
  st->wMilliseconds = (WORD)(rest % kTicksPerSecond / 10000);
  return TRUE;
}

namespace {

// Shifts ticks by an offset in seconds; false when the result leaves the FILETIME range.
bool ShiftTicks(ULONGLONG ticks, LONGLONG offsetSeconds, ULONGLONG* out) {
  const LONGLONG delta = offsetSeconds * (LONGLONG)kTicksPerSecond;
  // Refuses a shift to before 1601 before the unsigned sum can wrap below zero.
  if (delta < 0 && ticks < (ULONGLONG)-delta) return false;
  const ULONGLONG result = ticks + (ULONGLONG)delta;  // wraps correctly for negative deltas
  if (result > kMaxFileTicks) return false;
  *out = result;
  return true;
}

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* ft, FILETIME* local) {
  LONGLONG offset;
  ULONGLONG out;
  if (ft == nullptr || local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the offset lookup uses whole seconds; the shift works on the full tick count, so
  // fractions of a second survive.
  const ULONGLONG ticks = FileTimeToTicks(*ft);
  if (!UtcOffsetAt((LONGLONG)(ticks / kTicksPerSecond) - kUnixEpochSeconds, &offset) ||
      !ShiftTicks(ticks, offset, &out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *local = TicksToFileTime(out);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* ft) {
  LONGLONG guess, offset;
  ULONGLONG out;
  if (ft == nullptr || local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG ticks = FileTimeToTicks(*local);
  // Local seconds are first treated as if they were UTC. Where clocks go from +1 to +2 hours at
  // 01:00 UTC, local 01:30 that day first gets +2; looking again at 23:30 UTC the day before gives
  // +1, and the result is 00:30 UTC.
  const LONGLONG localSeconds = (LONGLONG)(ticks / kTicksPerSecond) - kUnixEpochSeconds;
  // The offset depends on the UTC moment we are looking for: guess, then correct once.
  if (!UtcOffsetAt(localSeconds, &guess) || !UtcOffsetAt(localSeconds - guess, &offset) ||
      !ShiftTicks(ticks, -offset, &out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ft = TicksToFileTime(out);
  return TRUE;
}

// Joins the halves first, so the high one outweighs the low one. Both pointers must be valid, as
// they are read without a null test.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const ULONGLONG x = FileTimeToTicks(*a), y = FileTimeToTicks(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
