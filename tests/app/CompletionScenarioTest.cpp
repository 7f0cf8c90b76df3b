// Completing tasks on a real data file through the application context:
// a plain task with undo, redo and a reload; a recurring task with and
// without its completed copy and with its subtasks re-opened; a recurring
// parent that recurs because of its subtasks. After each change the tasks in
// memory must be exactly those a fresh load of the file gives.
#include "app/AppMessages.h"
#include "tests/app/TaskCommands.h"

#include <algorithm>

namespace {

using vorbel::test::CRecordingNotifier;
using vorbel::test::Snapshot;
using vorbel::test::TaskCommandTest;

using Changes = std::vector<CRecordingNotifier::Change>;

constexpr DWORD kChanged = REM_CHANGE_CHANGED;

using vorbel::test::kDue;
using vorbel::test::kNextDue;
using vorbel::test::kNextStart;
using vorbel::test::kStart;

// Dates count in days, so an hour is a twenty-fourth of 1 and can be subtracted from a DATE
// directly.
constexpr double kHour = 1.0 / 24;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class CompletionScenarioTest : public TaskCommandTest {};

// Takes one task through completion, undo, redo and a reload. The reminder's state goes from 1 to
// 2 on completion, back to 1 on undo and to 2 again on redo, and the service is told about the
// same reminder and task ids in both directions.
TEST_F(CompletionScenarioTest, CompleteUndoRedoAndReload) {
  CTodoItem* task = AddTask(u"Pay the bills");
  task->SetDueDateTime(kDue);
  SaveTask(task);
  AddReminder(task, DATE(kDue) - kHour);
  LoadFromFile();
  // The task is looked up again after each load, undo and redo, because a pointer taken before may
  // no longer belong to the current tree.
  task = Find(u"Pay the bills");
  ASSERT_NE(task, nullptr);
  const LONG id = task->GetID();
  const LONG reminderId = task->GetReminder()->GetID();

  ASSERT_EQ(SetComplete(task, TRUE), S_OK);
  EXPECT_TRUE(task->GetIsComplete());
  EXPECT_TRUE(CTodoItem::IsDateSet(task->GetCompletionDateTime()));
  EXPECT_EQ(task->GetReminder()->GetReminderState(), 2);
  EXPECT_TRUE(Context().IsOutlineViewFlagSet(OUTLINE_FLAG_RECENTLY_COMPLETED));
  EXPECT_TRUE(Context().IsOutlineViewFlagSet(OUTLINE_FLAG_REMINDER_VIEW));
  EXPECT_EQ(m_notifier.changes, (Changes{{kChanged, reminderId, id}}));
  EXPECT_EQ(Undo()->GetUndoCaption().GetString(), std::u16string(u"Undo Complete To-do item"));
  ExpectMemoryMatchesFile("completed");

  m_notifier.changes.clear();
  ASSERT_EQ(UndoStep(), S_OK);
  task = Find(u"Pay the bills");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetID(), id);
  EXPECT_FALSE(task->GetIsComplete());
  EXPECT_FALSE(CTodoItem::IsDateSet(task->GetCompletionDateTime()));
  ASSERT_NE(task->GetReminder(), nullptr);
  EXPECT_EQ(task->GetReminder()->GetID(), reminderId);
  EXPECT_EQ(task->GetReminder()->GetReminderState(), 1);
  EXPECT_EQ(m_notifier.changes, (Changes{{kChanged, reminderId, id}}));
  // Completing was a single step, so after one undo nothing is left to take back.
  EXPECT_FALSE(Undo()->CanUndo());
  EXPECT_TRUE(Undo()->CanRedo());
  ExpectMemoryMatchesFile("undone");

  ASSERT_EQ(RedoStep(), S_OK);
  task = Find(u"Pay the bills");
  EXPECT_TRUE(task->GetIsComplete());
  EXPECT_EQ(task->GetReminder()->GetReminderState(), 2);
  ExpectMemoryMatchesFile("redone");

  const std::string redone = Snapshot(Tree());
  LoadFromFile();
  EXPECT_EQ(Snapshot(Tree()), redone);
  // The history belongs to the loaded state: after a reload the redone completion can no longer be
  // undone.
  EXPECT_FALSE(Undo()->CanUndo());
}

// Completing the task asks for no reminder display. Undoing makes the reminder active again, so
// the user interface has to be told once.
TEST_F(CompletionScenarioTest, UndoingTheCompletionOfATaskWithADueReminderShowsTheReminders) {
  CTodoItem* task = AddTask(u"Renew the passport");
  AddReminder(task, DATE(COleDateTime(2026, 1, 2, 8, 0, 0)));
  LoadFromFile();
  ASSERT_EQ(SetComplete(Find(u"Renew the passport"), TRUE), S_OK);
  EXPECT_EQ(m_ui.Count(WM_DISPLAY_REMINDERS), 0);

  ASSERT_EQ(UndoStep(), S_OK);
  EXPECT_EQ(Find(u"Renew the passport")->GetReminder()->GetReminderState(), 1);
  EXPECT_EQ(m_ui.Count(WM_DISPLAY_REMINDERS), 1);
  // The message is posted, not sent, so the undo returns without waiting for the reminders to be
  // shown.
  EXPECT_TRUE(m_ui.messages.back().posted);
}

// Re-opening by hand is not the same as undoing: the reminder stays in state 2 and the service
// hears nothing, whereas an undo puts it back to 1 and reports it.
TEST_F(CompletionScenarioTest, ReopeningKeepsTheReminderAsItIs) {
  CTodoItem* task = AddTask(u"Call back");
  AddReminder(task, kDue);
  LoadFromFile();
  task = Find(u"Call back");
  ASSERT_EQ(SetComplete(task, TRUE), S_OK);
  m_notifier.changes.clear();

  ASSERT_EQ(SetComplete(task, FALSE), S_OK);
  EXPECT_FALSE(task->GetIsComplete());
  EXPECT_EQ(task->GetReminder()->GetReminderState(), 2);
  EXPECT_TRUE(m_notifier.changes.empty());
  // Completing and re-opening count as two separate steps, although the task looks open again.
  EXPECT_EQ(Undo()->GetStepCount(), 2);
  ExpectMemoryMatchesFile("re-opened");
}

// Completing a recurring task moves the original to its next date and leaves a finished copy
// behind. The original keeps its id and reminder; the copy gets a new id, no reminder, and type
// -1, so it does not recur itself.
TEST_F(CompletionScenarioTest, RecurringTaskLeavesACompletedCopyWithItsContextsNoteAndStar) {
  CTodoItem* task = AddDailyTask(u"Water the plants");
  AddReminder(task, DATE(kDue) - 2 * kHour);
  AddNote(task, u"Use rain water");
  const LONG home = AddContext(task, u"Home");
  Star(task);
  AddTask(u"Next task");
  LoadFromFile();
  task = Find(u"Water the plants");
  const LONG id = task->GetID();
  const LONG reminderId = task->GetReminder()->GetID();
  const LONG noteId = task->GetNoteID();

  ASSERT_EQ(SetComplete(task, TRUE), S_OK);
  // The task moves to its next occurrence and stays open.
  EXPECT_FALSE(task->GetIsComplete());
  EXPECT_EQ(task->GetDueDateTime(), kNextDue);
  EXPECT_EQ(task->GetStartDateTime(), kNextStart);
  // The reminder keeps its distance of two hours from the due date. Dates are floating-point days,
  // so they are compared within 1e-6 of a day, less than a tenth of a second.
  EXPECT_NEAR(task->GetReminder()->GetReminderDateTime(), DATE(kNextDue) - 2 * kHour, 1e-6);
  EXPECT_EQ(task->GetReminder()->GetReminderState(), 1);
  // Its completed copy follows it directly.
  ASSERT_EQ(Tree()->GetCount(), 3);
  ASSERT_EQ(Tree()->GetAt(0), task);
  CTodoItem* copy = Tree()->GetAt(1);
  EXPECT_EQ(std::u16string(copy->GetCaption()), u"Water the plants");
  EXPECT_NE(copy->GetID(), id);
  EXPECT_TRUE(copy->GetIsComplete());
  EXPECT_EQ(copy->GetRecType(), -1);
  EXPECT_EQ(copy->GetReminder(), nullptr);
  EXPECT_EQ(copy->GetDueDateTime(), kDue);
  // The copy's index lies between those of the original and the task after it, which keeps the
  // order of the list without moving that other task.
  EXPECT_GT(copy->GetItemIndex(), task->GetItemIndex());
  EXPECT_LT(copy->GetItemIndex(), Tree()->GetAt(2)->GetItemIndex());
  ASSERT_EQ(copy->GetPlaceCount(), 1);
  EXPECT_EQ(copy->GetPlace(0)->GetPlaceID(), home);
  EXPECT_TRUE(copy->GetStarred());
  EXPECT_GT(copy->GetNoteID(), 0);
  // The copy owns a second note with the same text. Sharing one note would let an undo that
  // removes the copy take away the original's note too.
  EXPECT_NE(copy->GetNoteID(), noteId);
  EXPECT_EQ(FileNote(copy->GetNoteID()), u"Use rain water");
  EXPECT_EQ(FileNote(noteId), u"Use rain water");
  EXPECT_NE(Context().GetViewIndexItems()->Find(copy->GetID()), nullptr);
  // The pages and the reminder service hear of it.
  ASSERT_EQ(m_ui.completions.size(), 1u);
  // The entry holds the task's id, the copy's id and a flag that is 1 when subtasks were
  // re-opened. Here there are none.
  EXPECT_EQ(m_ui.completions[0], (std::vector<LONG>{id, copy->GetID(), 0}));
  EXPECT_EQ(m_notifier.changes, (Changes{{kChanged, reminderId, id}}));
  EXPECT_TRUE(Context().IsOutlineViewFlagSet(OUTLINE_FLAG_DATE_VIEWS));
  ExpectMemoryMatchesFile("recurred");
  const LONG copyId = copy->GetID();
  const LONG copyNoteId = copy->GetNoteID();

  ASSERT_EQ(UndoStep(), S_OK);
  task = Find(u"Water the plants");
  ASSERT_EQ(Tree()->GetCount(), 2);
  EXPECT_EQ(task->GetID(), id);
  EXPECT_EQ(task->GetDueDateTime(), kDue);
  EXPECT_EQ(task->GetStartDateTime(), kStart);
  EXPECT_NEAR(task->GetReminder()->GetReminderDateTime(), DATE(kDue) - 2 * kHour, 1e-6);
  // Undo removes the copy's note from the file as well, so no note is left without a task.
  EXPECT_EQ(FileNote(copyNoteId), u"<none>");
  ExpectMemoryMatchesFile("recurrence undone");

  ASSERT_EQ(RedoStep(), S_OK);
  ASSERT_EQ(Tree()->GetCount(), 3);
  // Redo brings the copy back under its former id and does not create another one.
  EXPECT_EQ(Tree()->GetAt(1)->GetID(), copyId);
  EXPECT_EQ(Find(u"Water the plants")->GetDueDateTime(), kNextDue);
  ExpectMemoryMatchesFile("recurrence redone");
}

TEST_F(CompletionScenarioTest, RecurringTaskWithoutCompletedCopyOnlyMoves) {
  CTodoItem* task = AddDailyTask(u"Stand-up");
  // With this set the task just moves on and no finished copy is left; the second number reported
  // below is then 0 in place of a copy's id.
  task->SetRecDNCCCopy(1);
  SaveTask(task);
  LoadFromFile();
  task = Find(u"Stand-up");

  ASSERT_EQ(SetComplete(task, TRUE), S_OK);
  EXPECT_EQ(Tree()->GetCount(), 1);
  EXPECT_FALSE(task->GetIsComplete());
  EXPECT_EQ(task->GetDueDateTime(), kNextDue);
  EXPECT_EQ(task->GetStartDateTime(), kNextStart);
  ASSERT_EQ(m_ui.completions.size(), 1u);
  EXPECT_EQ(m_ui.completions[0], (std::vector<LONG>{task->GetID(), 0, 0}));
  ExpectMemoryMatchesFile("moved");

  ASSERT_EQ(UndoStep(), S_OK);
  EXPECT_EQ(Find(u"Stand-up")->GetDueDateTime(), kDue);
  ExpectMemoryMatchesFile("undone");
}

TEST_F(CompletionScenarioTest, RecurringTaskReopensItsSubtasksAndShiftsTheirDates) {
  CTodoItem* task = AddDailyTask(u"Weekly review");
  task->SetRecUncompleteSubtasks(1);
  SaveTask(task);
  CTodoItem* dated = AddTask(u"Empty the inbox", task);
  dated->SetDueDateTime(kDue);
  // The subtasks are saved as completed before the parent is, so that there is something to
  // re-open. One has a due date to shift, the other a reminder to set back to 1.
  dated->SetIsComplete(TRUE);
  dated->SetCompletionDateTime(kStart);
  SaveTask(dated);
  CTodoItem* plain = AddTask(u"Plan the week", task);
  AddReminder(plain, kDue);
  plain->SetIsComplete(TRUE);
  plain->SetCompletionDateTime(kStart);
  SaveTask(plain);
  LoadFromFile();
  task = Find(u"Weekly review");
  const LONG plainReminder = Find(u"Plan the week")->GetReminder()->GetID();

  ASSERT_EQ(SetComplete(task, TRUE), S_OK);
  dated = Find(u"Empty the inbox");
  plain = Find(u"Plan the week");
  EXPECT_FALSE(dated->GetIsComplete());
  EXPECT_EQ(dated->GetDueDateTime(), kNextDue);
  EXPECT_FALSE(plain->GetIsComplete());
  EXPECT_EQ(plain->GetReminder()->GetReminderState(), 1);
  ASSERT_EQ(m_ui.completions.size(), 1u);
  EXPECT_EQ(m_ui.completions[0][2], 1);
  // The completed copy is made without the subtasks.
  ASSERT_EQ(Tree()->GetCount(), 2);
  EXPECT_EQ(Tree()->GetAt(1)->GetChildCount(), 0);
  const CRecordingNotifier::Change reset{kChanged, plainReminder, plain->GetID()};
  // Searched for anywhere in the list, because the parent's completion may report other changes
  // and their order does not matter here.
  EXPECT_NE(std::find(m_notifier.changes.begin(), m_notifier.changes.end(), reset), m_notifier.changes.end());
  ExpectMemoryMatchesFile("subtasks re-opened");

  ASSERT_EQ(UndoStep(), S_OK);
  EXPECT_TRUE(Find(u"Empty the inbox")->GetIsComplete());
  EXPECT_EQ(Find(u"Empty the inbox")->GetDueDateTime(), kDue);
  EXPECT_TRUE(Find(u"Plan the week")->GetIsComplete());
  EXPECT_EQ(Tree()->GetCount(), 1);
  ExpectMemoryMatchesFile("undone");
}

// Completing the last open child completes its parent, which then recurs and opens the child
// again. The child therefore ends up open although it was just completed, and the finished copy of
// the parent is the visible trace.
TEST_F(CompletionScenarioTest, ParentRecursWhenItsOnlyOpenSubtaskIsCompleted) {
  CTodoItem* parent = AddDailyTask(u"Laundry");
  parent->SetRecRecurWSC(1);
  parent->SetRecUncompleteSubtasks(1);
  SaveTask(parent);
  AddTask(u"Fold the shirts", parent);
  LoadFromFile();
  parent = Find(u"Laundry");
  CTodoItem* child = Find(u"Fold the shirts");

  ASSERT_EQ(SetComplete(child, TRUE), S_OK);
  EXPECT_EQ(parent->GetDueDateTime(), kNextDue);
  EXPECT_FALSE(parent->GetIsComplete());
  // The parent re-opened its subtasks, the one just completed among them.
  EXPECT_FALSE(Find(u"Fold the shirts")->GetIsComplete());
  ASSERT_EQ(Tree()->GetCount(), 2);
  EXPECT_TRUE(Tree()->GetAt(1)->GetIsComplete());
  ExpectMemoryMatchesFile("parent recurred");

  // One undo takes back the child's completion and everything it set off in the parent.
  ASSERT_EQ(UndoStep(), S_OK);
  EXPECT_EQ(Tree()->GetCount(), 1);
  EXPECT_EQ(Find(u"Laundry")->GetDueDateTime(), kDue);
  EXPECT_FALSE(Find(u"Fold the shirts")->GetIsComplete());
  ExpectMemoryMatchesFile("undone");
}

TEST_F(CompletionScenarioTest, ParentWaitingForAllSubtasksRecursWithTheLastOne) {
  CTodoItem* parent = AddDailyTask(u"Groceries");
  parent->SetRecRecurWSC(2);
  SaveTask(parent);
  AddTask(u"Milk", parent);
  AddTask(u"Bread", parent);
  LoadFromFile();
  parent = Find(u"Groceries");

  // With 2 as the setting, the first of two subtasks changes nothing in the parent: same due date,
  // no copy, no report. The second one leaves none open and makes it recur.
  ASSERT_EQ(SetComplete(Find(u"Milk"), TRUE), S_OK);
  EXPECT_EQ(parent->GetDueDateTime(), kDue);
  EXPECT_EQ(Tree()->GetCount(), 1);
  EXPECT_TRUE(m_ui.completions.empty());

  ASSERT_EQ(SetComplete(Find(u"Bread"), TRUE), S_OK);
  EXPECT_EQ(parent->GetDueDateTime(), kNextDue);
  EXPECT_EQ(Tree()->GetCount(), 2);
  ExpectMemoryMatchesFile("parent recurred");
}

}  // namespace
