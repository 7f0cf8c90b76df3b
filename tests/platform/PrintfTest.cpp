/*
 * Checks the printf family against literal expected texts, first the formatting engine and then
 * the bounded and unbounded functions. Most engine tests build a table of PrintfCase rows, each
 * formatted through F as the table is initialised, and hand it to Check. N does the same job for
 * narrow formats, where %s and %S trade meanings. The later tests use buffers filled with a marker
 * character, because the functions differ in what they return and write when the text does not fit
 * or the format is malformed.
 */
#include "platform/base/Printf.h"

#include "tests/platform/CommaLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

// Formats into a fresh string through the va_list entry point. A failure becomes a marker text, so
// a table row shows it as an ordinary mismatch.
std::u16string F(const char16_t* format, ...) {
  std::u16string out;
  va_list args;
  va_start(args, format);
  int n = platform::FormatAppendV(out, format, args);
  va_end(args);
  if (n < 0) return u"<malformed>";
  // The returned count must equal the number of UTF-16 units appended. EXPECT is used because
  // ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(static_cast<size_t>(n), out.size());
  return out;
}

// The narrow counterpart of F; it does not compare the returned count with the length.
std::string N(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  int n = platform::FormatAppendV(out, format, args);
  va_end(args);
  return n < 0 ? "<malformed>" : out;
}

// actual is already formatted when the row is built, so Check only compares. line leads a failure
// back to the row in the table.
struct PrintfCase {
  const char16_t* expected;
  std::u16string actual;
  int line;
};
// This has to be a macro: __LINE__ then expands to the line of the row, where a function would
// report its own.
#define CASE(expected, ...) PrintfCase{expected, F(__VA_ARGS__), __LINE__}

void Check(const PrintfCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case at line " << cases[i].line;
}

}  // namespace

TEST(Printf, Integers) {
  const HRESULT e_fail = E_FAIL;
  // Rows with %hd and %hhd show the argument being narrowed: 70000 - 65536 gives 4464, and 255 as
  // a signed byte is -1. A negative width passed for '*' means left alignment, so -5 with 42 gives
  // "42" and three spaces.
  const PrintfCase cases[] = {
      CASE(u"42", u"%d", 42),
      CASE(u"-42", u"%i", -42),
      CASE(u"-2147467259", u"%i", e_fail),  // a failed HRESULT reads negative
      CASE(u"0x80004005", u"0x%.8x", e_fail),
      CASE(u"0x0000002A", u"0x%.8X", 42),
      CASE(u"4294967295", u"%u", 0xFFFFFFFFu),
      CASE(u"ff FF 377", u"%x %X %o", 255, 255, 255),
      CASE(u"0F", u"%.2X", 0x0f),
      CASE(u"040904b0", u"%04x%04x", 0x0409, 0x04b0),
      CASE(u"-2147483648 2147483647", u"%ld %ld", (LONG)INT32_MIN, (LONG)INT32_MAX),
      CASE(u"DEADBEEF-0102-ABCD", u"%.8lX-%.4hX-%.4hX", (DWORD)0xDEADBEEF, 0x0102, 0xABCD),
      CASE(u"4464 -1 255", u"%hd %hhd %hhu", 70000, 255, 255),
      CASE(u"+5 -5  5", u"%+d %+d % d", 5, -5, 5),
      CASE(u"[   42][42   ][00042][-0042]", u"[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42),
      CASE(u"[42   ]", u"[%-05d]", 42),           // '-' beats '0'
      CASE(u"[  042][   ]", u"[%5.3d][%3.0d]", 42, 0),  // precision beats '0'; .0 of 0 is empty
      CASE(u"0x1f 0X1F 0 017 0", u"%#x %#X %#x %#o %#o", 31, 31, 0, 15, 0),
      CASE(u"[   42][42   ][042]", u"[%*d][%*d][%.*d]", 5, 42, -5, 42, 3, 42),
      CASE(u"[42]", u"[%.*d]", -1, 42),  // negative precision: as if none
      CASE(u"02:07:09", u"%.2d:%.2d:%.2d", 2, 7, 9),
      CASE(u"2010-02-03T04:05:06", u"%.4u-%.2u-%.2uT%.2u:%.2u:%.2u", 2010, 2, 3, 4, 5, 6),
  };
  Check(cases, std::size(cases));
}

TEST(Printf, SixtyFourBitIntegers) {
  // In the row with %I64i and %I32d, 1 << 40 is 1099511627776, and the 7 after it comes out right
  // only if the first conversion took a full 64-bit argument.
  const PrintfCase cases[] = {
      CASE(u"-9223372036854775808", u"%I64d", INT64_MIN),
      CASE(u"9223372036854775807", u"%I64i", INT64_MAX),
      CASE(u"18446744073709551615", u"%I64u", UINT64_MAX),
      CASE(u"ffffffffffffffff", u"%I64x", UINT64_MAX),
      CASE(u"-9223372036854775808", u"%lld", (long long)INT64_MIN),
      CASE(u"18446744073709551615", u"%llu", (unsigned long long)UINT64_MAX),
      CASE(u"1099511627776 7", u"%I64i %I32d", (INT64)1 << 40, 7),
      CASE(u"[        -1]", u"[%10I64d]", (INT64)-1),
      CASE(u"123", u"%zu", (size_t)123),
  };
  Check(cases, std::size(cases));
}

TEST(Printf, StringsAndCharacters) {
  // Precision cuts before width pads: "%5.2s" of "abc" gives "ab" behind three spaces. Narrow
  // arguments are read as UTF-8, and a byte that cannot be decoded, such as 0xff, becomes U+FFFD.
  const PrintfCase cases[] = {
      CASE(u"CDataProvider::IsValidSQLiteFile(a.db)", u"CDataProvider::IsValidSQLiteFile(%s)", u"a.db"),
      CASE(u"'x' 'y'", u"'%ls' '%s'", u"x", u"y"),
      CASE(u"narrow narrow", u"%S %hs", "narrow", "narrow"),
      CASE(u"(null) (null)", u"%s %S", (const char16_t*)nullptr, (const char*)nullptr),
      CASE(u"[abc][   ab][ab   ]", u"[%.3s][%5.2s][%-5.2s]", u"abcdef", u"abc", u"abc"),
      CASE(u"[    ]", u"[%*s]", 4, u""),  // the log's indentation
      CASE(u"\u00e9t\u00e9", u"%S", "\xc3\xa9t\xc3\xa9"),
      CASE(u"a\uFFFDb", u"%S", "a\xff" "b"),
      CASE(u"\U0001F600", u"%s", u"\U0001F600"),
      CASE(u"\U0001F600", u"%S", "\xf0\x9f\x98\x80"),
      CASE(u"x \u0416 y y", u"%c %c %C %hc", u'x', u'\u0416', 'y', 'y'),
      CASE(u"A (0x41)", u"%hc (0x%.2X)", 'A', 'A'),
      CASE(u"[  z]", u"[%3c]", u'z'),
      CASE(u"100%", u"%d%%", 100),
  };
  Check(cases, std::size(cases));
}

TEST(Printf, FloatingPoint) {
  // Width counts the whole number: "%010.8f" of 1.5 is already ten characters and gets no zeros,
  // while -1.5 with "%010.3f" gets four extra zeros after the sign. The twenty-digit row shows the
  // digits of the stored binary value, not zeros after 0.1.
  const PrintfCase cases[] = {
      CASE(u"1.500000", u"%f", 1.5),
      CASE(u"45123.250000000", u"%.9f", 45123.25),
      CASE(u"0.000000000", u"%.9f", 0.0),
      CASE(u"2", u"%.0f", 1.5),
      CASE(u"0.1", u"%.1f", 0.1),
      CASE(u"0.1000000000000000", u"%.16f", 0.1),
      CASE(u"0.10000000000000000555", u"%.20f", 0.1),
      CASE(u"1.50000000", u"%010.8f", 1.5),
      CASE(u"-00001.500", u"%010.3f", -1.5),
      CASE(u"+1.50 1.50  ", u"%+.2f %-6.2f", 1.5, 1.5),
      CASE(u"2.", u"%#.0f", 2.0),
      CASE(u"1.500000e+00 1.5E+20", u"%e %.1E", 1.5, 1.5e20),
      CASE(u"0.0001 1e+20 1.5 1E-05", u"%g %g %g %G", 0.0001, 1e20, 1.5, 0.00001),
      CASE(u"1.50000", u"%#g", 1.5),
      CASE(u"inf -inf nan", u"%f %f %f", HUGE_VAL, -HUGE_VAL, NAN),
      CASE(u"[    1.25]", u"[%*.*f]", 8, 2, 1.25),
  };
  Check(cases, std::size(cases));
}

TEST(Printf, EveryPrecisionOfFormatDouble) {
  // 2.5 is exact in binary, so every precision has one right answer.
  std::u16string expected = u"2.";
  // 2.5 lies exactly between 2 and 3, so the even neighbour wins.
  EXPECT_EQ(F(u"%.0f", 2.5), u"2");  // round half to even
  for (int precision = 1; precision <= 16; ++precision) {
    // The expected text grows with the loop: "2.5", "2.50", "2.500" and so on.
    expected += precision == 1 ? u"5" : u"0";
    char16_t format[8];
    // "%%" writes a single percent sign, so precision 3 produces the format "%.3f". The longest,
    // "%.16f", takes six units with its terminator and fits the eight available.
    ASSERT_GT(swprintf(format, u"%%.%df", precision), 0);
    EXPECT_EQ(F(format, 2.5), expected) << precision;
  }
}

TEST(Printf, DecimalPointIsAlwaysAPoint) {
  vorbel::test::CommaLocale locale;
  // Under a locale that already uses a point the checks would pass without proving anything, so
  // the test is skipped.
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(F(u"%.9f %g %e", 1.5, 2.5, 3.5), u"1.500000000 2.5 3.500000e+00");
  EXPECT_EQ(N("%.2f", 1.5), "1.50");
}

TEST(Printf, PointerPrintsEveryHexDigit) {
  // The width is fixed at sixteen upper-case digits without a 0x prefix, so AB12 is preceded by
  // twelve zeros. Null prints as all zeros.
  EXPECT_EQ(F(u"%p", reinterpret_cast<void*>(0xAB12)), u"000000000000AB12");
  EXPECT_EQ(F(u"(%p)", nullptr), u"(0000000000000000)");
}

TEST(Printf, PercentNWritesNothing) {
  // No argument is passed for %n, so the formatter must not fetch one, let alone write through it.
  // The text around it is kept.
  EXPECT_EQ(F(u"Native error: `%s`, %n", u"42000"), u"Native error: `42000`, ");
}

TEST(Printf, NarrowDialectSwapsTheWidths) {
  EXPECT_EQ(N("%s|%S|%ls|%hs", "a", u"\u00fc", u"w", "h"), "a|\xc3\xbc|w|h");
  EXPECT_EQ(N("%c%C%lc", 'a', u'\u00e9', u'\u20ac'), "a\xc3\xa9\xe2\x82\xac");
  // Precision counts UTF-8 bytes here. Each of these letters takes two, so a limit of 3 leaves
  // room for one letter and a limit of 1 for none.
  EXPECT_EQ(N("%.3S|%.1S", u"\u00e9\u00e9", u"\u00e9"), "\xc3\xa9|");  // never half a character
  EXPECT_EQ(N("%S", u"a\xD800z"), "a\xef\xbf\xbdz");                    // lone surrogate
  // 2.25 is exact in binary, so one decimal rounds to the even digit, 2.2, and the width of 5 adds
  // two spaces.
  EXPECT_EQ(N("%I64i %d %5.1f", (INT64)-7, 3, 2.25), "-7 3   2.2");
}

TEST(Printf, AppendKeepsWhatIsThere) {
  std::u16string out = u"abc";
  // The result counts only what was added, 2 for "-5", not the new total of 5.
  EXPECT_EQ(platform::FormatAppend(out, u"-%d", 5), 2);
  EXPECT_EQ(out, u"abc-5");
}

TEST(Printf, MalformedFormatsFailWithoutOutput) {
  // The rows cover formats that end too early, unknown conversions and sizes, and widths or
  // precisions too large to hold.
  const char16_t* formats[] = {u"%", u"abc%", u"%q", u"%5", u"%-", u"%.", u"%I64", u"%l",
                               u"%99999999999d", u"%.99999999999f", u"%I6d", u"%k%d"};
  for (const char16_t* format : formats) {
    std::u16string out = u"kept";
    EXPECT_EQ(platform::FormatAppend(out, format, 1, 2), -1);
    // "abc%" has good text before the fault, yet none of it may remain: a failed call leaves the
    // string as it was.
    EXPECT_EQ(out, u"kept");
  }
  std::string narrow = "kept";
  EXPECT_EQ(platform::FormatAppend(narrow, "%y", 1), -1);
  EXPECT_EQ(narrow, "kept");
  EXPECT_EQ(platform::FormatAppend(narrow, static_cast<const char*>(nullptr)), -1);
}

TEST(Printf, UnboundedForm) {
  char16_t buffer[32];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // Without a count the caller must provide enough room. The result, 4, leaves out the terminator.
  EXPECT_EQ(swprintf(buffer, u"%s=%i", u"a", -3), 4);
  EXPECT_EQ(std::u16string(buffer), u"a=-3");
  EXPECT_EQ(_stprintf(buffer, _T("%d"), 7), 1);
  EXPECT_EQ(swprintf(buffer, u"%"), -1);
  EXPECT_EQ(swprintf(nullptr, u"x"), -1);
}

TEST(Printf, DeviceBoundedFormTruncatesWithoutTerminator) {
  struct Row {
    size_t count;
    int result;
    // The sv suffix keeps the embedded zero of the first row, which a plain literal conversion
    // would stop at.
    std::u16string_view buffer;  // the buffer's start afterwards ('#' = untouched)
  } rows[] = {
      {10, 5, u"hello\0#"sv},  // fits: terminated
      {5, 5, u"hello#"sv},      // exactly full: not terminated
      {3, -1, u"hel#"sv},       // cut: not terminated
      {0, -1, u"#"sv},
  };
  for (const Row& row : rows) {
    char16_t buffer[12];
    // The marker shows which units a call left alone, including a terminator that was not written.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(_snwprintf(buffer, row.count, u"%s", u"hello"), row.result) << row.count;
    // The view gets an explicit length because only the first row ends in a terminator.
    EXPECT_EQ(std::u16string_view(buffer, row.buffer.size()), row.buffer) << row.count;
  }
  EXPECT_EQ(_snwprintf(nullptr, 0, u"%d", 12345), 5);  // asks for the length
  EXPECT_EQ(_sntprintf(nullptr, 1, u"x"), -1);

  char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
  // A malformed format also returns -1, but unlike a cut text it leaves an empty string.
  EXPECT_EQ(_snwprintf(buffer, 4, u"%q"), -1);
  EXPECT_EQ(buffer[0], u'\0');

  char narrow[4];
  EXPECT_EQ(_snprintf(narrow, sizeof narrow, "%S", u"abcdef"), -1);
  // All four bytes are text with no terminator, so the string is built with its length.
  EXPECT_EQ(std::string(narrow, 4), "abcd");
  EXPECT_EQ(_snprintf(narrow, sizeof narrow, "%d", 12), 2);
  EXPECT_STREQ(narrow, "12");
}

TEST(Printf, IsoBoundedFormAlwaysTerminates) {
  char16_t buffer[4];
  EXPECT_EQ(swprintf(buffer, 4, u"%d", 123), 3);
  EXPECT_EQ(std::u16string(buffer), u"123");
  // 1234 needs five units with its terminator. The call reports -1 and keeps the first three
  // digits, so the buffer is still a proper string.
  EXPECT_EQ(swprintf(buffer, 4, u"%d", 1234), -1);
  EXPECT_EQ(std::u16string(buffer), u"123");
  EXPECT_EQ(swprintf(buffer, 0, u"x"), -1);
}

TEST(Printf, WindowManagerFormIsCappedAt1024) {
  std::u16string long_text(2000, u'x');
  std::u16string buffer(2000, u'#');
  // The limit of 1024 includes the terminator, which leaves 1023 characters. The buffer is larger
  // than that, so the limit comes from the function and not from the space.
  EXPECT_EQ(wsprintf(buffer.data(), u"%s", long_text.c_str()), 1023);
  EXPECT_EQ(buffer[1022], u'x');
  EXPECT_EQ(buffer[1023], u'\0');
  EXPECT_EQ(wsprintf(buffer.data(), u"%d-%s", 5, u"a"), 3);
  EXPECT_EQ(std::u16string(buffer.c_str()), u"5-a");
}

TEST(Printf, SafeStringFormReportsTruncation) {
  char16_t buffer[4];
  EXPECT_EQ(StringCchPrintf(buffer, 4, u"%d", 123), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"123");
  // A cut text and a bad call have different codes: too little room still leaves "123", while a
  // zero size or a malformed format is an invalid parameter.
  EXPECT_EQ(StringCchPrintf(buffer, 4, u"%d", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"123");
  EXPECT_EQ(StringCchPrintf(buffer, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(StringCchPrintf(buffer, 4, u"%q"), STRSAFE_E_INVALID_PARAMETER);
  EXPECT_EQ(buffer[0], u'\0');
}
