/*
 * Keeps a span as a fractional number of days and does its arithmetic on that number. Whatever is
 * read out as parts, totals or text first goes through RoundedSeconds, so they all agree on the
 * same whole second. Results of arithmetic pass through Make, which joins the operands' status
 * with a check that the number is still finite.
 */
#include "platform/base/OleDateTimeSpan.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Invalid outranks null, and null outranks valid.
COleDateTimeSpan::DateTimeSpanStatus Combine(COleDateTimeSpan::DateTimeSpanStatus a,
                                              COleDateTimeSpan::DateTimeSpanStatus b) {
  if (a == COleDateTimeSpan::invalid || b == COleDateTimeSpan::invalid) return COleDateTimeSpan::invalid;
  if (a == COleDateTimeSpan::null || b == COleDateTimeSpan::null) return COleDateTimeSpan::null;
  return COleDateTimeSpan::valid;
}

// The constructor marks an overflowed or NaN result invalid, and the status passed in must not
// overwrite that.
COleDateTimeSpan Make(double span, COleDateTimeSpan::DateTimeSpanStatus status) {
  COleDateTimeSpan result(span);
  if (result.m_status == COleDateTimeSpan::valid) result.m_status = status;
  return result;
}

}  // namespace

COleDateTimeSpan::COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc), m_status(valid) {
  if (!std::isfinite(dblSpanSrc)) m_status = invalid;
}

COleDateTimeSpan::COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) {
  SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) {
  // Parts are summed without range checks, so 25 hours carries into the next day and signs may be
  // mixed. The products are taken in double, where large hour counts cannot overflow an int.
  m_span = lDays + ((double)nHours * 3600 + (double)nMins * 60 + nSecs) / kSecondsPerDay;
  m_status = valid;
}

COleDateTimeSpan& COleDateTimeSpan::operator=(double dblSpanSrc) { return *this = COleDateTimeSpan(dblSpanSrc); }

// Without rounding, a product a hair under 3600 would read as 59 minutes 59 seconds.
long long COleDateTimeSpan::RoundedSeconds() const { return std::llround(m_span * kSecondsPerDay); }

LONG COleDateTimeSpan::GetDays() const { return (LONG)(RoundedSeconds() / 86400); }
LONG COleDateTimeSpan::GetHours() const { return (LONG)(RoundedSeconds() / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return (LONG)(RoundedSeconds() / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return (LONG)(RoundedSeconds() % 60); }

double COleDateTimeSpan::GetTotalDays() const { return RoundedSeconds() / kSecondsPerDay; }
double COleDateTimeSpan::GetTotalHours() const { return RoundedSeconds() / 3600.0; }
double COleDateTimeSpan::GetTotalMinutes() const { return RoundedSeconds() / 60.0; }
double COleDateTimeSpan::GetTotalSeconds() const { return (double)RoundedSeconds(); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
  return Make(m_span + other.m_span, Combine(m_status, other.m_status));
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const {
  return Make(m_span - other.m_span, Combine(m_status, other.m_status));
}

COleDateTimeSpan COleDateTimeSpan::operator-() const { return Make(-m_span, m_status); }

COleDateTimeSpan COleDateTimeSpan::operator*(int factor) const { return Make(m_span * factor, m_status); }

COleDateTimeSpan COleDateTimeSpan::operator/(int divisor) const {
  // The division is never done for zero; the result is invalid even when this span is null.
  if (divisor == 0) return Make(0, invalid);
  return Make(m_span / divisor, m_status);
}

CString COleDateTimeSpan::Format(LPCTSTR pFormat) const {
  if (m_status == null) return CString();
  if (m_status == invalid) return CString(u"Invalid DateTimeSpan");
  CString out;
  if (pFormat == nullptr) return out;
  const long long secs = RoundedSeconds();
  const bool negative = secs < 0;
  const long long a = std::llabs(secs);
  // Holds for 0 to 99 only; the callers pass remainders of 24 or 60 taken from the absolute value.
  auto two = [&](long long v) {
    out += (TCHAR)(u'0' + v / 10);
    out += (TCHAR)(u'0' + v % 10);
  };
  for (LPCTSTR p = pFormat; *p; ++p) {
    if (*p != u'%' || p[1] == 0) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case u'D': {
        std::u16string days;
        long long d = a / 86400;
        // Digits come out lowest first and go in at the front; the loop runs at least once, so
        // zero days writes "0". Only %D shows the sign: minus half a day under "%D %H" reads "-0
        // 12".
        do {
          days.insert(days.begin(), (char16_t)(u'0' + d % 10));
          d /= 10;
        } while (d > 0);
        if (negative) days.insert(days.begin(), u'-');
        out += CString(days);
        break;
      }
      case u'H': two(a / 3600 % 24); break;
      case u'M': two(a / 60 % 60); break;
      case u'S': two(a % 60); break;
      case u'%': out += u'%'; break;
      default:
        // An unknown code is copied with its '%', unlike in COleDateTime::Format, which drops it.
        out += u'%';
        out += *p;
        break;
    }
  }
  return out;
}
