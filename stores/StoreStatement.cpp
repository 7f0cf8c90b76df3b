/*
 * Builds a statement by appending to one string: numbers as plain decimal digits, texts as they
 * are or quoted, dates as literals.
 */
#include "stores/StoreStatement.h"

#include "platform/base/Printf.h"
#include "platform/base/SystemTime.h"

#include <string>

StoreStatement& StoreStatement::operator<<(std::u16string_view piece) {
  m_text += piece;
  return *this;
}

StoreStatement& StoreStatement::operator<<(LONG number) { return *this << static_cast<LONGLONG>(number); }

StoreStatement& StoreStatement::operator<<(LONGLONG number) {
  std::string digits = std::to_string(number);
  m_text.append(digits.begin(), digits.end());
  return *this;
}

StoreStatement& StoreStatement::Quoted(std::u16string_view value) {
  // The value O'Neil becomes 'O''Neil'.
  m_text += u'\'';
  for (char16_t c : value) {
    m_text += c;
    if (c == u'\'') m_text += u'\'';
  }
  m_text += u'\'';
  return *this;
}

bool StoreStatement::DateLiteral(DATE date) {
  // The time of day is dropped, so 5 March 2024 at noon gives #2024/03/05#.
  platform::DateParts day{};
  if (!platform::OleDateToParts(date, &day)) return false;
  std::u16string text;
  platform::FormatAppend(text, u"#%.4i/%.2i/%.2i#", day.year, day.month, day.day);
  m_text += text;
  return true;
}
