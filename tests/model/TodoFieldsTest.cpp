// The task's field table: the values a store writes, the rules it reads a row
// by, and the layouts of stores whose columns differ from the table's.
#include "model/TodoFields.h"
#include "model/TodoItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Every field, in the table's order, as a store with the table's layout names them.
std::vector<TodoColumn> AllColumns() {
  std::vector<TodoColumn> columns;
  // The enumerators are numbered from 0 without gaps, so casting the index reaches each field.
  // Only the field is named; rule, name and half keep the column's defaults.
  for (int i = 0; i < kTodoFieldCount; ++i) columns.push_back({static_cast<TodoField>(i)});
  return columns;
}

// A task with a value different from its default in every field a store keeps.
void FillTask(CTodoItem& task) {
  task.SetID(12);
  task.SetParentItemID(3);
  task.SetItemIndex(1500);
  task.SetCaption(u"Call the bank");
  task.SetIsComplete(TRUE);
  task.SetImportance(150);
  task.SetUrgency(20);
  task.SetHideInToDo(TRUE);
  task.SetHideInToDoThisTask(TRUE);
  task.SetGoalFor(2);
  task.SetCompletionDateTime(COleDateTime(40170.75));
  task.SetDueDateTime(COleDateTime(40179.5));
  task.SetStartDateTime(COleDateTime(40177.25));
  task.SetEstimateMin(0.25);
  task.SetEstimateMax(0.5);
  // The schedule type is not set anywhere here. It follows from the other setters: dates alone
  // make it 1, and a recurrence type makes it 2, which is what a copy must end up with.
  task.SetRecType(3);
  task.SetRecStartDate(COleDateTime(40100.0));
  task.SetRecEndDate(COleDateTime(40400.0));
  task.SetRecOccurrences(7);
  task.SetRecInterval(2);
  task.SetRecInstance(3);
  task.SetRecDOWMask(0x12);
  task.SetRecDayOfMonth(15);
  task.SetRecMonthOfYear(6);
  task.SetRecUseCompletionDate(TRUE);
  task.SetRecUncompleteSubtasks(1);
  task.SetRecGeneratedCount(4);
  task.SetCompleteInOrder(TRUE);
  task.SetEffort(80);
  task.SetSatisfaction(3);
  task.SetIsProject(TRUE);
  task.SetProjectStatus(2);
  task.SetNoteID(9);
  task.SetCreatedDate(COleDateTime(40000.0));
  task.SetLastModified(COleDateTime(40001.25));
  task.SetIsExpanded(TRUE);
  task.SetRecUncomplIfCompl(1);
  // A span counts in days, so 1.0 / 24 is one hour.
  task.SetRecHourDelta(COleDateTimeSpan(1.0 / 24));
  task.SetRecDNCCCopy(1);
  task.SetRecRecurWSC(1);
  task.SetUID(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  task.SetVer(0x0000000100000002LL);
  task.SetDependOper(1);
  task.SetFlagID(4);
  task.SetStarred(TRUE);
  task.SetStarToggleDateTime(COleDateTime(40178.0));
}

std::vector<BYTE> Bytes(const CTodoItem& task) {
  // ToByteArray gets no end pointer, so GetByteSize has to be exact: too small a size would let it
  // write past the vector, too large a one would leave zeros that count in comparisons.
  std::vector<BYTE> bytes(task.GetByteSize());
  task.ToByteArray(bytes.data());
  return bytes;
}

// The row a store would write for the task, read back into a fresh task.
std::unique_ptr<CTodoItem> RoundTrip(const CTodoItem& task, const std::vector<TodoColumn>& columns) {
  auto copy = std::make_unique<CTodoItem>();
  // One reader takes the whole row, column by column in the given order. The order matters,
  // because a schedule type applied first decides whether the dates after it are kept.
  CTodoRowReader reader(copy.get());
  for (const TodoColumn& column : columns) reader.Apply(column, GetTodoColumnValue(task, column));
  return copy;
}

TEST(TodoFields, NamesAreUniqueAndInTheTablesOrder) {
  std::set<std::string> names;
  for (int i = 0; i < kTodoFieldCount; ++i) names.insert(GetTodoFieldName(static_cast<TodoField>(i)));
  // A name used twice would be stored once and leave the set smaller than the table.
  EXPECT_EQ(names.size(), static_cast<size_t>(kTodoFieldCount));
  // The count is pinned on purpose: adding a field fails here until the expectations have been
  // looked at.
  EXPECT_EQ(kTodoFieldCount, 48);
  EXPECT_STREQ(GetTodoFieldName(TodoField::TodoItemID), "TodoItemID");
  EXPECT_STREQ(GetTodoFieldName(TodoField::StarToggleDateTime), "StarToggleDateTime");
  EXPECT_EQ(std::u16string(GetTodoFieldInfo(TodoField::Caption).wideName), u"Caption");
  EXPECT_EQ(GetTodoFieldInfo(TodoField::Caption).size, 255);
  // A UID with its braces and hyphens has 38 characters, the length the byte records use as well.
  EXPECT_EQ(GetTodoFieldInfo(TodoField::UID).size, 38);
}

TEST(TodoFields, ARowWrittenAndReadBackGivesTheSameTask) {
  CTodoItem task;
  FillTask(task);
  auto copy = RoundTrip(task, AllColumns());
  // The ID is compared on its own, apart from the record bytes below.
  EXPECT_EQ(copy->GetID(), 12);
  EXPECT_EQ(Bytes(*copy), Bytes(task));
  EXPECT_EQ(copy->GetScheduleType(), 2);
}

TEST(TodoFields, ADefaultTaskWritesNullsByTheNullRules) {
  CTodoItem task;
  // These 26 fields are NULL in a row for a default task; the other 22 of the 48 must not be.
  // RecHourDelta is missing here because its default is a span of zero, which is a value.
  const std::set<TodoField> nulls = {
      TodoField::ParentItemID,  TodoField::Caption,           TodoField::GoalFor,        TodoField::CompletionDateTime,
      TodoField::DueDateTime,   TodoField::LeadTime,          TodoField::EstimateMin,    TodoField::EstimateMax,
      TodoField::RecType,       TodoField::RecStartDate,      TodoField::RecEndDate,     TodoField::RecOccurrences,
      TodoField::RecInterval,   TodoField::RecInstance,       TodoField::RecDOWMask,     TodoField::RecDayOfMonth,
      TodoField::RecMonthOfYear, TodoField::RecUseCompletionDate, TodoField::RecGeneratedCount,
      TodoField::Satisfaction,  TodoField::NoteID,            TodoField::CreatedDate,    TodoField::LastModified,
      TodoField::StartDateTime, TodoField::FlagID,            TodoField::StarToggleDateTime};
  for (const TodoColumn& column : AllColumns()) {
    TodoValue value = GetTodoColumnValue(task, column);
    // Checked in both directions, so a field that wrongly becomes NULL fails just like one that
    // wrongly stops being NULL.
    EXPECT_EQ(value.IsNull(), nulls.count(column.field) != 0) << column.Name();
  }
  // An empty UID is written as an empty text, not NULL.
  TodoValue uid = GetTodoColumnValue(task, {TodoField::UID});
  EXPECT_EQ(uid.type, TodoValue::Text);
  EXPECT_TRUE(uid.text.IsEmpty());
}

TEST(TodoFields, AScheduledTaskWritesItsMissingDateAsZero) {
  CTodoItem task;
  // One date is enough to make the task scheduled. The due date is then written as 0.0, where a
  // task without dates writes NULL; as dates count only above 100.0, a reader still takes it as
  // not set.
  task.SetStartDateTime(COleDateTime(40177.0));
  TodoValue due = GetTodoColumnValue(task, {TodoField::DueDateTime});
  ASSERT_FALSE(due.IsNull());
  EXPECT_EQ(due.real, 0.0);
  task.SetRecHourDelta(COleDateTimeSpan());
  COleDateTimeSpan invalid;
  // It is the status that makes the value NULL. A zero span with a valid status is written as a
  // value.
  invalid.SetStatus(COleDateTimeSpan::invalid);
  task.SetRecHourDelta(invalid);
  EXPECT_TRUE(GetTodoColumnValue(task, {TodoField::RecHourDelta}).IsNull());
}

TEST(TodoFields, ReadRules) {
  struct Case {
    TodoField field;
    TodoValue value;
    LONG expected;  // the getter's value afterwards
    const char* what;
  };
  // Takes the field's plain value, before a column's NULL rule applies. A default parent therefore
  // shows as -1, although a store would write NULL for it.
  auto get = [](const CTodoItem& task, TodoField field) { return GetTodoFieldValue(task, field).AsInt(); };
  const Case cases[] = {
      {TodoField::ParentItemID, TodoValue::MakeInt(0), -1, "a parent of 0 keeps the default"},
      {TodoField::ParentItemID, TodoValue::MakeInt(5), 5, "a parent above 0 is taken"},
      {TodoField::Importance, TodoValue(), 100, "NULL keeps what is there"},
      {TodoField::Importance, TodoValue::MakeInt(250), 200, "through the clamping setter"},
      {TodoField::NoteID, TodoValue(), 0, "NULL reads as 0 where always read"},
      {TodoField::RecUncompleteSubtasks, TodoValue::MakeInt(7), 1, "a flag reads as 1"},
      {TodoField::Satisfaction, TodoValue(), -1, "NULL keeps the default"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh task, so a value that is kept is the default: 100 for the
    // importance, -1 for the satisfaction.
    CTodoItem task;
    CTodoRowReader(&task).Apply({c.field}, c.value);
    EXPECT_EQ(get(task, c.field), c.expected) << c.what;
  }
  // Dates count only above 100.0.
  CTodoItem task;
  CTodoRowReader reader(&task);
  // 99.0 lies just under the limit and leaves the date unset; the next call uses the same reader
  // to show that a later good value is still taken.
  reader.Apply({TodoField::CreatedDate}, TodoValue::MakeDouble(99.0));
  EXPECT_TRUE(task.IsCreatedDateNull());
  reader.Apply({TodoField::CreatedDate}, TodoValue::MakeDouble(40000.5));
  EXPECT_EQ(task.GetCreatedDate().m_dt, 40000.5);
  // The lead time is never read: it follows from the dates.
  reader.Apply({TodoField::LeadTime}, TodoValue::MakeDouble(3.0));
  EXPECT_EQ(task.GetLeadTime(), 0.0);
}

TEST(TodoFields, TheRowsScheduleTypeDecidesOnTheDatesAndSurvivesRecType) {
  // An unscheduled row drops its due date.
  CTodoItem unscheduled;
  CTodoRowReader first(&unscheduled);
  // The type has to arrive before the date: with 0 already known, the due date that follows is
  // ignored although 40179.0 is well above the limit.
  first.Apply({TodoField::ScheduleType}, TodoValue::MakeInt(0));
  first.Apply({TodoField::DueDateTime}, TodoValue::MakeDouble(40179.0));
  EXPECT_TRUE(unscheduled.IsDueDateTimeNull());

  // RecType sets the type through its setter; the row's type is put back.
  CTodoItem dated;
  CTodoRowReader second(&dated);
  second.Apply({TodoField::ScheduleType}, TodoValue::MakeInt(1));
  second.Apply({TodoField::DueDateTime}, TodoValue::MakeDouble(40179.0));
  // By itself SetRecType would leave the type at 2. The row said 1, and that is what the check
  // below expects.
  second.Apply({TodoField::RecType}, TodoValue::MakeInt(2));
  EXPECT_EQ(dated.GetRecType(), 2);
  EXPECT_EQ(dated.GetScheduleType(), 1);
  EXPECT_EQ(dated.GetDueDateTime().m_dt, 40179.0);
}

TEST(TodoFields, AStoresColumnCanNameItsOwnRulesNameAndHalves) {
  CTodoItem task;
  task.SetVer(0x0000000700000009LL);
  // A store that keeps Ver in two 32-bit columns and writes an empty UID as NULL.
  const std::vector<TodoColumn> columns = {
      {.field = TodoField::Ver, .half = TodoColumn::Low32},
      {.field = TodoField::Ver, .half = TodoColumn::High32, .name = "VerHi"},
      {.field = TodoField::UID, .null = TodoNullRule::EmptyText},
      {.field = TodoField::ProjectStatus, .null = TodoNullRule::BelowOne, .read = TodoReadRule::WhenPresent},
  };
  EXPECT_STREQ(columns[0].Name(), "Ver");
  EXPECT_STREQ(columns[1].Name(), "VerHi");
  // The version 0x0000000700000009 splits into a low half of 9 and a high half of 7, which reading
  // has to join again.
  EXPECT_EQ(GetTodoColumnValue(task, columns[0]).number, 9);
  EXPECT_EQ(GetTodoColumnValue(task, columns[1]).number, 7);
  EXPECT_TRUE(GetTodoColumnValue(task, columns[2]).IsNull());
  EXPECT_TRUE(GetTodoColumnValue(task, columns[3]).IsNull());

  auto copy = RoundTrip(task, columns);
  EXPECT_EQ(copy->GetVer(), 0x0000000700000009LL);
  // A NULL UID stays empty when a row is read, whereas reading a byte record would generate a new
  // one.
  EXPECT_TRUE(copy->IsUIDEmpty());
  EXPECT_EQ(copy->GetProjectStatus(), 0);

  // A low half at or above 2^31 stays unsigned.
  task.SetVer(0x00000001FFFFFFFELL);
  // As a signed 32-bit number the low half 0xFFFFFFFE is -2. Sign-extended and combined with the
  // high half by OR, it would turn the 1 there into 0xFFFFFFFF.
  EXPECT_EQ(RoundTrip(task, columns)->GetVer(), 0x00000001FFFFFFFELL);
}

TEST(TodoFields, CopyClearsDatesThatAreNotSetAndKeepsTheScheduleRules) {
  CTodoItem task;
  FillTask(task);
  COleDateTime early(50.0);  // valid, yet not set
  task.SetLastModified(early);
  CTodoItem copy;
  task.CopyTo(&copy);
  EXPECT_EQ(copy.GetLastModified().GetStatus(), COleDateTime::null);
  // The source takes over the cleared date, so this one expected difference stays out of the byte
  // comparison and all else must match.
  task.SetLastModified(copy.GetLastModified());
  EXPECT_EQ(Bytes(copy), Bytes(task));

  // An unscheduled source leaves the copy unscheduled whatever its dates held.
  CTodoItem plain;
  plain.SetDueDateTime(COleDateTime(40179.0));
  plain.SetDueDateTimeNull();
  CTodoItem target;
  // The target begins with schedule type 2 and a start date, so the copy has to clear them
  // actively; leaving them alone would fail.
  FillTask(target);
  plain.CopyTo(&target);
  EXPECT_EQ(target.GetScheduleType(), 0);
  EXPECT_TRUE(target.IsStartDateTimeNull());
}

}  // namespace
