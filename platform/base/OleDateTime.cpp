/*
 * Turns OLE day numbers into calendar parts and text and back, carrying a status beside each
 * number. Calendar input ends in SetDateTime, which sets the status from the conversion's result.
 * Reading goes the other way through Parts, which yields nothing unless the status is valid; the
 * getters and the picture form of Format rely on that. Sums, differences and ordering work on a
 * linear scale, and a sum is mapped back and has its range checked again by the DATE constructor.
 */
#include "platform/base/OleDateTime.h"

#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/NumberText.h"
#include "platform/base/VarConvert.h"

using platform::DateParts;
using platform::PaddedNumber;

namespace {

// Decides the status of a raw number. NaN and the infinities fail the quick comparison and stop at
// isfinite, so only finite numbers reach the full conversion, whose rounding to the second has the
// last word.
bool InRange(DATE dt) {
  // Only a date on the last day can round out of the range: any other in it
  // needs no parts (a load makes hundreds of thousands of dates).
  constexpr DATE kLastDay = static_cast<double>(static_cast<long long>(platform::kMaxOleDate));
  if (dt >= platform::kMinOleDate && dt < kLastDay) return true;
  if (!std::isfinite(dt)) return false;
  DateParts p;
  return platform::OleDateToParts(dt, &p);
}

// The number stays 0, which is also a real date, so only the status tells this result from
// 1899-12-30.
COleDateTime Invalid() {
  COleDateTime d;
  d.m_status = COleDateTime::invalid;
  return d;
}

}  // namespace

COleDateTime COleDateTime::GetCurrentTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return COleDateTime(now);
}

// An out-of-range number is kept as given; only the status shows that it cannot be used.
COleDateTime::COleDateTime(DATE dtSrc) : m_dt(dtSrc), m_status(InRange(dtSrc) ? valid : invalid) {}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  m_dt = 0;
  SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
  m_dt = 0;
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// The status starts as invalid, so a failure of either conversion leaves a finished object. The
// shift to local time comes before the split into parts.
COleDateTime::COleDateTime(const FILETIME& ft) {
  FILETIME local;
  SYSTEMTIME st;
  m_dt = 0;
  m_status = invalid;
  if (FileTimeToLocalFileTime(&ft, &local) && FileTimeToSystemTime(&local, &st)) *this = COleDateTime(st);
}

void COleDateTime::SetFromTimeT(time_t t) {
  struct tm local {};
  m_dt = 0;
  m_status = invalid;
  if (localtime_r(&t, &local) != nullptr) {
    // struct tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2. A
    // leap second arrives as 60 and is held at 59.
    SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                std::min(local.tm_sec, 59));
  }
}

// The conversion's result alone sets the status. Nothing here resets m_dt on failure, so a caller
// that needs a known number sets it first, as the constructors do.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  if (platform::OleDateFromParts(nYear, nMonth, nDay, nHour, nMin, nSec, &m_dt)) {
    m_status = valid;
    return 0;
  }
  m_status = invalid;
  return 1;
}

int COleDateTime::SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }

// Day zero leaves just the fraction: 6:00:00 gives 0.25. Any date held before is replaced.
int COleDateTime::SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

// The status is tested first, so the number of an invalid or null date is never converted.
bool COleDateTime::Parts(DateParts* parts) const {
  return m_status == valid && platform::OleDateToParts(m_dt, parts);
}

// Each getter converts the whole date again; code that needs several parts can call Parts once, as
// Format does.
int COleDateTime::GetYear() const {
  DateParts p;
  return Parts(&p) ? p.year : -1;
}
int COleDateTime::GetMonth() const {
  DateParts p;
  return Parts(&p) ? p.month : -1;
}
int COleDateTime::GetDay() const {
  DateParts p;
  return Parts(&p) ? p.day : -1;
}
int COleDateTime::GetHour() const {
  DateParts p;
  return Parts(&p) ? p.hour : -1;
}
int COleDateTime::GetMinute() const {
  DateParts p;
  return Parts(&p) ? p.minute : -1;
}
int COleDateTime::GetSecond() const {
  DateParts p;
  return Parts(&p) ? p.second : -1;
}
int COleDateTime::GetDayOfWeek() const {
  DateParts p;
  return Parts(&p) ? p.dayOfWeek : -1;
}
int COleDateTime::GetDayOfYear() const {
  DateParts p;
  return Parts(&p) ? p.dayOfYear : -1;
}

// When the status is not valid, sysTime is left untouched.
bool COleDateTime::GetAsSystemTime(SYSTEMTIME& sysTime) const {
  return m_status == valid && VariantTimeToSystemTime(m_dt, &sysTime);
}

// Raw numbers run backwards within a day before day zero: -1.75 (18:00) is less than -1.25 (06:00)
// of the same date. The status plays no part here, though operator== compares it.
bool COleDateTime::operator<(const COleDateTime& date) const {
  return platform::OleDateToLinear(m_dt) < platform::OleDateToLinear(date.m_dt);
}

// Invalid is tested before null, so it wins when the operands have one of each.
COleDateTime COleDateTime::operator+(const COleDateTimeSpan& dateSpan) const {
  if (m_status == invalid || dateSpan.m_status == COleDateTimeSpan::invalid) return Invalid();
  if (m_status == null || dateSpan.m_status == COleDateTimeSpan::null) {
    COleDateTime d;
    d.m_status = null;
    return d;
  }
  // Adding 0.5 to -1.25 (1899-12-29 06:00) must give 18:00 that day, which is -1.75; a raw sum of
  // -0.75 would mean 18:00 a day later.
  return COleDateTime(platform::OleDateFromLinear(platform::OleDateToLinear(m_dt) + dateSpan.m_span));
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& dateSpan) const { return *this + -dateSpan; }

// The difference is computed whatever the statuses are, and the status is then overridden, so
// callers must check it before using the number.
COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const {
  COleDateTimeSpan span(platform::OleDateToLinear(m_dt) - platform::OleDateToLinear(date.m_dt));
  if (m_status == invalid || date.m_status == invalid) {
    span.m_status = COleDateTimeSpan::invalid;
  } else if (m_status == null || date.m_status == null) {
    span.m_status = COleDateTimeSpan::null;
  }
  return span;
}

namespace {

std::u16string LocaleText(LCTYPE type) {
  std::u16string s;
  platform::GetLocaleString(LOCALE_USER_DEFAULT, type, &s);
  return s;
}

// Week of the year with weeks starting on `firstDay` (0 = Sunday), as strftime counts them.
int WeekOfYear(const DateParts& p, int firstDay) {
  const int weekday = p.dayOfWeek - 1;  // 0 = Sunday
  // Days before the first firstDay fall in week 0. If January 1st is a Wednesday, Sunday the 5th
  // gives (4 + 7 - 0) / 7 = 1 for Sunday weeks, but (4 + 7 - 6) / 7 = 0 for Monday weeks.
  return (p.dayOfYear - 1 + 7 - (weekday - firstDay + 7) % 7) / 7;
}

}  // namespace

CString COleDateTime::Format(LPCTSTR pFormat) const {
  if (m_status == null) return CString();
  DateParts p;
  // This test precedes the one for a null picture, so an invalid date gives its text even without
  // a picture.
  if (!Parts(&p)) return CString(u"Invalid DateTime");
  if (pFormat == nullptr) return CString();
  const SYSTEMTIME st{(WORD)p.year, (WORD)p.month, (WORD)(p.dayOfWeek - 1), (WORD)p.day,
                      (WORD)p.hour, (WORD)p.minute, (WORD)p.second, 0};
  // The locale's day names start at Monday: Sunday (1) becomes 6 and Monday (2) becomes 0.
  const int monday0 = (p.dayOfWeek + 5) % 7;
  std::u16string out;
  for (LPCTSTR f = pFormat; *f; ++f) {
    // A '%' that ends the picture is copied as it is; stepping past it would carry the loop over
    // the terminator.
    if (*f != u'%' || f[1] == 0) {
      out += *f;
      continue;
    }
    ++f;
    const bool alternate = *f == u'#';
    // With nothing after "%#", f stays on the '#', which matches no code and writes nothing.
    if (alternate && f[1] != 0) ++f;
    const int pad = alternate ? 1 : 2;
    std::u16string text;
    switch (*f) {
      case u'a': out += LocaleText(LOCALE_SABBREVDAYNAME1 + monday0); break;
      case u'A': out += LocaleText(LOCALE_SDAYNAME1 + monday0); break;
      case u'b': out += LocaleText(LOCALE_SABBREVMONTHNAME1 + p.month - 1); break;
      case u'B': out += LocaleText(LOCALE_SMONTHNAME1 + p.month - 1); break;
      case u'c':
        platform::FormatDateString(LOCALE_USER_DEFAULT, alternate ? DATE_LONGDATE : DATE_SHORTDATE, st, nullptr,
                                   &text);
        out += text + u" ";
        platform::FormatTimeString(LOCALE_USER_DEFAULT, 0, st, nullptr, &text);
        out += text;
        break;
      case u'x':
        platform::FormatDateString(LOCALE_USER_DEFAULT, alternate ? DATE_LONGDATE : DATE_SHORTDATE, st, nullptr,
                                   &text);
        out += text;
        break;
      case u'X':
        platform::FormatTimeString(LOCALE_USER_DEFAULT, 0, st, nullptr, &text);
        out += text;
        break;
      case u'd': out += PaddedNumber(p.day, pad); break;
      case u'H': out += PaddedNumber(p.hour, pad); break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case u'I': out += PaddedNumber(p.hour % 12 == 0 ? 12 : p.hour % 12, pad); break;
      case u'j': out += PaddedNumber(p.dayOfYear, alternate ? 1 : 3); break;
      case u'm': out += PaddedNumber(p.month, pad); break;
      case u'M': out += PaddedNumber(p.minute, pad); break;
      case u'p': out += LocaleText(p.hour < 12 ? LOCALE_S1159 : LOCALE_S2359); break;
      case u'S': out += PaddedNumber(p.second, pad); break;
      case u'U': out += PaddedNumber(WeekOfYear(p, 0), pad); break;
      case u'W': out += PaddedNumber(WeekOfYear(p, 1), pad); break;
      case u'w': out += PaddedNumber(p.dayOfWeek - 1, 1); break;
      case u'y': out += PaddedNumber(p.year % 100, pad); break;
      case u'Y': out += PaddedNumber(p.year, alternate ? 1 : 4); break;
      case u'%': out += u'%'; break;
      default: break;  // unknown codes and time zones write nothing
    }
  }
  return CString(std::move(out));
}

CString COleDateTime::Format(DWORD dwFlags, LCID lcid) const {
  if (m_status == null) return CString();
  std::u16string text;
  if (m_status != valid || FAILED(platform::FormatOleDate(m_dt, lcid, dwFlags, &text))) {
    return CString(u"Invalid DateTime");
  }
  return CString(std::move(text));
}

bool COleDateTime::ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags, LCID lcid) {
  // Parsing goes into a local, so a failed parse leaves a plain 0 in m_dt.
  DATE dt;
  if (lpszDate == nullptr || FAILED(VarDateFromStr(lpszDate, lcid, dwFlags, &dt))) {
    m_dt = 0;
    m_status = invalid;
    return false;
  }
  m_dt = dt;
  m_status = valid;
  return true;
}
