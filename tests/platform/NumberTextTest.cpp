/*
 * Checks a parser that reads a decimal number from the start of a UTF-16 view, returns how many
 * characters it used and stores the value through a pointer, and the strtod-like calls built for
 * UTF-16 text. A table pins down the accepted grammar; the later tests cover overflow, the view's
 * length and the process locale.
 */
#include "platform/base/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "tests/platform/CommaLocale.h"

TEST(NumberText, ReadsDecimalNumbersOnly) {
  struct Case {
    std::u16string_view text;
    size_t consumed;
    double value;
  } cases[] = {
      {u"1.5", 3, 1.5},
      {u"-2.5e3x", 6, -2500},
      {u"+7", 2, 7},
      {u"007", 3, 7},
      {u"12abc", 2, 12},
      {u"1.e2", 4, 100},
      {u".5h", 2, 0.5},
      {u"5.", 2, 5},
      {u"1e", 1, 1},     // an exponent needs a digit
      {u"1e+", 1, 1},
      {u"2E-1", 4, 0.2},
      {u"3,5", 1, 3},    // a comma is never a decimal point
      {u"0x1p3", 1, 0},  // no hexadecimal numbers
      {u"1e-400", 6, 0},
      {u" 1", 0, 0},     // no blanks skipped
      {u".", 0, 0},
      {u"+", 0, 0},
      {u"-.e1", 0, 0},
      {u"inf", 0, 0},
      {u"nan", 0, 0},
      {u"", 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that a failed read stores 0 instead of leaving the variable alone.
    double value = -1;
    EXPECT_EQ(platform::ReadDecimalNumber(c.text, &value), c.consumed) << c.value;
    EXPECT_EQ(value, c.value) << c.consumed;
  }
}

TEST(NumberText, OverflowGivesInfinity) {
  double value = 0;
  EXPECT_EQ(platform::ReadDecimalNumber(u"-1e400", &value), 6u);
  EXPECT_TRUE(std::isinf(value));
  EXPECT_LT(value, 0);
}

TEST(NumberText, StopsAtTheEndOfTheView) {
  double value = 0;
  // The digits run on past the two-character view, so reading up to a terminator would give 12345.
  std::u16string_view text = u"12345";
  EXPECT_EQ(platform::ReadDecimalNumber(text.substr(0, 2), &value), 2u);
  EXPECT_EQ(value, 12);
}

TEST(NumberText, WcstodSkipsBlanksAndReportsTheEnd) {
  const char16_t* text = u" \t2.5 hours";
  char16_t* end = nullptr;
  EXPECT_EQ(wcstod(text, &end), 2.5);
  // One space, one tab and "2.5" make five characters.
  EXPECT_EQ(end, text + 5);

  const char16_t* none = u"  hours";
  EXPECT_EQ(_tcstod(none, &end), 0);
  // Without a number the end is the original start, not the place after the skipped blanks.
  EXPECT_EQ(end, none);
  EXPECT_EQ(wcstod(u"4", nullptr), 4);
}

TEST(NumberText, IgnoresTheProcessLocale) {
  vorbel::test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma available";
  double value = 0;
  EXPECT_EQ(platform::ReadDecimalNumber(u"1.25", &value), 4u);
  EXPECT_EQ(value, 1.25);
  EXPECT_EQ(platform::ReadDecimalNumber(u"1,25", &value), 1u);
  EXPECT_EQ(value, 1);
}
