/*
 * Computes when a repeating task falls due next and puts the rule into words. A date is a day
 * number whose fraction is the time, so the steps work on whole days and the time of day is put
 * back afterwards. GetNextOccurrence checks the rule, picks a base date and runs one step per
 * occurrence, chosen by the recurrence type, testing the pattern's end and the calendar's range
 * after each. The count of generated occurrences is kept between calls and decides when a limited
 * pattern is over. GetDescription reads the same fields and fills in texts that are loaded once.
 */
#include "model/RecurrencePattern.h"

#include "model/DateUtils.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/rc/Resources.h"
#include "resources/include/recurrence_strings.rh"

namespace {

constexpr DATE kUnsetDate = 100.0;     // a date counts as set only above this
constexpr long long kOleDayOf1970 = 25569;
// The dates the platform holds: 100-01-01 up to the end of 9999-12-31. A
// pattern cannot step from or to a date outside them.
constexpr DATE kFirstDate = -657434.0;
constexpr DATE kEndOfDates = 2958466.0;
// Day numbers are clamped far outside every real date, so that a wild value
// cannot overflow the calendar arithmetic.
constexpr double kDayLimit = 1e11;

const TCHAR kUnknownType[] = u"Unknown RecurrenceType.";
const TCHAR kEmptyMask[] = u"DayOfWeekMask is empty";

long long DayNumber(DATE date) {
  const double day = std::floor(date);
  // A comparison with NaN is false, so the negated test catches it before the cast, whose result
  // would be undefined.
  if (!(day > -kDayLimit)) return static_cast<long long>(-kDayLimit);  // NaN too
  if (day > kDayLimit) return static_cast<long long>(kDayLimit);
  return static_cast<long long>(day);
}

// Floor keeps the fraction from 0 up to 1 for days before day 0 as well: -1.25 gives 0.75.
double TimePart(DATE date) { return date - std::floor(date); }
bool IsInCalendar(DATE date) { return date >= kFirstDate && date < kEndOfDates; }

// 1 = Sunday .. 7 = Saturday; day 0 (1899-12-30) was a Saturday.
int Weekday(DATE date) {
  // The remainder of a negative number is negative in C++, hence the second one. Day 0 gives 7
  // (Saturday), day 1 gives 1 and day -1 gives 6.
  const long long r = ((DayNumber(date) % 7) + 7) % 7;
  return static_cast<int>((r + 6) % 7) + 1;
}

int WeekdayBit(int weekday) { return (weekday >= 1 && weekday <= 7) ? 2 << (weekday - 1) : 0; }

bool IsLeap(long long year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysIn(long long year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeap(year)) return 29;
  return kDays[month - 1];
}

struct Ymd {
  long long year;
  int month;
  int day;
};

// Rounds down where C++ division rounds toward zero: -1 by 12 gives -1, not 0.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Proleptic Gregorian calendar on day numbers (civil_from_days and its
// inverse), valid for any year the clamped day numbers reach.
Ymd ToYmd(DATE date) {
  // Years are counted from 1 March, which puts the leap day last. Day 25569 gives z = 719468, era
  // 4, doe 135080, yoe 369, doy 306 and mp 10: 1 January, and since that is before March the year
  // is 369 + 1600 + 1 = 1970.
  long long z = DayNumber(date) - kOleDayOf1970 + 719468;
  const long long era = FloorDiv(z, 146097);
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Day 0 of a month is the last day of the month before.
DATE FromYmd(long long year, int month, int day) {
  const long long y = year - (month <= 2 ? 1 : 0);
  const long long era = FloorDiv(y, 400);
  const long long yoe = y - era * 400;
  // The day is not checked against the month: 31 April comes out as 1 May, so callers lower it
  // first.
  const long long doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<DATE>(era * 146097 + doe - 719468 + kOleDayOf1970);
}

// Year and month `months` months after the given one.
void AddMonthsToYm(long long& year, int& month, long long months) {
  // Months are counted from 0 here: November 2024 plus 3 is 24301, which splits into 2025 and
  // remainder 1, February.
  const long long total = year * 12 + (month - 1) + months;
  year = FloorDiv(total, 12);
  month = static_cast<int>(total - year * 12) + 1;
}

// The same day `months` months later, lowered to the length of that month.
DATE AddMonthsKeepingDay(DATE date, long long months) {
  Ymd ymd = ToYmd(date);
  AddMonthsToYm(ymd.year, ymd.month, months);
  return FromYmd(ymd.year, ymd.month, std::min(ymd.day, DaysIn(ymd.year, ymd.month)));
}

DATE Now() { return COleDateTime::GetCurrentTime().m_dt; }

// --- The description's own texts, loaded once.

std::mutex g_textsLock;
CString g_texts[CRecurrencePattern::DescriptionTextCount];

CString DescriptionText(UINT id) {
  std::lock_guard<std::mutex> lock(g_textsLock);
  // An empty first text means that the table is not loaded yet. The resource IDs must follow one
  // another in the table's order, since both loading and lookup go by the distance from the first.
  if (g_texts[0].IsEmpty()) {
    for (int i = 0; i < CRecurrencePattern::DescriptionTextCount; ++i) {
      g_texts[i].Empty();
      g_texts[i].LoadString(IDS_REC_EVERY_N_DAYS + i);
    }
  }
  return g_texts[id - IDS_REC_EVERY_N_DAYS];
}

CString FormatText(UINT id, int value) {
  CString text;
  text.Format(DescriptionText(id), value);
  return text;
}

CString FormatText(UINT id, int first, int second) {
  CString text;
  text.Format(DescriptionText(id), first, second);
  return text;
}

// A day in the user's short date form.
CString FormatDay(DATE date) {
  const Ymd ymd = ToYmd(date);
  if (ymd.year < 1601 || ymd.year > 9999) return CString();
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(ymd.year);
  st.wMonth = static_cast<WORD>(ymd.month);
  st.wDay = static_cast<WORD>(ymd.day);
  st.wDayOfWeek = static_cast<WORD>(Weekday(date) - 1);
  TCHAR buffer[80] = {};
  if (GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 80) <= 0) return CString();
  return CString(buffer);
}

}  // namespace

bool IsValidRecurrenceType(int type) { return type >= 0 && type <= 7; }

int GetWeekOfMonth(DATE date) { return (ToYmd(date).day - 1) / 7 + 1; }

CRecurrencePattern::CRecurrencePattern() { Reset(); }

void CRecurrencePattern::Reset(DATE referenceDate) {
  m_dtPatternStartDate = 0.0;
  m_nRecurrenceType = RecurrenceWeekly;
  m_dtPatternEndDate = 0.0;
  m_nOccurrences = -1;
  m_nInterval = 1;
  m_nPatternInstance = 1;
  m_bUseCompletionDate = FALSE;
  m_bUncompleteSubtasks = FALSE;
  m_bUncompleteSubtasksIfChecked = FALSE;
  m_nRecurWhenSubtaskCompleted = RecurWSCDisabled;
  m_dHourlyDelta = 1.0 / 24.0;  // "1h"
  m_bDoNotCreateCompletedCopy = FALSE;
  SetDayFieldsFrom(referenceDate == 0.0 ? Now() : referenceDate);
  // The first occurrence counts as generated: with a limit of 3, counted steps pass at 2 and 3,
  // and the one that makes 4 is past the end.
  m_nGeneratedCount = 1;
}

void CRecurrencePattern::SetDayFieldsFrom(DATE reference) {
  const Ymd ymd = ToYmd(reference);
  m_nDayOfWeekMask = WeekdayBit(Weekday(reference));
  SetDayOfMonth(ymd.day);
  SetMonthOfYear(ymd.month);
}

void CRecurrencePattern::SetMonthOfYear(int month) { m_nMonthOfYear = std::clamp(month, 1, 12); }

void CRecurrencePattern::SetOccurrences(int occurrences) {
  m_nOccurrences = occurrences;
  if (occurrences != -1) m_dtPatternEndDate = 0.0;
}

void CRecurrencePattern::SetPatternEndDate(DATE date) {
  m_dtPatternEndDate = std::floor(date);
  if (m_dtPatternEndDate != 0.0) m_nOccurrences = -1;
}

void CRecurrencePattern::SetPatternInstance(int instance) { m_nPatternInstance = std::clamp(instance, 1, 5); }

DATE CRecurrencePattern::GetPatternStartDay() const { return std::floor(m_dtPatternStartDate); }

DATE CRecurrencePattern::GetPatternEndDate() const { return std::floor(m_dtPatternEndDate); }

bool CRecurrencePattern::HasNoEnd() const { return m_nOccurrences == -1 && GetPatternEndDate() == 0.0; }

bool CRecurrencePattern::IsPastEnd(DATE date) const {
  if (HasNoEnd()) return false;
  const DATE end = GetPatternEndDate();
  // The end day itself still belongs to the pattern, whatever the time on it.
  if (end != 0.0) return std::floor(date) > end;
  if (m_nOccurrences < 1) return false;
  return m_nGeneratedCount > m_nOccurrences;
}

bool CRecurrencePattern::IsDayInMask(DATE date) const {
  return (m_nDayOfWeekMask & WeekdayBit(Weekday(date))) != 0;
}

HRESULT CRecurrencePattern::ValidateRule(CString* pMessage) const {
  LPCTSTR problem = nullptr;
  // The reserved type lies inside the valid range but has no step. A weekly pattern that runs from
  // completion needs no mask, as StepWeekly then adds whole weeks; otherwise an empty mask would
  // keep its loop from ending.
  if (!IsValidRecurrenceType(m_nRecurrenceType) || m_nRecurrenceType == RecurrenceReserved) {
    problem = kUnknownType;
  } else if (m_nRecurrenceType == RecurrenceWeekly && !m_bUseCompletionDate &&
             (m_nDayOfWeekMask & 254) == 0) {
    // Only the seven day bits count: a mask without any would never match.
    problem = kEmptyMask;
  }
  if (problem == nullptr) return S_OK;
  if (pMessage != nullptr) *pMessage = problem;
  return E_INVALIDARG;
}

DATE CRecurrencePattern::GetBaseDate(DATE dueDate, DATE startDate) const {
  if (dueDate > kUnsetDate) return dueDate;
  if (startDate > kUnsetDate) return startDate;
  if (m_dtPatternStartDate > kUnsetDate) return m_dtPatternStartDate;
  return Now();
}

DATE CRecurrencePattern::GetNextOccurrence(DATE date, DATE completionDate, BOOL count, BOOL strictlyAfter, int n) {
  if (n >= 1) {
    CString problem;
    if (FAILED(ValidateRule(&problem))) throw CRecurrenceException(problem);
  }
  // An undated task would otherwise step from day 0 (1899).
  if (!m_bUseCompletionDate && !(date > kUnsetDate)) date = GetBaseDate(date, 0.0);

  DATE base;
  double timeOfDay;
  if (m_bUseCompletionDate) {
    base = completionDate;
    // A date without a time stays without one: completed at 14:30, its next occurrence carries the
    // day alone. The hourly step sets its own time.
    timeOfDay = HasTimePart(date) ? TimePart(completionDate) : 0.0;
  } else {
    base = date;
    timeOfDay = TimePart(date);
  }
  DATE d = std::floor(base);
  if (n < 1) return d;
  // A corrupt date (or NaN) has no next occurrence; stepping from it could
  // also never meet a day of the mask.
  if (!IsInCalendar(base)) return 0.0;

  for (int i = 0; i < n; ++i) {
    // Raised before the step because IsPastEnd compares it. A failing step takes back its own
    // count, not the earlier ones: with a limit of 3 and n = 3, the count goes 1, 2, 3, 4, returns
    // to 3, and the result is 0.0.
    if (count) ++m_nGeneratedCount;
    switch (m_nRecurrenceType) {
      case RecurrenceDaily:
        d += m_nInterval;
        break;
      case RecurrenceWeekly:
        d = StepWeekly(d, strictlyAfter);
        break;
      case RecurrenceMonthly:
        d = StepByDay(d, strictlyAfter, false);
        break;
      case RecurrenceMonthNth:
        d = StepNthWeekday(d, strictlyAfter, false);
        break;
      case RecurrenceYearly:
        d = StepByDay(d, strictlyAfter, true);
        break;
      case RecurrenceYearNth:
        d = StepNthWeekday(d, strictlyAfter, true);
        break;
      case RecurrenceHourly:
        d = completionDate + m_dHourlyDelta;
        // The step moves the time as well, so it replaces the one saved above: 23:30 plus one hour
        // must give 0:30 on the next day.
        timeOfDay = TimePart(d);
        break;
      default:  // ValidateRule let nothing else through
        if (count) --m_nGeneratedCount;
        throw CRecurrenceException(kUnknownType);
    }
    d = std::floor(d) + timeOfDay;
    if (IsPastEnd(d) || !IsInCalendar(d)) {
      if (count) --m_nGeneratedCount;
      return 0.0;
    }
  }
  return d;
}

HRESULT CRecurrencePattern::TryGetNextOccurrence(DATE date, DATE completionDate, BOOL count, BOOL strictlyAfter,
                                                 int n, DATE* pResult, CString* pMessage) {
  // Set first, so that a failure leaves 0.0; together with S_OK, 0.0 means no further occurrence.
  if (pResult != nullptr) *pResult = 0.0;
  HRESULT hr = n >= 1 ? ValidateRule(pMessage) : S_OK;
  if (FAILED(hr)) return hr;
  try {
    const DATE next = GetNextOccurrence(date, completionDate, count, strictlyAfter, n);
    if (pResult != nullptr) *pResult = next;
  } catch (const CRecurrenceException& e) {
    if (pMessage != nullptr) *pMessage = e.GetMessage();
    return E_INVALIDARG;
  }
  return S_OK;
}

DATE CRecurrencePattern::StepWeekly(DATE d, BOOL strictlyAfter) const {
  if (m_bUseCompletionDate) return d + 7.0 * m_nInterval;
  if (!strictlyAfter && IsDayInMask(d)) return d;
  // Weeks run Sunday to Saturday: after a Saturday comes the Sunday that
  // starts the week Interval weeks on.
  do {
    if (Weekday(d) == 7) {
      // With an interval of 2 this adds 8 days. From a Monday in a Monday-only pattern, the
      // Saturday is day 5, the next Sunday day 13 and the result day 14, two weeks on.
      d = d - 6 + 7.0 * m_nInterval;
    } else {
      d += 1;
    }
  } while (!IsDayInMask(d));
  return d;
}

DATE CRecurrencePattern::StepByDay(DATE d, BOOL strictlyAfter, bool yearly) const {
  // On later passes d carries the time of day; left on, it would make d greater than a candidate
  // on the same day.
  d = std::floor(d);
  const long long months = yearly ? 12LL * m_nInterval : m_nInterval;
  // Counted from the completion day, so the pattern's own day and month play no part.
  if (m_bUseCompletionDate) return AddMonthsKeepingDay(d, months);

  const Ymd ymd = ToYmd(d);
  long long year = ymd.year;
  int month = yearly ? m_nMonthOfYear : ymd.month;
  const DATE candidate = FromYmd(year, month, std::min<int>(m_nDayOfMonth, DaysIn(year, month)));
  if (d <= candidate && !(strictlyAfter && d == candidate)) return candidate;

  AddMonthsToYm(year, month, months);
  if (yearly) month = m_nMonthOfYear;
  // The day comes from the field and not from d, so a day-31 pattern that fell on 30 April goes on
  // to 31 May.
  return FromYmd(year, month, std::min<int>(m_nDayOfMonth, DaysIn(year, month)));
}

DATE CRecurrencePattern::NthWeekdayOfMonth(long long year, int month) const {
  const int last = DaysIn(year, month);
  const DATE first = FromYmd(year, month, 1);
  if (m_nPatternInstance < 5) {
    int found = 0;
    for (int day = 1; day <= last; ++day) {
      // The mask can hold several days and found counts them together: Monday to Friday with
      // instance 2 is the second working day of the month. found rises on matching days alone.
      if (IsDayInMask(first + day - 1) && ++found == m_nPatternInstance) return first + day - 1;
    }
    // Instances 1 to 4 get here with an empty mask alone, since each weekday occurs at least four
    // times in a month.
    return first + last - 1;
  }
  // Searching from the end finds the last match whether the month has four or five of them.
  for (int day = last; day >= 1; --day) {
    if (IsDayInMask(first + day - 1)) return first + day - 1;
  }
  return first;
}

DATE CRecurrencePattern::StepNthWeekday(DATE d, BOOL strictlyAfter, bool yearly) const {
  d = std::floor(d);
  const Ymd ymd = ToYmd(d);
  long long year = ymd.year;
  int month = yearly ? m_nMonthOfYear : ymd.month;
  const DATE candidate = NthWeekdayOfMonth(year, month);
  // For the first Monday and an interval of 1, 10 March 2024 is past 4 March and goes on to 1
  // April.
  if (d <= candidate && !(strictlyAfter && d == candidate)) return candidate;

  AddMonthsToYm(year, month, yearly ? 12LL * m_nInterval : m_nInterval);
  return NthWeekdayOfMonth(year, month);
}

CString CRecurrencePattern::GetDescription() const {
  if (IsStartDateNull()) return CString();

  CString body;
  const bool afterCompletion = m_bUseCompletionDate != FALSE;
  switch (m_nRecurrenceType) {
    case RecurrenceDaily:
      body = FormatText(afterCompletion ? IDS_REC_DAYS_AFTER : IDS_REC_EVERY_N_DAYS, m_nInterval);
      break;
    case RecurrenceWeekly:
      if (afterCompletion) {
        body = FormatText(IDS_REC_WEEKS_AFTER, m_nInterval);
      } else if (m_nInterval == 1) {
        body = DescriptionText(IDS_REC_EVERY) + FormatDayMask(m_nDayOfWeekMask, true);
      } else {
        body = FormatText(IDS_REC_EVERY_N_WEEKS_ON, m_nInterval) + FormatDayMask(m_nDayOfWeekMask, false);
      }
      break;
    case RecurrenceMonthly:
      body = afterCompletion ? FormatText(IDS_REC_MONTHS_AFTER, m_nInterval)
                             : FormatText(IDS_REC_DAY_OF_EVERY_N_MONTHS, m_nDayOfMonth, m_nInterval);
      break;
    case RecurrenceMonthNth:
      body.Format(u"%s%s %s%s", DescriptionText(IDS_REC_THE).GetString(),
                  GetInstanceText(m_nPatternInstance).GetString(),
                  FormatDayMask(m_nDayOfWeekMask, true).GetString(),
                  FormatText(IDS_REC_OF_EVERY_N_MONTHS, m_nInterval).GetString());
      break;
    case RecurrenceYearly:
      if (afterCompletion) {
        body = FormatText(IDS_REC_YEARS_AFTER, m_nInterval);
      } else {
        body.Format(u"%s%s %d", DescriptionText(IDS_REC_EVERY_YEARLY).GetString(),
                    GetMonthName(m_nMonthOfYear).GetString(), static_cast<int>(m_nDayOfMonth));
      }
      break;
    case RecurrenceYearNth:
      body.Format(u"%s%s %s%s%s", DescriptionText(IDS_REC_THE_YEARLY).GetString(),
                  GetInstanceText(m_nPatternInstance).GetString(),
                  FormatDayMask(m_nDayOfWeekMask, true).GetString(), DescriptionText(IDS_REC_OF).GetString(),
                  GetMonthName(m_nMonthOfYear).GetString());
      break;
    case RecurrenceHourly:
      // A delta beyond every date leads nowhere and is not put into words.
      body.Format(u" %s %s",
                  m_dHourlyDelta < kEndOfDates - kFirstDate
                      ? FormatDuration(m_dHourlyDelta, TRUE, TRUE, FALSE, FALSE, 0).GetString()
                      : u"",
                  DescriptionText(IDS_REC_AFTER_COMPLETED).GetString());
      break;
    default:
      break;
  }

  CString text = DescriptionText(IDS_REC_REOCCURS) + body;
  text += DescriptionText(IDS_REC_STARTING) + FormatDay(GetPatternStartDay());
  if (GetPatternEndDate() != 0.0) text += DescriptionText(IDS_REC_UNTIL) + FormatDay(GetPatternEndDate());
  // Counts the current occurrence as well: with a limit of 5, a generated count of 1 gives 5 and a
  // count of 3 gives 3.
  if (m_nOccurrences > 0) text += FormatText(IDS_REC_MORE_OCCURRENCES, m_nOccurrences - m_nGeneratedCount + 1);
  text += u".";
  return text;
}
