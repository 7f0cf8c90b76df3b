// COleDateTimeSpan: a length of time in days (the fraction is the time of
// day), as the difference of two OLE dates, with a status like the dates'.
//
// The parts (GetDays, GetHours, GetMinutes, GetSeconds) and the totals are
// read rounded to the nearest second, so 1/24 of a day is exactly one hour.
// Arithmetic on an invalid span gives an invalid span; otherwise on a null
// span a null one.
//
// Thread rules: a value type; no shared state.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() : m_span(0), m_status(valid) {}
  COleDateTimeSpan(double dblSpanSrc);
  COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

  void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);
  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }

  // Signed parts of the span: days, then hours -23..23, minutes and seconds -59..59.
  LONG GetDays() const;
  LONG GetHours() const;
  LONG GetMinutes() const;
  LONG GetSeconds() const;
  // The whole span in one unit.
  double GetTotalDays() const;
  double GetTotalHours() const;
  double GetTotalMinutes() const;
  double GetTotalSeconds() const;

  operator double() const { return m_span; }
  COleDateTimeSpan& operator=(double dblSpanSrc);

  COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& other) { return *this = *this + other; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& other) { return *this = *this - other; }
  COleDateTimeSpan operator-() const;
  COleDateTimeSpan operator*(int factor) const;
  COleDateTimeSpan operator/(int divisor) const;

  bool operator==(const COleDateTimeSpan& other) const {
    return m_status == other.m_status && m_span == other.m_span;
  }
  bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
  bool operator<(const COleDateTimeSpan& other) const { return m_span < other.m_span; }
  bool operator>(const COleDateTimeSpan& other) const { return m_span > other.m_span; }
  bool operator<=(const COleDateTimeSpan& other) const { return m_span <= other.m_span; }
  bool operator>=(const COleDateTimeSpan& other) const { return m_span >= other.m_span; }

  // %D days, %H hours, %M minutes, %S seconds (two digits each but days), %%.
  // Empty for a null span, "Invalid DateTimeSpan" for an invalid one.
  CString Format(LPCTSTR pFormat) const;

  double m_span;
  DateTimeSpanStatus m_status;

 private:
  long long RoundedSeconds() const;
};
