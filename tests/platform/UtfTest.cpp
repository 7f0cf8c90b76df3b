/*
 * Checks conversion between UTF-8 and UTF-16, one-unit case mapping, and the wide-string functions
 * on char16_t text. Tables pair an input with its exact expected output, so malformed input is
 * tested as strictly as valid text. The tests share no state and can run in any order. The only
 * heap memory a test handles itself is the duplicated string, which it frees.
 */
#include "platform/base/Utf.h"
#include "platform/base/WideString.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

TEST(Utf, RoundTripsEveryPlane) {
  // Covers UTF-8 sequences of one to four bytes; the last character is a surrogate pair in UTF-16.
  const std::u16string text = u"Task \u00e4\u00f6\u00fc \u0417\u0430\u0434\u0430\u0447\u0430 \u4efb\u52a1 \U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  // Fixed bytes catch two converters that are wrong in matching ways, which a round trip would
  // pass.
  EXPECT_EQ(Utf16ToUtf8(u"\u20ac"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Utf, MalformedUtf8BecomesReplacementCharacters) {
  // The number of U+FFFD is part of the expectation: C0 AF gives two, E0 80 AF gives one. Literals
  // are split before "b" because a hex escape would take it as another digit.
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"truncated at end", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ascii", "\xE2\x82" "b", u"\uFFFDb"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"invalid lead byte", "\xFF" "x", u"\uFFFDx"},
      {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.name;
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'a'}), "\xEF\xBF\xBD" "a");
  // Only the unpaired surrogate is replaced; the unit after it must not be swallowed.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83D), u'a'}), "\xEF\xBF\xBD" "a");
}

TEST(CaseMapping, NonAsciiLettersFoldBothWays) {
  // The distance between the cases varies: 0x20 for U+00C4, 1 for U+0100, 0x50 for U+0401, and
  // U+0178 maps down to U+00FF. One fixed offset cannot serve.
  struct Case {
    char16_t upper;
    char16_t lower;
  } cases[] = {
      {u'A', u'a'},          {u'\u00C4', u'\u00E4'}, {u'\u00DE', u'\u00FE'}, {u'\u0178', u'\u00FF'},
      {u'\u0100', u'\u0101'}, {u'\u0141', u'\u0142'}, {u'\u017D', u'\u017E'}, {u'\u0391', u'\u03B1'},
      {u'\u03A9', u'\u03C9'}, {u'\u0386', u'\u03AC'}, {u'\u0401', u'\u0451'}, {u'\u0410', u'\u0430'},
      {u'\u042F', u'\u044F'}, {u'\u0490', u'\u0491'}, {u'\u0531', u'\u0561'}, {u'\u1EA0', u'\u1EA1'},
      {u'\uFF21', u'\uFF41'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ToLower(c.upper), c.lower) << std::hex << int(c.upper);
    EXPECT_EQ(platform::ToUpper(c.lower), c.upper) << std::hex << int(c.lower);
  }
}

TEST(CaseMapping, UnitsWithoutCaseStayPut) {
  // U+00D7 and U+00F7 lie 0x20 apart among the Latin-1 letters, so a plain offset rule would turn
  // one into the other.
  for (char16_t c : {u'1', u' ', u'\u00D7', u'\u00F7', u'\u00DF', u'\u4efb', char16_t(0xD800)}) {
    EXPECT_EQ(platform::ToLower(c), c);
    EXPECT_EQ(platform::ToUpper(c), c);
  }
  EXPECT_EQ(platform::ToUpper(u'\u03C2'), u'\u03A3');  // final sigma
  EXPECT_EQ(platform::ToUpper(u'\u0131'), u'I');       // dotless i
}

TEST(CaseMapping, CompareNoCaseAndWideFunctions) {
  EXPECT_EQ(platform::CompareNoCase(u"\u041F\u0420\u0418\u0412\u0415\u0422", u"\u043f\u0440\u0438\u0432\u0435\u0442"), 0);
  EXPECT_EQ(platform::CompareNoCase(u"\u00C4rger", u"\u00E4RGER"), 0);
  // By raw code, 'a' (0x61) is above 'A' (0x41); the order comes from c and D after folding.
  EXPECT_LT(platform::CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_LT(platform::CompareNoCase(u"ab", u"ABC"), 0);
  EXPECT_EQ(_wcsicmp(u"{ABCDEF01-0000}", u"{abcdef01-0000}"), 0);
  EXPECT_GT(_wcsicmp(u"b", u"A"), 0);
  EXPECT_EQ(_wcsnicmp(u"Hello world", u"HELLO there", 5), 0);
}

TEST(WideString, CopiesAndSearches) {
  char16_t buf[8];
  EXPECT_TRUE(wcscpy_s(buf, 8, u"1234567"));
  // Eight characters need nine units with the terminator. The call fails and leaves an empty
  // string, not a cut one.
  EXPECT_FALSE(wcscpy_s(buf, 8, u"12345678"));
  EXPECT_EQ(buf[0], 0);
  wcsncpy(buf, u"ab", 4);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(wcslen(u"\u0417\u0430"), 2u);
  const char16_t* text = u"a.b.c";
  EXPECT_EQ(wcsrchr(text, u'.') - text, 3);
  EXPECT_EQ(wcsstr(text, u"b.c") - text, 2);
  EXPECT_EQ(wcsstr(text, u"x"), nullptr);
  char16_t* dup = _wcsdup(u"\u00C4x");
  EXPECT_EQ(std::u16string(_wcsupr(dup)), u"\u00C4X");
  // Freed with std::free, so _wcsdup has to allocate from the malloc heap.
  std::free(dup);
  EXPECT_EQ(_wcsdup(nullptr), nullptr);
}
