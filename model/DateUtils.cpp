/*
 * Reads and formats dates and time spans, and does the calendar arithmetic for weeks, months and
 * years. Words come from string resources, day and month names from the user's locale; both are
 * loaded on first use into one cache under g_lock and kept until ResetDateTextCaches. The text
 * functions reach the cache through Texts, so a pointer they return lasts no longer than the
 * cached string. Weekdays count from 1 = Sunday, except the locale's first day of the week, which
 * counts from 0 = Monday. Of the calendar functions only GetWeekRange uses the shared state.
 */
#include "model/DateUtils.h"

#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "platform/base/NumberText.h"
#include "platform/base/SystemTime.h"
#include "platform/base/Utf.h"
#include "resources/include/date_strings.rh"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// The order matters three times: it indexes the word arrays, it is the offset from IDS_WEEKS for
// the plurals, and FormatDuration writes its parts in it, largest first.
enum Unit { kWeek, kDay, kHour, kMinute, kSecond, kUnitCount };

struct DateTexts {
  CString single[kUnitCount];
  CString plural[kUnitCount];
  CString shortWord[kUnitCount];
  CString yesterday, today, tomorrow;
  CString inNDays, nDays, overdue, now;
  CString maskDay, maskWeekday, maskWeekend;
  CString instance[5];
  CString dayName[8];  // 1 = Sunday .. 7
  CString shortDayName[8];
  CString monthName[13];  // 1..12
};

// Guards all the variables below. It is not recursive: LoadLocked expects it held, while Texts and
// FirstDayOfWeek take it themselves and would deadlock if called under it.
std::mutex g_lock;
DateTexts g_texts;
bool g_firstDayRead = false;
int g_firstDay = 0;
bool g_firstDayKnown = false;
bool g_timeFormatBuilt = false;
CString g_timeFormat;

CString Word(UINT id) {
  CString text;
  if (!text.LoadString(id)) text.Empty();
  return text;
}

// Cuts the text to maxUnits UTF-16 units; a locale value that can't be read becomes an empty
// string.
CString LocaleText(LCTYPE type, int maxUnits) {
  std::u16string text;
  if (!platform::GetLocaleString(LOCALE_USER_DEFAULT, type, &text)) return CString();
  if (static_cast<int>(text.size()) > maxUnits) text.resize(static_cast<size_t>(maxUnits));
  return CString(text);
}

// Under g_lock. The " week" word goes first: the cache counts as loaded once it is there.
void LoadLocked() {
  // If the week word itself can't be loaded it stays empty, so each later call tries the whole
  // load again.
  if (!g_texts.single[kWeek].IsEmpty()) return;
  DateTexts& t = g_texts;
  try {
    t.single[kWeek] = Word(IDS_WEEK);
    t.single[kDay] = Word(IDS_DAY);
    t.single[kHour] = Word(IDS_HOUR);
    t.single[kMinute] = Word(IDS_MINUTE);
    t.single[kSecond] = Word(IDS_SECOND);
    // The plural IDs must be consecutive and in the order of Unit, as the five IDs from IDS_FIRST
    // must be in the order of the instances.
    for (int unit = 0; unit < kUnitCount; ++unit) t.plural[unit] = Word(IDS_WEEKS + static_cast<UINT>(unit));
    t.shortWord[kWeek] = Word(IDS_WEEK_SHORT);
    t.shortWord[kDay] = Word(IDS_DAY_SHORT);
    t.shortWord[kHour] = Word(IDS_HOUR_SHORT);
    t.shortWord[kMinute] = Word(IDS_MINUTE_SHORT);
    t.shortWord[kSecond] = Word(IDS_SECOND_SHORT);
    t.yesterday = Word(IDS_YESTERDAY).Left(63);
    t.today = Word(IDS_TODAY).Left(63);
    t.tomorrow = Word(IDS_TOMORROW).Left(63);
    t.inNDays = Word(IDS_IN_N_DAYS);
    t.nDays = Word(IDS_N_DAYS);
    t.overdue = Word(IDS_OVERDUE);
    t.now = Word(IDS_NOW);
    t.maskDay = Word(IDS_MASK_DAY).Left(63);
    t.maskWeekday = Word(IDS_MASK_WEEKDAY).Left(63);
    t.maskWeekend = Word(IDS_MASK_WEEKEND).Left(63);
    for (int i = 0; i < 5; ++i) t.instance[i] = Word(IDS_FIRST + static_cast<UINT>(i)).Left(63);
    // The locale numbers the days Monday first: day 1 (Sunday) is its 7th.
    for (int day = 1; day <= 7; ++day) {
      const LCTYPE offset = static_cast<LCTYPE>((day + 5) % 7);
      t.dayName[day] = LocaleText(LOCALE_SDAYNAME1 + offset, 15);
      t.shortDayName[day] = LocaleText(LOCALE_SABBREVDAYNAME1 + offset, 15);
    }
    for (int month = 1; month <= 12; ++month)
      t.monthName[month] = LocaleText(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(month - 1), 63);
  } catch (...) {
    // Out of memory: what was loaded stays, the rest stays empty.
  }
}

// The lock covers only the loading. Callers read through the reference after it is released, so
// the caches must not be reset or freed while one of them is still reading.
const DateTexts& Texts() {
  std::lock_guard<std::mutex> lock(g_lock);
  LoadLocked();
  return g_texts;
}

// The locale's first day of the week, 0 = Monday .. 6 = Sunday, read once.
int FirstDayOfWeek(bool* known) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_firstDayRead) {
    std::u16string text;
    g_firstDayKnown = platform::GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, &text);
    int value = 0;
    if (g_firstDayKnown) {
      for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
        if (value > 6) break;
      }
    }
    // A failed read is remembered too: Monday then stands in, and `known` stays false until
    // ResetDateTextCaches asks for a new read.
    g_firstDay = value < 0 || value > 6 ? 0 : value;
    g_firstDayRead = true;
  }
  *known = g_firstDayKnown;
  return g_firstDay;
}

bool DateParts(DATE date, platform::DateParts* parts) { return platform::OleDateToParts(date, parts); }

DATE MakeDate(int year, int month, int day, int hour, int minute, int second) {
  DATE date = 0.0;
  platform::OleDateFromParts(year, month, day, hour, minute, second, &date);
  return date;
}

bool IsTrimmed(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; }

// Cyrillic letters of the duration words.
constexpr char16_t kCyrDe = u'\u0434';   // д: days
constexpr char16_t kCyrGhe = u'\u0433';  // г: years
constexpr char16_t kCyrEn = u'\u043D';   // н: weeks
constexpr char16_t kCyrChe = u'\u0447';  // ч: hours
constexpr char16_t kCyrEm = u'\u043C';   // м: months or minutes
constexpr char16_t kCyrIe = u'\u0435';   // е: months after м
constexpr char16_t kCyrEs = u'\u0441';   // с: seconds

}  // namespace

void LoadDateTexts() { Texts(); }

// The names do not come back at the next use, because LoadLocked looks only at the week word;
// after ResetDateTextCaches everything is loaded again.
void FreeMonthNames() {
  std::lock_guard<std::mutex> lock(g_lock);
  for (CString& name : g_texts.monthName) name.Empty();
}

// Needed after a change of language or locale. Pointers from GetDayName, GetTodayText and the like
// end here. g_firstDayKnown needs no reset, as the next read overwrites it.
void ResetDateTextCaches() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_texts = DateTexts();
  g_firstDayRead = false;
  g_timeFormatBuilt = false;
  g_timeFormat.Empty();
}

namespace {

// One field of a date-time text: blanks, then decimal digits. A sign is no
// part of a field ("+1" is not a month), and a number too long for any
// field is kept too large rather than wrapped into range.
bool ReadDateField(LPCTSTR& p, int* value) {
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  if (!(*p >= u'0' && *p <= u'9')) return false;
  constexpr int kTooLarge = 100000;
  int v = 0;
  // The cap is applied at each digit, so v * 10 never exceeds a million and can't overflow, while
  // leading zeros do no harm: "0007" is 7.
  for (; *p >= u'0' && *p <= u'9'; ++p) v = std::min(v * 10 + (*p - u'0'), kTooLarge);
  *value = v;
  return true;
}

// Skips no blanks, so a separator must directly follow the digits: "2024- 05" passes, "2024 -05"
// does not.
bool ReadDateSeparator(LPCTSTR& p, TCHAR separator) {
  if (*p != separator) return false;
  ++p;
  return true;
}

}  // namespace

// Reads year-month-day, then hour:minute:second, as in "2024-05-06T07:08:09". All six fields are
// required, whatever follows the seconds is ignored, and *date is written only on success.
BOOL ParseDateTimeString(LPCTSTR text, DATE* date) {
  if (text == nullptr || date == nullptr) return FALSE;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  LPCTSTR p = text;
  if (!ReadDateField(p, &y) || !ReadDateSeparator(p, u'-') || !ReadDateField(p, &mo) ||
      !ReadDateSeparator(p, u'-') || !ReadDateField(p, &d))
    return FALSE;
  while (*p == u'T') ++p;  // or blanks, which the hour's field skips
  if (!ReadDateField(p, &h) || !ReadDateSeparator(p, u':') || !ReadDateField(p, &mi) ||
      !ReadDateSeparator(p, u':') || !ReadDateField(p, &s))
    return FALSE;
  COleDateTime parsed;
  // The fields were checked only for being digits; the range check happens here, so month 13 or a
  // capped number is refused.
  if (parsed.SetDateTime(y, mo, d, h, mi, s) != 0) return FALSE;
  *date = parsed.m_dt;
  return TRUE;
}

// Adds up pairs of number and unit word, in English or Russian: "1h 30" gives 1 hour and 30
// minutes, 0.0625 days. Only the start of a word decides its unit, and an unknown word counts as
// minutes. Text before a number is skipped, including a minus sign, so the result is not negative.
COleDateTimeSpan ParseDuration(LPCTSTR text) {
  std::u16string s = TrimBlanks(CString(text)).str();
  platform::ToLowerInPlace(s);
  // From here on 'z' stands for days and no 'd' or Latin 'e' is left in the text, which is why the
  // unit tests below look for 'z'. An 'e' inside a word becomes a blank, harmless because a word
  // runs on to the next digit, '.' or ','.
  for (char16_t& c : s) {
    if (c == u'd' || c == kCyrDe)
      c = u'z';
    else if (c == u'e')
      c = u' ';
    else if (c == kCyrGhe)
      c = u'y';
  }
  double years = 0, months = 0, weeks = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    while (pos < s.size() && !(s[pos] >= u'0' && s[pos] <= u'9')) ++pos;
    if (pos >= s.size()) break;
    double number = 0;
    const size_t used = platform::ReadDecimalNumber(std::u16string_view(s).substr(pos), &number);
    // Moves on by at least one character, so the loop ends even if the number reader takes
    // nothing.
    pos += used ? used : 1;
    // The word: blanks skipped, then everything up to a digit, '.' or ','.
    size_t word = pos;
    while (word < s.size() && (s[word] == u' ' || s[word] == u'\t')) ++word;
    size_t wordEnd = word;
    while (wordEnd < s.size() && !((s[wordEnd] >= u'0' && s[wordEnd] <= u'9') || s[wordEnd] == u'.' ||
                                   s[wordEnd] == u','))
      ++wordEnd;
    const bool valid = std::isfinite(number) && number != 0.0;
    if (wordEnd == word) {
      // A last number without a unit counts as minutes; any other stops the reading.
      if (valid && word >= s.size()) minutes += number;
      break;
    }
    pos = wordEnd;
    // A zero or non-finite number is dropped together with its word, and reading goes on behind
    // it.
    if (!valid) continue;
    const char16_t first = s[word];
    const char16_t second = word + 1 < wordEnd ? s[word + 1] : 0;
    if (first == u'z')
      days += number;
    else if (first == u'w' || first == kCyrEn)
      weeks += number;
    else if (first == u'h' || first == kCyrChe)
      hours += number;
    else if (first == u'y')
      years += number;
    else if ((first == u'm' || first == kCyrEm) && (second == u'o' || second == kCyrIe))
      months += number;
    else if (first == u's' || first == kCyrEs)
      seconds += number;
    else
      minutes += number;
  }
  // A year counts as 365 days and a month as 30, since a span has no calendar date to measure them
  // from.
  double total = years * 365 + months * 30 + weeks * 7 + days + hours / 24 + minutes / 1440 + seconds / 86400;
  if (!(total > 0)) total = 0;
  return COleDateTimeSpan(total);
}

// The count and the word are joined without a blank, so the words have to bring their own. Counts
// below 2 take the singular.
void AppendCountText(int n, CString& text, LPCTSTR singular, LPCTSTR plural) {
  if (!text.IsEmpty()) text += u", ";
  const std::string digits = std::to_string(n);
  text += CString(std::u16string(digits.begin(), digits.end()));
  text += n < 2 ? singular : plural;
}

// Splits the span from the largest unit down and writes the parts that are not zero. With days and
// weeks in use, 9.5 days become 1 week, 2 days and 12 hours. Zero, negative and NaN spans give an
// empty text, as does a span whose parts all come out as zero.
CString FormatDuration(double days, BOOL useDays, BOOL useWeeks, BOOL secondsOnlyAlone, BOOL showSeconds,
                       int shortAfter) {
  CString text;
  if (!(days > 0)) return text;
  const DateTexts& t = Texts();
  // No span is longer than dates can hold (years 100 to 9999), which also
  // keeps every count below within an int.
  double d = std::min(days, platform::kMaxOleDate - platform::kFirstOleDay);
  int weeks = 0;
  int wholeDays = 0;
  if (useDays && useWeeks && d >= 7) {
    weeks = static_cast<int>(std::floor(d * (1.0 / 7.0)));
    d -= 7.0 * weeks;
  }
  if (d >= 1) {
    wholeDays = static_cast<int>(std::floor(d));
    d -= wholeDays;
  }
  // The rest as a time of day, to the nearest second.
  const long long rest = std::llround(d * 86400.0);
  int hours = static_cast<int>(rest / 3600);
  const int minutes = static_cast<int>(rest % 3600 / 60);
  const int seconds = showSeconds ? static_cast<int>(rest % 60) : 0;
  // For example 0.999999 days is 86399.9 seconds, which rounds to 86400 and would otherwise show
  // as 24 hours.
  if (hours >= 24) {  // a rest that rounds up to a whole day
    hours -= 24;
    ++wholeDays;
  }
  // Without days the whole days go into the hours, so 2.5 days become 60 hours. Weeks were not
  // split off in this case, because that needs useDays as well.
  if (!useDays) {
    hours += 24 * wholeDays;
    wholeDays = 0;
  }
  const int parts[kUnitCount] = {weeks, wholeDays, hours, minutes, seconds};
  int shown = 0;
  for (int part : parts)
    if (part > 0) ++shown;
  // Seconds count towards the limit even when secondsOnlyAlone leaves them out below. A shortAfter
  // of 0 keeps the long words.
  const bool shortForm = shortAfter >= 1 && shown > shortAfter;
  for (int unit = kWeek; unit <= kMinute; ++unit) {
    if (parts[unit] <= 0) continue;
    if (shortForm)
      AppendCountText(parts[unit], text, t.shortWord[unit], t.shortWord[unit]);
    else
      AppendCountText(parts[unit], text, t.single[unit], t.plural[unit]);
  }
  // With secondsOnlyAlone the seconds appear only if no larger unit was written, so 45 seconds are
  // shown but the 5 of 1 minute 5 seconds are not.
  if (showSeconds && seconds > 0 && (!secondsOnlyAlone || text.IsEmpty())) {
    if (shortForm)
      AppendCountText(seconds, text, t.shortWord[kSecond], t.shortWord[kSecond]);
    else
      AppendCountText(seconds, text, t.single[kSecond], t.plural[kSecond]);
  }
  return text;
}

// Hours and minutes only: 1.5 days become 36 hours, and 30 seconds give an empty text.
CString FormatTimeSpan(double days) { return FormatDuration(days, FALSE, FALSE, FALSE, FALSE, 0); }

CString FormatDaysText(int n) {
  const DateTexts& t = Texts();
  CString text;
  // The resource texts are the format strings here, so each translation must keep a placeholder
  // that fits one int. Zero and negative counts use the plain form and are passed with their sign.
  text.Format(n > 0 ? t.inNDays.GetString() : t.nDays.GetString(), n);
  return text.Left(63);
}

// A group word needs an exact match of the mask; any other mask is listed from Sunday on. Mask 10
// (2 + 8) lists Sunday and Tuesday, and mask 0 gives an empty text.
CString FormatDayMask(int mask, BOOL useGroupWords) {
  const DateTexts& t = Texts();
  if (useGroupWords) {
    if (mask == DAYMASK_WEEKDAYS) return t.maskWeekday;
    if (mask == DAYMASK_WEEKEND) return t.maskWeekend;
    if (mask == DAYMASK_EVERY_DAY) return t.maskDay;
  }
  CString text;
  for (int day = 1; day <= 7; ++day) {
    if (!(mask & DayOfWeekToMask(day))) continue;
    if (!text.IsEmpty()) text += u", ";
    text += t.shortDayName[day];
  }
  return text;
}

// Values 1 to 4 pick the first four texts; everything else, 0 and negative values included, picks
// the fifth.
CString GetInstanceText(int n) { return Texts().instance[n >= 1 && n <= 4 ? n - 1 : 4]; }

CString GetMonthName(int month) { return month >= 1 && month <= 12 ? Texts().monthName[month] : CString(); }

// Returns a pointer into the cache, which the caller must not free or keep across
// ResetDateTextCaches; null for a day outside 1 to 7.
LPCTSTR GetDayName(int day, BOOL abbreviated) {
  if (day < 1 || day > 7) return nullptr;
  const DateTexts& t = Texts();
  return abbreviated ? t.shortDayName[day].GetString() : t.dayName[day].GetString();
}

LPCTSTR GetYesterdayText() { return Texts().yesterday.GetString(); }
LPCTSTR GetTodayText() { return Texts().today.GetString(); }
LPCTSTR GetTomorrowText() { return Texts().tomorrow.GetString(); }

CString GetTimeFormatNoSeconds() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_timeFormatBuilt) return g_timeFormat;
  std::u16string format, separator;
  platform::GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, &format);
  platform::GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_STIME, &separator);
  CString text(format);
  if (!separator.empty()) {
    const CString sep(separator);
    // One separator has to go with the seconds. In "HH:mm:ss" the last pattern, ":s", matches and
    // leaves "HH:mms", and the Remove below takes the other 's'. Only the first pattern found is
    // cut, so the remaining separators stay.
    for (const CString& cut : {sep + u"s" + sep, CString(u"s") + sep, sep + u"s"}) {
      const int at = text.Find(cut);
      if (at >= 0) {
        text.Delete(at, cut.GetLength());
        break;
      }
    }
  }
  // Any "ss" left (a separator-less picture) goes too.
  text.Remove(u's');
  g_timeFormat = text;
  g_timeFormatBuilt = true;
  return g_timeFormat;
}

// Sunday is 2 and Saturday 128; bit 0 is not used, and a day out of range gives 0, which matches
// no mask.
int DayOfWeekToMask(int day) { return day >= 1 && day <= 7 ? 2 << (day - 1) : 0; }

// The term (M - 14) / 12 relies on division truncating towards zero: it is -1 for January and
// February and 0 otherwise, which counts these two months to the year before and puts the leap day
// at its end. 1 January 2000 gives 2451545.
LONG GetJulianDay(int year, int month, int day) {
  const LONG Y = year;
  const LONG M = static_cast<SHORT>(month);
  const LONG D = static_cast<SHORT>(day);
  return (1461 * (Y + 4800 + (M - 14) / 12)) / 4 + (367 * (M - 2 - 12 * ((M - 14) / 12))) / 12 -
         (3 * ((Y + 4900 + (M - 14) / 12) / 100)) / 4 + D - 32075;
}

// The ISO 8601 week, Monday first whatever the locale says. J % 7 is 0 on a Monday, so all days of
// a week share one value of d4. Days around New Year may belong to a week of the neighbouring
// year: 1 January 2000 has d4 = 1093 and d1 = 363, which is week 52.
int GetWeekNumber(int year, int month, int day) {
  const LONG J = GetJulianDay(year, month, day);
  const LONG d4 = (J + 31741 - (J % 7)) % 146097 % 36524 % 1461;
  // L is 1 only for d4 = 1460, the extra day of a four-year cycle. It makes d1 365 and the week
  // 53; without it the day would wrap to week 1.
  const LONG L = d4 / 1460;
  const LONG d1 = ((d4 - L) % 365) + L;
  return static_cast<int>(d1 / 7 + 1);
}

BOOL IsLeapYear(int year) { return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? TRUE : FALSE; }

int GetDaysInMonth(int year, int month) {
  static const int kDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  if (month < 1 || month > 12) return 0;
  return kDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

DATE AddWeeks(DATE date, int weeks) { return date + 7.0 * weeks; }

// Expects a month from 1 to 12. Both / and % truncate towards zero, so the sum lies between -10
// and 23 and one correction by 12 is enough. The day is cut to the length of the new month: 31
// January 2024 less 11 months goes to month -10, then to February 2023, day 28.
void AddMonthsToYMD(int& year, int& month, int& day, int months) {
  year += months / 12;
  month += months % 12;
  if (month > 12) {
    month -= 12;
    ++year;
  } else if (month < 1) {
    month += 12;
    --year;
  }
  const int length = GetDaysInMonth(year, month);
  if (day > length) day = length;
}

// Keeps the time of day to the second; a date that can't be split into its parts comes back
// unchanged.
DATE AddMonths(DATE date, int months) {
  platform::DateParts parts;
  if (!DateParts(date, &parts)) return date;
  AddMonthsToYMD(parts.year, parts.month, parts.day, months);
  return MakeDate(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second);
}

// Goes through the months so that 29 February becomes the 28th in a year without a leap day.
DATE AddYears(DATE date, int years) { return AddMonths(date, 12 * years); }

// Either pointer may be null. FALSE has two meanings: for a bad date nothing is written, but with
// an unknown first day the range is still written, for a week that starts on Monday.
BOOL GetWeekRange(DATE date, DATE* start, DATE* end) {
  bool known = false;
  const int first = FirstDayOfWeek(&known);  // 0 = Monday .. 6 = Sunday
  platform::DateParts parts;
  if (!DateParts(date, &parts)) return FALSE;
  const int firstDow = (first + 1) % 7 + 1;  // in 1 = Sunday terms
  // Days since the week began; the + 7 keeps it from going negative. With Monday first (2), a
  // Sunday (1) gives 6.
  const int back = (parts.dayOfWeek - firstDow + 7) % 7;
  const DATE day = MakeDate(parts.year, parts.month, parts.day, 0, 0, 0);
  // OLE dates before 30 December 1899 do not run evenly (-1.25 is 6:00 on the 29th), so days are
  // added and subtracted in the linear form.
  const DATE s = platform::OleDateFromLinear(platform::OleDateToLinear(day) - back);
  if (start) *start = s;
  // The end lies just under a tenth of a second before the next week starts, so it still falls on
  // the seventh day.
  if (end) *end = platform::OleDateFromLinear(platform::OleDateToLinear(s) + 6.999999);
  return known ? TRUE : FALSE;
}

// Slots 0 to 95 cover a day: slot 37 starts at 9:15 and ends at 9:30. The end of slot 95 wraps to
// 0:00 and is therefore smaller than its start.
COleDateTime QuarterHourToTime(int slot, BOOL end) {
  int hour = slot / 4;
  int minute = 15 * (slot % 4);
  if (end) {
    minute += 15;
    if (minute >= 60) {
      minute -= 60;
      ++hour;
    }
    if (hour >= 24) hour -= 24;
  }
  return COleDateTime((hour * 60 + minute) / 1440.0);
}

double GetTimePart(DATE date) { return date - std::floor(date); }

BOOL HasTimePart(DATE date) { return GetTimePart(date) > 1e-13 ? TRUE : FALSE; }

BOOL IsDateTimeDifferent(DATE a, DATE b) { return std::fabs(a - b) > ONE_SECOND ? TRUE : FALSE; }

// The precision is a number of decimals, held within 0 to 7, and the difference must exceed one
// whole unit of the last decimal: at 2, 1.00 and 1.005 count as equal, 1.00 and 1.02 do not.
BOOL IsDoubleDifferent(double a, double b, int precision) {
  static const double kTolerance[8] = {1.0, 0.1, 0.01, 0.001, 0.0001, 1e-05, 1e-06, 1e-07};
  if (precision < 0) precision = 0;
  if (precision > 7) precision = 7;
  return std::fabs(a - b) > kTolerance[precision] ? TRUE : FALSE;
}

CString TrimBlanks(const CString& text) {
  const std::u16string_view view = text.view();
  size_t first = 0, last = view.size();
  while (first < last && IsTrimmed(view[first])) ++first;
  while (last > first && IsTrimmed(view[last - 1])) --last;
  return CString(view.substr(first, last - first));
}

// Replaces the caller's string, so other copies of the old pointer become invalid. A null string
// is left alone and counts as success.
HRESULT MakeLowerBstr(BSTR* text) {
  if (text == nullptr || *text == nullptr) return S_OK;
  std::u16string lower(*text, SysStringLen(*text));
  platform::ToLowerInPlace(lower);
  BSTR copy = SysAllocStringLen(lower.data(), static_cast<UINT>(lower.size()));
  // The old string is freed only after the new one exists, so here the caller still has its text.
  if (copy == nullptr) return E_OUTOFMEMORY;
  SysFreeString(*text);
  *text = copy;
  return S_OK;
}
