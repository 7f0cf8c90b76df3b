/*
 * Checks a scanf for UTF-16 input by its return value and the values it stores. The return value
 * counts stored fields, leaving out suppressed ones and %n. It is EOF when the input ends before
 * any conversion has taken place, and 0 when input was there but did not match. Narrow fields get
 * most of the care, because there the width limits UTF-8 bytes rather than input units.
 */
#include "platform/base/Scanf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace {

// %*[T] consumes one or more T without storing or counting them, so "TT" passes and a blank stops
// the scan after three fields.
constexpr const char16_t* kDateT = u"%d-%d-%d%*[T]%d:%d:%d";
// The blank matches any run of white space, even none. With a T in its place the scan therefore
// stops at the next %d, after three fields.
constexpr const char16_t* kDateBlank = u"%d-%d-%d %d:%d:%d";
// Each separator is one or more dots, commas or blanks in any mix, so "1.2" and "5 ,. 1" both
// match.
constexpr const char16_t* kVersion = u"%i%*[., ]%i%*[., ]%i%*[., ]%i";

}  // namespace

TEST(Scanf, IntegerFieldsAndCounts) {
  struct Case {
    const char16_t* input;
    const char16_t* format;
    // EOF and 0 differ: "x" against "x%d" ends before a first conversion and gives EOF, while "-"
    // against %d is present but no number and gives 0.
    int count;
    std::vector<int> values;  // the first `count` fields
  } cases[] = {
      {u"2010-02-03T04:05:06", kDateT, 6, {2010, 2, 3, 4, 5, 6}},
      {u"2010-02-03TT04:05:06", kDateT, 6, {2010, 2, 3, 4, 5, 6}},
      {u"2010-02-03 04:05:06", kDateT, 3, {2010, 2, 3}},  // %*[T] needs at least one T
      {u"2010-02-03 04:05:06", kDateBlank, 6, {2010, 2, 3, 4, 5, 6}},
      {u"2010-02-03   04:05:06", kDateBlank, 6, {2010, 2, 3, 4, 5, 6}},
      {u"2010-02-03T04:05:06", kDateBlank, 3, {2010, 2, 3}},
      {u"2010-02-03", kDateBlank, 3, {2010, 2, 3}},
      {u"1.2.3.4", kVersion, 4, {1, 2, 3, 4}},
      {u"1, 2, 3, 4", kVersion, 4, {1, 2, 3, 4}},
      {u"5 ,. 1", kVersion, 2, {5, 1}},
      {u"7", kVersion, 1, {7}},
      {u"12abc", u"%i", 1, {12}},
      {u"0x1F 0X1f 010 08 -0x10 +9", u"%i %i %i %i %i", 5, {31, 31, 8, 0, 8}},  // "08" is 0, then 8
      {u"-0x10", u"%i", 1, {-16}},
      {u"0xg", u"%i", 1, {0}},
      {u"-2147467259", u"%d", 1, {(int)0x80004005}},
      {u"4294967295", u"%u", 1, {-1}},
      {u"ff 0xFF 17", u"%x %x %o", 3, {255, 255, 15}},
      {u"12345", u"%2d%3d", 2, {12, 345}},
      {u"  \t42", u"%d", 1, {42}},
      {u"12-34", u"%d:%d", 1, {12}},
      {u"12:x", u"%d:%d", 1, {12}},
      {u"abc", u"%d", 0, {}},
      {u"-", u"%d", 0, {}},
      {u"T5", u"%*[T]%d", 1, {5}},
      {u"T", u"%*[T]%d", 0, {}},  // a conversion happened, so not EOF
      {u"", u"%d", EOF, {}},
      {u"   ", u"%d", EOF, {}},
      {u"", u"x%d", EOF, {}},
      {u"x", u"x%d", EOF, {}},
      {u"50%", u"%d%%", 1, {50}},
      {u"1", u"%d %d", 1, {1}},
      {u"abc", u"%[abc", 0, {}},  // unterminated set: stop
      {u"1 2", u"%d %q", 1, {1}},
  };
  for (const Case& c : cases) {
    // Six slots cover the longest format. Shorter formats leave the extra pointers unused.
    int v[6] = {-99, -99, -99, -99, -99, -99};
    int n = swscanf(c.input, c.format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    std::string where(c.input, c.input + std::char_traits<char16_t>::length(c.input));
    ASSERT_EQ(n, c.count) << where;
    // Goes by the expected values, so slots the scan did not reach are not compared.
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(v[i], c.values[i]) << where << " field " << i;
  }
}

// Each length prefix must store exactly as many bytes as its target has. The limits of the 64-bit
// types show that no digits are lost on the way.
TEST(Scanf, SizedIntegers) {
  INT64 a = 0, b = 0, c = 0;
  long long d = 0;
  EXPECT_EQ(swscanf(u"-9223372036854775808 9223372036854775807 0x7fffffffffffffff -1", u"%I64i %I64d %I64i %lld",
                    &a, &b, &c, &d),
            4);
  EXPECT_EQ(a, INT64_MIN);
  EXPECT_EQ(b, INT64_MAX);
  EXPECT_EQ(c, INT64_MAX);
  EXPECT_EQ(d, -1);

  UINT64 u = 0;
  EXPECT_EQ(swscanf(u"18446744073709551615", u"%I64u", &u), 1);
  EXPECT_EQ(u, UINT64_MAX);

  short s = 0;
  signed char tiny = 0;
  // LONG is a 32-bit type here, so %ld must not store eight bytes as it would for a 64-bit long.
  LONG l = 0;
  EXPECT_EQ(_stscanf(u"-300 65 -5", u"%hd %hhd %ld", &s, &tiny, &l), 3);
  EXPECT_EQ(s, -300);
  EXPECT_EQ(tiny, 65);
  EXPECT_EQ(l, -5);
}

// The values compared can be held exactly in binary, which makes plain equality correct.
TEST(Scanf, FloatingPointIsDecimalWithAPoint) {
  float f = 0;
  double d = 0, e = 0;
  EXPECT_EQ(swscanf(u"1.5 2.25e2 -0.125", u"%f %lf %lf", &f, &d, &e), 3);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, 225.0);
  EXPECT_EQ(e, -0.125);

  // A comma ends the number, so 3 is stored and ",5" stays unread.
  EXPECT_EQ(swscanf(u"3,5", u"%lf", &d), 1);
  EXPECT_EQ(d, 3.0);
  EXPECT_EQ(swscanf(u"0x1p3", u"%lf", &d), 1);  // reads the 0 only
  EXPECT_EQ(d, 0.0);
  // Input is present but not accepted as a number, hence 0 rather than EOF.
  EXPECT_EQ(swscanf(u"inf", u"%lf", &d), 0);
  EXPECT_EQ(swscanf(u"12345", u"%3lf", &d), 1);
  EXPECT_EQ(d, 123.0);
}

TEST(Scanf, StringsAndSets) {
  char16_t word[32] = {};
  // The leading blank in the format skips white space, which %[ does not do itself. The set then
  // takes everything up to a digit, dot or comma, so the blank after "hours" is kept.
  EXPECT_EQ(swscanf(u"  hours 5", u" %[^0-9.,]", word), 1);
  EXPECT_EQ(std::u16string(word), u"hours ");
  EXPECT_EQ(swscanf(u" \u0447\u0430\u0441\u0430", u" %[^0-9.,]", word), 1);
  EXPECT_EQ(std::u16string(word), u"\u0447\u0430\u0441\u0430");
  EXPECT_EQ(swscanf(u"5 hours", u" %[^0-9.,]", word), 0);
  EXPECT_EQ(swscanf(u"", u" %[^0-9.,]", word), EOF);

  EXPECT_EQ(swscanf(u"  hello world", u"%s", word), 1);
  EXPECT_EQ(std::u16string(word), u"hello");
  EXPECT_EQ(swscanf(u"abcdef", u"%3s", word), 1);
  EXPECT_EQ(std::u16string(word), u"abc");
  // The '-' in the input is not a member of the set, because between a and c it marks a range. The
  // scan stops there with "]a".
  EXPECT_EQ(swscanf(u"]a-c", u"%[]a-c]", word), 1);  // ']' first is a member; a-c a range
  EXPECT_EQ(std::u16string(word), u"]a");

  char narrow[16] = {};
  EXPECT_EQ(swscanf(u"\u00e9t\u00e9 x", u"%hs", narrow), 1);
  EXPECT_STREQ(narrow, "\xc3\xa9t\xc3\xa9");

  char16_t c1 = 0, c2 = 0;
  EXPECT_EQ(swscanf(u" xy", u"%c%c", &c1, &c2), 2);  // %c does not skip blanks
  EXPECT_EQ(c1, u' ');
  EXPECT_EQ(c2, u'x');
}

// A narrow field's width counts the bytes it stores: whole UTF-8 characters
// only, the rest staying for the next field. Buffers are exactly width (+1
// for the terminator of %s and %[) bytes on the heap, so a byte more is caught.
TEST(Scanf, NarrowWidthsCountBytes) {
  struct Case {
    const char16_t* input;
    const char16_t* format;  // one narrow field of width w, then %s
    size_t width;
    // 2 when both fields were read, 0 when not even the first character fits, as with a 4-byte
    // character and a width of 3.
    int result;
    const char* stored;      // the narrow field's bytes (for %c, not terminated)
    const char16_t* rest;    // what %s read after it
  } cases[] = {
      {u"\u00e9\u00e9\u00e9\u00e9", u"%4hs%s", 4, 2, "\xc3\xa9\xc3\xa9", u"\u00e9\u00e9"},
      {u"\u00e9\u00e9", u"%3hs%s", 3, 2, "\xc3\xa9", u"\u00e9"},
      {u"a\u20acb", u"%4hc%s", 4, 2, "a\xe2\x82\xac", u"b"},
      {u"a\u20acb", u"%3hc%s", 3, 2, "a", u"\u20acb"},
      {u"\u20acb", u"%2hc%s", 2, 0, "", u""},
      {u"\U0001F600x", u"%3hs%s", 3, 0, "", u""},
      {u"\U0001F600x", u"%4h[^x]%s", 4, 2, "\xf0\x9f\x98\x80", u"x"},
      {u"\u00e9t\u00e9", u"%3h[a-z\u00e9]%s", 3, 2, "\xc3\xa9t", u"\u00e9"},
      {u"\u00e9", u"%1hc%s", 1, 0, "", u""},
  };
  for (const Case& c : cases) {
    // Looks for the letter c anywhere in the format, so a set used in these rows must not spell
    // out a c.
    const bool isChar = std::u16string(c.format).find(u'c') != std::u16string::npos;
    const size_t size = c.width + (isChar ? 0 : 1);
    std::unique_ptr<char[]> field(new char[size]());
    char16_t rest[16] = {};
    EXPECT_EQ(swscanf(c.input, c.format, field.get(), rest), c.result) << c.width;
    // strnlen bounds the search, since %hc writes no terminator and may fill the whole buffer.
    EXPECT_EQ(std::string(field.get(), strnlen(field.get(), size)), std::string(c.stored)) << c.width;
    EXPECT_EQ(std::u16string(rest), std::u16string(c.rest)) << c.width;
  }
  char one = 0;
  EXPECT_EQ(swscanf(u"\u00e9", u"%hc", &one), 0) << "one byte cannot hold it";
  EXPECT_EQ(swscanf(u"x", u"%hc", &one), 1);
  EXPECT_EQ(one, 'x');
}

TEST(Scanf, PositionAndNullArguments) {
  int n = -1, v = 0;
  // "abc" is skipped and %n is not counted, so the result is 1. %n stores the units consumed so
  // far, three letters and a blank, which is 4.
  EXPECT_EQ(swscanf(u"abc 12", u"%*s %n%d", &n, &v), 1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(v, 12);
  // A null input or a null format gives EOF instead of being read.
  EXPECT_EQ(swscanf(nullptr, u"%d", &v), EOF);
  EXPECT_EQ(swscanf(u"1", nullptr), EOF);
}
