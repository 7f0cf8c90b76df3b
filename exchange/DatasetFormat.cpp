/*
 * Turns values into the text of a data file by appending to a string the caller owns: quoted text,
 * fixed-point numbers, integers, dates and hex bytes, with one function that reads hex back.
 * Separators between values are left to the caller. The functions share no mutable state, so they
 * can be called in any order.
 */
#include "exchange/DatasetFormat.h"

#include "platform/base/Printf.h"
#include "platform/base/SystemTime.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// The -1 also covers the terminating zero, which is what stops ReadHexBytes at the end of the
// text.
int HexValue(TCHAR ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
  if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
  return -1;
}

size_t TextLength(const TCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

// Only a comma or a quote makes the value quoted; line breaks do not, because they are written as
// backslash escapes. So a,"b" becomes "a,""b""".
void AppendQuotedValue(std::u16string& out, const TCHAR* value, size_t length) {
  if (value == nullptr) return;
  bool wrap = false;
  for (size_t i = 0; i < length; ++i) {
    if (value[i] == u',' || value[i] == u'"') {
      wrap = true;
      break;
    }
  }
  if (wrap) out += u'"';
  for (size_t i = 0; i < length; ++i) {
    TCHAR ch = value[i];
    switch (ch) {
      case u'"':
        out += u"\"\"";
        break;
      case u'\\':
        out += u"\\\\";
        break;
      case u'\n':
        out += u"\\n";
        break;
      case u'\r':
        out += u"\\r";
        break;
      default:
        out += ch;
    }
  }
  if (wrap) out += u'"';
}

void AppendQuotedValue(std::u16string& out, const TCHAR* value) {
  if (value != nullptr) AppendQuotedValue(out, value, TextLength(value));
}

void AppendFixed(std::u16string& out, double value, int decimals) {
  // Zero or a negative count selects 9 decimals, not none.
  if (decimals <= 0) decimals = 9;
  if (decimals > 16) decimals = 16;
  // Exactly what "%.*f" writes, without a locale and without the formatter.
  char buffer[400];
  // The largest double has 309 digits before the point; with sign, point and 16 decimals that
  // makes 327 characters, so the buffer holds any finite value.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) {
    platform::FormatAppend(out, u"%.*f", decimals, value);
    return;
  }
  out.append(buffer, result.ptr);
}

void AppendInt64(std::u16string& out, LONGLONG value) {
  char16_t digits[24];
  int n = 0;
  // Negating as unsigned gives the right magnitude even for the lowest value, which has no
  // positive counterpart in LONGLONG.
  unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out += u'-';
  while (n > 0) out += digits[--n];
}

bool AppendDateText(std::u16string& out, DATE date) {
  platform::DateParts parts{};
  // Both checks come before the first append, so a false result leaves out unchanged.
  if (!std::isfinite(date) || !platform::OleDateToParts(date, &parts)) return false;
  // "%.4u-%.2u-%.2uT%.2u:%.2u:%.2u"
  auto two = [&out](int v) {
    out += static_cast<char16_t>(u'0' + v / 10);
    out += static_cast<char16_t>(u'0' + v % 10);
  };
  two(parts.year / 100);
  two(parts.year % 100);
  out += u'-';
  two(parts.month);
  out += u'-';
  two(parts.day);
  out += u'T';
  two(parts.hour);
  out += u':';
  two(parts.minute);
  out += u':';
  two(parts.second);
  return true;
}

// With complement each byte is inverted first, so 0x1F is written as E0; ReadHexBytes with the
// same flag restores it.
void AppendHex(std::u16string& out, const BYTE* bytes, size_t count, bool complement) {
  if (bytes == nullptr) return;
  for (size_t i = 0; i < count; ++i) {
    BYTE b = complement ? static_cast<BYTE>(bytes[i] ^ 0xFF) : bytes[i];
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
  }
}

// Returns the number of whole bytes read, stopping at the first character that is not a hex digit:
// "4A7" gives 1 byte, 0x4A.
int ReadHexBytes(const TCHAR* text, BYTE* out, int maxBytes, bool complement) {
  if (text == nullptr || out == nullptr) return 0;
  int count = 0;
  for (size_t i = 0; count < maxBytes; i += 2) {
    int high = HexValue(text[i]);
    if (high < 0) break;
    int low = HexValue(text[i + 1]);  // text[i] was a digit, so text[i + 1] is readable
    if (low < 0) break;               // an incomplete byte is not a byte
    BYTE b = static_cast<BYTE>((high << 4) | low);
    out[count++] = complement ? static_cast<BYTE>(b ^ 0xFF) : b;
  }
  return count;
}

