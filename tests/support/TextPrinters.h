// Text values in test failures: the project's UTF-16 texts (std::u16string
// and its view, CString, a BSTR held by CBstr, a TCHAR pointer) print as
// readable UTF-8 between quotes, instead of the bytes of the object
// ("32-byte object <...>") or escaped code units. The build includes this
// header in every file of every test program (tests/CMakeLists.txt), so that
// every EXPECT_EQ sees these printers without an include of its own.
//
//   u16string   u"Café \"Ann\"\r\n"
//   CString     "Café"
//   CBstr       "Café", or (null BSTR)
//
// A quote, a backslash and control characters are escaped as in C; a lone
// surrogate shows as \xD800.
#pragma once

#include "platform/base/Bstr.h"
#include "platform/base/String.h"
#include "platform/base/Utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace vorbel::test {

inline void PrintText(std::u16string_view text, std::ostream* os) {
  std::string out = "\"";
  const auto escaped = [&](unsigned value) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "\\x%X", value);
    out += hex;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      units = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      escaped(c);
      continue;
    }
    switch (c) {
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\t': out += "\\t"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      escaped(c);
    } else {
      out += platform::Utf16ToUtf8(text.substr(i, units));
      i += units - 1;
    }
  }
  *os << out << '"';
}

}  // namespace vorbel::test

// Found by argument-dependent lookup: the types live in the global namespace.
inline void PrintTo(const CString& text, std::ostream* os) { vorbel::test::PrintText(text.str(), os); }
inline void PrintTo(const CBstr& text, std::ostream* os) {
  if (text.IsNull()) {
    *os << "(null BSTR)";
  } else {
    vorbel::test::PrintText(std::u16string_view(text.Get(), text.Length()), os);
  }
}

// The standard library's types take no overloads of ours: GoogleTest's
// printer of each is replaced instead (a pointer to char16_t prints through
// std::u16string).
namespace testing::internal {

template <>
class UniversalPrinter<std::u16string> {
 public:
  static void Print(const std::u16string& text, std::ostream* os) {
    *os << 'u';
    vorbel::test::PrintText(text, os);
  }
};

template <>
class UniversalPrinter<std::u16string_view> {
 public:
  static void Print(std::u16string_view text, std::ostream* os) {
    *os << 'u';
    vorbel::test::PrintText(text, os);
  }
};

}  // namespace testing::internal
