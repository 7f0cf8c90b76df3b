/*
 * Checks the date, duration and small text functions against fixed expected values. Where there
 * are many inputs, a test keeps them in a local table of cases and streams the input into the
 * failure message, so a failing row can be told from the others. Expected texts and week limits
 * that depend on the language are checked with an InLocale object made first in the same scope; a
 * new check of that kind belongs inside such a scope. Dates are DATE values, whole days with the
 * time as a fraction, so durations are written as fractions such as 1.0 / 24 for an hour.
 */
#include "InLocale.h"
#include "RecordFixtures.h"

#include "model/DateUtils.h"
#include "platform/base/Bstr.h"
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/SystemTime.h"
#include "tests/model/ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace {

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// Success is told by the return value alone: the expected date of a refused row is a filler that
// is not compared. Single-digit fields and blanks before a field are accepted, but a date without
// a time is refused.
TEST(DateTimeText, ParsesBothSeparatorsAndRefusesImpossibleDates) {
  struct Case {
    LPCTSTR text;
    BOOL ok;
    DATE date;
  };
  // The long year near the end is 2^32 + 2010, which 32-bit arithmetic would wrap to the plausible
  // year 2010.
  const Case cases[] = {
      {u"2010-12-15T08:30:00", TRUE, D(2010, 12, 15, 8, 30)},
      {u"2010-12-15 08:30:00", TRUE, D(2010, 12, 15, 8, 30)},
      {u"2010-02-30 00:00:00", FALSE, 0},
      {u"2010-12-15", FALSE, 0},
      {u"2010-12-15X08:30:00", FALSE, 0},
      {u"", FALSE, 0},
      {u"2010-12-15T08:30:00.000Z", TRUE, D(2010, 12, 15, 8, 30)},  // the rest is not read
      {u" 2010-12-15T 08:30:00", TRUE, D(2010, 12, 15, 8, 30)},
      // The whole of the first and the last day, and not a second beyond.
      {u"100-01-01T00:00:00", TRUE, D(100, 1, 1)},
      {u"100-1-1T08:0:0", TRUE, D(100, 1, 1, 8)},
      {u"100-01-01 23:59:59", TRUE, D(100, 1, 1, 23, 59, 59)},
      {u"9999-12-31T23:59:59", TRUE, D(9999, 12, 31, 23, 59, 59)},
      {u"99-12-31T23:59:59", FALSE, 0},
      {u"10000-01-01T00:00:00", FALSE, 0},
      // A field is digits: no sign, and no number wrapped around into a year.
      {u"100-+1-1T08:0:0", FALSE, 0},
      {u"+2010-12-15T08:30:00", FALSE, 0},
      {u"2010-12-15T-0:30:00", FALSE, 0},
      {u"2010-12-15 08:-0:00", FALSE, 0},
      {u"4294969306-12-15T08:30:00", FALSE, 0},
  };
  for (const Case& c : cases) {
    DATE date = -1;
    EXPECT_EQ(ParseDateTimeString(c.text, &date), c.ok) << Utf8(c.text);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(date, c.date) << Utf8(c.text);
      EXPECT_TRUE(date >= platform::kMinOleDate && date <= platform::kMaxOleDate) << Utf8(c.text);
    }
  }
}

// Months count as 30 days and years as 365, whatever the calendar says. A word with no number
// before it adds nothing, so the last row still gives 5 days.
TEST(Durations, ParseTheUsersWords) {
  struct Case {
    LPCTSTR text;
    double days;
  };
  // Units may follow each other without blanks: 1w2d3h4m is 7 + 2 days, 3 hours and 4 minutes. A
  // lone m means minutes, while mo means months.
  const Case cases[] = {
      {u"1h", 1.0 / 24},
      {u"2d 3h", 2 + 3.0 / 24},
      {u"1 week", 7},
      {u"90 min", 1.5 / 24},
      {u"3 mo", 90},
      {u"1 year", 365},
      {u"1w2d3h4m", 9 + 3.0 / 24 + 4.0 / 1440},
      {u"  2 Days, 30 Minutes ", 2 + 30.0 / 1440},
      {u"1.5 hours", 1.5 / 24},
      {u"5sec", 5.0 / 86400},
      {u"45", 45.0 / 1440},  // a last number without a unit: minutes
      {u"0", 0},
      {u"soon", 0},
      {u"", 0},
      // Russian unit words.
      {u"2 \u0434\u043D\u044F", 2},                            // 2 дня
      {u"1 \u043D\u0435\u0434\u0435\u043B\u044F", 7},          // 1 неделя
      {u"3 \u0447\u0430\u0441\u0430", 3.0 / 24},               // 3 часа
      {u"10 \u043C\u0438\u043D\u0443\u0442", 10.0 / 1440},     // 10 минут
      {u"2 \u043C\u0435\u0441\u044F\u0446\u0430", 60},         // 2 месяца
      {u"1 \u0433\u043E\u0434", 365},                          // 1 год
      {u"\u0414\u0432\u0430 5 \u0414\u041D\u0415\u0419", 5},   // capitals: 5 ДНЕЙ
  };
  for (const Case& c : cases) {
    // Text that holds no duration still gives a valid span of zero, so a caller cannot tell "soon"
    // from "0" by the status.
    const COleDateTimeSpan span = ParseDuration(c.text);
    EXPECT_EQ(span.GetStatus(), COleDateTimeSpan::valid) << Utf8(c.text);
    // The tolerance of 1e-9 days is less than a tenth of a millisecond.
    EXPECT_NEAR(static_cast<double>(span), c.days, 1e-9) << Utf8(c.text);
  }
}

TEST(Durations, FormatInWords) {
  InLocale english(LCID_EN_US);
  struct Case {
    double days;
    // Without useDays and useWeeks the larger units are carried into hours, so 2.5 days reads 60
    // hours. With secondsAlone, seconds are dropped once a larger unit is present: 1 hour and 5
    // seconds reads "1 hour".
    BOOL useDays, useWeeks, secondsAlone, showSeconds;
    // Unit words are shortened when the text has more parts than this: three parts with 2 are
    // shortened, one part with 1 is not. 0 keeps the long words however many parts there are.
    int shortAfter;
    LPCTSTR text;
  };
  // The two capped rows describe the same span: 516557 weeks are 3615899 days, and times 24 plus
  // 23 that makes 86781599 hours.
  const Case cases[] = {
      {9.5, TRUE, TRUE, FALSE, FALSE, 0, u"1 week, 2 days, 12 hours"},
      {1.0 / 24, TRUE, TRUE, FALSE, FALSE, 0, u"1 hour"},
      {0.75, FALSE, FALSE, FALSE, FALSE, 0, u"18 hours"},
      {2.5, FALSE, FALSE, FALSE, FALSE, 0, u"60 hours"},
      {9 + 3.0 / 24, TRUE, TRUE, FALSE, FALSE, 2, u"1 wk, 2 d, 3 hr"},
      {5.0 / 86400, TRUE, TRUE, FALSE, TRUE, 0, u"5 seconds"},
      {5.0 / 86400, TRUE, TRUE, FALSE, TRUE, 1, u"5 seconds"},
      {1.0 / 86400, TRUE, TRUE, FALSE, TRUE, 0, u"1second"},
      {1.0 / 24 + 5.0 / 86400, TRUE, TRUE, TRUE, TRUE, 0, u"1 hour"},
      {1.0 / 24 + 5.0 / 86400, TRUE, TRUE, FALSE, TRUE, 1, u"1 hr, 5sec"},
      {0.0, TRUE, TRUE, FALSE, FALSE, 0, u""},
      {-1.0, TRUE, TRUE, FALSE, FALSE, 0, u""},
      // Longer than dates can span (years 100 to 9999): that span.
      {1e300, TRUE, TRUE, FALSE, FALSE, 0, u"516557 weeks, 23 hours, 59 minutes"},
      {HUGE_VAL, FALSE, FALSE, FALSE, FALSE, 0, u"86781599 hours, 59 minutes"},
      {std::nan(""), TRUE, TRUE, FALSE, FALSE, 0, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDuration(c.days, c.useDays, c.useWeeks, c.secondsAlone, c.showSeconds, c.shortAfter),
              CString(c.text))
        << c.days;
  // This form does not split off days: 1.5 days and half an hour come to 36.5 hours.
  EXPECT_EQ(FormatTimeSpan(1.5 + 0.5 / 24), CString(u"36 hours, 30 minutes"));
  EXPECT_EQ(FormatTimeSpan(0), CString(u""));
}

// The values are whole minutes because seconds are not shown here and would be lost on the way
// back. For example 9.5 becomes "1 week, 2 days, 12 hours" and is read as 7 + 2 + 0.5.
TEST(Durations, WrittenTextReadsBack) {
  InLocale english(LCID_EN_US);
  for (double days : {1.0 / 24, 2.5, 9.5, 30.0 / 1440, 15 + 5.0 / 24}) {
    const CString text = FormatDuration(days, TRUE, TRUE, FALSE, FALSE, 0);
    EXPECT_NEAR(static_cast<double>(ParseDuration(text)), days, 1e-9) << Utf8(text);
  }
}

TEST(DateTexts, DayMonthAndRelativeWords) {
  {
    InLocale english(LCID_EN_US);
    EXPECT_EQ(CString(GetDayName(1, FALSE)), CString(u"Sunday"));
    EXPECT_EQ(CString(GetDayName(2, TRUE)), CString(u"Mon"));
    // Days run from 1 for Sunday to 7, and a day outside that range gives a null pointer, which
    // callers must check before use. The month name below answers a bad month with an empty string
    // instead.
    EXPECT_EQ(GetDayName(0, FALSE), nullptr);
    EXPECT_EQ(GetDayName(8, TRUE), nullptr);
    EXPECT_EQ(GetMonthName(1), CString(u"January"));
    EXPECT_TRUE(GetMonthName(13).IsEmpty());
    EXPECT_EQ(CString(GetTodayText()), CString(u"Today"));
    EXPECT_EQ(CString(GetYesterdayText()), CString(u"Yesterday"));
    EXPECT_EQ(CString(GetTomorrowText()), CString(u"Tomorrow"));
    EXPECT_EQ(FormatDaysText(3), CString(u"in 3 days"));
    EXPECT_EQ(FormatDaysText(-2), CString(u"-2 days"));
    EXPECT_EQ(GetInstanceText(2), CString(u"second"));
    EXPECT_EQ(GetInstanceText(9), CString(u"last"));
    EXPECT_EQ(GetTimeFormatNoSeconds(), CString(u"h:mm tt"));
  }
  {
    InLocale german(LCID_DE_DE);
    EXPECT_EQ(CString(GetDayName(2, FALSE)), CString(u"Montag"));
    EXPECT_EQ(GetMonthName(3), CString(u"M\u00E4rz"));
    // The hour pattern differs in two ways between the locales: a 12 or 24 hour clock, and whether
    // a leading zero is written, as here but not in the Russian pattern.
    EXPECT_EQ(GetTimeFormatNoSeconds(), CString(u"HH:mm"));
  }
  {
    InLocale russian(LCID_RU_RU);
    EXPECT_EQ(CString(GetDayName(2, FALSE)), CString(u"\u043F\u043E\u043D\u0435\u0434\u0435\u043B\u044C\u043D\u0438\u043A"));
    EXPECT_EQ(GetMonthName(1), CString(u"\u044F\u043D\u0432\u0430\u0440\u044C"));
    EXPECT_EQ(GetTimeFormatNoSeconds(), CString(u"H:mm"));
  }
}

// Day d of 1 to 7 owns bit d, so bit 0 is unused. Monday to Friday is 4 + 8 + 16 + 32 + 64 = 124,
// Sunday and Saturday are 2 + 128 = 130, and all seven make 254. Group words replace the list only
// for such full groups.
TEST(DateTexts, DayMasks) {
  InLocale english(LCID_EN_US);
  struct Case {
    int mask;
    BOOL groupWords;
    LPCTSTR text;
  };
  const Case cases[] = {
      {124, TRUE, u"weekday"}, {130, TRUE, u"weekend day"}, {254, TRUE, u"day"},
      {20, TRUE, u"Mon, Wed"}, {10, TRUE, u"Sun, Tue"},  {130, FALSE, u"Sun, Sat"},
      {0, TRUE, u""},
      {0, FALSE, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDayMask(c.mask, c.groupWords), CString(c.text)) << c.mask;
  // The loop goes one past both ends, since days 0 and 8 must give an empty mask.
  for (int day = 0; day <= 8; ++day) EXPECT_EQ(DayOfWeekToMask(day), day >= 1 && day <= 7 ? 2 << (day - 1) : 0);
}

// A day that the target month lacks becomes that month's last day, and the time of day is kept: 31
// January 14:30 plus one month is 28 or 29 February 14:30.
TEST(DateArithmetic, MonthsWeeksAndYears) {
  struct Case {
    DATE date;
    int months;
    DATE expected;
  };
  const Case cases[] = {
      {D(2010, 1, 31, 14, 30), 1, D(2010, 2, 28, 14, 30)},
      {D(2012, 1, 31, 14, 30), 1, D(2012, 2, 29, 14, 30)},
      {D(2010, 1, 15), -1, D(2009, 12, 15)},
      {D(2010, 11, 30), 3, D(2011, 2, 28)},
      {D(2010, 3, 31), -13, D(2009, 2, 28)},
      {D(2010, 5, 5), 24, D(2012, 5, 5)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AddMonths(c.date, c.months), c.expected) << c.months;
  EXPECT_DOUBLE_EQ(AddYears(D(2012, 2, 29), 1), D(2013, 2, 28));
  EXPECT_DOUBLE_EQ(AddWeeks(D(2010, 1, 1), 2), D(2010, 1, 15));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(GetDaysInMonth(2012, 2), 29);
  // An impossible month gives 0 days.
  EXPECT_EQ(GetDaysInMonth(2010, 13), 0);
}

// ISO weeks start on Monday and belong to the year that holds their Thursday. So Friday 1 January
// 2010 is still in week 53 of 2009, and Monday 29 December 2008 is already in week 1 of 2009.
TEST(DateArithmetic, JulianDaysAndIsoWeeks) {
  EXPECT_EQ(GetJulianDay(2000, 1, 1), 2451545);
  struct Case {
    int y, m, d, week;
  };
  for (const Case c : {Case{2010, 1, 1, 53}, Case{2010, 1, 4, 1}, Case{2008, 12, 29, 1}, Case{2010, 12, 31, 52},
                       Case{2009, 12, 31, 53}})
    EXPECT_EQ(GetWeekNumber(c.y, c.m, c.d), c.week) << c.y << "-" << c.m << "-" << c.d;
}

// The start is midnight even when the given date has a time. The end is the last day plus
// 0.999999, a fraction of a second before the next midnight, so it stays within the week.
TEST(DateArithmetic, WeekRangeFollowsTheLocale) {
  DATE start, end;
  {
    InLocale german(LCID_DE_DE);  // Monday first
    EXPECT_TRUE(GetWeekRange(D(2010, 1, 10, 10), &start, &end));  // a Sunday
    EXPECT_DOUBLE_EQ(start, D(2010, 1, 4));
    EXPECT_NEAR(end, D(2010, 1, 10) + 0.999999, 1e-9);
  }
  {
    InLocale english(LCID_EN_US);  // Sunday first
    EXPECT_TRUE(GetWeekRange(D(2010, 1, 9), &start, &end));  // a Saturday
    EXPECT_DOUBLE_EQ(start, D(2010, 1, 3));
    EXPECT_NEAR(end, D(2010, 1, 9) + 0.999999, 1e-9);
  }
}

// Slots count quarter hours from midnight, and the end of a slot is the start of the next: slot 5
// runs from 75 to 90 minutes, 1:15 to 1:30.
TEST(DateArithmetic, QuarterHoursAndTimeParts) {
  struct Case {
    int slot;
    BOOL end;
    int hour, minute;
  };
  for (const Case c : {Case{0, FALSE, 0, 0}, Case{5, FALSE, 1, 15}, Case{5, TRUE, 1, 30}, Case{95, FALSE, 23, 45},
                       Case{95, TRUE, 0, 0}, Case{3, TRUE, 1, 0}}) {
    const COleDateTime time = QuarterHourToTime(c.slot, c.end);
    EXPECT_EQ(time.GetHour(), c.hour) << c.slot;
    EXPECT_EQ(time.GetMinute(), c.minute) << c.slot;
    // The end of slot 95 is 1440 minutes, which must wrap to 0:00 and not become a whole day.
    EXPECT_LT(time.m_dt, 1.0);
  }
  EXPECT_DOUBLE_EQ(GetTimePart(40000.25), 0.25);
  EXPECT_FALSE(HasTimePart(40000.0));
  EXPECT_TRUE(HasTimePart(40000.0 + 1e-9));
  // Times less than a second apart count as equal, so rounding in the day fraction does not show
  // up as a change.
  EXPECT_FALSE(IsDateTimeDifferent(40000.0, 40000.0 + 0.9 / 86400));
  EXPECT_TRUE(IsDateTimeDifferent(40000.0, 40000.0 + 1.1 / 86400));
  // The last argument is a number of decimals: a difference of 0.05 is below one tenth but above
  // one hundredth.
  EXPECT_FALSE(IsDoubleDifferent(1.0, 1.05, 1));
  EXPECT_TRUE(IsDoubleDifferent(1.0, 1.05, 2));
  EXPECT_TRUE(IsDoubleDifferent(1.0, 1.0 + 2e-7, 9)) << "clamped to 1e-7";
}

TEST(TextFunctions, TrimLowerAndCount) {
  struct Case {
    LPCTSTR in, out;
  };
  for (const Case c : {Case{u" \t ", u""}, Case{u"\r\n a b \n", u"a b"}, Case{u"x", u"x"}, Case{u"", u""}})
    EXPECT_EQ(TrimBlanks(CString(c.in)), CString(c.out));

  BSTR text = SysAllocString(u"\u0414\u0415\u041D\u042C Day");
  EXPECT_EQ(MakeLowerBstr(&text), S_OK);
  EXPECT_EQ(std::u16string(text), u"\u0434\u0435\u043D\u044C day");
  SysFreeString(text);
  BSTR none = nullptr;
  // A null string is accepted and reported as success.
  EXPECT_EQ(MakeLowerBstr(&none), S_OK);

  CString counts;
  // The separator is added only when the text already holds something. The unit words bring their
  // own leading blank.
  AppendCountText(1, counts, u" day", u" days");
  AppendCountText(3, counts, u" hour", u" hours");
  EXPECT_EQ(counts, CString(u"1 day, 3 hours"));
}

}  // namespace
