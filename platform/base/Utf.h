// Conversions between UTF-8 (the host's text) and UTF-16 (the platform's),
// and the platform's case mapping of UTF-16 code units.
//
// Malformed input never fails: an invalid UTF-8 sequence or a lone surrogate
// becomes U+FFFD, so text from outside can always be shown and stored.
// Case mapping is Unicode simple case mapping for the Latin, Greek, Cyrillic
// and Armenian blocks and the full-width Latin letters; other units are left
// as they are. All functions are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

char16_t ToLowerBeyondAscii(char16_t c);
// ASCII, most of what is sorted and searched, is folded in line.
inline char16_t ToLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  return ToLowerBeyondAscii(c);
}
char16_t ToUpper(char16_t c);
void ToLowerInPlace(std::u16string& text);
void ToUpperInPlace(std::u16string& text);

// Compares after lower-casing each unit: <0, 0 or >0. This is also the order
// of case-insensitive sorting (by code unit of the lower-cased text).
int CompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
