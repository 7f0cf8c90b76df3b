// Calendar times as the platform passes them around: SYSTEMTIME (broken-down
// fields), FILETIME (100-ns ticks since 1601-01-01) and the OLE date (DATE:
// days since 1899-12-30, the time of day as the fraction), with conversions.
//
// OLE dates before 1899-12-30 are negative and keep the time of day as the
// fraction measured away from zero: -1.25 is 1899-12-29 06:00. Conversions
// from a DATE round to the nearest second. Valid years are 100..9999 for
// DATE and SYSTEMTIME; FILETIME runs from 1601.
//
// Local time is the host's time zone ($TZ or /etc/localtime).
// Thread rules: every function is pure except for reading the time zone.
#pragma once

#include "platform/base/Types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1..12
  WORD wDayOfWeek;  // 0 = Sunday .. 6 = Saturday
  WORD wDay;        // 1..31
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// The 64-bit tick count split in two halves, low half first.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

// Flags of the OLE date conversions.
constexpr ULONG VAR_TIMEVALUEONLY = 0x00000001;
constexpr ULONG VAR_DATEVALUEONLY = 0x00000002;

// FALSE for an impossible date or time, or a year outside 100..9999.
// Milliseconds are ignored, as on the platform.
BOOL SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DATE* pvtime);
// FALSE when the date is outside 100-01-01 .. 9999-12-31 23:59:59 or not a number.
BOOL VariantTimeToSystemTime(DATE vtime, SYSTEMTIME* lpSystemTime);

// FALSE (ERROR_INVALID_PARAMETER) for impossible fields or a year below 1601.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// FALSE (ERROR_INVALID_PARAMETER) for ticks beyond 0x7FFFFFFFFFFFFFFF or year 30827.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
// Between UTC and the host's local time, with the offset in force at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

namespace platform {

// Calendar helpers shared by the date classes.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Broken-down date and time: a SYSTEMTIME without its 16-bit limits.
struct DateParts {
  int year, month, day, hour, minute, second;
  int dayOfWeek;  // 1 = Sunday .. 7 = Saturday
  int dayOfYear;  // 1..366
};

// The OLE date of the given fields, or false for impossible fields or a year
// outside 100..9999.
bool OleDateFromParts(int year, int month, int day, int hour, int minute, int second, DATE* out);
// The fields of an OLE date, rounded to the nearest second; false outside the valid range.
bool OleDateToParts(DATE date, DateParts* out);

// An OLE date as a point on a straight time line (days since 1899-12-30, the
// fraction always forward in time) and back. Arithmetic and comparisons use it.
double OleDateToLinear(DATE date);
DATE OleDateFromLinear(double days);

// The valid range of OLE dates: every second of 100-01-01 .. 9999-12-31, both
// days whole. Before 1899-12-30 the time of day counts away from zero: the
// range starts at kFirstOleDay (100-01-01 00:00:00), but its lowest number
// is that day's last second (23:59:59), kMinOleDate. A plain comparison
// with kMinOleDate and kMaxOleDate tells whether a date lies in the range.
constexpr DATE kFirstOleDay = -657434.0;
constexpr DATE kMinOleDate = kFirstOleDay - 86399.0 / 86400.0;
constexpr DATE kMaxOleDate = 2958465.0 + 86399.0 / 86400.0;

// FILETIME as one number and back.
inline ULONGLONG FileTimeToTicks(const FILETIME& ft) {
  return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}
inline FILETIME TicksToFileTime(ULONGLONG ticks) {
  return FILETIME{(DWORD)(ticks & 0xFFFFFFFFu), (DWORD)(ticks >> 32)};
}

}  // namespace platform
