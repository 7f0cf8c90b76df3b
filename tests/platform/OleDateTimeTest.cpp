/*
 * Checks a date stored as a double: whole days from 1899-12-30, with the time of day as the
 * fraction. Before that day the fraction still counts forward in time while the number is
 * negative, so arithmetic and comparison cannot use the raw value. The tests go from splitting and
 * range checks through arithmetic and status to conversion, formatting and parsing, with time zone
 * and locale fixed where the result depends on them.
 */
#include "platform/base/OleDateTime.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedTimeZone.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/Locale.h"

using vorbel::test::ScopedTimeZone;

namespace {

// Converts to UTF-8 so that results compare with narrow literals and print readably when a test
// fails.
std::string Text(const CString& s) { return s.ToUtf8(); }

}  // namespace

TEST(OleDateTime, DecompositionTable) {
  // The weekday runs from 1 for Sunday to 7 for Saturday. For -1.25 the whole part gives 29
  // December and the fraction 0.25 gives 6:00. Rounding to the second can change the date:
  // 40534.9999999 reads as midnight of the 23rd.
  struct Case {
    DATE date;
    int y, mo, d, h, mi, s, dayOfWeek, dayOfYear;
  } cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0, 7, 364},
      {1.0 / 24, 1899, 12, 30, 1, 0, 0, 7, 364},  // 3599.99... seconds read as one hour
      {1.0 / 3, 1899, 12, 30, 8, 0, 0, 7, 364},
      {40534.75357638889, 2010, 12, 22, 18, 5, 9, 4, 356},
      {40534.0 + 0.9999999, 2010, 12, 23, 0, 0, 0, 5, 357},
      {36585.0, 2000, 2, 29, 0, 0, 0, 3, 60},
      {40543.979166666664, 2010, 12, 31, 23, 30, 0, 6, 365},
      {-1.25, 1899, 12, 29, 6, 0, 0, 6, 363},  // the fraction counts away from zero
      {-1.75, 1899, 12, 29, 18, 0, 0, 6, 363},
      {-0.5, 1899, 12, 30, 12, 0, 0, 7, 364},
      {-657434.0, 100, 1, 1, 0, 0, 0, 6, 1},
      {2958465.0 + 86399.0 / 86400.0, 9999, 12, 31, 23, 59, 59, 6, 365},
  };
  for (const Case& c : cases) {
    const COleDateTime dt(c.date);
    // Stops at an invalid date, whose parts would all read -1 and bury the real cause.
    ASSERT_EQ(dt.GetStatus(), COleDateTime::valid) << c.date;
    EXPECT_EQ(dt.GetYear(), c.y) << c.date;
    EXPECT_EQ(dt.GetMonth(), c.mo) << c.date;
    EXPECT_EQ(dt.GetDay(), c.d) << c.date;
    EXPECT_EQ(dt.GetHour(), c.h) << c.date;
    EXPECT_EQ(dt.GetMinute(), c.mi) << c.date;
    EXPECT_EQ(dt.GetSecond(), c.s) << c.date;
    EXPECT_EQ(dt.GetDayOfWeek(), c.dayOfWeek) << c.date;
    EXPECT_EQ(dt.GetDayOfYear(), c.dayOfYear) << c.date;
  }
}

// A date is valid from 100-01-01 to 9999-12-31 23:59:59 as it reads rounded
// to the second.
TEST(OleDateTime, ValidOnlyInsideTheRange) {
  // -657434.4 is still the first day, at 9:36, because its fraction counts away from zero. At the
  // other end, 86399.6 seconds round up to the next midnight, which is past the last valid day.
  const struct {
    DATE date;
    bool valid;
  } cases[] = {
      {-657434.0, true},           {-657434.4, true},   {-657435.0, false},
      {2958464.5, true},           {2958465.0, true},   {2958465.0 + 86399.0 / 86400.0, true},
      {2958465.0 + 86399.6 / 86400.0, false},           {2958466.0, false},
      {std::nan(""), false},       {INFINITY, false},   {-INFINITY, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(COleDateTime(c.date).GetStatus(), c.valid ? COleDateTime::valid : COleDateTime::invalid) << c.date;
  }
}

TEST(OleDateTime, DayOfWeekRunsFromSunday) {
  // 2010-12-19 was a Sunday.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(COleDateTime(2010, 12, 19 + i, 12, 0, 0).GetDayOfWeek(), i + 1);
}

TEST(OleDateTime, SetDateTimeRejectsImpossibleDates) {
  // The rows cover days missing from a month, 1900 as a century without a leap day, hour 24,
  // minute and second 60, a negative hour, and the years just outside 100 to 9999.
  struct Case {
    int y, mo, d, h, mi, s;
  } bad[] = {{2010, 2, 30, 0, 0, 0}, {2011, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2010, 13, 1, 0, 0, 0},
             {2010, 0, 1, 0, 0, 0},  {2010, 4, 31, 0, 0, 0}, {2010, 1, 1, 24, 0, 0}, {2010, 1, 1, 0, 60, 0},
             {2010, 1, 1, 0, 0, 60}, {2010, 1, 1, -1, 0, 0}, {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}};
  for (const Case& c : bad) {
    COleDateTime dt;
    // The setter returns 1 for failure and 0 for success.
    EXPECT_EQ(dt.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(dt.GetYear(), -1);
    EXPECT_EQ(COleDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s).GetStatus(), COleDateTime::invalid);
  }
  COleDateTime dt;
  EXPECT_EQ(dt.SetDateTime(2012, 2, 29, 23, 59, 59), 0);
  EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
  // Setting only the date drops the 23:59:59 from before, leaving a whole number.
  EXPECT_EQ(dt.SetDate(2010, 12, 22), 0);
  EXPECT_EQ(dt.m_dt, 40534.0);
  EXPECT_EQ(dt.SetTime(18, 0, 0), 0);
  // Setting only the time drops the date in turn: 18 of 24 hours is 0.75 on day zero.
  EXPECT_EQ(dt.m_dt, 0.75);
  EXPECT_EQ(dt.SetDate(2010, 2, 30), 1);
}

TEST(OleDateTime, OutOfRangeValuesAreInvalid) {
  // One day beyond either end, and infinity.
  for (DATE d : {-657435.0, 2958466.0, std::numeric_limits<double>::infinity()}) {
    const COleDateTime dt(d);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid) << d;
    EXPECT_EQ(dt.GetDay(), -1);
    EXPECT_EQ(dt.GetDayOfWeek(), -1);
    SYSTEMTIME st;
    EXPECT_FALSE(dt.GetAsSystemTime(st));
  }
  const COleDateTime zero(0);  // an int picks the date 0.0, not a time_t
  EXPECT_EQ(zero.m_dt, 0.0);
  EXPECT_EQ(zero.GetStatus(), COleDateTime::valid);
}

TEST(OleDateTime, ArithmeticAcrossMidnightMonthEndsAndLeapYears) {
  struct Case {
    COleDateTime start;
    COleDateTimeSpan span;
    COleDateTime expected;
  } cases[] = {
      {COleDateTime(2010, 12, 31, 23, 30, 0), COleDateTimeSpan(0, 1, 0, 0), COleDateTime(2011, 1, 1, 0, 30, 0)},
      {COleDateTime(2010, 2, 28, 12, 0, 0), COleDateTimeSpan(1, 0, 0, 0), COleDateTime(2010, 3, 1, 12, 0, 0)},
      {COleDateTime(2012, 2, 28, 12, 0, 0), COleDateTimeSpan(1, 0, 0, 0), COleDateTime(2012, 2, 29, 12, 0, 0)},
      {COleDateTime(2012, 3, 1, 0, 0, 0), COleDateTimeSpan(-1, 0, 0, 0), COleDateTime(2012, 2, 29, 0, 0, 0)},
      {COleDateTime(2010, 1, 31, 22, 0, 0), COleDateTimeSpan(0, 3, 0, 0), COleDateTime(2010, 2, 1, 1, 0, 0)},
      {COleDateTime(2010, 4, 30, 0, 0, 0), COleDateTimeSpan(0, 0, 0, 1), COleDateTime(2010, 4, 30, 0, 0, 1)},
      // Across the epoch, where the stored number changes direction.
      {COleDateTime(1899, 12, 29, 18, 0, 0), COleDateTimeSpan(0, 12, 0, 0), COleDateTime(1899, 12, 30, 6, 0, 0)},
      {COleDateTime(1899, 12, 30, 6, 0, 0), COleDateTimeSpan(0, -12, 0, 0), COleDateTime(1899, 12, 29, 18, 0, 0)},
  };
  for (const Case& c : cases) {
    // The sum has to be formed on a straight time line. 1899-12-29 18:00 is stored as -1.75;
    // adding 0.5 to that gives -1.25, which reads as 6:00 the same day. Counted straight it is
    // -0.25, and the sum 0.25 is 6:00 on the 30th.
    const COleDateTime sum = c.start + c.span;
    EXPECT_EQ(sum.GetStatus(), COleDateTime::valid);
    // A tolerance of 1e-9 days is under a tenth of a millisecond, enough for rounding in the
    // double.
    EXPECT_NEAR(sum.m_dt, c.expected.m_dt, 1e-9) << Text(c.start.Format(u"%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(sum.Format(u"%Y-%m-%d %H:%M:%S"), c.expected.Format(u"%Y-%m-%d %H:%M:%S"));
    // Subtracting two dates has to give back the span, also across the epoch: 0.25 minus -0.25 is
    // 0.5.
    EXPECT_NEAR((c.expected - c.start).m_span, c.span.m_span, 1e-9);
    COleDateTime back = sum;
    back -= c.span;
    EXPECT_EQ(back.Format(u"%Y-%m-%d %H:%M:%S"), c.start.Format(u"%Y-%m-%d %H:%M:%S"));
  }
  // Leaving the valid range makes the result invalid.
  EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, ComparisonsFollowTheTimeLine) {
  // All three lie around the epoch, where a larger stored number can mean an earlier time.
  const COleDateTime morning(1899, 12, 29, 6, 0, 0), evening(1899, 12, 29, 18, 0, 0), next(1899, 12, 30, 0, 0, 0);
  EXPECT_LT(morning.m_dt, 0);
  EXPECT_TRUE(morning < evening);  // -1.25 before -1.75
  EXPECT_TRUE(evening < next);
  EXPECT_TRUE(next > morning);
  EXPECT_TRUE(morning <= morning);
  EXPECT_TRUE(evening >= morning);
  EXPECT_TRUE(morning != evening);
  EXPECT_TRUE(COleDateTime(2010, 1, 1, 0, 0, 0) == COleDateTime(40179.0));
}

TEST(OleDateTime, StatusPropagatesThroughArithmetic) {
  // The null and invalid objects get their status set explicitly, so the test does not rest on
  // what a default constructor leaves.
  COleDateTime valid(2010, 12, 22, 0, 0, 0), invalid, null;
  invalid.SetStatus(COleDateTime::invalid);
  null.SetStatus(COleDateTime::null);
  COleDateTimeSpan span(1.0), nullSpan(1.0), invalidSpan(1.0);
  nullSpan.SetStatus(COleDateTimeSpan::null);
  invalidSpan.SetStatus(COleDateTimeSpan::invalid);

  EXPECT_EQ((invalid + span).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ((null + span).GetStatus(), COleDateTime::null);
  EXPECT_EQ((valid + nullSpan).GetStatus(), COleDateTime::null);
  EXPECT_EQ((valid - invalidSpan).GetStatus(), COleDateTime::invalid);
  // Invalid outranks null, even when the date is the null one.
  EXPECT_EQ((null + invalidSpan).GetStatus(), COleDateTime::invalid);
  // The difference of two dates is a span, so its status is compared with the span's own
  // constants.
  EXPECT_EQ((valid - invalid).GetStatus(), COleDateTimeSpan::invalid);
  EXPECT_EQ((null - valid).GetStatus(), COleDateTimeSpan::null);
  EXPECT_EQ((valid - valid).GetStatus(), COleDateTimeSpan::valid);
  EXPECT_EQ(null.Format(u"%Y"), CString());
  EXPECT_EQ(null.Format(), CString());
  // An invalid date formats as a fixed message, unlike a null one, which gives empty text.
  EXPECT_EQ(invalid.Format(u"%Y"), CString(u"Invalid DateTime"));
}

TEST(OleDateTime, ConstructionFromSystemAndFileTimes) {
  // Fixes local time at one hour ahead of UTC in winter, so the expected hours do not depend on
  // the machine.
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  // The 500 milliseconds are dropped, not rounded: second 9.5 stays 9.
  const COleDateTime fromSt(SYSTEMTIME{2010, 12, 3, 22, 18, 5, 9, 500});
  EXPECT_EQ(fromSt, COleDateTime(2010, 12, 22, 18, 5, 9));
  SYSTEMTIME st;
  ASSERT_TRUE(fromSt.GetAsSystemTime(st));
  // SYSTEMTIME counts weekdays from 0 for Sunday, so Wednesday is 3 here but 4 from GetDayOfWeek.
  EXPECT_EQ(st.wDayOfWeek, 3);
  EXPECT_EQ(st.wHour, 18);

  // A file time is UTC and is shown in local time.
  FILETIME ft;
  // The weekday is left at 0, since the conversion to a file time ignores it. 17:05:09 UTC becomes
  // 18:05:09 local time.
  const SYSTEMTIME utc{2010, 12, 0, 22, 17, 5, 9, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  EXPECT_EQ(COleDateTime(ft), COleDateTime(2010, 12, 22, 18, 5, 9));
  // The cast picks the time_t constructor; a plain 0 would be the date 0.0. The Unix epoch reads
  // as 1:00 local time.
  EXPECT_EQ(COleDateTime((time_t)0), COleDateTime(1970, 1, 1, 1, 0, 0));
}

TEST(OleDateTime, FormatCodes) {
  platform::ScopedTestLocale locale(LCID_EN_US);
  const COleDateTime dt(2010, 12, 22, 18, 5, 9);
  // The # flag drops leading zeros from numbers and turns %x into the long date. %w counts from 0
  // for Sunday, so Wednesday gives 3.
  struct Case {
    const char16_t* format;
    const char* expected;
  } cases[] = {
      {u"%Y-%m-%d %H:%M:%S", "2010-12-22 18:05:09"},
      {u"%A, %B %#d, %Y", "Wednesday, December 22, 2010"},
      {u"%a %b %I %p %y %j", "Wed Dec 06 PM 10 356"},
      {u"%#I:%M %p", "6:05 PM"},
      {u"%#m/%#d/%Y", "12/22/2010"},
      {u"%w %U %W", "3 51 51"},
      {u"%x", "12/22/2010"},
      {u"%#x", "Wednesday, December 22, 2010"},
      {u"%X", "6:05:09 PM"},
      {u"%c", "12/22/2010 6:05:09 PM"},
      {u"100%% %d", "100% 22"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(dt.Format(c.format)), c.expected) << Text(CString(c.format));
  // Midnight is hour 12 AM on the twelve-hour clock, and # turns day 003 into 3.
  EXPECT_EQ(Text(COleDateTime(2010, 1, 3, 0, 0, 0).Format(u"%j %#j %I%p")), "003 3 12AM");
}

TEST(OleDateTime, FormatUsesTheLocaleNames) {
  platform::ScopedTestLocale locale(LCID_DE_DE);
  const COleDateTime dt(2010, 3, 22, 18, 5, 9);
  // Month and weekday names come from the locale, while the order and the points come from the
  // format.
  EXPECT_EQ(Text(dt.Format(u"%A, %#d. %B %Y")), "Montag, 22. M\u00E4rz 2010");
  EXPECT_EQ(Text(dt.Format(u"%a %b")), "Mo M\u00E4r");
  EXPECT_EQ(Text(dt.Format(u"%x %X")), "22.03.2010 18:05:09");
}

TEST(OleDateTime, FormatWithFlagsWritesTheLocaleDate) {
  platform::ScopedTestLocale locale(LCID_EN_US);
  EXPECT_EQ(Text(COleDateTime(2010, 12, 22, 18, 5, 9).Format()), "12/22/2010 6:05:09 PM");
  // A time of exactly midnight is left out of the default text.
  EXPECT_EQ(Text(COleDateTime(2010, 12, 22, 0, 0, 0).Format()), "12/22/2010");
  // On day zero the date is left out and only the time remains.
  EXPECT_EQ(Text(COleDateTime(0.75).Format()), "6:00:00 PM");
  // Day zero at midnight would leave nothing, so the time is written.
  EXPECT_EQ(Text(COleDateTime(0.0).Format()), "12:00:00 AM");
  EXPECT_EQ(Text(COleDateTime(2010, 12, 22, 18, 5, 9).Format(VAR_DATEVALUEONLY)), "12/22/2010");
  EXPECT_EQ(Text(COleDateTime(2010, 12, 22, 18, 5, 9).Format(VAR_TIMEVALUEONLY)), "6:05:09 PM");
  // The locale passed in wins over the English one set for the test.
  EXPECT_EQ(Text(COleDateTime(2010, 12, 22, 18, 5, 9).Format(0, LCID_DE_DE)), "22.12.2010 18:05:09");
}

TEST(OleDateTime, ParseDateTime) {
  platform::ScopedTestLocale locale(LCID_EN_US);
  COleDateTime dt;
  // The year-first form is read under the English locale too.
  EXPECT_TRUE(dt.ParseDateTime(u"2010-12-22 18:05:09"));
  EXPECT_EQ(dt, COleDateTime(2010, 12, 22, 18, 5, 9));
  // Month first, as the locale has it; the missing seconds become 0.
  EXPECT_TRUE(dt.ParseDateTime(u"12/22/2010 6:05 PM"));
  EXPECT_EQ(dt, COleDateTime(2010, 12, 22, 18, 5, 0));
  // The German locale puts the day first, and without a time the result is midnight.
  EXPECT_TRUE(dt.ParseDateTime(u"22.12.2010", 0, LCID_DE_DE));
  EXPECT_EQ(dt, COleDateTime(2010, 12, 22, 0, 0, 0));
  // Well formed but not a real day: parsing fails and overwrites the good date from before with
  // the invalid status.
  EXPECT_FALSE(dt.ParseDateTime(u"2010-02-30"));
  EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
  EXPECT_FALSE(dt.ParseDateTime(nullptr));
}
