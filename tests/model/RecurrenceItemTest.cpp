// Loading, saving and comparing a pattern against the Rec* fields of a task.
#include "model/RecurrencePattern.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/Clock.h"
#include "platform/base/OleDateTime.h"
#include "tests/model/ModelTestHelpers.h"

namespace {

// Sets the status as well as the value, because a COleDateTime built from 0.0 is a valid date, 30
// December 1899.
COleDateTime NullDate() {
  COleDateTime date(0.0);
  date.SetStatus(COleDateTime::null);
  return date;
}

// A date counts as set when its status is valid and it lies after day 100, which is 9 April 1900.
// Zero and other tiny values therefore read as no date even with a valid status.
bool IsSet(const COleDateTime& date) { return date.GetStatus() == COleDateTime::valid && date.m_dt > 100.0; }

// The recurrence part of a to-do item, with the item's accessors and defaults.
class RecItem {
 public:
  int GetRecType() const { return m_nRecType; }
  // Also derives the schedule type: 2 for a recurring item, else 1 with a due date and 0 without.
  // The due date is read at the moment of the call and SetDue does not update the result, so set
  // the due date first.
  void SetRecType(int type) {
    m_nRecType = type;
    m_nScheduleType = type != -1 ? 2 : (IsSet(m_dtDue) ? 1 : 0);
  }
  int GetScheduleType() const { return m_nScheduleType; }
  void SetScheduleType(int type) { m_nScheduleType = type; }
  // The inherit flag has no effect here, and an unset due date comes back as 0.0.
  DATE GetDueDateTime(BOOL /*inherit*/) const { return IsSet(m_dtDue) ? m_dtDue.m_dt : 0.0; }
  void SetDue(DATE due) { m_dtDue = due; }

  COleDateTime GetRecStartDate() const { return m_dtRecStart; }
  void SetRecStartDate(const COleDateTime& date) { m_dtRecStart = date; }
  bool IsRecStartDateNull() const { return !IsSet(m_dtRecStart); }
  COleDateTime GetRecEndDate() const { return m_dtRecEnd; }
  void SetRecEndDate(const COleDateTime& date) { m_dtRecEnd = date; }
  bool IsRecEndDateNull() const { return !IsSet(m_dtRecEnd); }
  COleDateTimeSpan GetRecHourDelta() const { return m_spanHourDelta; }
  void SetRecHourDelta(const COleDateTimeSpan& span) { m_spanHourDelta = span; }
  // Judged by the status alone, unlike the dates above, so a valid span of zero is not null.
  bool IsRecHourDeltaNull() const { return m_spanHourDelta.GetStatus() != COleDateTimeSpan::valid; }

// Expands to a getter, a setter and the field with its initial value. The expansion stands in the
// public part of the class, so these fields are public too. It ends in its own semicolon, which is
// why the uses below have none.
#define REC_FIELD(name, initial)                \
  int Get##name() const { return m_##name; }    \
  void Set##name(int value) { m_##name = value; } \
  int m_##name = initial;
  // The initial -1 marks a number as not set, while the switches start at 0.
  REC_FIELD(RecOccurrences, -1)
  REC_FIELD(RecInterval, -1)
  REC_FIELD(RecInstance, -1)
  REC_FIELD(RecDOWMask, -1)
  REC_FIELD(RecDayOfMonth, -1)
  REC_FIELD(RecMonthOfYear, -1)
  REC_FIELD(RecUseCompletionDate, 0)
  REC_FIELD(RecUncompleteSubtasks, 0)
  REC_FIELD(RecUncomplIfCompl, 0)
  REC_FIELD(RecGeneratedCount, -1)
  REC_FIELD(RecDNCCCopy, 0)
  REC_FIELD(RecRecurWSC, 0)
#undef REC_FIELD

 private:
  int m_nRecType = -1;
  int m_nScheduleType = 0;
  COleDateTime m_dtDue = NullDate();
  COleDateTime m_dtRecStart = NullDate();
  COleDateTime m_dtRecEnd = NullDate();
  COleDateTimeSpan m_spanHourDelta;
};

// Interval 2, instance 5 and generated count 4 all differ from the 1 that Reset leaves, so a field
// that is not loaded shows up. The occurrences stay at -1 because a pattern holds either an end
// date or a count, and this item has an end date.
RecItem RecurringItem() {
  RecItem item;
  item.SetRecType(RecurrenceMonthNth);
  item.SetRecStartDate(D(2010, 1, 4, 9));
  item.SetRecEndDate(D(2010, 12, 31));
  item.SetRecOccurrences(-1);
  item.SetRecInterval(2);
  item.SetRecInstance(5);
  item.SetRecDOWMask(64);
  item.SetRecDayOfMonth(17);
  item.SetRecMonthOfYear(3);
  item.SetRecUseCompletionDate(1);
  item.SetRecUncompleteSubtasks(1);
  item.SetRecUncomplIfCompl(1);
  item.SetRecGeneratedCount(4);
  item.SetRecHourDelta(COleDateTimeSpan(0.25));
  item.SetRecDNCCCopy(1);
  item.SetRecRecurWSC(RecurWSCAllSubtasks);
  return item;
}

TEST(RecurrenceItem, LoadsEveryRecField) {
  const RecItem item = RecurringItem();
  CRecurrencePattern p;
  p.LoadFromTodoItem(&item);
  EXPECT_EQ(p.GetRecurrenceType(), RecurrenceMonthNth);
  EXPECT_EQ(p.GetPatternStartDate(), D(2010, 1, 4, 9));
  EXPECT_EQ(p.GetPatternEndDate(), D(2010, 12, 31));
  EXPECT_EQ(p.GetOccurrences(), -1);
  EXPECT_EQ(p.GetInterval(), 2);
  EXPECT_EQ(p.GetPatternInstance(), 5);
  EXPECT_EQ(p.GetDayOfWeekMask(), 64);
  EXPECT_EQ(p.GetDayOfMonth(), 17);
  EXPECT_EQ(p.GetMonthOfYear(), 3);
  EXPECT_TRUE(p.GetUseCompletionDate());
  EXPECT_TRUE(p.GetUncompleteSubtasks());
  EXPECT_TRUE(p.GetUncompleteSubtasksIfChecked());
  EXPECT_EQ(p.GetGeneratedCount(), 4);
  EXPECT_EQ(p.GetHourlyDelta(), 0.25);
  EXPECT_TRUE(p.GetDoNotCreateCompletedCopy());
  EXPECT_EQ(p.GetRecurWhenSubtaskCompleted(), RecurWSCAllSubtasks);
  EXPECT_FALSE(p.IsDifferentFrom(&item));
}

// The item is given values no pattern would keep, and loading must correct them just as the
// setters do. It carries both an end date and a count of 6; the count is applied last, so it wins.
TEST(RecurrenceItem, LoadingGoesThroughTheSetters) {
  RecItem item = RecurringItem();
  item.SetRecOccurrences(6);      // read after the end date: clears it
  item.SetRecDayOfMonth(-1);      // low 8 bits
  item.SetRecMonthOfYear(14);     // kept within 1..12
  item.SetRecInstance(0);         // kept within 1..5
  item.SetRecStartDate(NullDate());
  // The span holds two days but is marked invalid. Loading must go by the status and give 0.0,
  // neither the two days nor the one-hour default.
  COleDateTimeSpan invalidSpan(2.0);
  invalidSpan.SetStatus(COleDateTimeSpan::invalid);
  item.SetRecHourDelta(invalidSpan);
  CRecurrencePattern p;
  p.LoadFromTodoItem(&item);
  EXPECT_EQ(p.GetOccurrences(), 6);
  EXPECT_EQ(p.GetPatternEndDate(), 0.0);
  EXPECT_EQ(p.GetDayOfMonth(), 255);
  EXPECT_EQ(p.GetMonthOfYear(), 12);
  EXPECT_EQ(p.GetPatternInstance(), 1);
  EXPECT_TRUE(p.IsStartDateNull());
  EXPECT_EQ(p.GetHourlyDelta(), 0.0);
}

// For an item that does not recur, loading ignores its Rec fields and resets the pattern to weekly
// on the due day. The interval of 5 set beforehand must give way to 1, and the generated count
// becomes 1 although the item holds -1.
TEST(RecurrenceItem, ATaskThatDoesNotRecurGivesTheDefaultOnItsDueDay) {
  RecItem item;
  item.SetDue(D(2010, 6, 12, 14));  // a Saturday
  CRecurrencePattern p;
  p.SetInterval(5);
  p.LoadFromTodoItem(&item);
  EXPECT_EQ(p.GetRecurrenceType(), RecurrenceWeekly);
  EXPECT_EQ(p.GetInterval(), 1);
  EXPECT_EQ(p.GetDayOfWeekMask(), 128);
  EXPECT_EQ(p.GetDayOfMonth(), 12);
  EXPECT_EQ(p.GetMonthOfYear(), 6);
  EXPECT_EQ(p.GetGeneratedCount(), 1);

  // With no due date the day fields come from the current time, so the clock is fixed before
  // loading: Tuesday gives mask 8.
  platform::ScopedTestClock clock(D(2011, 2, 1, 9));  // a Tuesday
  RecItem undated;
  p.LoadFromTodoItem(&undated);
  EXPECT_EQ(p.GetDayOfWeekMask(), 8);
  EXPECT_EQ(p.GetDayOfMonth(), 1);
  EXPECT_EQ(p.GetMonthOfYear(), 2);
}

TEST(RecurrenceItem, SavesAndReadsBackTheSame) {
  CRecurrencePattern p;
  p.Reset(D(2010, 3, 3));
  p.SetRecurrenceType(RecurrenceYearNth);
  p.SetPatternStartDate(D(2010, 3, 3, 8));
  p.SetPatternEndDate(D(2015, 1, 1, 23));
  p.SetInterval(3);
  p.SetPatternInstance(4);
  p.SetDayOfWeekMask(32);
  p.SetMonthOfYear(11);
  p.SetGeneratedCount(2);
  p.SetHourlyDelta(0.5);
  p.SetRecurWhenSubtaskCompleted(RecurWSCAnySubtask);
  RecItem item;
  p.SaveToTodoItem(&item);
  EXPECT_EQ(item.GetRecType(), RecurrenceYearNth);
  EXPECT_EQ(item.GetScheduleType(), 2);
  // The end date loses its 23:00 because a pattern keeps whole days there, while the start date
  // below keeps its 8:00.
  EXPECT_EQ(item.GetRecEndDate().m_dt, D(2015, 1, 1));
  EXPECT_EQ(item.GetRecStartDate().m_dt, D(2010, 3, 3, 8));
  EXPECT_FALSE(p.IsDifferentFrom(&item));

  CRecurrencePattern back;
  back.LoadFromTodoItem(&item);
  EXPECT_FALSE(back.IsDifferentFrom(&item));
  EXPECT_EQ(back.GetDescription(), p.GetDescription());
  EXPECT_EQ(back.GetOccurrences(), -1);
  EXPECT_EQ(back.GetHourlyDelta(), 0.5);
}

TEST(RecurrenceItem, EveryFieldCountsAsADifference) {
  // The tiny steps show that dates and deltas are compared exactly: 1e-9 days is less than a tenth
  // of a millisecond. SetOccurrences(3) changes two fields, since it also clears the end date. The
  // other values must differ from those in RecurringItem, or the change would be none.
  const std::function<void(CRecurrencePattern&)> changes[] = {
      [](CRecurrencePattern& p) { p.SetPatternStartDate(p.GetPatternStartDate() + 1e-9); },
      [](CRecurrencePattern& p) { p.SetPatternEndDate(D(2011, 1, 1)); },
      [](CRecurrencePattern& p) { p.SetOccurrences(3); },
      [](CRecurrencePattern& p) { p.SetInterval(1); },
      [](CRecurrencePattern& p) { p.SetPatternInstance(2); },
      [](CRecurrencePattern& p) { p.SetDayOfWeekMask(4); },
      [](CRecurrencePattern& p) { p.SetDayOfMonth(18); },
      [](CRecurrencePattern& p) { p.SetMonthOfYear(4); },
      [](CRecurrencePattern& p) { p.SetUseCompletionDate(FALSE); },
      [](CRecurrencePattern& p) { p.SetUncompleteSubtasks(FALSE); },
      [](CRecurrencePattern& p) { p.SetUncompleteSubtasksIfChecked(FALSE); },
      [](CRecurrencePattern& p) { p.SetGeneratedCount(5); },
      [](CRecurrencePattern& p) { p.SetHourlyDelta(0.25 + 1e-12); },
      [](CRecurrencePattern& p) { p.SetDoNotCreateCompletedCopy(FALSE); },
      [](CRecurrencePattern& p) { p.SetRecurWhenSubtaskCompleted(RecurWSCDisabled); },
      [](CRecurrencePattern& p) { p.SetRecurrenceType(RecurrenceReserved); },
  };
  const RecItem item = RecurringItem();
  int index = 0;
  for (const auto& change : changes) {
    // A new pattern is loaded for each change, so an earlier change cannot hide one that goes
    // unnoticed.
    CRecurrencePattern p;
    p.LoadFromTodoItem(&item);
    change(p);
    EXPECT_TRUE(p.IsDifferentFrom(&item)) << "change " << index;
    ++index;
  }
}

// Saving a pattern of type none touches the item's type and, through SetRecType, its schedule
// type. The due date is set before the save so that the schedule type comes out as 1 instead of 0.
TEST(RecurrenceItem, NotRecurringWritesTheTypeOnly) {
  RecItem item = RecurringItem();
  item.SetDue(D(2010, 5, 5));
  CRecurrencePattern p;
  p.SetRecurrenceType(RecurrenceNone);
  p.SetInterval(9);
  EXPECT_TRUE(p.IsDifferentFrom(&item));
  p.SaveToTodoItem(&item);
  EXPECT_EQ(item.GetRecType(), -1);
  EXPECT_EQ(item.GetScheduleType(), 1);  // dated, no longer recurring
  // The item keeps its old interval of 2, not the pattern's 9. The two still compare equal
  // afterwards, because both sides do not recur.
  EXPECT_EQ(item.GetRecInterval(), 2);
  // Both not recurring: nothing else is compared.
  EXPECT_FALSE(p.IsDifferentFrom(&item));

  // Any type other than none writes the remaining fields too, so the interval of 9 now reaches the
  // item. The reserved type survives saving and loading, although ValidateRule refuses to compute
  // with it.
  p.SetRecurrenceType(RecurrenceReserved);  // valid to store
  p.SaveToTodoItem(&item);
  EXPECT_EQ(item.GetRecType(), 4);
  EXPECT_EQ(item.GetRecInterval(), 9);
  CRecurrencePattern back;
  back.LoadFromTodoItem(&item);
  EXPECT_EQ(back.GetRecurrenceType(), RecurrenceReserved);
  EXPECT_EQ(back.ValidateRule(), E_INVALIDARG);
}

}  // namespace
