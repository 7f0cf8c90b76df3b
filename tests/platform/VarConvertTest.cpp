/*
 * Checks conversions between text, numbers, dates and variants under US, German and Russian
 * conventions. Tables give a locale, a text, the expected HRESULT and the value that counts on
 * success. The VarXFromY tests call the converters directly; the VariantChangeType tests reach the
 * same kinds of conversion through a type tag and also check who owns the result. Scoped objects
 * set the user locale and the clock where a result depends on them. A DATE counts days from 30
 * December 1899, with the time of day as the fraction.
 */
#include "platform/base/VarConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/Bstr.h"
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Utf.h"

namespace {

constexpr HRESULT kMismatch = DISP_E_TYPEMISMATCH;
constexpr HRESULT kOverflow = DISP_E_OVERFLOW;

// Builds expected values through COleDateTime and takes out the raw day number. Date(1899, 12, 30,
// 18) gives 0.75, because that day is zero and 18 hours are three quarters of a day.
DATE Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return COleDateTime(y, mo, d, h, mi, s).m_dt; }

// Takes over the BSTR and frees it after copying the text, so the caller must not use or free it
// again. Null reads as an empty string.
std::string Take(BSTR b) {
  std::string s = platform::Utf16ToUtf8(b ? b : u"");
  SysFreeString(b);
  return s;
}

}  // namespace

TEST(VarConvert, R8FromStrHonoursTheLocaleSeparators) {
  // Grouping separators are dropped without checking group sizes, so "1,5" is 15 in en-US, yet
  // ",5" fails because a digit must come first. &H1F is 16 + 15 = 31 and &O17 is 8 + 7 = 15.
  // Blanks around a number are accepted, but blanks alone are a mismatch.
  struct Case {
    LCID lcid;
    const char16_t* text;
    HRESULT hr;
    double expected;
  } cases[] = {
      {LCID_EN_US, u"1.5", S_OK, 1.5},
      {LCID_EN_US, u"1,5", S_OK, 15},  // a thousands separator in en-US
      {LCID_DE_DE, u"1,5", S_OK, 1.5},
      {LCID_DE_DE, u"1.5", S_OK, 15},
      {LCID_EN_US, u"1,234.5", S_OK, 1234.5},
      {LCID_DE_DE, u"1.234,5", S_OK, 1234.5},
      {LCID_RU_RU, u"1\u00A0234,5", S_OK, 1234.5},
      {LCID_RU_RU, u"1 234,5", S_OK, 1234.5},
      {LCID_EN_US, u"  -2.5e3 ", S_OK, -2500},
      {LCID_EN_US, u"+.5", S_OK, 0.5},
      {LCID_EN_US, u"5.", S_OK, 5},
      {LCID_EN_US, u"1E-2", S_OK, 0.01},
      {LCID_EN_US, u"&H1F", S_OK, 31},
      {LCID_EN_US, u"&O17", S_OK, 15},
      {LCID_EN_US, u"0.000000000", S_OK, 0},
      {LCID_EN_US, u"12abc", kMismatch, 0},
      {LCID_EN_US, u"1.5.", kMismatch, 0},
      {LCID_EN_US, u"", kMismatch, 0},
      {LCID_EN_US, u"   ", kMismatch, 0},
      {LCID_EN_US, u".", kMismatch, 0},
      {LCID_EN_US, u"-", kMismatch, 0},
      {LCID_EN_US, u"1e", kMismatch, 0},
      {LCID_EN_US, u",5", kMismatch, 0},
      {LCID_EN_US, u"&H", kMismatch, 0},
      {LCID_EN_US, u"1e999", kOverflow, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a call that reports success without writing a value is caught.
    double value = -1;
    EXPECT_EQ(VarR8FromStr(c.text, c.lcid, 0, &value), c.hr) << platform::Utf16ToUtf8(c.text);
    if (c.hr == S_OK) {
      EXPECT_DOUBLE_EQ(value, c.expected) << platform::Utf16ToUtf8(c.text);
    }
  }
  double value;
  // Too small a number becomes zero with success, while 1e999 in the table is an overflow.
  EXPECT_EQ(VarR8FromStr(u"1e-999", LCID_EN_US, 0, &value), S_OK);
  EXPECT_EQ(value, 0);
  // A null text counts as a mismatch; only the missing target is a pointer error.
  EXPECT_EQ(VarR8FromStr(nullptr, LCID_EN_US, 0, &value), kMismatch);
  EXPECT_EQ(VarR8FromStr(u"1", LCID_EN_US, 0, nullptr), E_POINTER);
}

TEST(VarConvert, UserDefaultLocaleDecidesTheDecimalSeparator) {
  double value = 0;
  {
    // The block ends this object's life before the next locale object is made, so the two never
    // overlap.
    platform::ScopedTestLocale locale(LCID_DE_DE);
    ASSERT_EQ(VarR8FromStr(u"1,5", LOCALE_USER_DEFAULT, 0, &value), S_OK);
    EXPECT_EQ(value, 1.5);
    // LOCALE_NOUSEROVERRIDE does not change which locale is used: the comma is still the German
    // decimal separator.
    ASSERT_EQ(VarR8FromStr(u"1,5", LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &value), S_OK);
    EXPECT_EQ(value, 1.5);
  }
  platform::ScopedTestLocale locale(LCID_EN_US);
  ASSERT_EQ(VarR8FromStr(u"1,5", LOCALE_USER_DEFAULT, 0, &value), S_OK);
  EXPECT_EQ(value, 15);
}

TEST(VarConvert, IntegersRoundHalfToEvenAndCheckTheRange) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 2.51 gives 3. The range is
  // checked after rounding, so 2147483647.5 becomes 2147483648 and overflows. Hex text is read as
  // a 32-bit pattern: &HFFFFFFFF is -1, while a ninth digit overflows.
  struct Case {
    LCID lcid;
    const char16_t* text;
    HRESULT hr;
    LONG expected;
  } cases[] = {
      {LCID_EN_US, u"12", S_OK, 12},
      {LCID_EN_US, u" -12 ", S_OK, -12},
      {LCID_EN_US, u"12abc", kMismatch, 0},
      {LCID_EN_US, u"", kMismatch, 0},
      {LCID_EN_US, u"2.5", S_OK, 2},
      {LCID_EN_US, u"3.5", S_OK, 4},
      {LCID_EN_US, u"-2.5", S_OK, -2},
      {LCID_EN_US, u"2.51", S_OK, 3},
      {LCID_DE_DE, u"1,5", S_OK, 2},
      {LCID_EN_US, u"1,000", S_OK, 1000},
      {LCID_EN_US, u"2147483647", S_OK, 2147483647},
      {LCID_EN_US, u"-2147483648", S_OK, (LONG)-2147483648LL},
      {LCID_EN_US, u"2147483648", kOverflow, 0},
      {LCID_EN_US, u"2147483647.5", kOverflow, 0},
      {LCID_EN_US, u"1e10", kOverflow, 0},
      {LCID_EN_US, u"&HFFFFFFFF", S_OK, -1},
      {LCID_EN_US, u"&H7FFFFFFF", S_OK, 2147483647},
      {LCID_EN_US, u"&H100000000", kOverflow, 0},
  };
  for (const Case& c : cases) {
    // No row expects -77, so a success that leaves the target unwritten shows up.
    LONG value = -77;
    EXPECT_EQ(VarI4FromStr(c.text, c.lcid, 0, &value), c.hr) << platform::Utf16ToUtf8(c.text);
    if (c.hr == S_OK) {
      EXPECT_EQ(value, c.expected) << platform::Utf16ToUtf8(c.text);
    }
  }
  LONG64 big = 0;
  // The number is 2^53 + 1. A route through double would give 9007199254740992.
  EXPECT_EQ(VarI8FromStr(u"9007199254740993", LCID_EN_US, 0, &big), S_OK);
  EXPECT_EQ(big, 9007199254740993LL);  // exact beyond a double's 53 bits
  EXPECT_EQ(VarI8FromStr(u"-9223372036854775808", LCID_EN_US, 0, &big), S_OK);
  EXPECT_EQ(big, INT64_MIN);
  // One above the largest LONG64; the smallest value, just before, still fits.
  EXPECT_EQ(VarI8FromStr(u"9223372036854775808", LCID_EN_US, 0, &big), kOverflow);
  SHORT small = 0;
  EXPECT_EQ(VarI2FromStr(u"32768", LCID_EN_US, 0, &small), kOverflow);
  ULONG unsignedValue = 0;
  // A negative number is refused for an unsigned target instead of wrapping to 4294967295.
  EXPECT_EQ(VarUI4FromStr(u"-1", LCID_EN_US, 0, &unsignedValue), kOverflow);
  EXPECT_EQ(VarUI4FromStr(u"4294967295", LCID_EN_US, 0, &unsignedValue), S_OK);
  EXPECT_EQ(unsignedValue, 4294967295u);
}

TEST(VarConvert, UnknownLocaleIsAnInvalidArgument) {
  const char* lang = std::getenv("LANG");
  // Copied before setenv, which may invalidate the pointer from getenv. After that, lang only
  // tells whether the variable was set.
  const std::string saved = lang ? lang : "";
  // Pins the environment's language so that the result does not depend on the machine running the
  // test.
  setenv("LANG", "C", 1);
  double value;
  DATE date;
  // Both texts would convert under a known locale, so the error comes from the locale argument
  // alone.
  EXPECT_EQ(VarR8FromStr(u"1", 0x0411, 0, &value), E_INVALIDARG);
  EXPECT_EQ(VarDateFromStr(u"2010-01-01", 0x0411, 0, &date), E_INVALIDARG);
  // The environment belongs to the whole process and later tests see it. An unset variable is
  // unset again, since an empty one is not the same.
  if (lang) setenv("LANG", saved.c_str(), 1);
  else unsetenv("LANG");
}

TEST(VarConvert, DateFromStrTable) {
  // A fixed clock, because "12/22" has no year and takes the current one, here 2011.
  platform::ScopedTestClock clock(Date(2011, 5, 4, 9, 0, 0));
  // Text that starts with the year reads alike in en-US and de-DE; otherwise the locale sets the
  // order, so "3/1/2010" is 3 January in German. Two-digit years split between centuries: 10 is
  // 2010, 45 is 1945. Fractions of a second are dropped, and 12:30 AM is half past midnight. A
  // time alone falls on day zero. "6 PM" is a time, but a bare "12" is neither a date nor a time.
  struct Case {
    LCID lcid;
    const char16_t* text;
    HRESULT hr;
    DATE expected;
  } cases[] = {
      {LCID_EN_US, u"2010-12-22", S_OK, Date(2010, 12, 22)},
      {LCID_DE_DE, u"2010-12-22 18:05:09", S_OK, Date(2010, 12, 22, 18, 5, 9)},
      {LCID_EN_US, u"2010-12-22T18:05:09", S_OK, Date(2010, 12, 22, 18, 5, 9)},
      {LCID_EN_US, u"2010-12-22 18:05:09.250", S_OK, Date(2010, 12, 22, 18, 5, 9)},
      {LCID_EN_US, u"12/22/2010", S_OK, Date(2010, 12, 22)},
      {LCID_EN_US, u"12/22/2010 6:05 PM", S_OK, Date(2010, 12, 22, 18, 5)},
      {LCID_EN_US, u"12/22/2010 12:30:00 AM", S_OK, Date(2010, 12, 22, 0, 30)},
      {LCID_EN_US, u"12/22/10", S_OK, Date(2010, 12, 22)},
      {LCID_EN_US, u"1/1/45", S_OK, Date(1945, 1, 1)},
      {LCID_EN_US, u"12/22", S_OK, Date(2011, 12, 22)},  // this year
      {LCID_EN_US, u"December 22, 2010", S_OK, Date(2010, 12, 22)},
      {LCID_EN_US, u"Wednesday, December 22, 2010", S_OK, Date(2010, 12, 22)},
      {LCID_EN_US, u"22 Dec 2010 18:05", S_OK, Date(2010, 12, 22, 18, 5)},
      {LCID_EN_US, u"18:05", S_OK, Date(1899, 12, 30, 18, 5)},
      {LCID_EN_US, u"6 PM", S_OK, Date(1899, 12, 30, 18, 0)},
      {LCID_DE_DE, u"22.12.2010", S_OK, Date(2010, 12, 22)},
      {LCID_DE_DE, u"22.12.2010 18:05", S_OK, Date(2010, 12, 22, 18, 5)},
      {LCID_DE_DE, u"22. Dezember 2010", S_OK, Date(2010, 12, 22)},
      {LCID_DE_DE, u"1. M\u00E4rz 2010", S_OK, Date(2010, 3, 1)},
      {LCID_DE_DE, u"3/1/2010", S_OK, Date(2010, 1, 3)},  // day first in de-DE
      {LCID_RU_RU, u"22 \u0434\u0435\u043A\u0430\u0431\u0440\u044F 2010 \u0433.", S_OK, Date(2010, 12, 22)},
      {LCID_RU_RU, u"22.12.2010 9:05", S_OK, Date(2010, 12, 22, 9, 5)},
      {LCID_EN_US, u"2010-02-30", kMismatch, 0},
      {LCID_EN_US, u"13/1/2010", kMismatch, 0},
      {LCID_EN_US, u"12/22/2010 25:00", kMismatch, 0},
      {LCID_EN_US, u"0.000000000", kMismatch, 0},
      {LCID_DE_DE, u"0.000000000", kMismatch, 0},
      {LCID_EN_US, u"hello", kMismatch, 0},
      {LCID_EN_US, u"12abc", kMismatch, 0},
      {LCID_EN_US, u"12", kMismatch, 0},
      {LCID_EN_US, u"", kMismatch, 0},
      {LCID_EN_US, u"1/2/3/4", kMismatch, 0},
      {LCID_EN_US, u"12/22/2010 13:00 PM", kMismatch, 0},
      {LCID_EN_US, u"0099-01-01", kMismatch, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, which as a DATE would be 29 December 1899.
    DATE value = -1;
    EXPECT_EQ(VarDateFromStr(c.text, c.lcid, 0, &value), c.hr) << platform::Utf16ToUtf8(c.text);
    if (c.hr == S_OK) {
      // 1e-9 of a day is under a tenth of a millisecond. It absorbs rounding in the fraction,
      // while an error of one second, about 1.2e-5, still fails.
      EXPECT_NEAR(value, c.expected, 1e-9) << platform::Utf16ToUtf8(c.text);
    }
  }
}

TEST(VarConvert, DateFromStrFlags) {
  DATE value;
  // The flags pick one half of the same text: the whole days here, the fraction below.
  ASSERT_EQ(VarDateFromStr(u"2010-12-22 18:00", LCID_EN_US, VAR_DATEVALUEONLY, &value), S_OK);
  EXPECT_EQ(value, Date(2010, 12, 22));
  ASSERT_EQ(VarDateFromStr(u"2010-12-22 18:00", LCID_EN_US, VAR_TIMEVALUEONLY, &value), S_OK);
  // 18 of 24 hours is 0.75, which binary holds exactly, so no tolerance is needed.
  EXPECT_EQ(value, 0.75);
  // The dotted, day-first form is not accepted under en-US, which makes the next success
  // meaningful.
  ASSERT_EQ(VarDateFromStr(u"22.12.2010", LCID_EN_US, LOCALE_NOUSEROVERRIDE, &value), kMismatch);
  // The second argument sets the system locale: the text just refused is read once
  // LOCALE_SYSTEM_DEFAULT is asked for.
  platform::ScopedTestLocale locale(LCID_EN_US, LCID_DE_DE);
  ASSERT_EQ(VarDateFromStr(u"22.12.2010", LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, &value), S_OK);
  EXPECT_EQ(value, Date(2010, 12, 22));
}

// The words of the user's locale are kept between calls: a change of locale
// must still bring that locale's words and order.
TEST(VarConvert, DateFromStrFollowsAChangeOfTheUserLocale) {
  // The order of the steps is the test. German words are kept first, must not be found under
  // Russian, and must work again after the switch back. The last two steps repeat this for the
  // order of day and month: 01.03 in German and 03/01 in English are both 1 March.
  struct Step {
    LCID locale;
    const char16_t* text;
    HRESULT hr;
  } steps[] = {
      {LCID_DE_DE, u"1. M\u00E4rz 2010", S_OK},        {LCID_RU_RU, u"1. M\u00E4rz 2010", kMismatch},
      {LCID_RU_RU, u"1 \u043C\u0430\u0440\u0442\u0430 2010", S_OK}, {LCID_DE_DE, u"1. M\u00E4rz 2010", S_OK},
      {LCID_DE_DE, u"01.03.2010", S_OK},                  {LCID_EN_US, u"03/01/2010", S_OK},
  };
  for (const Step& step : steps) {
    // Made anew in each pass, so one step's locale object is gone before the next is made.
    platform::ScopedTestLocale locale(step.locale);
    DATE value = 0;
    // Stops at the first wrong answer, because later steps rely on what earlier ones left behind.
    ASSERT_EQ(VarDateFromStr(step.text, LOCALE_USER_DEFAULT, 0, &value), step.hr) << platform::Utf16ToUtf8(step.text);
    if (step.hr == S_OK) {
      EXPECT_EQ(value, Date(2010, 3, 1)) << platform::Utf16ToUtf8(step.text);
    }
  }
}

TEST(VarConvert, TextFromDatesAndNumbers) {
  // One variable serves the whole test. Take frees each text before the next call overwrites the
  // pointer.
  BSTR b = nullptr;
  ASSERT_EQ(VarBstrFromDate(Date(2010, 12, 22, 18, 5, 9), LCID_EN_US, 0, &b), S_OK);
  EXPECT_EQ(Take(b), "12/22/2010 6:05:09 PM");
  ASSERT_EQ(VarBstrFromDate(Date(2010, 12, 22, 18, 5, 9), LCID_DE_DE, 0, &b), S_OK);
  EXPECT_EQ(Take(b), "22.12.2010 18:05:09");
  // At midnight the time is left out of the text.
  ASSERT_EQ(VarBstrFromDate(Date(2010, 12, 22), LCID_EN_US, 0, &b), S_OK);
  EXPECT_EQ(Take(b), "12/22/2010");
  // Ten billion days lie beyond the range of dates. No text is taken after this failure.
  EXPECT_EQ(VarBstrFromDate(1e10, LCID_EN_US, 0, &b), E_INVALIDARG);

  // Numbers are written with up to 15 significant digits, so 0.1 stays "0.1" and a third ends
  // after fifteen threes. The locale sets the decimal separator, but no grouping is added:
  // 1234567,25 in German.
  struct Case {
    double value;
    LCID lcid;
    const char* expected;
  } numbers[] = {
      {1.5, LCID_EN_US, "1.5"}, {1.5, LCID_DE_DE, "1,5"},        {0.1, LCID_EN_US, "0.1"},
      {-2, LCID_EN_US, "-2"},   {1e20, LCID_EN_US, "1E+20"},     {1.0 / 3, LCID_EN_US, "0.333333333333333"},
      {1234567.25, LCID_DE_DE, "1234567,25"},
  };
  for (const Case& c : numbers) {
    ASSERT_EQ(VarBstrFromR8(c.value, c.lcid, 0, &b), S_OK);
    EXPECT_EQ(Take(b), c.expected);
  }
  ASSERT_EQ(VarBstrFromI4(-5, LCID_EN_US, 0, &b), S_OK);
  EXPECT_EQ(Take(b), "-5");
  // VARIANT_TRUE is -1, and that number is what the text shows unless VARIANT_ALPHABOOL asks for a
  // word.
  ASSERT_EQ(VarBstrFromBool(VARIANT_TRUE, LCID_EN_US, VARIANT_ALPHABOOL, &b), S_OK);
  EXPECT_EQ(Take(b), "True");
  ASSERT_EQ(VarBstrFromBool(VARIANT_TRUE, LCID_EN_US, 0, &b), S_OK);
  EXPECT_EQ(Take(b), "-1");
}

TEST(VarConvert, RoundTripOfDatesThroughText) {
  for (LCID lcid : {LCID_EN_US, LCID_DE_DE, LCID_RU_RU}) {
    // A full time, a leap day at midnight, whose text has no time part, and one second past
    // midnight.
    for (DATE d : {Date(2010, 12, 22, 18, 5, 9), Date(2000, 2, 29), Date(1999, 1, 1, 0, 0, 1)}) {
      BSTR b = nullptr;
      ASSERT_EQ(VarBstrFromDate(d, lcid, 0, &b), S_OK);
      DATE back = 0;
      // Take would free b, which is still needed, so the message uses a copy. It is made only if
      // the check fails.
      EXPECT_EQ(VarDateFromStr(b, lcid, 0, &back), S_OK) << Take(SysAllocString(b));
      EXPECT_NEAR(back, d, 1e-9);
      SysFreeString(b);
    }
  }
}

TEST(VariantChangeType, NumbersAndText) {
  // VariantChangeType takes no locale and follows the user's, so "1,5" is 1.5 here. The Ex form
  // below names en-US and gets 15 from the same text.
  platform::ScopedTestLocale locale(LCID_DE_DE);
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);

  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(u"1,5");
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_R8), S_OK);
  EXPECT_EQ(dst.vt, VT_R8);
  EXPECT_EQ(dst.dblVal, 1.5);
  // dst can be reused without clearing because a number owns nothing. 1.5 rounds to the even 2.
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), S_OK);
  EXPECT_EQ(dst.vt, VT_I4);
  EXPECT_EQ(dst.lVal, 2);
  ASSERT_EQ(VariantChangeTypeEx(&dst, &src, LCID_EN_US, 0, VT_R8), S_OK);
  EXPECT_EQ(dst.dblVal, 15);

  // In place: the text is freed, the number stays.
  ASSERT_EQ(VariantChangeType(&src, &src, 0, VT_R8), S_OK);
  EXPECT_EQ(src.vt, VT_R8);
  // The number goes back to text with the German comma, so the value has made the full circle.
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
  EXPECT_EQ(dst.vt, VT_BSTR);
  EXPECT_EQ(platform::Utf16ToUtf8(dst.bstrVal), "1,5");
  VariantClear(&dst);

  // src became a number in the conversion in place, so writing its fields directly leaks no text.
  src.vt = VT_R8;
  src.dblVal = 2.5;
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), S_OK);
  EXPECT_EQ(dst.lVal, 2);
  src.vt = VT_I4;
  src.lVal = 70000;
  // 70000 is above the 32767 a SHORT can hold.
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I2), kOverflow);
  EXPECT_EQ(dst.vt, VT_I4);  // untouched on failure
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
  EXPECT_EQ(platform::Utf16ToUtf8(dst.bstrVal), "70000");
  VariantClear(&dst);
}

TEST(VariantChangeType, SpecialValuesAndErrors) {
  platform::ScopedTestLocale locale(LCID_EN_US);
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), S_OK);  // empty reads as zero
  EXPECT_EQ(dst.vt, VT_I4);
  EXPECT_EQ(dst.lVal, 0);
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
  // SysStringLen also answers 0 for a null BSTR, so a null and an allocated empty text both pass.
  EXPECT_EQ(SysStringLen(dst.bstrVal), 0u);
  VariantClear(&dst);

  src.vt = VT_NULL;
  // Unlike VT_EMPTY, VT_NULL does not read as zero; converting it to its own type still works.
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), kMismatch);
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_NULL), S_OK);
  EXPECT_EQ(dst.vt, VT_NULL);

  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(u"12abc");
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), kMismatch);
  // The failed conversion left the source in possession of its text, so it is freed here before
  // the tag changes.
  VariantClear(&src);

  src.vt = VT_BOOL;
  src.boolVal = VARIANT_TRUE;
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), S_OK);
  EXPECT_EQ(dst.lVal, -1);
  ASSERT_EQ(VariantChangeType(&dst, &src, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(platform::Utf16ToUtf8(dst.bstrVal), "True");
  VariantClear(&dst);

  src.vt = VT_DATE;
  src.date = Date(2010, 12, 22, 18, 5, 9);
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
  EXPECT_EQ(platform::Utf16ToUtf8(dst.bstrVal), "12/22/2010 6:05:09 PM");
  VariantClear(&dst);
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(u"2010-12-22");
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_DATE), S_OK);
  EXPECT_EQ(dst.date, Date(2010, 12, 22));
  VariantClear(&src);

  LONG referenced = 42;
  // With VT_BYREF the variant holds only the address. The conversion reads 42 through it, and the
  // tag can later be overwritten without a clear.
  src.vt = VT_I4 | VT_BYREF;
  src.plVal = &referenced;
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_R8), S_OK);
  EXPECT_EQ(dst.dblVal, 42.0);

  src.vt = VT_I4;
  src.lVal = 1;
  // An unknown type number is a bad type. The array type below is known but cannot be made from a
  // number, so it is a mismatch.
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, (VARTYPE)99), DISP_E_BADVARTYPE);
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_EMPTY), S_OK);
  EXPECT_EQ(dst.vt, VT_EMPTY);
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_ARRAY | VT_UI1), kMismatch);
}
