/*
 * Builds recurrence patterns from table rows and compares the sentence that GetDescription
 * returns, word for word. A scoped locale is set before the description is asked for, because
 * dates and month names depend on it. The sentence is put together from the recurrence type, the
 * interval or day mask, the start date and, where there is one, the end date or the remaining
 * count.
 */
#include "model/RecurrencePattern.h"

#include <gtest/gtest.h>

#include "InLocale.h"

#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "tests/model/ModelTestHelpers.h"

namespace {

// A day's bit is 1 shifted left by its weekday number with Sunday as 1, so Monday is 1 << 2 = 4.
// The plain masks below are sums of these: 124 is Monday to Friday, 130 is Saturday and Sunday,
// 254 is the whole week.
constexpr int kMon = 4, kThu = 32, kFri = 64;  // day-of-week bits

struct Case {
  const char* name;
  int type;
  int interval;
  int mask;
  int dayOfMonth;
  int monthOfYear;
  int instance;
  BOOL useCompletion;
  const char16_t* expected;
  double hourlyDelta = 1.0 / 24.0;
};

// Reset has to come first, because it puts defaults into the fields and clears the start date. The
// expected text is not read here, so rows used just to build a pattern may leave it null.
CRecurrencePattern Make(const Case& c) {
  CRecurrencePattern p;
  p.Reset(D(2010, 1, 4));
  p.SetRecurrenceType(c.type);
  p.SetInterval(c.interval);
  p.SetDayOfWeekMask(c.mask);
  p.SetDayOfMonth(c.dayOfMonth);
  p.SetMonthOfYear(c.monthOfYear);
  p.SetPatternInstance(c.instance);
  p.SetUseCompletionDate(c.useCompletion);
  p.SetHourlyDelta(c.hourlyDelta);
  p.SetPatternStartDate(D(2010, 1, 4, 10));
  return p;
}

TEST(RecurrenceDescription, ReadsByTypeInTheUserLocale) {
  platform::ScopedTestLocale locale(LCID_EN_US);
  // The hourly delta is in days: 1.5 / 24 reads as 1 hour, 30 minutes, and 9.5 as 1 week, 2 days,
  // 12 hours. Hourly rows speak of completion even with the flag off, while the nth-weekday row
  // keeps its calendar wording with the flag on. The group words such as "weekday" appear at
  // interval 1; at interval 2 the same mask 124 lists its days.
  const Case cases[] = {
      {"daily", 0, 3, 0, 1, 1, 1, FALSE, u"Reoccurs every 3 day(s) starting 1/4/2010."},
      {"daily after completion", 0, 2, 0, 1, 1, 1, TRUE,
       u"Reoccurs 2 day(s) after this task is completed starting 1/4/2010."},
      {"weekly after completion", 1, 1, 124, 1, 1, 1, TRUE,
       u"Reoccurs 1 week(s) after this task is completed starting 1/4/2010."},
      {"weekdays", 1, 1, 124, 1, 1, 1, FALSE, u"Reoccurs every weekday starting 1/4/2010."},
      {"weekend days", 1, 1, 130, 1, 1, 1, FALSE, u"Reoccurs every weekend day starting 1/4/2010."},
      {"every day", 1, 1, 254, 1, 1, 1, FALSE, u"Reoccurs every day starting 1/4/2010."},
      {"two days a week", 1, 1, kMon | kThu, 1, 1, 1, FALSE, u"Reoccurs every Mon, Thu starting 1/4/2010."},
      {"every 2 weeks, no group words", 1, 2, 124, 1, 1, 1, FALSE,
       u"Reoccurs every 2 weeks on Mon, Tue, Wed, Thu, Fri starting 1/4/2010."},
      {"monthly on a day", 2, 2, 0, 15, 1, 1, FALSE, u"Reoccurs day 15 of every 2 month(s) starting 1/4/2010."},
      {"monthly after completion", 2, 1, 0, 15, 1, 1, TRUE,
       u"Reoccurs 1 month(s) after this task is completed starting 1/4/2010."},
      {"last Friday", 3, 1, kFri, 1, 1, 5, FALSE, u"Reoccurs the last Fri of every 1 month(s) starting 1/4/2010."},
      {"second weekday", 3, 3, 124, 1, 1, 2, TRUE,
       u"Reoccurs the second weekday of every 3 month(s) starting 1/4/2010."},
      {"yearly on a day", 5, 1, 0, 25, 12, 1, FALSE, u"Reoccurs every December 25 starting 1/4/2010."},
      {"yearly after completion", 5, 2, 0, 25, 12, 1, TRUE,
       u"Reoccurs 2 year(s) after this task is completed starting 1/4/2010."},
      {"fourth Thursday of November", 6, 1, kThu, 1, 11, 4, FALSE,
       u"Reoccurs the fourth Thu of November starting 1/4/2010."},
      {"hourly", 7, 1, 0, 1, 1, 1, FALSE,
       u"Reoccurs 1 hour, 30 minutes  after this task is completed starting 1/4/2010.", 1.5 / 24.0},
      {"hourly in weeks and days", 7, 1, 0, 1, 1, 1, TRUE,
       u"Reoccurs 1 week, 2 days, 12 hours  after this task is completed starting 1/4/2010.", 9.5},
      {"reserved type", 4, 1, 124, 1, 1, 1, FALSE, u"Reoccurs starting 1/4/2010."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Make(c).GetDescription().ToUtf8(), CString(c.expected).ToUtf8()) << c.name;
  }
}

TEST(RecurrenceDescription, NamesTheEndAndTheOccurrencesLeft) {
  platform::ScopedTestLocale locale(LCID_EN_US);
  const Case weekdays = {"weekdays", 1, 1, 124, 1, 1, 1, FALSE, nullptr};
  CRecurrencePattern p = Make(weekdays);
  p.SetPatternEndDate(D(2010, 3, 31, 17));
  EXPECT_EQ(p.GetDescription(), CString(u"Reoccurs every weekday starting 1/4/2010 until 3/31/2010."));

  // Setting a count clears the end date, so the "until" part disappears. The generated count
  // includes the current occurrence, which still counts as left: 10 - 3 + 1 = 8.
  p.SetOccurrences(10);
  p.SetGeneratedCount(3);
  EXPECT_EQ(p.GetDescription(), CString(u"Reoccurs every weekday starting 1/4/2010. There are 8 more occurrences."));

  // Without a start date the description is empty, whatever the other fields hold.
  p.SetPatternStartDate(0.0);
  EXPECT_EQ(p.GetDescription(), CString());
}

TEST(RecurrenceDescription, MonthNamesAndDatesFollowTheLocale) {
  // The month name and the date format change with the locale; the words around them stay English.
  InLocale locale(LCID_DE_DE);
  const Case yearly = {"yearly", 5, 1, 0, 24, 12, 1, FALSE, nullptr};
  EXPECT_EQ(Make(yearly).GetDescription(), CString(u"Reoccurs every Dezember 24 starting 04.01.2010."));
}

}  // namespace
