/*
 * Checks the date arithmetic of recurrence patterns, mostly through tables: a Rule is turned into
 * a pattern by Make, and GetNextOccurrence is compared with a date worked out by hand. A result of
 * 0.0 means there is no further occurrence. Later tests cover what ends a pattern, the ranges the
 * setters keep, the defaults after Reset, rules that cannot be computed and the choice of the base
 * date. Where a result depends on the current time, a scoped test clock is set first.
 */
#include "model/RecurrencePattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "tests/model/ModelTestHelpers.h"

namespace {

// The bits are 1 shifted left by the weekday number, with Sunday as 1 and Saturday as 7. Bit 0
// therefore stands for no day.
constexpr int SUN = 2, MON = 4, TUE = 8, WED = 16, THU = 32, FRI = 64, SAT = 128;
// Sums of the bits above: 4 + 8 + 16 + 32 + 64 = 124 and 2 + 128 = 130.
constexpr int WEEKDAYS = 124, WEEKEND = 130;
// A DATE counts in days, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;

// Zero is shown as ended because it is the return value for no occurrence, not a real date.
std::string DateText(DATE date) {
  if (date == 0.0) return "0.0 (ended)";
  return COleDateTime(date).Format(u"%Y-%m-%d %H:%M").ToUtf8();
}

// The pattern fields a case sets; the rest stay as Reset leaves them.
struct Rule {
  // The tables fill these by position, so the order of the fields must stay as it is. A row may
  // stop early and take the defaults for the rest; the type has no default.
  int type;
  int interval = 1;
  int mask = 0;
  int dayOfMonth = 1;
  int monthOfYear = 1;
  int instance = 1;
  BOOL useCompletion = FALSE;
  double hourlyDelta = 1.0 / 24.0;
};

// Reset comes first because it would overwrite the other fields and clear the start date. Some
// values change on the way in: a day of -1 is stored as 255.
CRecurrencePattern Make(const Rule& rule) {
  CRecurrencePattern p;
  p.Reset(D(2010, 1, 1));
  p.SetRecurrenceType(rule.type);
  p.SetInterval(rule.interval);
  p.SetDayOfWeekMask(rule.mask);
  p.SetDayOfMonth(rule.dayOfMonth);
  p.SetMonthOfYear(rule.monthOfYear);
  p.SetPatternInstance(rule.instance);
  p.SetUseCompletionDate(rule.useCompletion);
  p.SetHourlyDelta(rule.hourlyDelta);
  p.SetPatternStartDate(D(2010, 1, 4));
  return p;
}

// The completion date is 0.0 where the rule does not use it. With strictlyAfter set, the base day
// itself may not be the result; n is the number of steps to take.
struct NextCase {
  const char* name;
  Rule rule;
  DATE due;
  DATE completion;
  BOOL strictlyAfter;
  int n;
  DATE expected;
};

// The count flag is FALSE, so the generated count must still be the 1 that Reset gave it. The
// dates are compared to a tenth of a second, as times of day are fractions that a double may not
// hold exactly.
void ExpectNext(const NextCase& c) {
  CRecurrencePattern p = Make(c.rule);
  const DATE next = p.GetNextOccurrence(c.due, c.completion, FALSE, c.strictlyAfter, c.n);
  EXPECT_NEAR(next, c.expected, kSecond / 10) << c.name << ": got " << DateText(next) << ", want " << DateText(c.expected);
  EXPECT_EQ(p.GetGeneratedCount(), 1) << c.name << ": counted without the count flag";
}

TEST(RecurrencePattern, DailyStepsByTheInterval) {
  // Three steps of two days lead from 4 to 10 January. With n at 0 no step is taken and the due
  // day comes back without its 9:30. When counting from the completion, its time of day is used if
  // the due date has a time; a due date at midnight gives a result at midnight.
  const NextCase cases[] = {
      {"three days over a month end", {RecurrenceDaily, 3}, D(2010, 1, 30), 0.0, TRUE, 1, D(2010, 2, 2)},
      {"leap day reached", {RecurrenceDaily, 1}, D(2012, 2, 28), 0.0, TRUE, 1, D(2012, 2, 29)},
      {"due time of day kept", {RecurrenceDaily, 2}, D(2010, 1, 4, 9, 30), 0.0, TRUE, 1, D(2010, 1, 6, 9, 30)},
      {"third next occurrence", {RecurrenceDaily, 2}, D(2010, 1, 4), 0.0, TRUE, 3, D(2010, 1, 10)},
      {"n below 1 gives the base day", {RecurrenceDaily, 2}, D(2010, 1, 4, 9, 30), 0.0, TRUE, 0, D(2010, 1, 4)},
      {"from completion, time of the completion", {RecurrenceDaily, 1, 0, 1, 1, 1, TRUE}, D(2010, 1, 4, 9, 30),
       D(2010, 1, 6, 17, 45), TRUE, 1, D(2010, 1, 7, 17, 45)},
      {"from completion, due without time gives no time", {RecurrenceDaily, 1, 0, 1, 1, 1, TRUE}, D(2010, 1, 4),
       D(2010, 1, 6, 17, 45), TRUE, 1, D(2010, 1, 7)},
  };
  for (const NextCase& c : cases) ExpectNext(c);
}

TEST(RecurrencePattern, WeeklyWalksTheDayMask) {
  // The interval takes effect when the walk crosses from Saturday into Sunday; within a week the
  // next masked day is taken directly. The three steps from Thursday the 7th pass the 11th and the
  // 14th and end on the 18th. From completion the mask is skipped and whole weeks are added: 10
  // January plus 14 days is the 24th.
  const NextCase cases[] = {
      // Thursday, strictly after, every second week: Saturday leads to the
      // Sunday two weeks on, then the Monday 11 days after the Thursday.
      {"interval 2, Mon+Thu from Thu", {RecurrenceWeekly, 2, MON | THU}, D(2010, 1, 7), 0.0, TRUE, 1, D(2010, 1, 18)},
      {"same day when in mask", {RecurrenceWeekly, 1, MON | THU}, D(2010, 1, 7), 0.0, FALSE, 1, D(2010, 1, 7)},
      {"next masked day same week", {RecurrenceWeekly, 1, MON | THU}, D(2010, 1, 4), 0.0, TRUE, 1, D(2010, 1, 7)},
      {"Friday to Monday on weekdays", {RecurrenceWeekly, 1, WEEKDAYS}, D(2010, 1, 15), 0.0, TRUE, 1, D(2010, 1, 18)},
      {"weekend from Friday", {RecurrenceWeekly, 1, WEEKEND}, D(2010, 1, 15), 0.0, TRUE, 1, D(2010, 1, 16)},
      {"every third Sunday", {RecurrenceWeekly, 3, SUN}, D(2010, 1, 31), 0.0, TRUE, 1, D(2010, 2, 21)},
      {"not strictly after, day not in mask", {RecurrenceWeekly, 1, FRI}, D(2010, 1, 4), 0.0, FALSE, 1,
       D(2010, 1, 8)},
      {"three steps", {RecurrenceWeekly, 1, MON | THU}, D(2010, 1, 7), 0.0, TRUE, 3, D(2010, 1, 18)},
      {"time of day kept", {RecurrenceWeekly, 1, WED}, D(2010, 1, 4, 8, 15), 0.0, TRUE, 1, D(2010, 1, 6, 8, 15)},
      {"from completion: whole weeks, mask unused", {RecurrenceWeekly, 2, 0, 1, 1, 1, TRUE}, D(2010, 1, 7),
       D(2010, 1, 10, 10, 0), TRUE, 1, D(2010, 1, 24)},
  };
  for (const NextCase& c : cases) ExpectNext(c);
}

TEST(RecurrencePattern, MonthlyOnADayKeepsToTheMonthLength) {
  // The wanted day is cut to the month's length afresh in each step, so 31 gives 28 February and
  // then 31 March again. The stored 255 for day -1 works the same way and always means the last
  // day. From 20 November the 15th has passed, so three months are added: 15 February. From
  // completion the rule's own day 5 is not used; 31 January plus a month is cut to 28 February.
  const NextCase cases[] = {
      {"day 31 from the 15th", {RecurrenceMonthly, 1, 0, 31}, D(2010, 1, 15), 0.0, TRUE, 1, D(2010, 1, 31)},
      {"day 31 from the 31st", {RecurrenceMonthly, 1, 0, 31}, D(2010, 1, 31), 0.0, TRUE, 1, D(2010, 2, 28)},
      {"day 31, leap February", {RecurrenceMonthly, 1, 0, 31}, D(2012, 1, 31), 0.0, TRUE, 1, D(2012, 2, 29)},
      {"day 31 again in March", {RecurrenceMonthly, 1, 0, 31}, D(2010, 2, 28), 0.0, TRUE, 1, D(2010, 3, 31)},
      {"day 31 chain of two", {RecurrenceMonthly, 1, 0, 31}, D(2010, 1, 31), 0.0, TRUE, 2, D(2010, 3, 31)},
      {"the day itself, not strictly", {RecurrenceMonthly, 1, 0, 31}, D(2010, 1, 31), 0.0, FALSE, 1, D(2010, 1, 31)},
      {"every 3 months over a year end", {RecurrenceMonthly, 3, 0, 15}, D(2010, 11, 20), 0.0, TRUE, 1,
       D(2011, 2, 15)},
      {"day 255 (-1) is the last day", {RecurrenceMonthly, 1, 0, -1}, D(2010, 2, 10), 0.0, TRUE, 1, D(2010, 2, 28)},
      {"due time kept", {RecurrenceMonthly, 1, 0, 10}, D(2010, 1, 10, 7, 0), 0.0, TRUE, 1, D(2010, 2, 10, 7, 0)},
      {"from completion: a month on, day clamped", {RecurrenceMonthly, 1, 0, 5, 1, 1, TRUE}, D(2010, 1, 5),
       D(2010, 1, 31, 12, 0), TRUE, 1, D(2010, 2, 28)},
  };
  for (const NextCase& c : cases) ExpectNext(c);
}

TEST(RecurrencePattern, MonthlyOnTheNthWeekday) {
  // The instance counts matching days, not calendar weeks. May 2010 starts on a Saturday, so its
  // first weekday is Monday the 3rd and its second Tuesday the 4th; in June the second is
  // Wednesday the 2nd. Instance 5 means the last match. An empty mask is accepted here and matches
  // nothing, so the search runs to the end of the month, or back to day 1 for the last instance.
  const NextCase cases[] = {
      {"last Friday", {RecurrenceMonthNth, 1, FRI, 1, 1, 5}, D(2010, 1, 10), 0.0, TRUE, 1, D(2010, 1, 29)},
      {"last Friday, next month", {RecurrenceMonthNth, 1, FRI, 1, 1, 5}, D(2010, 1, 29), 0.0, TRUE, 1,
       D(2010, 2, 26)},
      {"first weekday, month starting Saturday", {RecurrenceMonthNth, 1, WEEKDAYS, 1, 1, 1}, D(2010, 5, 1), 0.0,
       TRUE, 1, D(2010, 5, 3)},
      {"second weekday, next month", {RecurrenceMonthNth, 1, WEEKDAYS, 1, 1, 2}, D(2010, 5, 4), 0.0, TRUE, 1,
       D(2010, 6, 2)},
      {"second weekday, the day itself", {RecurrenceMonthNth, 1, WEEKDAYS, 1, 1, 2}, D(2010, 5, 4), 0.0, FALSE, 1,
       D(2010, 5, 4)},
      {"every 2 months, first Monday", {RecurrenceMonthNth, 2, MON, 1, 1, 1}, D(2010, 1, 20), 0.0, TRUE, 1,
       D(2010, 3, 1)},
      {"from completion: only the base changes", {RecurrenceMonthNth, 2, MON, 1, 1, 1, TRUE}, D(2010, 1, 4),
       D(2010, 1, 20, 15, 0), TRUE, 1, D(2010, 3, 1)},
      {"empty mask: last day of the month", {RecurrenceMonthNth, 1, 0, 1, 1, 2}, D(2010, 2, 1), 0.0, TRUE, 1,
       D(2010, 2, 28)},
      {"empty mask, last: day 1", {RecurrenceMonthNth, 1, 0, 1, 1, 5}, D(2010, 1, 1), 0.0, FALSE, 1,
       D(2010, 1, 1)},
  };
  for (const NextCase& c : cases) ExpectNext(c);
}

TEST(RecurrencePattern, YearlyOnADayAndOnTheNthWeekday) {
  // The interval is added once this year's date has passed: from 26 December 2010, every 2 years
  // gives 25 December 2012. A yearly 29 February falls on the 28th in common years. November 2010
  // has Thursdays on the 4th, 11th, 18th and 25th, so the fourth is the 25th; a year later it is
  // the 24th.
  const NextCase cases[] = {
      {"29 February in a common year", {RecurrenceYearly, 1, 0, 29, 2}, D(2010, 1, 10), 0.0, TRUE, 1,
       D(2010, 2, 28)},
      {"29 February, next year a leap year", {RecurrenceYearly, 1, 0, 29, 2}, D(2011, 3, 1), 0.0, TRUE, 1,
       D(2012, 2, 29)},
      {"from a leap day", {RecurrenceYearly, 1, 0, 29, 2}, D(2012, 2, 29), 0.0, TRUE, 1, D(2013, 2, 28)},
      {"every 2 years", {RecurrenceYearly, 2, 0, 25, 12}, D(2010, 12, 26), 0.0, TRUE, 1, D(2012, 12, 25)},
      {"from completion: a year on", {RecurrenceYearly, 1, 0, 1, 1, 1, TRUE}, D(2012, 2, 1), D(2012, 2, 29, 9, 0),
       TRUE, 1, D(2013, 2, 28)},
      {"fourth Thursday of November", {RecurrenceYearNth, 1, THU, 1, 11, 4}, D(2010, 1, 10), 0.0, TRUE, 1,
       D(2010, 11, 25)},
      {"fourth Thursday, the year after", {RecurrenceYearNth, 1, THU, 1, 11, 4}, D(2010, 11, 25), 0.0, TRUE, 1,
       D(2011, 11, 24)},
      {"last Monday of May, passed", {RecurrenceYearNth, 1, MON, 1, 5, 5}, D(2010, 6, 1), 0.0, TRUE, 1,
       D(2011, 5, 30)},
  };
  for (const NextCase& c : cases) ExpectNext(c);
}

// Every fourth year is a leap year, except the centuries not divisible by
// 400: 2000 and 2400 have a 29 February, 2100 and 2200 do not.
TEST(RecurrencePattern, LeapYearsFollowTheCenturyRule) {
  // The same rules run against a century year with a leap day and one without, so a plain
  // divisible-by-four test would fail the 2100 and 2200 rows. Mask 254 with instance 5 picks the
  // last calendar day, whichever weekday it is. Steps of four years from 2096 reach 2100 and must
  // fall back to the 28th.
  const NextCase cases[] = {
      {"monthly day 31 into February 2000", {RecurrenceMonthly, 1, 0, 31}, D(2000, 1, 31), 0.0, TRUE, 1,
       D(2000, 2, 29)},
      {"monthly day 31 into February 2100", {RecurrenceMonthly, 1, 0, 31}, D(2100, 1, 31), 0.0, TRUE, 1,
       D(2100, 2, 28)},
      {"monthly day 31 into February 2200", {RecurrenceMonthly, 1, 0, 31}, D(2200, 1, 31), 0.0, TRUE, 1,
       D(2200, 2, 28)},
      {"monthly day 31 into February 2400", {RecurrenceMonthly, 1, 0, 31}, D(2400, 1, 31), 0.0, TRUE, 1,
       D(2400, 2, 29)},
      {"monthly day 29, February 2000 itself", {RecurrenceMonthly, 1, 0, 29}, D(2000, 2, 1), 0.0, TRUE, 1,
       D(2000, 2, 29)},
      {"monthly day 29, February 2100 itself", {RecurrenceMonthly, 1, 0, 29}, D(2100, 2, 1), 0.0, TRUE, 1,
       D(2100, 2, 28)},
      {"monthly from completion on 31 January 2000", {RecurrenceMonthly, 1, 0, 5, 1, 1, TRUE}, D(2000, 1, 5),
       D(2000, 1, 31, 12, 0), TRUE, 1, D(2000, 2, 29)},
      {"monthly from completion on 31 January 2100", {RecurrenceMonthly, 1, 0, 5, 1, 1, TRUE}, D(2100, 1, 5),
       D(2100, 1, 31, 12, 0), TRUE, 1, D(2100, 2, 28)},
      {"last day of February 2000", {RecurrenceMonthNth, 1, 254, 1, 1, 5}, D(2000, 2, 1), 0.0, TRUE, 1,
       D(2000, 2, 29)},
      {"last day of February 2100", {RecurrenceMonthNth, 1, 254, 1, 1, 5}, D(2100, 2, 1), 0.0, TRUE, 1,
       D(2100, 2, 28)},
      {"the day after the last of January 2000", {RecurrenceMonthNth, 1, 254, 1, 1, 5}, D(2000, 1, 31), 0.0, TRUE,
       1, D(2000, 2, 29)},
      {"yearly 29 February 2000", {RecurrenceYearly, 1, 0, 29, 2}, D(1999, 3, 1), 0.0, TRUE, 1, D(2000, 2, 29)},
      {"yearly 29 February 2100", {RecurrenceYearly, 1, 0, 29, 2}, D(2099, 3, 1), 0.0, TRUE, 1, D(2100, 2, 28)},
      {"yearly 29 February every 4 years to 2000", {RecurrenceYearly, 4, 0, 29, 2}, D(1996, 2, 29), 0.0, TRUE, 1,
       D(2000, 2, 29)},
      {"yearly 29 February every 4 years to 2100", {RecurrenceYearly, 4, 0, 29, 2}, D(2096, 2, 29), 0.0, TRUE, 1,
       D(2100, 2, 28)},
      {"yearly from completion on 29 February 1996, by 4", {RecurrenceYearly, 4, 0, 1, 1, 1, TRUE}, D(1996, 1, 1),
       D(1996, 2, 29, 9, 0), TRUE, 1, D(2000, 2, 29)},
      {"yearly from completion on 29 February 2096, by 4", {RecurrenceYearly, 4, 0, 1, 1, 1, TRUE}, D(2096, 1, 1),
       D(2096, 2, 29, 9, 0), TRUE, 1, D(2100, 2, 28)},
      {"last Tuesday of February 2000 (the 29th)", {RecurrenceYearNth, 1, TUE, 1, 2, 5}, D(1999, 3, 1), 0.0, TRUE,
       1, D(2000, 2, 29)},
      {"last day of February 2100, yearly", {RecurrenceYearNth, 1, 254, 1, 2, 5}, D(2099, 3, 1), 0.0, TRUE, 1,
       D(2100, 2, 28)},
  };
  for (const NextCase& c : cases) ExpectNext(c);
}

TEST(RecurrencePattern, HourlyCountsFromTheCompletionTime) {
  const double threeHours = 3.0 / 24.0;
  // The due date plays no part: the first row's is from 2009, and the result is still 22:30 plus
  // three hours, 1:30 the next day. Unlike in the daily rule, a due date without a time does not
  // remove the time. More steps change nothing, because each starts again from the completion
  // time.
  const NextCase cases[] = {
      {"over midnight", {RecurrenceHourly, 1, 0, 1, 1, 1, FALSE, threeHours}, D(2009, 5, 5, 8, 0),
       D(2010, 1, 6, 22, 30), TRUE, 1, D(2010, 1, 7, 1, 30)},
      {"with the completion flag", {RecurrenceHourly, 1, 0, 1, 1, 1, TRUE, threeHours}, D(2010, 1, 6),
       D(2010, 1, 6, 10, 0), TRUE, 1, D(2010, 1, 6, 13, 0)},
      {"every repetition gives the same", {RecurrenceHourly, 1, 0, 1, 1, 1, FALSE, threeHours}, D(2010, 1, 1),
       D(2010, 1, 6, 10, 0), TRUE, 3, D(2010, 1, 6, 13, 0)},
  };
  for (const NextCase& c : cases) ExpectNext(c);
}

TEST(RecurrencePattern, EndDateAndCountEndThePattern) {
  struct Case {
    const char* name;
    int occurrences;
    int generated;
    DATE endDate;
    DATE due;
    int n;
    BOOL count;
    DATE expected;
    int generatedAfter;
  };
  // With the count flag set, a step is refused once the generated count has reached the limit.
  // From 1 of 3, two steps bring it to 3 and the third gives 0.0. Without the flag, 3 of 3 is
  // still allowed and 4 of 3 is not. The end date drops its time, so 10 January 9:00 passes an end
  // set to 8:00 that day. In the last row the step to 4 January is counted before the next one
  // fails, which leaves 2.
  const Case cases[] = {
      {"count used up", 3, 3, 0.0, D(2010, 1, 4), 1, TRUE, 0.0, 3},
      {"last counted occurrence", 3, 2, 0.0, D(2010, 1, 4), 1, TRUE, D(2010, 1, 5), 3},
      {"count runs out in the third step", 3, 1, 0.0, D(2010, 1, 4), 3, TRUE, 0.0, 3},
      {"three counted steps", 5, 1, 0.0, D(2010, 1, 4), 3, TRUE, D(2010, 1, 7), 4},
      {"no count flag, count not advanced", 3, 3, 0.0, D(2010, 1, 4), 1, FALSE, D(2010, 1, 5), 3},
      {"no count flag, already past", 3, 4, 0.0, D(2010, 1, 4), 1, FALSE, 0.0, 4},
      {"count 0 is no limit", 0, 7, 0.0, D(2010, 1, 4), 1, TRUE, D(2010, 1, 5), 8},
      {"end date on the day still allowed", -1, 1, D(2010, 1, 10, 8, 0), D(2010, 1, 9, 9, 0), 1, FALSE,
       D(2010, 1, 10, 9, 0), 1},
      {"end date passed", -1, 1, D(2010, 1, 10), D(2010, 1, 10), 1, FALSE, 0.0, 1},
      {"second step passes the end date", -1, 1, D(2010, 1, 4), D(2010, 1, 3), 3, TRUE, 0.0, 2},
  };
  for (const Case& c : cases) {
    CRecurrencePattern p = Make({RecurrenceDaily, 1});
    p.SetOccurrences(c.occurrences);
    // Zero in the table means no end date. Rows with an end date have -1 occurrences, since
    // setting the date would clear a count anyway.
    if (c.endDate != 0.0) p.SetPatternEndDate(c.endDate);
    p.SetGeneratedCount(c.generated);
    const DATE next = p.GetNextOccurrence(c.due, 0.0, c.count, TRUE, c.n);
    EXPECT_NEAR(next, c.expected, kSecond / 10) << c.name << ": got " << DateText(next);
    EXPECT_EQ(p.GetGeneratedCount(), c.generatedAfter) << c.name;
  }
}

TEST(RecurrencePattern, NoOccurrenceOutsideTheCalendar) {
  struct Case {
    const char* name;
    Rule rule;
    DATE due;
    DATE completion;
  };
  // The OLE calendar ends with 9999, and 25 December plus ten days lies beyond it. Two billion
  // weeks are 14 billion days, more than a 32-bit int holds. The huge intervals take effect
  // because the base lies past this period's day: the 4th is after the 1st, and Saturday the 9th
  // is followed by a new week.
  const Case cases[] = {
      {"weekly from a corrupt due date", {RecurrenceWeekly, 1, FRI}, 1e300, 0.0},
      {"from a NaN completion date", {RecurrenceWeekly, 1, FRI, 1, 1, 1, TRUE}, D(2010, 1, 4), std::nan("")},
      {"daily beyond 9999", {RecurrenceDaily, 10}, D(9999, 12, 25), 0.0},
      {"yearly by a huge interval", {RecurrenceYearly, 2000000000, 0, 1, 1}, D(2010, 1, 4), 0.0},
      {"weekly by a huge interval", {RecurrenceWeekly, 2000000000, MON}, D(2010, 1, 9), 0.0},
      {"from a corrupt completion date", {RecurrenceDaily, 1, 0, 1, 1, 1, TRUE}, D(2010, 1, 4), -1e20},
  };
  for (const Case& c : cases) {
    CRecurrencePattern p = Make(c.rule);
    // Leaves room in the count, so a result of 0.0 comes from the date and not from a used-up
    // limit. The generated count must stay at 1 even though counting is asked for.
    p.SetOccurrences(10);
    EXPECT_EQ(p.GetNextOccurrence(c.due, c.completion, TRUE, TRUE, 1), 0.0) << c.name;
    EXPECT_EQ(p.GetGeneratedCount(), 1) << c.name;
  }
}

TEST(RecurrencePattern, IsPastEnd) {
  CRecurrencePattern p = Make({RecurrenceDaily});
  EXPECT_TRUE(p.HasNoEnd());
  EXPECT_FALSE(p.IsPastEnd(D(9999, 1, 1)));

  p.SetPatternEndDate(D(2010, 3, 1, 18, 0));
  // The end date is stored as a whole day, so 23:59 on that day is still within the pattern and
  // the following midnight is past it.
  EXPECT_EQ(p.GetPatternEndDate(), D(2010, 3, 1));
  EXPECT_FALSE(p.IsPastEnd(D(2010, 3, 1, 23, 59)));
  EXPECT_TRUE(p.IsPastEnd(D(2010, 3, 2)));

  // This also clears the end date, which is why a date in 9999 is no longer past the end.
  p.SetOccurrences(2);
  EXPECT_FALSE(p.HasNoEnd());
  p.SetGeneratedCount(2);
  EXPECT_FALSE(p.IsPastEnd(D(9999, 1, 1)));
  // Past the end begins one above the limit: 2 of 2 is within it, 3 of 2 is not. Once the count is
  // exceeded the date no longer matters, so even 1990 is past. A limit of 0 switches the check
  // off.
  p.SetGeneratedCount(3);
  EXPECT_TRUE(p.IsPastEnd(D(1990, 1, 1)));
  p.SetOccurrences(0);
  EXPECT_FALSE(p.IsPastEnd(D(2010, 1, 1)));
}

// Setting an end date turns the count back to -1, and setting a count clears the end date, so the
// later call wins. The exceptions are values that mean none, which leave the other field alone.
TEST(RecurrencePattern, EndDateAndCountExcludeEachOther) {
  CRecurrencePattern p;
  p.SetOccurrences(5);
  p.SetPatternEndDate(D(2010, 6, 1, 13, 0));
  EXPECT_EQ(p.GetOccurrences(), -1);
  EXPECT_EQ(p.GetPatternEndDate(), D(2010, 6, 1));
  p.SetOccurrences(4);
  EXPECT_EQ(p.GetPatternEndDate(), 0.0);
  EXPECT_EQ(p.GetOccurrences(), 4);
  p.SetPatternEndDate(D(2010, 6, 1));
  p.SetOccurrences(-1);  // no count keeps the date
  EXPECT_EQ(p.GetPatternEndDate(), D(2010, 6, 1));
  p.SetPatternEndDate(0.5);  // floors to no date: the count stays as it is
  EXPECT_EQ(p.GetPatternEndDate(), 0.0);
  EXPECT_TRUE(p.HasNoEnd());
}

TEST(RecurrencePattern, SettersKeepTheirRanges) {
  struct Case {
    int given, month, instance, day;
  };
  // Month and instance are pulled to the nearest end of 1..12 and 1..5, while the day keeps its
  // low 8 bits: -3 becomes 256 - 3 = 253 and 257 becomes 1. The day is not checked against a month
  // here; that happens when an occurrence is computed.
  const Case cases[] = {{0, 1, 1, 0}, {-3, 1, 1, 253}, {13, 12, 5, 13}, {7, 7, 5, 7}, {257, 12, 5, 1}};
  for (const Case& c : cases) {
    CRecurrencePattern p;
    p.SetMonthOfYear(c.given);
    p.SetPatternInstance(c.given);
    p.SetDayOfMonth(c.given);
    EXPECT_EQ(p.GetMonthOfYear(), c.month) << c.given;
    EXPECT_EQ(p.GetPatternInstance(), c.instance) << c.given;
    EXPECT_EQ(p.GetDayOfMonth(), c.day) << c.given;
  }
}

TEST(RecurrencePattern, ResetTakesDayFieldsFromTheReferenceDate) {
  CRecurrencePattern p;
  // The fields are first moved away from their defaults, so the checks after Reset would notice
  // one that it leaves alone.
  p.SetRecurrenceType(RecurrenceDaily);
  p.SetInterval(4);
  p.SetOccurrences(9);
  p.SetGeneratedCount(5);
  p.SetUseCompletionDate(TRUE);
  p.SetPatternStartDate(D(2010, 1, 1));
  p.Reset(D(2010, 6, 12, 15, 0));  // a Saturday
  EXPECT_EQ(p.GetRecurrenceType(), RecurrenceWeekly);
  EXPECT_EQ(p.GetInterval(), 1);
  EXPECT_EQ(p.GetOccurrences(), -1);
  EXPECT_TRUE(p.HasNoEnd());
  EXPECT_TRUE(p.IsStartDateNull());
  EXPECT_EQ(p.GetPatternInstance(), 1);
  EXPECT_FALSE(p.GetUseCompletionDate());
  EXPECT_FALSE(p.GetUncompleteSubtasks());
  EXPECT_FALSE(p.GetUncompleteSubtasksIfChecked());
  EXPECT_EQ(p.GetRecurWhenSubtaskCompleted(), RecurWSCDisabled);
  EXPECT_FALSE(p.GetDoNotCreateCompletedCopy());
  EXPECT_NEAR(p.GetHourlyDelta(), 1.0 / 24.0, 1e-12);
  EXPECT_EQ(p.GetDayOfWeekMask(), SAT);
  EXPECT_EQ(p.GetDayOfMonth(), 12);
  EXPECT_EQ(p.GetMonthOfYear(), 6);
  EXPECT_EQ(p.GetGeneratedCount(), 1);

  // A new pattern takes its day fields from the current time in its constructor, so the clock has
  // to be fixed before the object is created.
  platform::ScopedTestClock clock(D(2011, 2, 1, 9, 0));  // a Tuesday
  CRecurrencePattern fresh;
  EXPECT_EQ(fresh.GetDayOfWeekMask(), TUE);
  EXPECT_EQ(fresh.GetDayOfMonth(), 1);
  EXPECT_EQ(fresh.GetMonthOfYear(), 2);
}

TEST(RecurrencePattern, DayMaskAndWeekOfMonth) {
  // The time of day does not count for the mask: Monday at 23:00 still matches.
  CRecurrencePattern p = Make({RecurrenceWeekly, 1, MON | WED | SAT});
  EXPECT_TRUE(p.IsDayInMask(D(2010, 1, 4, 23, 0)));  // Monday
  EXPECT_FALSE(p.IsDayInMask(D(2010, 1, 5)));         // Tuesday
  EXPECT_TRUE(p.IsDayInMask(D(2010, 1, 6)));          // Wednesday
  EXPECT_TRUE(p.IsDayInMask(D(2010, 1, 9)));          // Saturday
  EXPECT_FALSE(p.IsDayInMask(D(2010, 1, 10)));        // Sunday

  // The week is (day - 1) / 7 + 1 in whole numbers, so day 14 gives 2 and day 15 gives 3. It does
  // not depend on the weekday the month begins with.
  const struct {
    int day, week;
  } weeks[] = {{1, 1}, {7, 1}, {8, 2}, {14, 2}, {15, 3}, {28, 4}, {29, 5}, {31, 5}};
  for (const auto& w : weeks) EXPECT_EQ(GetWeekOfMonth(D(2010, 3, w.day, 12, 0)), w.week) << w.day;

  // The range 0 to 7 includes the reserved type 4: it is valid to store, though no occurrence can
  // be computed from it.
  for (int type = -2; type <= 9; ++type) EXPECT_EQ(IsValidRecurrenceType(type), type >= 0 && type <= 7) << type;
}

TEST(RecurrencePattern, PatternsWithoutARuleFailBeforeAnyChange) {
  struct Case {
    const char* name;
    int type;
    int mask;
    BOOL useCompletion;
    const char16_t* message;  // null: the pattern has a rule
  };
  // 1 | 256 is not zero, but neither bit belongs to a weekday, so it counts as empty. Weekly rules
  // need a day unless they count from completion, where whole weeks are added without a mask. The
  // nth weekday of a month accepts an empty mask.
  const Case cases[] = {
      {"reserved type 4", 4, WEEKDAYS, FALSE, u"Unknown RecurrenceType."},
      {"not recurring", -1, WEEKDAYS, FALSE, u"Unknown RecurrenceType."},
      {"beyond the types", 8, WEEKDAYS, FALSE, u"Unknown RecurrenceType."},
      {"weekly without days", RecurrenceWeekly, 0, FALSE, u"DayOfWeekMask is empty"},
      {"weekly with no day bit", RecurrenceWeekly, 1 | 256, FALSE, u"DayOfWeekMask is empty"},
      {"weekly from completion needs no days", RecurrenceWeekly, 0, TRUE, nullptr},
      {"monthly nth without days", RecurrenceMonthNth, 0, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    CRecurrencePattern p = Make({c.type, 1, c.mask, 1, 1, 1, c.useCompletion});
    p.SetOccurrences(10);
    p.SetGeneratedCount(4);
    CString message;
    const HRESULT checked = p.ValidateRule(&message);
    // Starts at a value other than zero, so the check below can tell that a failed call really
    // wrote 0.0.
    DATE next = 1.0;
    CString tryMessage;
    const HRESULT tried = p.TryGetNextOccurrence(D(2010, 1, 4), D(2010, 1, 5), TRUE, TRUE, 1, &next, &tryMessage);
    if (c.message == nullptr) {
      EXPECT_EQ(checked, S_OK) << c.name;
      EXPECT_EQ(tried, S_OK) << c.name;
      EXPECT_GT(next, D(2010, 1, 4)) << c.name;
      EXPECT_EQ(p.GetGeneratedCount(), 5) << c.name;
      continue;
    }
    EXPECT_EQ(checked, E_INVALIDARG) << c.name;
    EXPECT_EQ(message, CString(c.message)) << c.name;
    EXPECT_EQ(tried, E_INVALIDARG) << c.name;
    EXPECT_EQ(tryMessage, CString(c.message)) << c.name;
    EXPECT_EQ(next, 0.0) << c.name;
    // GetNextOccurrence reports the same failure by throwing, where TryGetNextOccurrence returns
    // an HRESULT. Both carry the same message, and after both the generated count must still be 4.
    try {
      p.GetNextOccurrence(D(2010, 1, 4), D(2010, 1, 5), TRUE, TRUE, 1);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const CRecurrenceException& e) {
      EXPECT_EQ(CString(e.GetMessage()), CString(c.message)) << c.name;
      EXPECT_EQ(std::string(e.what()), CString(c.message).ToUtf8()) << c.name;
    }
    EXPECT_EQ(p.GetGeneratedCount(), 4) << c.name << ": count changed";
    // Asking for no step at all needs no rule.
    EXPECT_EQ(p.GetNextOccurrence(D(2010, 1, 4, 9, 0), 0.0, TRUE, TRUE, 0), D(2010, 1, 4)) << c.name;
  }
}

TEST(RecurrencePattern, UndatedTaskMovesOnFromItsStart) {
  CRecurrencePattern p = Make({RecurrenceDaily, 2});
  p.SetPatternStartDate(D(2010, 3, 8, 7, 30));
  // There is neither a due nor a completion date, so the step starts from the pattern start and
  // keeps its time: 8 March 7:30 plus two days.
  EXPECT_NEAR(p.GetNextOccurrence(0.0, 0.0, FALSE, TRUE, 1), D(2010, 3, 10, 7, 30), kSecond / 10);

  // The base is the first date that is set, in the order due, completion, pattern start, current
  // time. A due date of 50.0 counts as not set, so the start is used there.
  EXPECT_EQ(p.GetBaseDate(D(2010, 5, 1), D(2010, 4, 1)), D(2010, 5, 1));
  EXPECT_EQ(p.GetBaseDate(0.0, D(2010, 4, 1)), D(2010, 4, 1));
  EXPECT_EQ(p.GetBaseDate(50.0, 0.0), D(2010, 3, 8, 7, 30));

  // With the start cleared as well, the current time is the last choice, so it has to be fixed for
  // the result to be known.
  platform::ScopedTestClock clock(D(2011, 7, 1, 8, 0));
  p.SetPatternStartDate(0.0);
  EXPECT_EQ(p.GetBaseDate(0.0, 0.0), D(2011, 7, 1, 8, 0));
  EXPECT_NEAR(p.GetNextOccurrence(0.0, 0.0, FALSE, TRUE, 1), D(2011, 7, 3, 8, 0), kSecond / 10);
}

TEST(RecurrenceException, KeepsAtMost127Characters) {
  // Longer than the exception keeps: 127 of the 200 characters remain. A null text is accepted and
  // reads as empty.
  const std::u16string longText(200, u'x');
  CRecurrenceException longOne(longText.c_str());
  EXPECT_EQ(CString(longOne.GetMessage()).GetLength(), 127);
  CRecurrenceException none(nullptr);
  EXPECT_STREQ(none.what(), "");
  EXPECT_EQ(CString(none.GetMessage()).GetLength(), 0);
  // Eight characters include the terminator, so seven of the text fit: "DayOfWe". Cutting the text
  // still counts as success, while a null buffer gives FALSE.
  TCHAR small[8];
  CRecurrenceException text(u"DayOfWeekMask is empty");
  EXPECT_TRUE(text.GetErrorMessage(small, 8));
  EXPECT_EQ(CString(small), CString(u"DayOfWe"));
  EXPECT_FALSE(text.GetErrorMessage(nullptr, 8));
}

}  // namespace
