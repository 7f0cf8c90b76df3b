/*
 * Converts between text and numbers, dates and booleans by the rules of a locale, reporting
 * failures as HRESULTs. Numeric text first becomes a ParsedNumber, which NumberToDouble or
 * NumberToInteger then turns into a value, so the locale's separators matter in one step only.
 * Date text is cut into tokens, the words are matched against the locale's names, and the loose
 * numbers are given the roles of day, month and year at the end. The Format functions build UTF-16
 * text that the VarBstr functions copy into a BSTR. Date words are cached across calls behind a
 * mutex.
 */
#include "platform/base/VarConvert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Bstr.h"
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/Utf.h"

namespace platform {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t LowerCase(char16_t c) { return ToLower(c); }

std::u16string Lower(std::u16string s) {
  ToLowerInPlace(s);
  return s;
}

// The separators of a locale, or false (E_INVALIDARG) for an unknown locale.
struct NumberSeparators {
  std::u16string decimal, thousand;
};

// Both lookups must succeed. Of the caller's flags only LOCALE_NOUSEROVERRIDE is passed on; the
// VAR_ flags mean nothing to a locale query.
bool SeparatorsOf(LCID lcid, ULONG flags, NumberSeparators* out) {
  const DWORD over = flags & LOCALE_NOUSEROVERRIDE;
  return GetLocaleString(lcid, LOCALE_SDECIMAL | over, &out->decimal) &&
         GetLocaleString(lcid, LOCALE_STHOUSAND | over, &out->thousand);
}

// A number read from text: either a radix integer (&H, &O) or decimal digits.
struct ParsedNumber {
  // Kept apart from the digits because each target type treats the sign differently: "-0" is valid
  // for an unsigned type, "-1" is not.
  bool negative = false;
  bool radix = false;
  ULONGLONG radixValue = 0;
  std::string digits;    // integer digits, no separators
  std::string fraction;  // digits after the decimal separator
  int exponent = 0;
  // Set even for "e0", since any exponent sends NumberToInteger through a double instead of the
  // exact path.
  bool hasExponent = false;
};

// An empty separator matches nothing; otherwise the scan in ParseNumber would accept it
// everywhere. The position may equal the length of the string but not exceed it, or compare
// throws.
bool StartsWith(const std::u16string& s, size_t at, const std::u16string& what) {
  return !what.empty() && s.compare(at, what.size(), what) == 0;
}

// Reads blanks, an optional sign, the number and blanks again, and the whole text must be used up.
// The sign has to touch the number: "- 5" is a type mismatch. On failure the ParsedNumber may be
// half filled, so callers check the result before using it.
HRESULT ParseNumber(LPCOLESTR text, LCID lcid, ULONG flags, ParsedNumber* n) {
  if (text == nullptr) return DISP_E_TYPEMISMATCH;
  NumberSeparators sep;
  if (!SeparatorsOf(lcid, flags, &sep)) return E_INVALIDARG;
  const std::u16string s(text);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) n->negative = s[i++] == u'-';
  if (i + 1 < s.size() && s[i] == u'&' && (LowerCase(s[i + 1]) == u'h' || LowerCase(s[i + 1]) == u'o')) {
    const unsigned base = LowerCase(s[i + 1]) == u'h' ? 16 : 8;
    i += 2;
    size_t start = i;
    for (; i < s.size(); ++i) {
      unsigned digit;
      const char16_t c = LowerCase(s[i]);
      if (IsDigit(c)) digit = c - u'0';
      else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      else break;
      if (digit >= base) break;
      // Tested before multiplying, as unsigned arithmetic would wrap silently. With base 16, a
      // seventeenth significant hex digit is refused here.
      if (n->radixValue > (std::numeric_limits<ULONGLONG>::max() - digit) / base) return DISP_E_OVERFLOW;
      n->radixValue = n->radixValue * base + digit;
    }
    // A bare "&H" has no digits and is not a zero.
    if (i == start) return DISP_E_TYPEMISMATCH;
    n->radix = true;
  } else {
    // A thousands separator of no-break space also matches a plain blank.
    const bool blankGroups = sep.thousand == u"\u00A0";
    for (; i < s.size(); ++i) {
      if (IsDigit(s[i])) {
        // Digits stay text, so a long integer loses nothing before the target type is known.
        n->digits += (char)s[i];
      } else if (!n->digits.empty() && StartsWith(s, i, sep.thousand) && sep.thousand != sep.decimal &&
                 i + sep.thousand.size() < s.size() && IsDigit(s[i + sep.thousand.size()])) {
        // One less than the length, because the loop adds the last step itself.
        i += sep.thousand.size() - 1;
      } else if (!n->digits.empty() && blankGroups && s[i] == u' ' && i + 1 < s.size() && IsDigit(s[i + 1])) {
        continue;
      } else {
        break;
      }
    }
    if (StartsWith(s, i, sep.decimal)) {
      i += sep.decimal.size();
      while (i < s.size() && IsDigit(s[i])) n->fraction += (char)s[i++];
    }
    // One side of the decimal separator may be empty, so "5." and ".5" are numbers, but a
    // separator alone is not.
    if (n->digits.empty() && n->fraction.empty()) return DISP_E_TYPEMISMATCH;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
      size_t j = i + 1;
      bool negativeExp = false;
      if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) negativeExp = s[j++] == u'-';
      if (j >= s.size() || !IsDigit(s[j])) return DISP_E_TYPEMISMATCH;
      long exp = 0;
      // Clamped at 100000, far past the range of a double, so that a long run of exponent digits
      // cannot overflow the long.
      for (; j < s.size() && IsDigit(s[j]); ++j) exp = std::min(exp * 10 + (s[j] - u'0'), 100000L);
      n->exponent = (int)(negativeExp ? -exp : exp);
      n->hasExponent = true;
      i = j;
    }
  }
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i == s.size() ? S_OK : DISP_E_TYPEMISMATCH;
}

HRESULT NumberToDouble(const ParsedNumber& n, double* out) {
  if (n.radix) {
    *out = n.negative ? -(double)n.radixValue : (double)n.radixValue;
    return S_OK;
  }
  // Rebuilt with '.' whatever the locale used, since from_chars knows no other separator.
  // "1.234,5" in a locale with a decimal comma arrives here as "1234.5e0".
  std::string text = (n.digits.empty() ? "0" : n.digits) + "." + n.fraction + "e" + std::to_string(n.exponent);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow is an error; a value too small to hold is zero.
    if (n.exponent > 0) return DISP_E_OVERFLOW;
    value = 0;
  } else if (result.ec != std::errc() || !std::isfinite(value)) {
    return DISP_E_OVERFLOW;
  }
  *out = n.negative ? -value : value;
  return S_OK;
}

// Integers: exact for plain digit strings, rounded half to even otherwise.
HRESULT NumberToInteger(const ParsedNumber& n, LONGLONG min, LONGLONG max, ULONGLONG radixBits, LONGLONG* out) {
  if (n.radix) {
    // Radix constants are bit patterns of the target type (&HFFFFFFFF is -1 as a LONG).
    if (n.radixValue > radixBits) return DISP_E_OVERFLOW;
    // For the 64-bit mask this cast alone gives the bit pattern, so sixteen F digits become -1.
    LONGLONG v = (LONGLONG)n.radixValue;
    // The pattern is read as signed only when it exceeds the target's maximum. &HFFFFFFFF is above
    // the LONG maximum and becomes -1; for a ULONG the maximum equals the mask, so it stays
    // 4294967295.
    if (radixBits == 0xFFFFFFFFull && v > max) v = (LONGLONG)(LONG)(DWORD)v;
    if (radixBits == 0xFFFFull && v > max) v = (LONGLONG)(SHORT)(WORD)v;
    // The sign applies after the pattern is read: "-&HFFFF" as a SHORT is 1, and "-&H8000" would
    // be 32768, which the next test refuses.
    if (n.negative) v = -v;
    if (v < min || v > max) return DISP_E_OVERFLOW;
    *out = v;
    return S_OK;
  }
  // "12.00" still counts as an integer and keeps the exact path. A double would round
  // 9007199254740993, which needs more than 53 bits.
  bool allZeroFraction = true;
  for (char c : n.fraction) allZeroFraction &= c == '0';
  if (!n.hasExponent && allZeroFraction) {
    // Exact: accumulate as an unsigned magnitude.
    ULONGLONG magnitude = 0;
    for (char c : n.digits) {
      if (magnitude > (std::numeric_limits<ULONGLONG>::max() - (c - '0')) / 10) return DISP_E_OVERFLOW;
      magnitude = magnitude * 10 + (c - '0');
    }
    if (n.negative) {
      // A signed type reaches one further below zero than above, so max + 1 is allowed: "-32768"
      // fits a SHORT. That magnitude is mapped to min directly, because for 64 bits it could not
      // be negated as a LONGLONG. With min at 0 only "-0" passes.
      if (magnitude > (ULONGLONG)max + 1 || (min == 0 && magnitude != 0)) return DISP_E_OVERFLOW;
      *out = magnitude == (ULONGLONG)max + 1 ? min : -(LONGLONG)magnitude;
    } else {
      if (magnitude > (ULONGLONG)max) return DISP_E_OVERFLOW;
      *out = (LONGLONG)magnitude;
    }
    return S_OK;
  }
  double value;
  HRESULT hr = NumberToDouble(n, &value);
  if (FAILED(hr)) return hr;
  // Rounding comes before the range test, so for a SHORT "32767.4" gives 32767 and "32767.5"
  // overflows. "2.5" gives 2 and "3.5" gives 4.
  value = std::nearbyint(value);  // the default rounding mode: half to even
  // The largest LONGLONG turns into 2^63 as a double, so comparing with max would let 2^63 itself
  // through; the second test keeps it out of the cast.
  if (!(value >= (double)min && value <= (double)max) || (max == std::numeric_limits<LONGLONG>::max() &&
                                                         value >= 9223372036854775808.0)) {
    return DISP_E_OVERFLOW;
  }
  *out = (LONGLONG)value;
  return S_OK;
}

// The work is done in LONGLONG for all widths, and the range test makes the final cast lossless.
// The output is left untouched on failure. The last argument is the mask of bits a radix constant
// may use.
template <typename T>
HRESULT ReadInteger(LPCOLESTR text, LCID lcid, ULONG flags, T* out, LONGLONG min, LONGLONG max, ULONGLONG bits) {
  if (out == nullptr) return E_POINTER;
  ParsedNumber n;
  HRESULT hr = ParseNumber(text, lcid, flags, &n);
  if (FAILED(hr)) return hr;
  LONGLONG v;
  hr = NumberToInteger(n, min, max, bits, &v);
  if (SUCCEEDED(hr)) *out = (T)v;
  return hr;
}

// ---- Dates ----

struct DateToken {
  enum Kind { kNumber, kWord, kSeparator } kind;
  // Kept beside the value because the count of digits carries meaning: "0024" is a full year and
  // "24" a short one.
  std::u16string text;
  int value = 0;  // numbers only (clamped)
};

bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != 0xA0);
}

// Blanks separate tokens and are dropped, and other signs become separators of one unit each.
// Words are lower-cased here to match the lower-cased names in DateWords. A change from digits to
// letters also ends a token, so "06T10" gives three.
std::vector<DateToken> Tokenize(const std::u16string& s) {
  std::vector<DateToken> tokens;
  for (size_t i = 0; i < s.size();) {
    if (IsBlank(s[i])) {
      ++i;
      continue;
    }
    DateToken t{DateToken::kSeparator, u""};
    if (IsDigit(s[i])) {
      t.kind = DateToken::kNumber;
      while (i < s.size() && IsDigit(s[i])) {
        // The clamp keeps the next multiplication within an int however long the run of digits is.
        t.value = std::min(t.value * 10 + (s[i] - u'0'), 1000000);
        t.text += s[i++];
      }
    } else if (IsLetter(s[i])) {
      t.kind = DateToken::kWord;
      while (i < s.size() && IsLetter(s[i])) t.text += LowerCase(s[i++]);
    } else {
      t.text = s[i++];
    }
    tokens.push_back(t);
  }
  return tokens;
}

struct DateWords {
  std::vector<std::u16string> months[12];
  std::vector<std::u16string> days;
  std::u16string am, pm;
  std::u16string dateSeparator, timeSeparator;
  int order = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
};

// Only the date order is required; the other lookups may fail and leave their words out. An empty
// AM or PM text is harmless because word tokens have at least one letter.
bool LoadDateWords(LCID lcid, ULONG flags, DateWords* w) {
  const DWORD over = flags & LOCALE_NOUSEROVERRIDE;
  std::u16string text;
  if (!GetLocaleString(lcid, LOCALE_IDATE | over, &text)) return false;
  w->order = text.empty() ? 0 : text[0] - u'0';
  GetLocaleString(lcid, LOCALE_SDATE | over, &w->dateSeparator);
  GetLocaleString(lcid, LOCALE_STIME | over, &w->timeSeparator);
  GetLocaleString(lcid, LOCALE_S1159 | over, &w->am);
  GetLocaleString(lcid, LOCALE_S2359 | over, &w->pm);
  w->am = Lower(w->am);
  w->pm = Lower(w->pm);
  // English names are added for each locale, so "May" is understood next to the local name.
  for (LCID source : {lcid, (LCID)LCID_EN_US}) {
    for (int m = 0; m < 12; ++m) {
      for (LCTYPE base : {LOCALE_SMONTHNAME1, LOCALE_SABBREVMONTHNAME1}) {
        if (GetLocaleString(source, (base + m) | over, &text)) w->months[m].push_back(Lower(text));
      }
    }
    for (int d = 0; d < 7; ++d) {
      for (LCTYPE base : {LOCALE_SDAYNAME1, LOCALE_SABBREVDAYNAME1}) {
        if (GetLocaleString(source, (base + d) | over, &text)) w->days.push_back(Lower(text));
      }
    }
  }
  // Inflected month names ("22 декабря") and dotted abbreviations ("Dez.") read as the month too.
  SYSTEMTIME st{2000, 1, 0, 1, 0, 0, 0, 0};
  for (int m = 0; m < 12; ++m) {
    st.wMonth = (WORD)(m + 1);
    if (FormatDateString(lcid, over, st, u"d MMMM", &text)) {
      // Day 1 exists in each month, and what follows the first blank is the name in the form used
      // beside a day number.
      const size_t blank = text.find(u' ');
      if (blank != std::u16string::npos) w->months[m].push_back(Lower(text.substr(blank + 1)));
    }
  }
  return true;
}

// The date words of a locale, built once per locale: reading a dataset parses
// a date in many of its fields. Keyed by the locale the number resolves to
// (its name and language number), so a change of the user's locale or of the
// test locale gets that locale's words.
std::shared_ptr<const DateWords> DateWordsOf(LCID lcid, ULONG flags) {
  const DWORD over = flags & LOCALE_NOUSEROVERRIDE;
  std::u16string name, language;
  if (!GetLocaleString(lcid, LOCALE_SNAME | over, &name) || !GetLocaleString(lcid, LOCALE_ILANGUAGE | over, &language))
    return nullptr;
  // The suffix keeps words loaded without the user's overrides apart from those loaded with them.
  const std::u16string key = name + u'|' + language + (over ? u"|fixed" : u"");
  static std::mutex lock;
  static std::map<std::u16string, std::shared_ptr<const DateWords>> cache;
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  // Built without holding the lock, so a slow load does not block other locales. Two threads may
  // build the same words; emplace keeps the first entry and both get that one. A failed load is
  // not cached.
  auto words = std::make_shared<DateWords>();
  if (!LoadDateWords(lcid, flags, words.get())) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  return cache.emplace(key, std::move(words)).first->second;
}

// Returns 1 to 12, or 0 when the word is no month, which ParseDate uses directly as its condition.
int MonthOfWord(const DateWords& w, const std::u16string& word) {
  for (int m = 0; m < 12; ++m) {
    for (const std::u16string& name : w.months[m]) {
      if (!name.empty() && name == word) return m + 1;
    }
  }
  return 0;
}

bool IsDayWord(const DateWords& w, const std::u16string& word) {
  for (const std::u16string& name : w.days) {
    if (!name.empty() && name == word) return true;
  }
  return false;
}

bool IsDateSeparator(const DateWords& w, const std::u16string& s) {
  return s == u"/" || s == u"-" || s == u"." || s == u"," || s == w.dateSeparator;
}

// One or two digits fall in 1930 to 2029: "29" is 2029 and "30" is 1930. Longer text is taken
// literally.
int ExpandYear(const DateToken& t) {
  if (t.text.size() > 2) return t.value;
  return t.value < 30 ? 2000 + t.value : 1900 + t.value;
}

// Decides whether a number can only be a year: three or more digits, or a value no day reaches.
bool YearLike(const DateToken& t) { return t.text.size() >= 3 || t.value > 31; }

int CurrentYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

// Works in two passes. The first walks the tokens, settling the time, the marker and a named month
// at once and collecting other numbers in order. The second gives those numbers their roles by how
// many there are, whether a month was named and the locale's order. Neither pass swaps day and
// month when one is out of range; the parts go as they stand to OleDateFromParts, whose refusal is
// a type mismatch.
HRESULT ParseDate(const std::u16string& s, LCID lcid, ULONG flags, DATE* out) {
  const std::shared_ptr<const DateWords> words = DateWordsOf(lcid, flags);
  if (words == nullptr) return E_INVALIDARG;
  const DateWords& w = *words;
  const std::vector<DateToken> tokens = Tokenize(s);
  std::vector<DateToken> numbers;
  // An hour of -1 means no time was read, which differs from midnight.
  int month = 0, hour = -1, minute = 0, second = 0;
  int marker = 0;  // 1 = AM, 2 = PM
  auto isTimeSep = [&](size_t i) {
    return i < tokens.size() && tokens[i].kind == DateToken::kSeparator &&
           (tokens[i].text == u":" || tokens[i].text == w.timeSeparator);
  };
  auto isNumber = [&](size_t i) { return i < tokens.size() && tokens[i].kind == DateToken::kNumber; };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const DateToken& t = tokens[i];
    if (t.kind == DateToken::kNumber) {
      // A number followed by a time separator and another number starts a time. This is tested
      // before the number is collected, so hours and minutes do not end up among the date parts.
      if (isTimeSep(i + 1) && isNumber(i + 2)) {
        if (hour >= 0 || t.text.size() > 2) return DISP_E_TYPEMISMATCH;
        hour = t.value;
        minute = tokens[i + 2].value;
        if (tokens[i + 2].text.size() > 2) return DISP_E_TYPEMISMATCH;
        i += 2;
        if (isTimeSep(i + 1) && isNumber(i + 2)) {
          second = tokens[i + 2].value;
          if (tokens[i + 2].text.size() > 2) return DISP_E_TYPEMISMATCH;
          i += 2;
          // Fractions of a second are read and dropped.
          if (i + 2 < tokens.size() && (tokens[i + 1].text == u"." || tokens[i + 1].text == u",") &&
              isNumber(i + 2) && (i + 3 == tokens.size() || tokens[i + 3].kind == DateToken::kWord)) {
            i += 2;
          }
        }
        continue;
      }
      numbers.push_back(t);
    } else if (t.kind == DateToken::kWord) {
      const bool am = t.text == w.am || t.text == u"am";
      const bool pm = t.text == w.pm || t.text == u"pm";
      if (am || pm) {
        if (marker != 0) return DISP_E_TYPEMISMATCH;
        marker = am ? 1 : 2;
        // "10 PM": the number before the marker is the hour.
        if (hour < 0 && !numbers.empty() && i > 0 && tokens[i - 1].kind == DateToken::kNumber) {
          hour = numbers.back().value;
          numbers.pop_back();
        }
      } else if (int m = MonthOfWord(w, t.text)) {
        if (month != 0) return DISP_E_TYPEMISMATCH;
        month = m;
        if (i + 1 < tokens.size() && tokens[i + 1].text == u".") ++i;  // "Dez."
      } else if (IsDayWord(w, t.text)) {
        if (i + 1 < tokens.size() && tokens[i + 1].text == u".") ++i;
      } else if (t.text == u"t" && !numbers.empty() && hour < 0 && isNumber(i + 1)) {
        // ISO's date-time separator.
      } else if (t.text == u"\u0433" && !numbers.empty()) {
        if (i + 1 < tokens.size() && tokens[i + 1].text == u".") ++i;  // Russian "г." after the year
      } else {
        return DISP_E_TYPEMISMATCH;
      }
    } else if (!IsDateSeparator(w, t.text)) {
      return DISP_E_TYPEMISMATCH;
    }
  }

  // These are the parts of the OLE day zero, 30 December 1899, which stands for a time without a
  // date.
  int year = 1899, day = 30;
  bool hasDate = true;
  const size_t n = numbers.size();
  if (month != 0) {
    if (n == 1) {
      // "May 2024" is the first of that month, and "May 5" is that day in the current year.
      if (YearLike(numbers[0])) {
        year = numbers[0].value, day = 1;
      } else {
        year = CurrentYear(), day = numbers[0].value;
      }
    } else if (n == 2) {
      if (YearLike(numbers[0])) {
        year = numbers[0].value, day = numbers[1].value;
      } else {
        day = numbers[0].value, year = ExpandYear(numbers[1]);
      }
    } else {
      return DISP_E_TYPEMISMATCH;
    }
  } else if (n == 0) {
    // No number and no named month leaves only a time to accept.
    if (hour < 0) return DISP_E_TYPEMISMATCH;
    hasDate = false, month = 12;
  } else if (n == 2) {
    year = CurrentYear();
    // "2024/3" is the first of March 2024. Otherwise the year is the current one and the locale
    // decides: "3/4" is 3 April with day first and 4 March with month first.
    if (YearLike(numbers[0])) {
      year = numbers[0].value, month = numbers[1].value, day = 1;
    } else if (w.order == 1) {
      day = numbers[0].value, month = numbers[1].value;
    } else {
      month = numbers[0].value, day = numbers[1].value;
    }
  } else if (n == 3) {
    // A leading year wins over the locale's order, so "2024-05-06" is 6 May everywhere.
    if (YearLike(numbers[0]) || w.order == 2) {
      year = ExpandYear(numbers[0]), month = numbers[1].value, day = numbers[2].value;
    } else if (w.order == 1) {
      day = numbers[0].value, month = numbers[1].value, year = ExpandYear(numbers[2]);
    } else {
      month = numbers[0].value, day = numbers[1].value, year = ExpandYear(numbers[2]);
    }
  } else {
    return DISP_E_TYPEMISMATCH;
  }

  if (hour < 0) {
    if (marker != 0) return DISP_E_TYPEMISMATCH;
    hour = 0;
  } else if (marker != 0) {
    if (hour < 1 || hour > 12) return DISP_E_TYPEMISMATCH;
    // The remainder turns 12 into 0 first, so 12 AM is hour 0 and 12 PM is hour 12.
    hour = hour % 12 + (marker == 2 ? 12 : 0);
  }
  if (flags & VAR_DATEVALUEONLY) hour = minute = second = 0;
  // Must come after the numbers are resolved, since it overwrites whatever date was read; a text
  // with both parts keeps its time on day zero.
  if ((flags & VAR_TIMEVALUEONLY) || !hasDate) year = 1899, month = 12, day = 30;
  if (!OleDateFromParts(year, month, day, hour, minute, second, out)) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

}  // namespace

// Without flags the value decides what is written: 1.0 gives a date, 0.5 a time, 1.5 both with a
// blank between, and 0.0 the time of midnight, so the text is not left empty.
HRESULT FormatOleDate(DATE date, LCID lcid, ULONG flags, std::u16string* out) {
  DateParts p;
  if (out == nullptr) return E_POINTER;
  if (!OleDateToParts(date, &p)) return E_INVALIDARG;
  // DateParts counts weekdays from 1, while SYSTEMTIME counts from 0 for Sunday.
  const SYSTEMTIME st{(WORD)p.year, (WORD)p.month, (WORD)(p.dayOfWeek - 1), (WORD)p.day,
                      (WORD)p.hour, (WORD)p.minute, (WORD)p.second, 0};
  const bool onEpochDay = p.year == 1899 && p.month == 12 && p.day == 30;
  const bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
  bool writeDate = !onEpochDay, writeTime = hasTime || onEpochDay;
  if (flags & VAR_DATEVALUEONLY) writeDate = true, writeTime = false;
  // Applied last, so the time wins if both flags are set.
  if (flags & VAR_TIMEVALUEONLY) writeDate = false, writeTime = true;
  const DWORD over = flags & LOCALE_NOUSEROVERRIDE;
  std::u16string dateText, timeText;
  if (writeDate && !FormatDateString(lcid, over | DATE_SHORTDATE, st, nullptr, &dateText)) return E_INVALIDARG;
  if (writeTime && !FormatTimeString(lcid, over, st, nullptr, &timeText)) return E_INVALIDARG;
  *out = dateText;
  if (writeDate && writeTime) *out += u' ';
  *out += timeText;
  return S_OK;
}

HRESULT FormatOleNumber(double value, LCID lcid, std::u16string* out) {
  std::u16string decimal;
  if (out == nullptr) return E_POINTER;
  if (!GetLocaleString(lcid, LOCALE_SDECIMAL, &decimal)) return E_INVALIDARG;
  char buffer[64];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. Large values switch to
  // an exponent, such as 1E+20, and no thousands separators are written.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);  // the C library writes '.' here: we never set a locale
  out->clear();
  for (const char* p = buffer; *p; ++p) {
    if (*p == '.') *out += decimal;
    else *out += (char16_t)*p;
  }
  return S_OK;
}

}  // namespace platform

using namespace platform;

HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DOUBLE* pdblOut) {
  if (pdblOut == nullptr) return E_POINTER;
  ParsedNumber n;
  HRESULT hr = ParseNumber(strIn, lcid, dwFlags, &n);
  return FAILED(hr) ? hr : NumberToDouble(n, pdblOut);
}

HRESULT VarR4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, FLOAT* pfltOut) {
  double value;
  if (pfltOut == nullptr) return E_POINTER;
  HRESULT hr = VarR8FromStr(strIn, lcid, dwFlags, &value);
  if (FAILED(hr)) return hr;
  // Tested before the cast, as a double outside the float range has no defined conversion. "1E39"
  // is refused here.
  if (std::fabs(value) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
  *pfltOut = (FLOAT)value;
  return S_OK;
}

HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut) {
  return ReadInteger(strIn, lcid, dwFlags, plOut, INT32_MIN, INT32_MAX, 0xFFFFFFFFull);
}

HRESULT VarI2FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, SHORT* psOut) {
  // The mask allows four significant hex digits, so &HFFFF is -1 and &H10000 overflows.
  return ReadInteger(strIn, lcid, dwFlags, psOut, INT16_MIN, INT16_MAX, 0xFFFFull);
}

HRESULT VarUI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, ULONG* pulOut) {
  return ReadInteger(strIn, lcid, dwFlags, pulOut, 0, UINT32_MAX, 0xFFFFFFFFull);
}

HRESULT VarI8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG64* pi64Out) {
  return ReadInteger(strIn, lcid, dwFlags, pi64Out, INT64_MIN, INT64_MAX, 0xFFFFFFFFFFFFFFFFull);
}

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut) {
  if (pdateOut == nullptr) return E_POINTER;
  // Null has to be caught before the call, which builds a string from the pointer. A lone number
  // such as "45000" is not read as a date serial; ParseDate reports a type mismatch for it.
  if (strIn == nullptr) return DISP_E_TYPEMISMATCH;
  return ParseDate(strIn, lcid, dwFlags, pdateOut);
}

namespace {

// The caller owns the BSTR and releases it with SysFreeString. If the allocation fails, the output
// is null.
HRESULT ToBstr(const std::u16string& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), (UINT)text.size());
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
  if (pbstrOut == nullptr) return E_POINTER;
  std::u16string text;
  HRESULT hr = FormatOleDate(dateIn, lcid, dwFlags, &text);
  return FAILED(hr) ? hr : ToBstr(text, pbstrOut);
}

HRESULT VarBstrFromR8(DOUBLE dblIn, LCID lcid, ULONG, BSTR* pbstrOut) {
  if (pbstrOut == nullptr) return E_POINTER;
  std::u16string text;
  HRESULT hr = FormatOleNumber(dblIn, lcid, &text);
  return FAILED(hr) ? hr : ToBstr(text, pbstrOut);
}

HRESULT VarBstrFromI8(LONG64 i64In, LCID, ULONG, BSTR* pbstrOut) {
  if (pbstrOut == nullptr) return E_POINTER;
  const std::string digits = std::to_string(i64In);
  // The digits and sign are ASCII, so widening each char gives valid UTF-16. No locale takes part.
  return ToBstr(std::u16string(digits.begin(), digits.end()), pbstrOut);
}

HRESULT VarBstrFromI4(LONG lIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
  return VarBstrFromI8(lIn, lcid, dwFlags, pbstrOut);
}

HRESULT VarBstrFromBool(VARIANT_BOOL boolIn, LCID, ULONG dwFlags, BSTR* pbstrOut) {
  if (pbstrOut == nullptr) return E_POINTER;
  // Any nonzero value counts as true. The words are English in every locale and are the ones
  // VarBoolFromStr accepts; the numeric form is -1, the value of VARIANT_TRUE.
  if (dwFlags & VARIANT_ALPHABOOL) return ToBstr(boolIn ? u"True" : u"False", pbstrOut);
  return ToBstr(boolIn ? u"-1" : u"0", pbstrOut);
}

HRESULT VarBoolFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, VARIANT_BOOL* pboolOut) {
  if (pboolOut == nullptr) return E_POINTER;
  if (strIn == nullptr) return DISP_E_TYPEMISMATCH;
  std::u16string text(strIn);
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  while (!text.empty() && IsBlank(text.front())) text.erase(0, 1);
  // The words are compared before any locale is consulted, so " TRUE " succeeds even with an
  // unknown one.
  text = Lower(text);
  if (text == u"true" || text == u"#true#") {
    *pboolOut = VARIANT_TRUE;
    return S_OK;
  }
  if (text == u"false" || text == u"#false#") {
    *pboolOut = VARIANT_FALSE;
    return S_OK;
  }
  double value;
  // Gets the untrimmed text, since ParseNumber skips blanks itself. "0.0" is false, "-1" is true,
  // and a word such as "yes" returns the type mismatch.
  HRESULT hr = VarR8FromStr(strIn, lcid, dwFlags, &value);
  if (FAILED(hr)) return hr;
  *pboolOut = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
