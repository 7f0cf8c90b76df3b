/*
 * Pins down how CString treats UTF-16 text in construction, extraction, searching, tokenizing,
 * editing, comparison, raw buffer access and conversion to BSTR. Positions and counts outside the
 * string are expected to clamp or give a neutral answer. The editing tests run as chains on one
 * string, so an expectation there depends on the calls before it.
 */
#include "platform/base/Bstr.h"
#include "platform/base/String.h"

#include <gtest/gtest.h>

TEST(CString, ConstructsFromEveryKindOfText) {
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
  EXPECT_EQ(CString(u"abcdef", 3), u"abc");
  EXPECT_EQ(CString(u'x', 3), u"xxx");
  // Narrow text is read as UTF-8, so these two bytes become the single unit U+00E4.
  EXPECT_EQ(CString("\xC3\xA4"), u"\u00E4");
  EXPECT_EQ(CString("\xC3\xA4").GetLength(), 1);
  EXPECT_EQ(CString(u"\U0001F600").GetLength(), 2);  // counted in UTF-16 units
  EXPECT_EQ(CString(u"\u0417").ToUtf8(), "\xD0\x97");
  // Even an empty string must give a pointer to a terminator, not null; its zero unit reads as an
  // empty narrow string.
  EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<LPCTSTR>(CString())), "");
}

TEST(CString, ExtractionClampsItsArguments) {
  const CString s(u"Hello");
  // A negative start moves to 0 without shortening the count: Mid(-2, 3) gives "Hel", not "H".
  struct Case {
    CString got;
    const char16_t* want;
  } cases[] = {
      {s.Mid(1, 3), u"ell"}, {s.Mid(3), u"lo"},   {s.Mid(-2, 3), u"Hel"}, {s.Mid(9), u""},
      {s.Mid(2, 99), u"llo"}, {s.Left(2), u"He"}, {s.Left(-1), u""},      {s.Left(99), u"Hello"},
      {s.Right(3), u"llo"},   {s.Right(9), u"Hello"}, {s.SpanIncluding(u"Hle"), u"Hell"},
      {s.SpanExcluding(u"lo"), u"He"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CString, SearchesReturnPositionsOrMinusOne) {
  const CString s(u"a,b;c,d");
  EXPECT_EQ(s.Find(u','), 1);
  EXPECT_EQ(s.Find(u',', 2), 5);
  EXPECT_EQ(s.Find(u',', 99), -1);
  EXPECT_EQ(s.Find(u"c,d"), 4);
  EXPECT_EQ(s.Find(u"x"), -1);
  EXPECT_EQ(s.ReverseFind(u','), 5);
  EXPECT_EQ(s.FindOneOf(u";x"), 3);
  EXPECT_EQ(s.FindOneOf(u"xyz"), -1);
}

TEST(CString, TokenizeSkipsEmptyTokensAndEnds) {
  const CString s(u";;one;two;;three;");
  int pos = 0;
  std::vector<CString> tokens;
  // The position is both cursor and end signal. It is still not -1 when "three" is returned, so
  // that token is pushed, and the next call ends the loop.
  for (CString t = s.Tokenize(u";", pos); pos != -1; t = s.Tokenize(u";", pos)) tokens.push_back(t);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0], u"one");
  EXPECT_EQ(tokens[1], u"two");
  EXPECT_EQ(tokens[2], u"three");
}

TEST(CString, EditsInPlace) {
  CString s(u"  \tTask list \r\n");
  s.Trim();
  EXPECT_EQ(s, u"Task list");
  s = u"xxabcxx";
  EXPECT_EQ(s.TrimLeft(u'x'), u"abcxx");
  EXPECT_EQ(s.TrimRight(u"x"), u"abc");
  s = u"a-b-c";
  EXPECT_EQ(s.Replace(u'-', u'+'), 2);
  EXPECT_EQ(s, u"a+b+c");
  EXPECT_EQ(s.Replace(u"+", u"--"), 2);
  EXPECT_EQ(s, u"a--b--c");
  EXPECT_EQ(s.Replace(u"", u"x"), 0);
  EXPECT_EQ(s.Remove(u'-'), 4);
  EXPECT_EQ(s.Insert(1, u"XY"), 5);
  EXPECT_EQ(s, u"aXYbc");
  // Both calls return the new length: deleting from index 1 leaves "a", so 1, and inserting at 99
  // appends, so 2.
  EXPECT_EQ(s.Delete(1, 99), 1);
  EXPECT_EQ(s.Insert(99, u'z'), 2);
  EXPECT_EQ(s, u"az");
  s = u"\u0417\u0430\u0434\u0430\u0447\u0430";
  EXPECT_EQ(s.MakeUpper(), u"\u0417\u0410\u0414\u0410\u0427\u0410");
  EXPECT_EQ(s.MakeLower(), u"\u0437\u0430\u0434\u0430\u0447\u0430");
  EXPECT_EQ(CString(u"abc").MakeReverse(), u"cba");
}

TEST(CString, ReplaceWithItsOwnTextIsSafe) {
  CString s(u"aba");
  // The replacement is the string's own buffer. Both a's of "aba" must become the original "aba",
  // giving aba, b, aba; reading the buffer while it changes would spoil that.
  s.Replace(u"a", s.GetString());
  EXPECT_EQ(s, u"abababa");
  // The source is the tail of the same buffer, so the copy overlaps its target.
  s = s.GetString() + 2;
  EXPECT_EQ(s, u"ababa");
}

TEST(CString, ComparesExactlyOrIgnoringCase) {
  EXPECT_EQ(CString(u"abc").Compare(u"abc"), 0);
  EXPECT_LT(CString(u"ABC").Compare(u"abc"), 0);
  EXPECT_EQ(CString(u"\u00C4BC").CompareNoCase(u"\u00E4bc"), 0);
  EXPECT_GT(CString(u"b").CompareNoCase(u"A"), 0);
  EXPECT_EQ(CString(u"x") + u"y" + CString(u"z") + u'!', u"xyz!");
}

TEST(CString, BufferAccessTakesLengthFromTheTerminator) {
  CString s(u"old text");
  LPTSTR buf = s.GetBuffer(20);
  buf[0] = u'n';
  buf[1] = u'e';
  buf[2] = u'w';
  buf[3] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"new");
  buf = s.GetBufferSetLength(2);
  // An explicit length is taken as it is, with no search for a terminator.
  s.ReleaseBuffer(1);
  EXPECT_EQ(s, u"n");
  s.GetBuffer(0);  // a smaller request never truncates
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"n");
}

TEST(CString, OutOfRangeCharacterAccessIsHarmless) {
  CString s(u"ab");
  EXPECT_EQ(s.GetAt(5), 0);
  EXPECT_EQ(s.GetAt(-1), 0);
  s.SetAt(5, u'x');
  s.SetAt(1, u'c');
  EXPECT_EQ(s, u"ac");
}

TEST(CString, AllocSysStringKeepsEmbeddedNuls) {
  // The length is passed because a plain pointer would end at the embedded NUL.
  CString s(std::u16string(u"a\0b", 3));
  BSTR b = s.AllocSysString();
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[2], u'b');
  SysFreeString(b);
}
