/*
 * Converts between numbers and UTF-16 text, whatever locale the process has set. wcstod skips
 * blanks and measures the string, then ReadDecimalNumber checks the syntax and has strtod_l
 * compute the value; the count it returns becomes the end pointer. PaddedNumber works alone in the
 * other direction.
 */
#include "platform/base/NumberText.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Created on the first call and kept, so later calls reuse one handle.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

}  // namespace

namespace platform {

std::u16string PaddedNumber(int value, int width) {
  std::u16string s;
  // Runs at least once, so 0 still gives a digit; 7 at width 2 becomes "07", while 123 stays
  // whole.
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), u'0');
  return s;
}

size_t ReadDecimalNumber(std::u16string_view text, double* value) {
  *value = 0;
  const size_t n = text.size();
  size_t i = 0;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == u'.') {
    size_t j = i + 1;
    size_t fraction = 0;
    while (j < n && IsDigit(text[j])) ++j, ++fraction;
    // Accepts "5." and ".5", but not a lone point.
    if (digits + fraction > 0) {
      i = j;
      digits += fraction;
    }
  }
  if (digits == 0) return 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    // Without an exponent digit i stays before the e, so "2e+" gives 2 and returns 1.
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // The syntax is checked above, so strtod (C locale) sees only a plain decimal.
  std::string ascii(i, '\0');
  for (size_t k = 0; k < i; ++k) ascii[k] = static_cast<char>(text[k]);
  *value = strtod_l(ascii.c_str(), nullptr, CLocale());
  return i;
}

}  // namespace platform

double wcstod(const char16_t* text, char16_t** end) {
  if (text == nullptr) {
    if (end != nullptr) *end = nullptr;
    return 0;
  }
  const char16_t* p = text;
  while (IsBlank(*p)) ++p;
  size_t length = 0;
  while (p[length]) ++length;
  double value = 0;
  size_t used = platform::ReadDecimalNumber(std::u16string_view(p, length), &value);
  // When nothing was read, end goes back to text itself, before the skipped blanks.
  if (end != nullptr) *end = const_cast<char16_t*>(used == 0 ? text : p + used);
  return value;
}
