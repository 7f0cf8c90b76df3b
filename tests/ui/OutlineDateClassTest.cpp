// The date classes of the outline's date views: each header forwards and
// backwards from a Wednesday, the weeks that run over New Year, and dates a
// year apart that share a week number but not a week.
#include "platform/base/OleDateTime.h"
#include "ui/pages/OutlineDateClass.h"

#include <gtest/gtest.h>

using namespace outline;

namespace {

DATE Day(int year, int month, int day, int hour = 0) {
  return static_cast<DATE>(COleDateTime(year, month, day, hour, 0, 0));
}

struct ClassCase {
  const char* what;
  DATE today;
  DATE date;
  int future;
  int past;
};

}  // namespace

TEST(OutlineDateClassTest, EachHeaderFromAWednesdayInMay) {
  const DATE today = Day(2024, 5, 15, 10);  // Wednesday; the week runs 13..19 May
  const ClassCase cases[] = {
      {"last year", today, Day(2023, 3, 1), 0, 12},
      {"last month", today, Day(2024, 4, 20), 0, 11},
      {"earlier this month", today, Day(2024, 5, 2), 0, 10},
      {"the Sunday before", today, Day(2024, 5, 12), 0, 9},
      {"last week's Monday", today, Day(2024, 5, 6), 0, 9},
      {"this week's Monday", today, Day(2024, 5, 13), 0, 8},
      {"yesterday", today, Day(2024, 5, 14, 23), 0, 1},
      {"today, early", today, Day(2024, 5, 15, 1), 1, 0},
      {"today, late", today, Day(2024, 5, 15, 23), 1, 0},
      {"tomorrow", today, Day(2024, 5, 16), 2, kNoClass},
      {"Friday", today, Day(2024, 5, 17), 7, kNoClass},
      {"Saturday", today, Day(2024, 5, 18), 8, kNoClass},
      {"Sunday", today, Day(2024, 5, 19), 9, kNoClass},
      {"next Monday", today, Day(2024, 5, 20), 10, kNoClass},
      {"next Sunday", today, Day(2024, 5, 26), 10, kNoClass},
      {"end of the month", today, Day(2024, 5, 31), 11, kNoClass},
      {"next month", today, Day(2024, 6, 28), 12, kNoClass},
      {"later", today, Day(2024, 7, 1), 13, kNoClass},
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(FutureDateClass(c.date, c.today), c.future) << c.what;
    EXPECT_EQ(PastDateClass(c.date, c.today), c.past) << c.what;
  }
}

TEST(OutlineDateClassTest, AWeekOverNewYearIsOneWeekAndAYearApartIsNot) {
  const ClassCase cases[] = {
      // Monday 30 Dec 2024: 1 Jan 2025 is the Wednesday of the same ISO week.
      {"due on New Year's Day", Day(2024, 12, 30), Day(2025, 1, 1), 5, kNoClass},
      // Thursday 2 Jan 2025: the Monday of the week was in December.
      {"created on the Monday before New Year", Day(2025, 1, 2), Day(2024, 12, 30), 0, 8},
      {"created the week before New Year", Day(2025, 1, 2), Day(2024, 12, 24), 0, 9},
      // Week 1 of 2014 begins on 30 Dec 2013; 2 Jan 2013 is week 1 of 2013.
      {"created a year earlier in the same week number", Day(2013, 12, 30), Day(2013, 1, 2), 0, 12},
      {"due a year later in the same week number", Day(2013, 1, 2), Day(2013, 12, 30), 13, kNoClass},
      {"due next week over New Year", Day(2024, 12, 27), Day(2025, 1, 1), 10, kNoClass},
      {"due next month over New Year", Day(2024, 12, 10), Day(2025, 1, 20), 12, kNoClass},
      {"completed last month over New Year", Day(2025, 1, 20), Day(2024, 12, 3), 0, 11},
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(FutureDateClass(c.date, c.today), c.future) << c.what;
    EXPECT_EQ(PastDateClass(c.date, c.today), c.past) << c.what;
  }
}

TEST(OutlineDateClassTest, WeekdayClassesNameTheirDaysAndTheFirstClassesStartOpen) {
  // Weekdays 1 Sunday .. 7 Saturday.
  EXPECT_EQ(FutureClassWeekday(3), 2);  // Monday
  EXPECT_EQ(FutureClassWeekday(8), 7);  // Saturday
  EXPECT_EQ(FutureClassWeekday(9), 1);  // Sunday
  EXPECT_EQ(PastClassWeekday(2), 1);    // Sunday
  EXPECT_EQ(PastClassWeekday(3), 7);    // Saturday
  EXPECT_EQ(PastClassWeekday(8), 2);    // Monday
  for (int headerClass : {0, 1, 2, 10, 11, 12, 13}) EXPECT_EQ(FutureClassWeekday(headerClass), 0) << headerClass;
  for (int headerClass : {0, 1, 9, 10, 11, 12}) EXPECT_EQ(PastClassWeekday(headerClass), 0) << headerClass;

  EXPECT_TRUE(IsClassExpanded(2, TRUE));
  EXPECT_FALSE(IsClassExpanded(3, TRUE));
  EXPECT_TRUE(IsClassExpanded(10, FALSE));
  EXPECT_FALSE(IsClassExpanded(11, FALSE));
}
