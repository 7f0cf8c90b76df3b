/*
 * Checks the test clock that can stand in for the host's time. The time given is local, and system
 * time follows from it through the time zone. The scoped clocks put things back at the end of a
 * test, which the later checks for an unset clock rely on.
 */
#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/base/OleDateTime.h"

using vorbel::test::ScopedTimeZone;

namespace {

}  // namespace

TEST(Clock, TestClockFixesLocalAndSystemTime) {
  // One hour ahead of UTC, two from late March to late October, so 14:30 in July is 12:30 UTC.
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  // The third field is the weekday; it is given as 0, yet reads back as 4, worked out from the
  // date.
  platform::ScopedTestClock clock(SYSTEMTIME{2010, 7, 0, 15, 14, 30, 5, 0});
  EXPECT_TRUE(platform::IsTestClockSet());
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  EXPECT_EQ(local.wYear, 2010);
  EXPECT_EQ(local.wMonth, 7);
  EXPECT_EQ(local.wDay, 15);
  EXPECT_EQ(local.wHour, 14);
  EXPECT_EQ(local.wMinute, 30);
  EXPECT_EQ(local.wSecond, 5);
  EXPECT_EQ(local.wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(utc.wHour, 12);        // summer time: two hours ahead of UTC

  const COleDateTime now = COleDateTime::GetCurrentTime();
  EXPECT_EQ(now, COleDateTime(2010, 7, 15, 14, 30, 5));

  // Every thread sees the same clock.
  SYSTEMTIME seen{};
  std::thread([&] { GetLocalTime(&seen); }).join();
  EXPECT_EQ(seen.wHour, 14);
}

TEST(Clock, TestClockFromAnOleDate) {
  platform::ScopedTestClock clock(40534.75);  // 2010-12-22 18:00 local
  EXPECT_EQ(COleDateTime::GetCurrentTime().m_dt, 40534.75);
}

TEST(Clock, ImpossibleTestTimeIsRefused) {
  EXPECT_FALSE(platform::SetTestClock(SYSTEMTIME{2010, 2, 0, 30, 0, 0, 0, 0}));
  EXPECT_FALSE(platform::IsTestClockSet());
}

TEST(Clock, ClearedClockIsTheHostClock) {
  platform::SetTestClock(SYSTEMTIME{2001, 1, 0, 1, 0, 0, 0, 0});
  platform::ClearTestClock();
  EXPECT_FALSE(platform::IsTestClockSet());
  const time_t before = time(nullptr);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const ULONGLONG ticks = platform::FileTimeToTicks(ft);
  // The constant is the span from 1601 to 1970 in 100 ns ticks; a second is 10000000 of them. The
  // host time was read first, so the ticks cannot be lower.
  EXPECT_GE(ticks, 116444736000000000ULL + (ULONGLONG)before * 10000000ULL);
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  EXPECT_GE(utc.wYear, 2024);
}
