#include "model/TodoTree.h"

#include "model/DateUtils.h"
#include "model/ReminderItem.h"
#include "platform/base/Clock.h"
#include "tests/model/TreeBuilder.h"

#include <gtest/gtest.h>

namespace {

// Yesterday, 14 May, lies in the same week and the same month as this day, which the bucket table
// below relies on.
const COleDateTime kNow(2024, 5, 15, 10, 0, 0);  // Wednesday

TEST(TodoTreeStatisticsTest, BoundsFollowTheCurrentTime) {
  platform::ScopedTestClock clock(kNow.m_dt);
  CTodoTree tree;
  TodoStatistics stats;
  tree.GetStatistics(&stats);
  const double today = COleDateTime(2024, 5, 15, 0, 0, 0).m_dt;
  EXPECT_EQ(stats.total, 0u);
  EXPECT_DOUBLE_EQ(stats.todayStart, today);
  // 0.00001 of a day is 0.864 seconds, so today ends at about 23:59:59.1, just short of the next
  // midnight.
  EXPECT_DOUBLE_EQ(stats.todayEnd, today + 1 - 0.00001);
  EXPECT_DOUBLE_EQ(stats.yesterdayStart, today - 1);
  double weekStart = 0, weekEnd = 0;
  GetWeekRange(kNow.m_dt, &weekStart, &weekEnd);
  EXPECT_DOUBLE_EQ(stats.weekStart, weekStart);
  EXPECT_DOUBLE_EQ(stats.lastWeekStart, weekStart - 7);
  EXPECT_DOUBLE_EQ(stats.monthStart, COleDateTime(2024, 5, 1, 0, 0, 0).m_dt);
  EXPECT_DOUBLE_EQ(stats.nextMonthStart, COleDateTime(2024, 6, 1, 0, 0, 0).m_dt);
  EXPECT_DOUBLE_EQ(stats.lastMonthStart, COleDateTime(2024, 4, 1, 0, 0, 0).m_dt);
}

TEST(TodoTreeStatisticsTest, JanuaryStepsBackToDecember) {
  // The month before January lies in the previous year: from 20 January 2024 the last month starts
  // on 1 December 2023.
  platform::ScopedTestClock clock(COleDateTime(2024, 1, 20, 8, 0, 0).m_dt);
  CTodoTree tree;
  TodoStatistics stats;
  tree.GetStatistics(&stats);
  EXPECT_DOUBLE_EQ(stats.lastMonthStart, COleDateTime(2023, 12, 1, 0, 0, 0).m_dt);
  EXPECT_DOUBLE_EQ(stats.nextMonthStart, COleDateTime(2024, 2, 1, 0, 0, 0).m_dt);
}

TEST(TodoTreeStatisticsTest, CompletionBuckets) {
  platform::ScopedTestClock clock(kNow.m_dt);
  double weekStart = 0, weekEnd = 0;
  GetWeekRange(kNow.m_dt, &weekStart, &weekEnd);
  // The buckets overlap, so one completion can count in several: this morning is in today, this
  // week and this month. Both dates taken from weekStart still fall in May, so they count for this
  // month, but eight days back is already outside last week.
  struct Case {
    const char* name;
    double completed;
    // today, yesterday, this week, last week, this month, last month
    DWORD buckets[6];
  } cases[] = {
      {"this morning", COleDateTime(2024, 5, 15, 8, 0, 0).m_dt, {1, 0, 1, 0, 1, 0}},
      {"yesterday evening", COleDateTime(2024, 5, 14, 23, 0, 0).m_dt, {0, 1, 1, 0, 1, 0}},
      {"six days before this week", weekStart - 6, {0, 0, 0, 1, 1, 0}},
      {"eight days before this week", weekStart - 8, {0, 0, 0, 0, 1, 0}},
      {"last month", COleDateTime(2024, 4, 10, 12, 0, 0).m_dt, {0, 0, 0, 0, 0, 1}},
      {"two months ago", COleDateTime(2024, 3, 10, 12, 0, 0).m_dt, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CTodoTree tree;
    CTreeBuilder build(tree);
    CTodoItem* item = build.Add(u"Done");
    item->SetIsComplete(TRUE);
    item->SetCompletionDateTime(COleDateTime(c.completed));
    TodoStatistics stats;
    tree.GetStatistics(&stats);
    EXPECT_EQ(stats.completed, 1u) << c.name;
    const DWORD got[6] = {stats.completedToday,    stats.completedYesterday, stats.completedThisWeek,
                          stats.completedLastWeek, stats.completedThisMonth, stats.completedLastMonth};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.buckets[i]) << c.name << " bucket " << i;
  }
}

// A completion at exactly todayStart belongs to today, so the lower bound is inclusive and
// yesterday stops before it.
TEST(TodoTreeStatisticsTest, AtMidnightTheWholeDayIsToday) {
  const double midnight = COleDateTime(2024, 5, 15, 0, 0, 0).m_dt;
  platform::ScopedTestClock clock(midnight);
  CTodoTree tree;
  CTreeBuilder build(tree);
  CTodoItem* item = build.Add(u"Done at midnight");
  item->SetIsComplete(TRUE);
  item->SetCompletionDateTime(COleDateTime(midnight));
  TodoStatistics stats;
  tree.GetStatistics(&stats);
  EXPECT_DOUBLE_EQ(stats.todayEnd, midnight + 1 - 0.00001);
  EXPECT_EQ(stats.completedToday, 1u);
  EXPECT_EQ(stats.completedYesterday, 0u);
}

TEST(TodoTreeStatisticsTest, CountsEveryKindOfItem) {
  platform::ScopedTestClock clock(kNow.m_dt);
  CTodoTree tree;
  CTreeBuilder build(tree);
  CTodoItem* project = build.Add(u"Project");
  project->SetIsProject(TRUE);
  project->SetProjectStatus(2);
  // Open and due two weeks before kNow, this is the one overdue task.
  build.Add(u"Late", project)->SetDueDateTime(COleDateTime(2024, 5, 1, 0, 0, 0));
  // Completed without a completion date, it raises the completed total but none of the today, week
  // or month counters.
  CTodoItem* done = build.Add(u"Done without date", project);
  done->SetIsComplete(TRUE);
  done->SetDeleted(TRUE);  // deleted items count too
  CTodoItem* recurring = build.Add(u"Recurring");
  // Type 0 already counts as recurring, so zero does not stand for no recurrence.
  recurring->SetRecType(0);
  auto* reminder = new CReminderItem;
  reminder->SetReminderState(1);
  recurring->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  TodoStatistics stats;
  tree.GetStatistics(&stats);
  EXPECT_EQ(stats.total, 4u);
  EXPECT_EQ(stats.completed, 1u);
  EXPECT_EQ(stats.completedToday + stats.completedThisWeek + stats.completedThisMonth, 0u);
  EXPECT_EQ(stats.overdue, 1u);
  EXPECT_EQ(stats.projects, 1u);
  // Project status 2 is counted in slot 1: the array starts at zero, the status values at one.
  EXPECT_EQ(stats.projectStatus[1], 1u);
  EXPECT_EQ(stats.recurring, 1u);
  EXPECT_EQ(stats.activeReminders, 1u);
}

}  // namespace
