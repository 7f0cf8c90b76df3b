/*
 * Pins down how a task stores, derives and inherits its values, and which linked objects it
 * deletes. Each test builds its own tasks, so no state passes between tests. For inheritance, a
 * child gets its parent in the constructor and is then handed to the parent, which owns it while
 * the test keeps a plain pointer for reading. Results that depend on the present time are read
 * under a scoped test clock. Byte records are written into a buffer of GetByteSize() bytes and
 * read back with FromByteArray, which returns null on failure.
 */
#include "model/RecurrencePattern.h"
#include "model/TodoItem.h"
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// 2010-01-05 (a Tuesday) at 0:00.
constexpr DATE kTuesday = 40183.0;

// In most of these fields -1 means "no value", but a new ID is 0. The defaults for importance
// (100) and effort (50) are the midpoints of the ranges that the setters allow.
TEST(TodoItem, Defaults) {
  CTodoItem task;
  EXPECT_EQ(task.GetID(), 0);
  EXPECT_EQ(task.GetParentItemID(), -1);
  EXPECT_EQ(task.GetItemIndex(), -1);
  EXPECT_EQ(task.GetImportance(), 100);
  EXPECT_EQ(task.GetEffort(), 50);
  EXPECT_EQ(task.GetSatisfaction(), -1);
  EXPECT_EQ(task.GetNoteID(), -1);
  EXPECT_EQ(task.GetFlagID(), -1);
  EXPECT_EQ(task.GetRecType(), -1);
  EXPECT_FALSE(task.IsRecHourDeltaNull());
  EXPECT_TRUE(task.IsDueDateTimeNull());
  EXPECT_TRUE(task.GetAutoDelete());
  EXPECT_TRUE(task.IsUnscheduled());
}

// One input goes through three setters, because the ranges differ: importance and urgency stop at
// 200, effort at 100. So 250 becomes 200, 200 and 100, -5 becomes 0 in all three, and 60 passes
// unchanged.
TEST(TodoItem, ClampedSetters) {
  struct Case {
    LONG given, importance, effort;
  };
  for (const Case c : {Case{250, 200, 100}, Case{-5, 0, 0}, Case{60, 60, 60}}) {
    CTodoItem task;
    task.SetImportance(c.given);
    task.SetUrgency(c.given);
    task.SetEffort(c.given);
    EXPECT_EQ(task.GetImportance(), c.importance);
    EXPECT_EQ(task.GetUrgency(), c.importance);
    EXPECT_EQ(task.GetEffort(), c.effort);
  }
}

TEST(TodoItem, StoredNegativeImportanceReadsAs100) {
  // A stored -1 comes only from a record or a store: write one by hand.
  CTodoItem task;
  std::vector<BYTE> bytes(task.GetByteSize());
  task.ToByteArray(bytes.data());
  // Importance lies at P+4, where P is 16 only while the task has no caption; a caption would move
  // the field. Four 0xFF bytes make a 32-bit -1 in either byte order.
  bytes[16 + 4] = 0xFF;
  bytes[16 + 5] = 0xFF;
  bytes[16 + 6] = 0xFF;
  bytes[16 + 7] = 0xFF;
  // The load must be asserted: a new task already reads 100, so after a failed load the next check
  // could pass without testing the stored -1.
  ASSERT_NE(task.FromByteArray(bytes.data(), bytes.data() + bytes.size()), nullptr);
  EXPECT_EQ(task.GetImportance(), 100);
}

// The schedule type is 0 without dates or recurrence, 1 with a date and 2 with a recurrence type,
// which outranks the dates.
TEST(TodoItem, ScheduleTypeFollowsTheSetters) {
  CTodoItem task;
  // The two queries disagree on purpose here: a valid 0.0 counts for the schedule type, yet the
  // due date still reads as null.
  task.SetDueDateTime(COleDateTime(0.0));
  EXPECT_EQ(task.GetScheduleType(), 1) << "a valid 0.0 schedules the item";
  EXPECT_TRUE(task.IsDueDateTimeNull());

  CTodoItem recurring;
  recurring.SetRecType(3);
  EXPECT_EQ(recurring.GetScheduleType(), 2);
  // With no dates to fall back on, clearing the recurrence leads to 0, not to 1.
  recurring.SetRecType(-1);
  EXPECT_EQ(recurring.GetScheduleType(), 0);
  recurring.SetStartDateTime(COleDateTime(kTuesday));
  EXPECT_EQ(recurring.GetScheduleType(), 1);
  recurring.SetRecType(1);
  // Setting a date on a recurring task must not lower its type from 2 to 1.
  recurring.SetDueDateTime(COleDateTime(kTuesday + 1));
  EXPECT_EQ(recurring.GetScheduleType(), 2);

  // The value is a usable day, so only the status can make this date count as not set.
  COleDateTime invalid(kTuesday);
  invalid.SetStatus(COleDateTime::invalid);
  CTodoItem dated;
  dated.SetStartDateTime(COleDateTime(kTuesday));
  dated.SetDueDateTime(invalid);
  EXPECT_EQ(dated.GetScheduleType(), 1) << "the start date is still set";
  dated.SetStartDateTimeNull();
  EXPECT_EQ(dated.GetScheduleType(), 0);
  CTodoItem small;
  small.SetDueDateTime(COleDateTime(50.0));  // neither 0.0 nor above 100.0
  EXPECT_TRUE(small.IsDueDateTimeNull());
  EXPECT_EQ(small.GetScheduleType(), 0);
}

TEST(TodoItem, LeadTime) {
  // Noon on Tuesday. SetLeadTime takes the current time as the start when the task has no dates,
  // so the clock must be fixed before that call.
  platform::ScopedTestClock clock(kTuesday + 0.5);
  CTodoItem startOnly;
  startOnly.SetStartDateTime(COleDateTime(kTuesday));
  startOnly.SetLeadTime(2.0);
  // With a start alone, the due date is derived: 40183 + 2 = 40185.
  EXPECT_EQ(startOnly.GetDueDateTime().m_dt, kTuesday + 2);
  EXPECT_EQ(startOnly.GetLeadTime(), 2.0);

  CTodoItem undated;
  undated.SetLeadTime(2.0);
  // The tolerance of 1e-6 days is just under a tenth of a second, which leaves room for rounding
  // in the current time.
  EXPECT_NEAR(undated.GetStartDateTime().m_dt, kTuesday + 0.5, 1e-6);
  EXPECT_NEAR(undated.GetDueDateTime().m_dt, kTuesday + 2.5, 1e-6);

  CTodoItem none;
  // A lead time of zero must not give an undated task any dates.
  none.SetLeadTime(0.0);
  EXPECT_TRUE(none.IsUnscheduled());

  CTodoItem parent;
  parent.SetStartDateTime(COleDateTime(kTuesday));
  parent.SetDueDateTime(COleDateTime(kTuesday + 3));
  CTodoItem* child = new CTodoItem(&parent);
  parent.AddChild(std::unique_ptr<CTodoItem>(child));
  // FALSE looks at the child's own dates, of which there are none; TRUE goes on to the parent's,
  // 40186 - 40183 = 3.
  EXPECT_EQ(child->GetLeadTime(FALSE), 0.0);
  EXPECT_EQ(child->GetLeadTime(TRUE), 3.0);
  EXPECT_EQ(child->GetDueDateTime(TRUE).m_dt, kTuesday + 3);
  EXPECT_TRUE(child->HasDueDateInherited());
}

// The lead time of every kind of task, beside the due-soon window that the
// date status (and with it the painter and the to-do list) works with.
TEST(TodoItem, LeadTimeOfEachDateCase) {
  // Marks a date that is left unset: the loop skips the setter, so -1.0 itself never reaches the
  // task.
  constexpr DATE kNone = -1.0;
  // The two lead times differ in two cases. A due date alone gives 0 from GetLeadTime but one day
  // from GetDateStatus. With the start two days after the due date, GetLeadTime stops at 0 while
  // GetDateStatus returns the raw 40183 - 40185 = -2.
  const struct {
    const char* what;
    DATE due, start;
    double lead;        // GetLeadTime
    double statusLead;  // GetDateStatus: one day with a due date alone
  } cases[] = {
      {"both dates", kTuesday + 3, kTuesday, 3.0, 3.0},
      {"both dates with times", kTuesday + 1.75, kTuesday + 0.5, 1.25, 1.25},
      {"both on one day", kTuesday, kTuesday, 0.0, 0.0},
      {"a due date alone", kTuesday + 3, kNone, 0.0, 1.0},
      {"a start date alone", kNone, kTuesday, 0.0, 0.0},
      {"no date", kNone, kNone, 0.0, 0.0},
      {"a start after the due date", kTuesday, kTuesday + 2, 0.0, -2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTodoItem task;
    if (c.due != kNone) task.SetDueDateTime(COleDateTime(c.due));
    if (c.start != kNone) task.SetStartDateTime(COleDateTime(c.start));
    EXPECT_DOUBLE_EQ(task.GetLeadTime(FALSE), c.lead);
    EXPECT_DOUBLE_EQ(task.GetLeadTime(TRUE), c.lead);
    // No case expects -9, so an output that is never written fails the check.
    double due = 0.0, start = 0.0, lead = -9.0;
    task.GetDateStatus(&due, &start, &lead);
    EXPECT_DOUBLE_EQ(lead, c.statusLead);
    // The byte record carries the same lead time (P+44, P = 16 without a caption).
    std::vector<BYTE> bytes(task.GetByteSize());
    task.ToByteArray(bytes.data());
    double recorded = -9.0;
    // Copied bytewise because offset 60 is not a multiple of 8, so reading through a double
    // pointer could be misaligned.
    std::memcpy(&recorded, bytes.data() + 16 + 44, sizeof recorded);
    EXPECT_DOUBLE_EQ(recorded, c.lead);
    // An undated subtask inherits it, dates or not.
    auto* child = new CTodoItem(&task);
    task.AddChild(std::unique_ptr<CTodoItem>(child));
    EXPECT_DOUBLE_EQ(child->GetLeadTime(FALSE), 0.0);
    EXPECT_DOUBLE_EQ(child->GetLeadTime(TRUE), c.lead);
  }
}

// A due date without a time lasts the whole day: 0:00 read at 10:00 is today and due soon, not
// overdue. With a time, 9:00 is already overdue at 10:00, though it still counts as today.
TEST(TodoItem, DateStatusCases) {
  struct Case {
    DATE due;
    DATE now;
    DWORD expected;
    const char* what;
  };
  // Each case sets a due date and nothing else, so these two flags belong to every expected value.
  const DWORD base = DATESTATUS_SCHEDULED | DATESTATUS_DUE_SET;
  const Case cases[] = {
      {kTuesday, kTuesday + 10.0 / 24, base | DATESTATUS_TODAY | DATESTATUS_DUE_SOON, "0:00 today, read at 10:00"},
      {kTuesday + 9.0 / 24, kTuesday + 10.0 / 24, base | DATESTATUS_HAS_TIME | DATESTATUS_OVERDUE | DATESTATUS_TODAY,
       "9:00 today, read at 10:00"},
      {kTuesday + 1, kTuesday + 10.0 / 24, base | DATESTATUS_TOMORROW, "tomorrow"},
      {kTuesday - 1, kTuesday + 10.0 / 24, base | DATESTATUS_OVERDUE | DATESTATUS_YESTERDAY, "yesterday"},
      {kTuesday + 3, kTuesday + 10.0 / 24, base | DATESTATUS_THIS_WEEK, "Friday of this week"},
      {kTuesday + 6, kTuesday + 10.0 / 24, base, "Monday of the next week"},
      {kTuesday + 20, kTuesday + 10.0 / 24, base, "weeks away"},
  };
  // Fixes where the week ends: Friday, three days on, is in Tuesday's week, while the Monday six
  // days on opens the next one.
  platform::ScopedTestLocale locale(LCID_DE_DE);  // weeks start on Monday
  for (const Case& c : cases) {
    platform::ScopedTestClock clock(c.now);
    CTodoItem task;
    task.SetDueDateTime(COleDateTime(c.due));
    double due = -1, lead = -1;
    int dayOfWeek = 0;
    EXPECT_EQ(task.GetDateStatus(&due, nullptr, &lead, &dayOfWeek), c.expected) << c.what;
    EXPECT_EQ(due, c.due) << c.what;
    // No start is set, so the status reports its one-day lead for a due date alone.
    EXPECT_EQ(lead, 1.0) << c.what;
  }
}

// The child reports its parent's flags plus DATESTATUS_INHERITED. DATESTATUS_DUE_SOON is masked
// out, so these checks hold whatever the due-soon window says.
TEST(TodoItem, DateStatusOfAnUnscheduledChildComesFromItsParent) {
  platform::ScopedTestClock clock(kTuesday + 10.0 / 24);
  CTodoItem parent;
  parent.SetDueDateTime(COleDateTime(kTuesday));
  CTodoItem* child = new CTodoItem(&parent);
  parent.AddChild(std::unique_ptr<CTodoItem>(child));
  const DWORD expected = DATESTATUS_INHERITED | DATESTATUS_TODAY | DATESTATUS_DUE_SET | DATESTATUS_SCHEDULED;
  double due;
  EXPECT_EQ(child->GetDateStatus(&due) & ~DATESTATUS_DUE_SOON, expected);
  // The child must follow a later change to the parent. 18:00 is still ahead of the 10:00 clock,
  // so only the time flag is added.
  parent.SetDueDateTime(COleDateTime(kTuesday + 18.0 / 24));
  EXPECT_EQ(child->GetDateStatus(&due) & ~DATESTATUS_DUE_SOON, expected | DATESTATUS_HAS_TIME);
  CTodoItem alone;
  EXPECT_EQ(alone.GetDateStatus(&due), 0u);
}

TEST(TodoItem, InheritedFlagsGoalsAndProjects) {
  CTodoItem root;
  root.SetIsProject(TRUE);
  root.SetHideInToDo(TRUE);
  root.SetGoalFor(1);
  CTodoItem* middle = new CTodoItem(&root);
  root.AddChild(std::unique_ptr<CTodoItem>(middle));
  middle->SetIsProject(TRUE);
  middle->SetGoalFor(2);
  CTodoItem* leaf = new CTodoItem(middle);
  middle->AddChild(std::unique_ptr<CTodoItem>(leaf));
  EXPECT_FALSE(leaf->GetHideInToDo(FALSE));
  EXPECT_TRUE(leaf->GetHideInToDo(TRUE));
  EXPECT_TRUE(leaf->GetIsProject(TRUE));
  EXPECT_FALSE(leaf->GetIsProject(FALSE));
  // FALSE stops at the nearest project above the leaf, TRUE goes on to the topmost one.
  EXPECT_EQ(leaf->GetParentProject(FALSE), middle);
  EXPECT_EQ(leaf->GetParentProject(TRUE), &root);
  EXPECT_FALSE(leaf->IsWeeklyGoal()) << "the parent's monthly goal decides";
  // A goal of 0 means none, so the search passes the middle task and finds the root's 1, the
  // weekly goal. Before this, the nearer 2 hid it.
  middle->SetGoalFor(0);
  EXPECT_TRUE(leaf->IsWeeklyGoal());
  // Levels count from 0 at the root.
  EXPECT_EQ(leaf->GetLevel(), 2);
  EXPECT_EQ(leaf->GetRootItem(), &root);
}

// What a task owns: its reminder and colour coding always; its children,
// context links and predecessor links only while AutoDelete is set. A reset
// lets go of every link either way and deletes only what it owns (the
// sanitizers tell a leak or a second delete).
TEST(TodoItem, AResetDeletesWhatTheTaskOwnsAndLetsGoOfTheRest) {
  for (BOOL owns : {TRUE, FALSE}) {
    SCOPED_TRACE(owns ? "owning" : "not owning");
    // These live on the stack and are declared before the task, so they outlive it. Deleting any
    // of them would be an invalid free.
    CTodoItemPlace place;
    CTodoLink link;
    CTodoItem child;
    auto task = std::make_unique<CTodoItem>();
    task->SetReminder(std::make_unique<CReminderItem>());
    task->SetColorCoding(std::make_unique<CColorCodingItem>());
    if (owns) {
      task->AddPlace(new CTodoItemPlace());
      task->AddPredecessor(new CTodoLink());
      task->AddChild(std::make_unique<CTodoItem>(task.get()));
    } else {
      // The flag has to be cleared before the stack objects are linked. The child then goes in
      // through InsertChildAt, which takes a plain pointer, whereas AddChild takes a unique_ptr.
      task->SetAutoDelete(FALSE);
      task->AddPlace(&place);
      task->AddPredecessor(&link);
      task->InsertChildAt(0, &child);
    }
    task->Reset();
    EXPECT_EQ(task->GetReminder(), nullptr);
    EXPECT_EQ(task->GetColorCoding(), nullptr);
    EXPECT_EQ(task->GetPlaceCount(), 0);
    EXPECT_EQ(task->GetPredecessorCount(), 0);
    EXPECT_EQ(task->GetChildCount(), 0);

    // The destructor likewise, with links that are still there.
    task->SetReminder(std::make_unique<CReminderItem>());
    // SetAutoDelete is not called again, so this relies on Reset leaving the flag FALSE; if Reset
    // restored the default, the destructor would delete the stack objects.
    if (!owns) {
      task->AddPredecessor(&link);
      task->InsertChildAt(0, &child);
    }
    task.reset();
  }
}

TEST(TodoItem, ChildrenAndTheirSummaries) {
  CTodoItem parent;
  // Without children the answer is TRUE, so a caller cannot take it as proof that hidden children
  // exist.
  EXPECT_TRUE(parent.AreChildrenAllHidden());
  CTodoItem* done = new CTodoItem(&parent);
  done->SetID(1);
  done->SetIsComplete(TRUE);
  CTodoItem* hidden = new CTodoItem(&parent);
  hidden->SetID(2);
  hidden->SetHideInToDoThisTask(TRUE);
  CTodoItem* open = new CTodoItem(&parent);
  open->SetID(3);
  open->SetItemIndex(ITEMINDEX_SKIPPED);
  parent.AddChild(std::unique_ptr<CTodoItem>(done));
  parent.AddChild(std::unique_ptr<CTodoItem>(hidden));
  // An index past the end appends: 99 puts the task at index 2, as FindChildIndex confirms below.
  parent.InsertChildAt(99, open);
  // The argument says whether hidden children count. Completed ones are passed over either way,
  // and GetOpenChildCount includes the hidden one.
  EXPECT_EQ(parent.GetFirstOpenChild(FALSE), open);
  EXPECT_EQ(parent.GetFirstOpenChild(TRUE), hidden);
  EXPECT_EQ(parent.GetOpenChildCount(), 2);
  EXPECT_FALSE(parent.AreChildrenAllHidden());
  EXPECT_EQ(parent.GetLastChild(), hidden) << "the skipped ItemIndex";
  EXPECT_EQ(parent.FindChildIndex(3), 2);
  EXPECT_TRUE(open->IsDescendantOf(&parent, TRUE));
  parent.RemoveChildByID(2, TRUE);
  EXPECT_EQ(parent.GetChildCount(), 2);
  parent.SetDirty();
  EXPECT_TRUE(open->IsAnyDirty());
}

TEST(TodoItem, ChildrenInsertAndLeaveAtAnyPlace) {
  CTodoItem parent;
  std::vector<CTodoItem*> made;
  for (LONG id = 1; id <= 5; ++id) {
    made.push_back(new CTodoItem(&parent));
    made.back()->SetID(id);
  }
  // The order grows as 2, then 1 2, then 1 2 4, then 1 2 3 4. The last insert uses an index equal
  // to the count, which appends.
  parent.InsertChildAt(0, made[1]);
  parent.InsertChildAt(0, made[0]);
  parent.AddChild(std::unique_ptr<CTodoItem>(made[3]));
  parent.InsertChildAt(2, made[2]);
  parent.InsertChildAt(4, made[4]);
  auto ids = [&] {
    std::vector<LONG> order;
    for (int i = 0; i < parent.GetChildCount(); ++i) order.push_back(parent.GetChild(i)->GetID());
    return order;
  };
  EXPECT_EQ(ids(), (std::vector<LONG>{1, 2, 3, 4, 5}));
  EXPECT_EQ(parent.GetChildIndex(made[3]), 3);
  // RemoveChild only unlinks, so the test deletes the task itself; RemoveChildByID with TRUE also
  // deletes it.
  parent.RemoveChild(made[0]);
  delete made[0];
  parent.RemoveChildByID(5, TRUE);
  parent.RemoveChildByID(3, TRUE);
  EXPECT_EQ(ids(), (std::vector<LONG>{2, 4}));
  EXPECT_EQ(parent.GetChild(2), nullptr);
  // Clone hands ownership to the caller and copies the children as well. Their parent pointers
  // must lead to the copy, not to the source.
  std::unique_ptr<CTodoItem> copy(static_cast<CTodoItem*>(parent.Clone()));
  ASSERT_EQ(copy->GetChildCount(), 2);
  EXPECT_EQ(copy->GetChild(1)->GetID(), 4);
  EXPECT_EQ(copy->GetChild(1)->GetParent(), copy.get());
}

// The own dates keep value and status exactly as set, whatever the status.
TEST(TodoItem, DatesReadBackAsTheyWereSet) {
  // Sets value and status separately, so that they can contradict each other, such as -12.0 with a
  // null status.
  auto dated = [](double value, COleDateTime::DateTimeStatus status) {
    COleDateTime date;
    date.m_dt = value;
    date.SetStatus(status);
    return date;
  };
  const COleDateTime cases[] = {
      dated(kTuesday + 0.5, COleDateTime::valid), dated(0.0, COleDateTime::valid),
      dated(50.25, COleDateTime::valid),          dated(3.5e6, COleDateTime::invalid),
      dated(0.0, COleDateTime::null),             dated(-12.0, COleDateTime::null),
      dated(7.0, COleDateTime::error),
  };
  for (const COleDateTime& date : cases) {
    SCOPED_TRACE(testing::Message() << date.m_dt << " status " << date.GetStatus());
    CTodoItem task;
    task.SetCompletionDateTime(date);
    task.SetCreatedDate(date);
    task.SetLastModified(date);
    task.SetStarToggleDateTime(date);
    task.SetRecStartDate(date);
    EXPECT_EQ(task.GetCompletionDateTime(), date);
    EXPECT_EQ(task.GetCreatedDate(), date);
    EXPECT_EQ(task.GetLastModified(), date);
    EXPECT_EQ(task.GetStarToggleDateTime(), date);
    EXPECT_EQ(task.GetRecStartDate(), date);
    // Setting one date leaves the others.
    EXPECT_EQ(task.IsCompletionDateTimeNull(), !CTodoItem::IsDateSet(date));
    task.SetLastModifiedNull();
    EXPECT_EQ(task.GetLastModified(), CTodoItem::NullDate());
    EXPECT_EQ(task.GetCreatedDate(), date);
    EXPECT_EQ(task.GetStarToggleDateTime(), date);
    // A copy takes a date that is not set as the null date.
    std::unique_ptr<CTodoItem> copy(static_cast<CTodoItem*>(task.Clone()));
    EXPECT_EQ(copy->GetCreatedDate(), CTodoItem::IsDateSet(date) ? date : CTodoItem::NullDate());
  }
  CTodoItem fresh;
  EXPECT_EQ(fresh.GetCompletionDateTime(), CTodoItem::NullDate());
  EXPECT_EQ(fresh.GetStarToggleDateTime(), CTodoItem::NullDate());
  fresh.SetDueDateTime(COleDateTime(kTuesday));
  fresh.SetStartDateTime(COleDateTime(kTuesday - 2));
  EXPECT_EQ(fresh.GetDueDateTime(), COleDateTime(kTuesday));
  EXPECT_EQ(fresh.GetStartDateTime(), COleDateTime(kTuesday - 2));
  EXPECT_EQ(fresh.GetCreatedDate(), CTodoItem::NullDate());
}

// A task matches when it has at least one place in each set. With places 5 and 6, the sets {5} and
// {} fail, while {5} and {6} pass. Zero sets match any task that has places, but not one without.
TEST(TodoItem, PlaceLinksAndSets) {
  CTodoItem task;
  EXPECT_EQ(task.GetPlaceIDs(), nullptr);
  CIntList a, b;
  CIntList* sets[] = {&a, &b};
  EXPECT_FALSE(task.MatchesPlaceSets(sets, 0)) << "no places";
  for (LONG id : {5, 6}) {
    auto* place = new CTodoItemPlace;
    place->SetPlaceID(id);
    task.AddPlace(place);
  }
  EXPECT_TRUE(task.MatchesPlaceSets(sets, 0));
  a.Add(5);
  EXPECT_FALSE(task.MatchesPlaceSets(sets, 2));
  b.Add(6);
  EXPECT_TRUE(task.MatchesPlaceSets(sets, 2));
  // The caller owns the returned list; a task without places returns null instead.
  std::unique_ptr<CIntList> ids(task.GetPlaceIDs());
  EXPECT_EQ(ids->GetCount(), 2);
  task.ReplacePlaceIDInSubtree(6, 60);
  EXPECT_NE(task.FindPlace(60), nullptr);
  // Removal takes two steps: a link is marked, then swept. Place 5 goes and the renumbered 60
  // stays.
  task.GetPlace(0)->SetDeleted(TRUE);
  task.RemoveDeletedPlaces();
  EXPECT_EQ(task.GetPlaceCount(), 1);
  task.RemovePlaceLinksTo(60);
  EXPECT_FALSE(task.HasPlaces());
}

TEST(TodoItem, SortKeys) {
  CTodoItem parent;
  CTodoItem* child = new CTodoItem(&parent);
  parent.AddChild(std::unique_ptr<CTodoItem>(child));
  ASSERT_NE(parent.AllocSortKey(30), nullptr);
  ASSERT_NE(child->AllocSortKey(30), nullptr);
  EXPECT_EQ(child->AllocSortKey(0), nullptr);
  child->AllocSortKey(8);
  // TRUE releases the buffers of the ancestors too, so the parent's key is gone after a call on
  // the child.
  child->FreeSortKey(TRUE);
  EXPECT_EQ(child->GetSortKey(), nullptr);
  EXPECT_EQ(parent.GetSortKey(), nullptr);
}

}  // namespace

namespace {

// Sends a pattern through a task, its byte record, a second task and a second pattern. The
// interval of 2 has to survive all of it, and IsDifferentFrom must find no change at either end.
TEST(TodoItem, RecurrencePatternSavesIntoAndLoadsFromATask) {
  CRecurrencePattern pattern;
  pattern.Reset(kTuesday);
  pattern.SetRecurrenceType(RecurrenceMonthNth);
  pattern.SetPatternStartDate(kTuesday);
  pattern.SetInterval(2);
  CTodoItem task;
  pattern.SaveToTodoItem(&task);
  EXPECT_EQ(task.GetRecType(), RecurrenceMonthNth);
  EXPECT_EQ(task.GetScheduleType(), 2);
  EXPECT_FALSE(pattern.IsDifferentFrom(&task));
  CTodoItem read;
  std::vector<BYTE> bytes(task.GetByteSize());
  task.ToByteArray(bytes.data());
  ASSERT_NE(read.FromByteArray(bytes.data(), bytes.data() + bytes.size()), nullptr);
  CRecurrencePattern loaded;
  loaded.LoadFromTodoItem(&read);
  EXPECT_EQ(loaded.GetInterval(), 2);
  EXPECT_FALSE(loaded.IsDifferentFrom(&read));
}

}  // namespace
