/*
 * Tests the conversions between three forms of time: SYSTEMTIME fields, DATE values counting days
 * from 30 December 1899, and FILETIME ticks of 100 ns counted from 1601. Tables of known pairs
 * cover leap years, range limits and rounding, and round trips check that nothing is lost. Results
 * are compared field by field, because the inputs carry no weekday while the conversions back fill
 * one in. The local time test fixes the zone first, so its outcome doesn't depend on the host.
 */
#include "platform/base/SystemTime.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedTimeZone.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/base/HResult.h"

using vorbel::test::ScopedTimeZone;

namespace {

// Fixes the host's time zone for one test.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  // The third member is the weekday, left at 0; the conversions have to work without it.
  return SYSTEMTIME{(WORD)y, (WORD)mo, 0, (WORD)d, (WORD)h, (WORD)mi, (WORD)s, (WORD)ms};
}

}  // namespace

TEST(SystemTime, SystemTimeToVariantTimeTable) {
  // The whole part of a DATE is the day and the fraction is the time of day, whatever the sign. 29
  // December 1899 at 06:00 is day -1 with a quarter day, written -1.25 and not -0.75.
  struct Case {
    SYSTEMTIME st;
    DATE expected;
  } cases[] = {
      {St(1899, 12, 30), 0.0},
      {St(1899, 12, 31), 1.0},
      {St(1900, 1, 1), 2.0},
      {St(2000, 1, 1), 36526.0},
      {St(2000, 2, 29), 36585.0},
      {St(2010, 2, 28, 12), 40237.5},
      {St(1899, 12, 29, 6), -1.25},  // before the epoch the time runs away from zero
      {St(1899, 12, 30, 6), 0.25},
      {St(100, 1, 1), -657434.0},
      {St(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0},
      {St(2010, 12, 22, 18, 5, 9, 999), 40534.0 + (18 * 3600 + 5 * 60 + 9) / 86400.0},  // milliseconds ignored
  };
  for (const Case& c : cases) {
    DATE d = -99;
    ASSERT_TRUE(SystemTimeToVariantTime(&c.st, &d)) << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay;
    EXPECT_DOUBLE_EQ(d, c.expected) << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay;
  }
}

TEST(SystemTime, ImpossibleDatesAreRefused) {
  // 1900 is divisible by 100 but not by 400, so it has no 29 February. Hour 24, minute 60 and
  // second 60 are refused, not carried over, and the years 99 and 10000 lie just outside the
  // range.
  const SYSTEMTIME bad[] = {St(2010, 2, 30), St(2011, 2, 29), St(1900, 2, 29), St(2010, 13, 1), St(2010, 0, 1),
                            St(2010, 4, 31), St(2010, 1, 0),  St(2010, 1, 1, 24), St(2010, 1, 1, 0, 60),
                            St(2010, 1, 1, 0, 0, 60), St(99, 12, 31), St(10000, 1, 1)};
  for (const SYSTEMTIME& st : bad) {
    // 7 is a marker: a refused date must leave the output untouched.
    DATE d = 7;
    EXPECT_FALSE(SystemTimeToVariantTime(&st, &d)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(d, 7);
  }
}

TEST(SystemTime, VariantTimeToSystemTimeRoundsToTheSecond) {
  // Weekdays count from Sunday as 0. A fraction of 0.9999999 is 86399.99 seconds, which rounds to
  // 86400 and carries into the next day. -1.75 is day -1 plus three quarters of a day, so 29
  // December at 18:00.
  struct Case {
    DATE date;
    SYSTEMTIME expected;
    WORD dayOfWeek;
  } cases[] = {
      {1.0 / 24, St(1899, 12, 30, 1), 6},
      {40534.0 + 0.9999999, St(2010, 12, 23), 4},  // rounds into the next day
      {40534.0 + 0.4 / 86400, St(2010, 12, 22), 3},
      {40534.0 + 0.6 / 86400, St(2010, 12, 22, 0, 0, 1), 3},
      {-1.75, St(1899, 12, 29, 18), 5},
      {-0.5, St(1899, 12, 30, 12), 6},
      {36585.0, St(2000, 2, 29), 2},
  };
  for (const Case& c : cases) {
    SYSTEMTIME st{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st)) << c.date;
    EXPECT_EQ(st.wYear, c.expected.wYear) << c.date;
    EXPECT_EQ(st.wMonth, c.expected.wMonth) << c.date;
    EXPECT_EQ(st.wDay, c.expected.wDay) << c.date;
    EXPECT_EQ(st.wHour, c.expected.wHour) << c.date;
    EXPECT_EQ(st.wMinute, c.expected.wMinute) << c.date;
    EXPECT_EQ(st.wSecond, c.expected.wSecond) << c.date;
    EXPECT_EQ(st.wMilliseconds, 0) << c.date;
    EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek) << c.date;
  }
}

TEST(SystemTime, VariantTimeOutOfRangeFails) {
  SYSTEMTIME st;
  // The first two values lie one day outside the limits, -657434 for 1 January 100 and 2958465 for
  // 31 December 9999. NaN makes every ordered comparison false, so a test for "too small or too
  // large" alone would let it through.
  for (DATE d : {-657435.0, 2958466.0, 1e300, std::nan("")}) EXPECT_FALSE(VariantTimeToSystemTime(d, &st)) << d;
}

TEST(SystemTime, FileTimeEpochsAndRoundTrip) {
  FILETIME ft;
  SYSTEMTIME st = St(1601, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  EXPECT_EQ(platform::FileTimeToTicks(ft), 0u);
  st = St(1970, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // From 1601 to 1970 there are 369 years with 89 leap days, so 134774 days of 86400 seconds, at
  // 10,000,000 ticks each.
  EXPECT_EQ(platform::FileTimeToTicks(ft), 116444736000000000ULL);

  // Ticks are finer than a millisecond, so milliseconds must survive here, unlike in a DATE.
  const SYSTEMTIME samples[] = {St(2010, 12, 22, 18, 5, 9, 123), St(2000, 2, 29, 23, 59, 59, 999), St(1601, 1, 1),
                                St(9999, 12, 31, 23, 59, 59, 999), St(30827, 12, 31, 23, 59, 59, 999)};
  for (const SYSTEMTIME& in : samples) {
    SYSTEMTIME out{};
    ASSERT_TRUE(SystemTimeToFileTime(&in, &ft));
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
    EXPECT_EQ(out.wYear, in.wYear);
    EXPECT_EQ(out.wMonth, in.wMonth);
    EXPECT_EQ(out.wDay, in.wDay);
    EXPECT_EQ(out.wHour, in.wHour);
    EXPECT_EQ(out.wMinute, in.wMinute);
    EXPECT_EQ(out.wSecond, in.wSecond);
    EXPECT_EQ(out.wMilliseconds, in.wMilliseconds);
  }
  SYSTEMTIME out;
  st = St(2010, 12, 22);
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
  EXPECT_EQ(out.wDayOfWeek, 3);  // Wednesday
}

TEST(SystemTime, FileTimeErrors) {
  FILETIME ft;
  SYSTEMTIME st = St(1600, 12, 31);
  // Cleared first, so that the code read below must come from this call.
  SetLastError(0);
  EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  st = St(2010, 2, 30);
  EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
  st = St(2010, 1, 1, 0, 0, 0, 1000);
  EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
  // The top bit is set, which makes the count negative when read as a signed 64-bit number.
  ft = platform::TicksToFileTime(0x8000000000000000ULL);
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
}

TEST(SystemTime, CompareFileTime) {
  // The larger value has a low half of 0, below 5, so the high halves must be compared first.
  const FILETIME a = platform::TicksToFileTime(5), b = platform::TicksToFileTime(0x100000000ULL);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(SystemTime, LocalFileTimeFollowsTheTimeZoneAndItsSummerTime) {
  // POSIX zone strings count westward, so CET-1 is one hour ahead of UTC. Summer time adds another
  // hour from the last Sunday of March to the last Sunday of October.
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    SYSTEMTIME utc;
    SYSTEMTIME local;
  } cases[] = {
      {St(2010, 1, 15, 12), St(2010, 1, 15, 13)},
      {St(2010, 7, 15, 12), St(2010, 7, 15, 14)},
      {St(2010, 12, 31, 23, 30), St(2011, 1, 1, 0, 30)},
  };
  for (const Case& c : cases) {
    FILETIME utc, local, back;
    SYSTEMTIME st;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(st.wYear, c.local.wYear);
    EXPECT_EQ(st.wDay, c.local.wDay);
    EXPECT_EQ(st.wHour, c.local.wHour);
    EXPECT_EQ(st.wMinute, c.local.wMinute);
    // No sample falls into the hour that October repeats, where one local time stands for two UTC
    // times, so the way back is exact.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(CompareFileTime(&back, &utc), 0);
  }
}

TEST(SystemTime, CalendarHelpers) {
  EXPECT_TRUE(platform::IsLeapYear(2000));
  EXPECT_TRUE(platform::IsLeapYear(2012));
  EXPECT_FALSE(platform::IsLeapYear(1900));
  EXPECT_FALSE(platform::IsLeapYear(2010));
  EXPECT_EQ(platform::DaysInMonth(2012, 2), 29);
  EXPECT_EQ(platform::DaysInMonth(2010, 2), 28);
  EXPECT_EQ(platform::DaysInMonth(2010, 4), 30);
  // A month that doesn't exist has 0 days.
  EXPECT_EQ(platform::DaysInMonth(2010, 13), 0);
}
