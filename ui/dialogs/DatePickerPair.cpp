/*
 * Splits a DATE into whole days for the date picker and a fraction for the time picker, and joins
 * them again on reading. Write and Read are counterparts: 0 means no date in both directions.
 * Times are held to whole seconds.
 */
#include "ui/dialogs/DatePickerPair.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"

#include <cmath>

namespace date_pickers {

DATE DayOf(DATE date) { return std::floor(date); }

double TimePartOf(DATE date) { return date - std::floor(date); }

BOOL IsEmpty(const CDateTimeCtrl& date) {
  COleDateTime value;
  return !date.GetTime(value) || value.GetStatus() != COleDateTime::valid;
}

// 13:30:00 is 48600 seconds, so the result is 48600 / 86400 = 0.5625.
double TimeOfDay(const CDateTimeCtrl& time) {
  SYSTEMTIME st{};
  if (time.GetTime(&st) != GDT_VALID) return 0.0;
  return (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
}

void SetTimeOfDay(CDateTimeCtrl& time, double dayFraction) {
  // The date part only keeps the picker's value in its calendar.
  long seconds = std::lround(dayFraction * 86400.0);
  if (seconds < 0) seconds = 0;
  // Rounding can reach a full day: 0.999999 gives 86400 seconds, which would be hour 24. It stays
  // at 23:59:59 and does not carry into the next day.
  if (seconds >= 86400) seconds = 86399;
  SYSTEMTIME st{};
  st.wYear = 2000;
  st.wMonth = 1;
  st.wDay = 1;
  // 1 January 2000 was a Saturday, day 6 counted from Sunday as 0.
  st.wDayOfWeek = 6;
  st.wHour = static_cast<WORD>(seconds / 3600);
  st.wMinute = static_cast<WORD>(seconds % 3600 / 60);
  st.wSecond = static_cast<WORD>(seconds % 60);
  time.SetTime(&st);
}

DATE Read(const CDateTimeCtrl& date, const CDateTimeCtrl& time, BOOL withTime) {
  COleDateTime value;
  if (!date.GetTime(value) || value.GetStatus() != COleDateTime::valid) return 0.0;
  DATE day = DayOf(value.m_dt);
  return withTime ? day + TimeOfDay(time) : day;
}

void Write(DATE value, CDateTimeCtrl& date, CDateTimeCtrl& time, BOOL withTime) {
  if (value > 0.0) {
    date.SetTime(COleDateTime(DayOf(value)));
    // Without withTime the time picker keeps what it showed.
    if (withTime) SetTimeOfDay(time, TimePartOf(value));
    return;
  }
  COleDateTime none;
  none.SetStatus(COleDateTime::null);
  date.SetTime(none);
  SetTimeOfDay(time, 0.0);
}

void SetNoneText(CDateTimeCtrl& date, LPCTSTR text) { date.SetFormat(text); }

CString LeadTimeText(double days) {
  CString text = FormatDuration(days, TRUE, TRUE, FALSE, FALSE, GetAppContext().GetDurationStyle());
  return text.IsEmpty() ? CString(u"0") : text;
}

}  // namespace date_pickers
