/*
 * Turns the raw text of string and number tokens into values, leaving it to the lexer to find
 * where a token ends. DecodeString resolves doubled quotes and escapes and re-encodes UTF-8 as
 * UTF-16, while ParseNumber reads C integers of up to 32 bits. Both report faults at the token's
 * location.
 */
#include "Literals.h"

#include "CompileError.h"

namespace vorbelrc {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Code points from 0x10000 up become a surrogate pair: U+1F600 leaves 0xF600, which splits into
// D83D and DE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// The lexer has already checked that the file is valid UTF-8.
char32_t ReadUtf8(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
  // Keeps the payload bits of the lead byte: 5, 4 or 3 of them. For C3 A9 that is 3, and 3 * 64 +
  // 0x29 gives U+00E9.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

}  // namespace

std::u16string DecodeString(const Token& token) {
  const std::string& s = token.text;
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '"') {  // the lexer only lets "" through
      out.push_back(u'"');
      i += 2;
      continue;
    }
    if (c != '\\') {
      AppendCodePoint(out, ReadUtf8(s, i));
      continue;
    }
    // A missing character reads as NUL, which no case accepts, so it ends in the error below.
    char e = i + 1 < s.size() ? s[i + 1] : '\0';
    i += 2;
    switch (e) {
      case 'n': out.push_back(u'\n'); break;
      case 't': out.push_back(u'\t'); break;
      case 'r': out.push_back(u'\r'); break;
      case 'a': out.push_back(u'\a'); break;
      case '\\': out.push_back(u'\\'); break;
      case '"': out.push_back(u'"'); break;
      case 'x': case 'X': {
        unsigned value = 0;
        int digits = 0;
        // Four digits fill one UTF-16 unit. Reading is greedy, so `\x41B` is the single unit
        // 0x041B, not 'A' and 'B'.
        while (digits < 4 && i < s.size() && HexValue(s[i]) >= 0) {
          value = value * 16 + HexValue(s[i++]);
          ++digits;
        }
        if (digits == 0) throw CompileError(token.where, "\\x must be followed by hexadecimal digits");
        out.push_back(static_cast<char16_t>(value));
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = e - '0';
          // Up to three octal digits, the first already read: `\101` is 1, 8, then 65.
          for (int digits = 1; digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++digits) {
            value = value * 8 + (s[i++] - '0');
          }
          out.push_back(static_cast<char16_t>(value));
          break;
        }
        throw CompileError(token.where, std::string("unknown escape sequence '\\") + e +
                                            "' in a string (write \\\\ for a backslash)");
    }
  }
  return out;
}

std::int64_t ParseNumber(const Token& token) {
  const std::string& s = token.text;
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == 'u' || s[end - 1] == 'U' || s[end - 1] == 'l' || s[end - 1] == 'L')) --end;
  size_t i = 0;
  int base = 10;
  // A lone 0 stays decimal. `0x` without digits falls to the octal branch, where the x is
  // rejected, as is the 8 in `08`.
  if (end > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (end > 1 && s[0] == '0') {
    base = 8;
    i = 1;
  }
  if (i >= end) throw CompileError(token.where, "malformed number '" + s + "'");
  std::uint64_t value = 0;
  for (; i < end; ++i) {
    int digit = HexValue(s[i]);
    if (digit < 0 || digit >= base) throw CompileError(token.where, "malformed number '" + s + "'");
    value = value * base + digit;
    // Checked after each digit, so the 64-bit value cannot overflow however long the number is.
    if (value > 0xFFFFFFFFull) throw CompileError(token.where, "number '" + s + "' is too large");
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace vorbelrc
