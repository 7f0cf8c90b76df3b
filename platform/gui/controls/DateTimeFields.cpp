/*
 * Turns a date/time picture into a list of fields and does the picker's display and editing
 * arithmetic on plain SYSTEMTIME values. ParseDatePicture makes the list, which the picker control
 * keeps; FieldText writes one entry for the shown time, and FieldTexts tries out a field's values
 * so that the control can measure the widest. Edits go through StepField and TypeIntoField, which
 * work on a copy, pull the day into the month and normalize it before handing it back. Nothing is
 * kept between calls: the digits typed so far, the selected field and the range limits belong to
 * the control.
 */
#include "platform/gui/controls/DateTimeFields.h"

#include "platform/base/Locale.h"
#include "platform/gui/controls/ControlStyles.h"

#include <algorithm>
#include <tuple>

namespace platform::controls {
namespace {

// Case matters: M is the month and m the minute, h the 12-hour and H the 24-hour clock. Only for d
// does the run length change the kind.
DateField::Kind KindOf(char16_t letter, size_t count) {
  switch (letter) {
    case u'd': return count <= 2 ? DateField::kDay : DateField::kDayName;
    case u'M': return DateField::kMonth;
    case u'y': return DateField::kYear;
    case u'h': return DateField::kHour12;
    case u'H': return DateField::kHour24;
    case u'm': return DateField::kMinute;
    case u's': return DateField::kSecond;
    case u't': return DateField::kAmPm;
    default: return DateField::kLiteral;
  }
}

// GetLocaleInfo gives 0 when it fails or the text does not fit the buffer, and then the fallback
// is used.
std::u16string LocaleItem(LCTYPE type, const char16_t* fallback) {
  TCHAR buf[80] = {};
  return GetLocaleInfo(LOCALE_USER_DEFAULT, type, buf, 80) > 0 ? std::u16string(buf) : std::u16string(fallback);
}

// The remainder is taken twice because % keeps the sign of a negative value: Wrap(0, 1, 12) has -1
// % 12 = -1, then (-1 + 12) % 12 = 11, so 12.
int Wrap(int value, int low, int high) {
  int span = high - low + 1;
  return low + ((value - low) % span + span) % span;
}

}  // namespace

std::vector<DateField> ParseDatePicture(const std::u16string& picture) {
  std::vector<DateField> fields;
  // Joins neighbouring literal characters, quoted or not, into one entry, so "h:mm tt" gives five:
  // h, ":", mm, " ", tt.
  auto literal = [&](char16_t c) {
    if (fields.empty() || fields.back().kind != DateField::kLiteral) fields.push_back({DateField::kLiteral, u""});
    fields.back().picture += c;
  };
  for (size_t i = 0; i < picture.size();) {
    char16_t c = picture[i];
    // A quote without its partner takes the rest of the picture as text. An empty pair outside
    // quoted text adds nothing.
    if (c == u'\'') {
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != u'\'') {
          literal(picture[i]);
        } else if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
          literal(u'\'');
          ++i;
        } else {
          break;
        }
      }
      ++i;
      continue;
    }
    size_t j = i;
    while (j < picture.size() && picture[j] == c) ++j;
    DateField::Kind kind = KindOf(c, j - i);
    if (kind == DateField::kLiteral) {
      literal(c);
      ++i;
      continue;
    }
    fields.push_back({kind, picture.substr(i, j - i)});
    i = j;
  }
  return fields;
}

std::u16string DefaultDatePicture(DWORD style) {
  switch (style & (DTS_LONGDATEFORMAT | 0x0008)) {
    case DTS_LONGDATEFORMAT: return LocaleItem(LOCALE_SLONGDATE, u"dddd, MMMM dd, yyyy");
    case DTS_SHORTDATECENTURYFORMAT: {
      std::u16string p = LocaleItem(LOCALE_SSHORTDATE, u"M/d/yyyy");
      // Widens the first run of y whatever its length or place: "M/d/yy" becomes "M/d/yyyy".
      size_t at = p.find(u'y');
      if (at != std::u16string::npos) {
        size_t end = p.find_first_not_of(u'y', at);
        p.replace(at, (end == std::u16string::npos ? p.size() : end) - at, u"yyyy");
      }
      return p;
    }
    case 0x0008: return LocaleItem(LOCALE_STIMEFORMAT, u"h:mm:ss tt");
    default: return LocaleItem(LOCALE_SSHORTDATE, u"M/d/yyyy");
  }
}

std::u16string FieldText(const DateField& field, const SYSTEMTIME& st) {
  // Zeroed, so a time the formatting call refuses shows as empty text.
  TCHAR buf[80] = {};
  switch (field.kind) {
    case DateField::kLiteral: return field.picture;
    case DateField::kDay:
    case DateField::kDayName:
    case DateField::kMonth:
    case DateField::kYear:
      GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, field.picture.c_str(), buf, 80);
      return buf;
    default:
      GetTimeFormat(LOCALE_USER_DEFAULT, 0, &st, field.picture.c_str(), buf, 80);
      return buf;
  }
}

std::vector<std::u16string> FieldTexts(const DateField& field) {
  // A Saturday in a month of 31 days; one field varies from it at a time.
  const SYSTEMTIME base{2000, 1, 6, 1, 0, 0, 0, 0};
  std::vector<SYSTEMTIME> times;
  auto add = [&](auto set, int from, int to) {
    for (int v = from; v <= to; ++v) {
      SYSTEMTIME st = base;
      set(st, static_cast<WORD>(v));
      // Refreshes the day of the week, which would otherwise stay the base's Saturday.
      NormalizeSystemTime(&st);
      times.push_back(st);
    }
  };
  switch (field.kind) {
    case DateField::kLiteral: return {field.picture};
    case DateField::kDay: add([](SYSTEMTIME& st, WORD v) { st.wDay = v; }, 1, 31); break;
    case DateField::kDayName: add([](SYSTEMTIME& st, WORD v) { st.wDay = v; }, 1, 7); break;
    case DateField::kMonth: add([](SYSTEMTIME& st, WORD v) { st.wMonth = v; }, 1, 12); break;
    case DateField::kYear:
      add([](SYSTEMTIME& st, WORD v) { st.wYear = v; }, 2000, 2099);
      // Repeated digits cover a font where one digit is wider than the rest. For a two-digit year
      // they only repeat endings already listed, and the duplicate check below drops them.
      for (WORD year : {1601, 1999, 2222, 3333, 4444, 5555, 6666, 7777, 8888, 9999})
        add([](SYSTEMTIME& st, WORD v) { st.wYear = v; }, year, year);
      break;
    case DateField::kHour12:
    case DateField::kHour24:
    case DateField::kAmPm: add([](SYSTEMTIME& st, WORD v) { st.wHour = v; }, 0, 23); break;
    case DateField::kMinute: add([](SYSTEMTIME& st, WORD v) { st.wMinute = v; }, 0, 59); break;
    case DateField::kSecond: add([](SYSTEMTIME& st, WORD v) { st.wSecond = v; }, 0, 59); break;
  }
  std::vector<std::u16string> texts;
  for (const SYSTEMTIME& st : times) {
    std::u16string text = FieldText(field, st);
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
  }
  return texts;
}

// AM/PM counts as editable although TypeIntoField refuses it: it is changed by stepping.
bool IsEditable(DateField::Kind kind) { return kind != DateField::kLiteral && kind != DateField::kDayName; }

bool NormalizeSystemTime(SYSTEMTIME* st) {
  DATE d = 0;
  // The milliseconds are set aside because the trip through DATE does not carry them.
  WORD ms = st->wMilliseconds;
  if (!SystemTimeToVariantTime(st, &d) || !VariantTimeToSystemTime(d, st)) return false;
  st->wMilliseconds = ms;
  return true;
}

// The day of the week is left out, so a range limit or time whose caller did not fill it in still
// compares correctly.
int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  auto key = [](const SYSTEMTIME& s) {
    return std::make_tuple(s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds);
  };
  return key(a) < key(b) ? -1 : key(b) < key(a) ? 1 : 0;
}

SYSTEMTIME StepField(DateField::Kind kind, const SYSTEMTIME& st, int delta) {
  SYSTEMTIME t = st;
  switch (kind) {
    case DateField::kDay:
      // 31 January plus 1 is Wrap(32, 1, 31) = 1, and the month stays January.
      t.wDay = static_cast<WORD>(Wrap(t.wDay + delta, 1, platform::DaysInMonth(t.wYear, t.wMonth)));
      break;
    case DateField::kMonth: t.wMonth = static_cast<WORD>(Wrap(t.wMonth + delta, 1, 12)); break;
    case DateField::kYear: t.wYear = static_cast<WORD>(std::clamp(t.wYear + delta, 1601, 9999)); break;
    case DateField::kHour12:
    case DateField::kHour24: t.wHour = static_cast<WORD>(Wrap(t.wHour + delta, 0, 23)); break;
    case DateField::kMinute: t.wMinute = static_cast<WORD>(Wrap(t.wMinute + delta, 0, 59)); break;
    case DateField::kSecond: t.wSecond = static_cast<WORD>(Wrap(t.wSecond + delta, 0, 59)); break;
    // The direction is ignored, as either step swaps the halves of the day: 13 becomes 1, and 1
    // becomes 13.
    case DateField::kAmPm: t.wHour = static_cast<WORD>((t.wHour + 12) % 24); break;
    default: return st;
  }
  // A new month or year may be too short for the day: 31 January 2000 stepped to February becomes
  // the 29th, and 29 February 2000 stepped to 2001 the 28th.
  t.wDay = static_cast<WORD>(std::min<int>(t.wDay, platform::DaysInMonth(t.wYear, t.wMonth)));
  return NormalizeSystemTime(&t) ? t : st;
}

size_t FieldDigits(const DateField& field) {
  return field.kind == DateField::kYear && field.picture.size() > 2 ? 4 : 2;
}

// Gets all digits typed so far, not just the newest, and leaves *st alone on false. A value is
// complete at full length or when a further digit would pass the upper limit: month "1" waits,
// since 10 fits, but "2" is complete, since 20 does not.
bool TypeIntoField(const DateField& field, const std::u16string& digits, SYSTEMTIME* st, bool* complete) {
  *complete = false;
  if (digits.empty() || digits.size() > FieldDigits(field)) return false;
  int v = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  SYSTEMTIME t = *st;
  // The field's range and where its value goes.
  int low = 0, high = 59;
  WORD* slot = nullptr;
  switch (field.kind) {
    case DateField::kDay: low = 1, high = platform::DaysInMonth(t.wYear, t.wMonth), slot = &t.wDay; break;
    case DateField::kMonth: low = 1, high = 12, slot = &t.wMonth; break;
    case DateField::kHour24: high = 23, slot = &t.wHour; break;
    case DateField::kHour12: low = 1, high = 12; break;
    case DateField::kMinute: slot = &t.wMinute; break;
    case DateField::kSecond: slot = &t.wSecond; break;
    case DateField::kYear: {
      // A year takes effect once all its digits are typed; two digits stay in the shown century.
      if (digits.size() < FieldDigits(field)) return false;
      // With 2024 shown, "31" gives 2024 / 100 * 100 + 31 = 2031.
      v = FieldDigits(field) == 2 ? t.wYear / 100 * 100 + v : v;
      low = 1601, high = 9999, slot = &t.wYear;
      break;
    }
    default: return false;
  }
  // A lone "0" for a day or month fails here, but the control keeps it, so a following "5" arrives
  // as "05" and is taken.
  if (v < low || v > high) return false;
  // Only the 12-hour field has no slot, as its value needs converting: 12 % 12 = 0, so "12" gives
  // hour 0 in the morning and 12 in the afternoon.
  if (slot) *slot = static_cast<WORD>(v);
  else t.wHour = static_cast<WORD>(v % 12 + (t.wHour >= 12 ? 12 : 0));  // the 12-hour clock keeps the half of the day
  if (field.kind == DateField::kYear) high = 0;  // a year is full once typed
  t.wDay = static_cast<WORD>(std::min<int>(t.wDay, platform::DaysInMonth(t.wYear, t.wMonth)));
  if (!NormalizeSystemTime(&t)) return false;
  *st = t;
  *complete = digits.size() >= FieldDigits(field) || v * 10 > high;
  return true;
}

}  // namespace platform::controls
