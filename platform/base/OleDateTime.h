// COleDateTime: an OLE date (days since 1899-12-30, the time of day as the
// fraction) with a status: valid, invalid (a failed conversion or a result
// out of range) or null (no value).
//
// Valid dates run from 100-01-01 to 9999-12-31 23:59:59. The parts (GetYear
// .. GetSecond) are read rounded to the nearest second, so 1/24 of a day
// reads 1:00:00; dates before 1899-12-30 keep the time as the fraction away
// from zero (-1.25 is 1899-12-29 06:00), and arithmetic and comparisons
// follow the time line, not the raw number. GetDayOfWeek is 1 = Sunday.
// Parts of a date that is not valid read -1. GetCurrentTime reads the
// platform clock (platform/base/Clock.h), so tests can fix "now".
//
// Thread rules: a value type; no shared state.
#pragma once

#include <ctime>
#include <type_traits>

#include "platform/base/OleDateTimeSpan.h"
#include "platform/base/String.h"
#include "platform/base/SystemTime.h"
#include "platform/base/Types.h"

class COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  static COleDateTime GetCurrentTime();

  COleDateTime() : m_dt(0), m_status(valid) {}
  COleDateTime(DATE dtSrc);
  COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  COleDateTime(const SYSTEMTIME& systimeSrc);
  // A UTC file time, shown in local time.
  COleDateTime(const FILETIME& filetimeSrc);
  // Seconds since 1970 (UTC), shown in local time. Only a true time_t (a
  // host `long`) picks this one, so COleDateTime(0) or a LONG stays a DATE.
  template <typename T, std::enable_if_t<std::is_same_v<T, time_t>, int> = 0>
  COleDateTime(T timeSrc) {
    SetFromTimeT(timeSrc);
  }

  COleDateTime& operator=(DATE dtSrc) { return *this = COleDateTime(dtSrc); }
  COleDateTime& operator=(const SYSTEMTIME& systimeSrc) { return *this = COleDateTime(systimeSrc); }
  COleDateTime& operator=(const FILETIME& filetimeSrc) { return *this = COleDateTime(filetimeSrc); }

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  operator DATE() const { return m_dt; }

  // 0 on success; 1 (and the status invalid) for an impossible date or time.
  int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  int SetDate(int nYear, int nMonth, int nDay);  // at 00:00:00
  int SetTime(int nHour, int nMin, int nSec);    // on 1899-12-30

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
  int GetDayOfYear() const;  // 1 = January 1st
  bool GetAsSystemTime(SYSTEMTIME& sysTime) const;

  bool operator==(const COleDateTime& date) const { return m_status == date.m_status && m_dt == date.m_dt; }
  bool operator!=(const COleDateTime& date) const { return !(*this == date); }
  bool operator<(const COleDateTime& date) const;
  bool operator>(const COleDateTime& date) const { return date < *this; }
  bool operator<=(const COleDateTime& date) const { return !(date < *this); }
  bool operator>=(const COleDateTime& date) const { return !(*this < date); }

  COleDateTime operator+(const COleDateTimeSpan& dateSpan) const;
  COleDateTime operator-(const COleDateTimeSpan& dateSpan) const;
  COleDateTime& operator+=(const COleDateTimeSpan& dateSpan) { return *this = *this + dateSpan; }
  COleDateTime& operator-=(const COleDateTimeSpan& dateSpan) { return *this = *this - dateSpan; }
  COleDateTimeSpan operator-(const COleDateTime& date) const;

  // strftime-style codes with the user's locale names: %a %A %b %B %c %d %H
  // %I %j %m %M %p %S %U %w %W %x %X %y %Y %%; '#' after '%' drops leading
  // zeros (%#d) or, in %#c and %#x, asks for the long date.
  CString Format(LPCTSTR pFormat) const;
  // As the platform writes a date for a locale (VAR_DATEVALUEONLY,
  // VAR_TIMEVALUEONLY, LOCALE_NOUSEROVERRIDE): the short date and the time.
  CString Format(DWORD dwFlags = 0, LCID lcid = 0x0400 /* LANG_USER_DEFAULT */) const;
  // Reads a date as VarDateFromStr does; false (status invalid) when it cannot.
  bool ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags = 0, LCID lcid = 0x0400 /* LANG_USER_DEFAULT */);

  DATE m_dt;
  DateTimeStatus m_status;

 private:
  void SetFromTimeT(time_t t);
  bool Parts(platform::DateParts* parts) const;
};
