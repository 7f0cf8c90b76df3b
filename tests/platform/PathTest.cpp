/*
 * Checks the path helpers with tables of inputs and expected results: conversion between backslash
 * UTF-16 paths and slash UTF-8 host paths, completion of typed paths, wildcard matching and
 * bounded copying. The conversion table is run in both directions, so its rows must survive the
 * round trip. Inputs that lose information on the way are checked apart from it.
 */
#include "platform/system/Path.h"

#include <gtest/gtest.h>

namespace {

using platform::HostPath;
using platform::MatchWildcard;
using platform::PlatformPath;

TEST(PathTest, MapsPlatformPathsOntoHostPathsAndBack) {
  struct Case {
    std::u16string platform;
    std::string host;
  };
  const Case cases[] = {
      {u"\\", "/"},
      {u"\\home\\ann\\Work.vbd", "/home/ann/Work.vbd"},
      {u"\\My Documents\\Tasks 1.vbd", "/My Documents/Tasks 1.vbd"},
      {u"relative\\name.txt", "relative/name.txt"},
      {u"\\Gr\u00FC\u00DFe\\\u65E5\u672C.txt", "/Gr\xC3\xBC\xC3\x9F" "e/\xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {u"\\emoji\\\U0001F600", "/emoji/\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPath(c.platform).native(), c.host);
    EXPECT_EQ(PlatformPath(c.host), c.platform);
  }
  // This one cannot be in the table: it becomes /a/b/c, and the way back would give backslashes
  // throughout, not the mixed input.
  EXPECT_EQ(HostPath(u"\\a/b\\c").native(), "/a/b/c");  // a forward slash is a separator too
  EXPECT_TRUE(HostPath(static_cast<LPCTSTR>(nullptr)).empty());
}

TEST(PathTest, ATypedPathIsTakenAsAPersonMeansIt) {
  // The current folder depends on where the tests are started, so the expected paths are built
  // from it at run time.
  const std::u16string here = PlatformPath(std::filesystem::current_path());
  struct Case {
    std::u16string typed;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"/home/ann/Work.vbd", u"\\home\\ann\\Work.vbd"},          // the host's form
      {u"\\My Documents\\Work.vbd", u"\\My Documents\\Work.vbd"},  // the device's
      {u"Work.vbd", here + u"\\Work.vbd"},                         // relative to the current folder
      {u"lists/../lists\\Work.vbd", here + u"\\lists\\Work.vbd"},
      {u"", u""},
  };
  // In the fourth row ".." cancels the first "lists" and both kinds of separator come out as
  // backslashes. Empty input stays empty and does not turn into the current folder.
  for (const Case& c : cases) EXPECT_EQ(platform::AbsolutePlatformPath(c.typed), c.expected);
}

TEST(PathTest, WildcardsMatchAsTheFileSystemDoes) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  };
  // "*.*" accepts a name without a dot, yet "*.delme" does not accept "delme", so only the former
  // is special. Each "?" needs exactly one character. The last row makes the star retry at many
  // positions before it fails, which a matcher with runaway backtracking would show as a very slow
  // test.
  const Case cases[] = {
      {u"*", u"anything.txt", true},
      {u"*.*", u"noextension", true},
      {u"*.delme", u"VBQRemindSvc.dll.delme", true},
      {u"*.delme", u"x.DELME", true},
      {u"*.delme", u"x.delme.txt", false},
      {u"*.delme", u"delme", false},
      {u"VBQ????.tmp", u"VBQ1A2B.tmp", true},
      {u"VBQ????.tmp", u"VBQ1A2.tmp", false},
      {u"?", u"", false},
      {u"a*b*c", u"aXXbYYc", true},
      {u"a*b*c", u"aXXbYY", false},
      {u"**", u"", true},
      {u"Work.vbd", u"work.VBD", true},
      {u"\u00C4*", u"\u00E4rger", true},  // case folding beyond ASCII
      {u"*a", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match)
        << platform::Utf16ToUtf8(c.pattern) << " vs " << platform::Utf16ToUtf8(c.name);
  }
}

TEST(PathTest, CopyToBufferRefusesTextThatDoesNotFit) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  // Four characters and the terminator need five units, so the call fails and leaves the first
  // unit as it was. "abc" with its terminator fills the buffer exactly.
  EXPECT_FALSE(platform::CopyToBuffer(u"abcd", buffer, 4));
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_TRUE(platform::CopyToBuffer(u"abc", buffer, 4));
  EXPECT_EQ(std::u16string(buffer), u"abc");
}

}  // namespace
