// Undo of whole commands on a real data file: deleting a subtree, purging
// completed tasks (children included), and the length of the history at the
// edges of MaxUndoCount.
#include "model/DeletedItem.h"
#include "model/UndoActionTodoItem.h"
#include "storage/DataProvider.h"
#include "tests/app/TaskCommands.h"

#include <algorithm>
#include <memory>

namespace {

using vorbel::test::CRecordingNotifier;
using vorbel::test::Snapshot;
using vorbel::test::TaskCommandTest;

using Changes = std::vector<CRecordingNotifier::Change>;

using vorbel::test::kCutoff;
using vorbel::test::kLongAgo;
// Later than kCutoff (1 June 2026), so a task completed on this date survives the purge; the tests
// also use it as a reminder date.
const COleDateTime kRecently(2026, 11, 20, 10, 0, 0);

class UndoScenarioTest : public TaskCommandTest {
 protected:
  // Writes the completion straight into the task and saves it, bypassing CCompleteTaskHandler, so
  // the date can be chosen and no undo step is recorded.
  void MarkComplete(CTodoItem* item, const COleDateTime& when) {
    item->SetIsComplete(TRUE);
    item->SetCompletionDateTime(when);
    SaveTask(item);
  }
  // Looks the tombstone up by UID, so it works with a clone of a task that is already gone from
  // the tree. A result other than S_OK counts as no tombstone.
  BOOL HasTombstone(CTodoItem* item) {
    CDeletedItem deleted;
    return Store().GetDeletedItem(item->GetUID(), &deleted) == S_OK;
  }
  // A project of three levels between two tasks, with a reminder, a
  // context and a note inside.
  void BuildMoveHouse() {
    // AddTask appends after the existing siblings, so this order of calls puts "Move house" at
    // top-level index 1, where the undo test expects it again.
    AddTask(u"First");
    CTodoItem* project = AddTask(u"Move house");
    AddTask(u"Last");
    CTodoItem* boxes = AddTask(u"Buy boxes", project);
    CTodoItem* pack = AddTask(u"Pack", project);
    CTodoItem* books = AddTask(u"Books", pack);
    AddReminder(boxes, kRecently);
    AddContext(boxes, u"Shop");
    AddNote(books, u"Heavy ones at the bottom");
    // The load replaces the lists, so the pointers above must not be used afterwards; the tests
    // look tasks up again by caption. It also starts the undo history empty.
    LoadFromFile();
  }
  // A project completed long ago with an open and a completed child, a
  // task completed recently and an open one.
  void BuildOldProject() {
    // Against kCutoff, two tasks here qualify by themselves, "Old project" and "Done child"; "Open
    // child" can only go along with its parent.
    CTodoItem* old = AddTask(u"Old project");
    MarkComplete(old, kLongAgo);
    AddTask(u"Open child", old);
    MarkComplete(AddTask(u"Done child", old), kLongAgo);
    MarkComplete(AddTask(u"Recent"), kRecently);
    AddTask(u"Open");
    LoadFromFile();
  }
  // The IDs come in the order of the captions. A caption that is not found gives 0, so a missing
  // task shows as a mismatch in the comparison instead of a null dereference.
  std::vector<LONG> Ids(std::initializer_list<LPCTSTR> captions) {
    std::vector<LONG> ids;
    for (LPCTSTR caption : captions) {
      CTodoItem* item = Find(caption);
      ids.push_back(item != nullptr ? item->GetID() : 0);
    }
    return ids;
  }
};

TEST_F(UndoScenarioTest, DeletingASubtreeTakesItOutOfMemoryAndFile) {
  BuildMoveHouse();
  const LONG reminderId = Find(u"Buy boxes")->GetReminder()->GetID();
  std::vector<CTodoItem*> subtree;
  for (LPCTSTR caption : {u"Move house", u"Buy boxes", u"Pack", u"Books"}) subtree.push_back(Find(caption));
  std::vector<std::unique_ptr<CTodoItem>> kept;
  // DeleteTask frees the tasks of the subtree, so clones keep the UIDs for the tombstone check
  // after it.
  for (CTodoItem* item : subtree) kept.emplace_back(item->CloneEx(FALSE, FALSE, FALSE));

  ASSERT_EQ(DeleteTask(Find(u"Move house")), S_OK);
  EXPECT_EQ(Find(u"Move house"), nullptr);
  EXPECT_EQ(Find(u"Books"), nullptr);
  // Counts the top level only: "First" and "Last" remain.
  EXPECT_EQ(Tree()->GetCount(), 2);
  EXPECT_TRUE(Undo()->CanUndo());
  // A removed reminder travels without its task.
  EXPECT_EQ(m_notifier.changes, (Changes{{REM_CHANGE_REMOVED, reminderId, 0}}));
  for (const auto& item : kept) EXPECT_TRUE(HasTombstone(item.get())) << item->GetID();
  ExpectMemoryMatchesFile("deleted");
}

// The store re-creates each row under a new ID, some equal to old IDs of the
// same step, and the undo history follows the new IDs.
TEST_F(UndoScenarioTest, UndoOfADeletionBringsTheSubtreeBackWhole) {
  BuildMoveHouse();
  // Deleting the task leaves the context itself in place, so its ID can be compared directly after
  // the undo, unlike the IDs of the re-created tasks.
  const LONG shop = Find(u"Buy boxes")->GetPlace(0)->GetPlaceID();
  const DATE reminderDate = Find(u"Buy boxes")->GetReminder()->GetReminderDateTime();
  ASSERT_EQ(DeleteTask(Find(u"Move house")), S_OK);

  // Drops the removal recorded by the deletion, so that what is searched below comes from the undo
  // alone.
  m_notifier.changes.clear();
  ASSERT_EQ(UndoStep(), S_OK);
  // The same tasks at their old places, with their contexts, reminder and
  // note; no tombstones left.
  ASSERT_EQ(Tree()->GetCount(), 3);
  CTodoItem* project = Tree()->GetAt(1);
  EXPECT_EQ(std::u16string(project->GetCaption()), u"Move house");
  ASSERT_EQ(project->GetChildCount(), 2);
  EXPECT_EQ(project->GetChild(0), Find(u"Buy boxes"));
  EXPECT_EQ(project->GetChild(1), Find(u"Pack"));
  ASSERT_NE(Find(u"Books"), nullptr);
  EXPECT_EQ(Find(u"Books")->GetParent(), Find(u"Pack"));
  EXPECT_EQ(Find(u"Pack")->GetParentItemID(), project->GetID());
  CTodoItem* boxes = Find(u"Buy boxes");
  ASSERT_EQ(boxes->GetPlaceCount(), 1);
  EXPECT_EQ(boxes->GetPlace(0)->GetPlaceID(), shop);
  ASSERT_NE(boxes->GetReminder(), nullptr);
  EXPECT_EQ(boxes->GetReminder()->GetReminderDateTime(), reminderDate);
  EXPECT_EQ(FileNote(Find(u"Books")->GetNoteID()), u"Heavy ones at the bottom");
  for (LPCTSTR caption : {u"Move house", u"Buy boxes", u"Pack", u"Books"}) {
    EXPECT_FALSE(HasTombstone(Find(caption))) << platform::Utf16ToUtf8(caption);
  }
  // Built from the IDs after the undo, since the old ones no longer apply. The list is searched,
  // not compared whole, so further notifications do not fail the test.
  const CRecordingNotifier::Change restored{REM_CHANGE_ADDED, boxes->GetReminder()->GetID(), boxes->GetID()};
  EXPECT_NE(std::find(m_notifier.changes.begin(), m_notifier.changes.end(), restored), m_notifier.changes.end());
  EXPECT_TRUE(Context().GetRestoreRememberedSelection());
  ExpectMemoryMatchesFile("undone");

  // The redo has to delete the rows under the IDs the undo has just given them, and the second
  // undo has to re-create them once more.
  ASSERT_EQ(RedoStep(), S_OK);
  EXPECT_EQ(Find(u"Move house"), nullptr);
  EXPECT_EQ(Find(u"Books"), nullptr);
  ExpectMemoryMatchesFile("redone");
  ASSERT_EQ(UndoStep(), S_OK);
  EXPECT_NE(Find(u"Books"), nullptr);
  ExpectMemoryMatchesFile("undone again");
}

TEST_F(UndoScenarioTest, PurgeRemovesOldCompletedTasksWithTheirChildren) {
  BuildOldProject();
  // Taken before the purge, while the tasks can still be found, and in pre-order, because the
  // comparison with the dialog's rows is order-sensitive.
  const std::vector<LONG> purged = Ids({u"Old project", u"Open child", u"Done child"});

  int count = 0;
  ASSERT_EQ(Purge(kCutoff, FALSE, &count), S_OK);
  // Only the tasks that met the cut-off themselves are counted; the open child taken along makes
  // three rows and three undo actions, but not a third count.
  EXPECT_EQ(count, 2);
  // The list shows the marked tasks and everything below them.
  EXPECT_EQ(m_ui.purgeRows, purged);
  EXPECT_EQ(Find(u"Old project"), nullptr);
  EXPECT_EQ(Find(u"Open child"), nullptr);
  EXPECT_NE(Find(u"Recent"), nullptr);
  // Every task the file lost can be brought back, the open child included.
  ASSERT_TRUE(Undo()->CanUndo());
  EXPECT_EQ(Undo()->GetUndoStep()->GetActionCount(), 3);
  ExpectMemoryMatchesFile("purged");
}

TEST_F(UndoScenarioTest, UndoOfAPurgeBringsTheChildrenBack) {
  BuildOldProject();
  int count = 0;
  ASSERT_EQ(Purge(kCutoff, FALSE, &count), S_OK);

  ASSERT_EQ(UndoStep(), S_OK);
  ASSERT_NE(Find(u"Old project"), nullptr);
  ASSERT_NE(Find(u"Open child"), nullptr);
  ASSERT_NE(Find(u"Done child"), nullptr);
  EXPECT_EQ(Find(u"Open child")->GetParent(), Find(u"Old project"));
  ExpectMemoryMatchesFile("purge undone");

  ASSERT_EQ(RedoStep(), S_OK);
  EXPECT_EQ(Find(u"Old project"), nullptr);
  ExpectMemoryMatchesFile("purge redone");
}

TEST_F(UndoScenarioTest, ReminderGivenToATaskIsTakenBackAndGivenAgain) {
  AddTask(u"Dentist");
  LoadFromFile();
  CTodoItem* task = Find(u"Dentist");
  // The state without the reminder, for the action to go back to. The test keeps ownership of the
  // clone.
  std::unique_ptr<CTodoItem> before(task->CloneEx(FALSE, TRUE, TRUE));
  const LONG reminderId = AddReminder(task, kRecently)->GetID();
  SaveTask(task);
  ASSERT_GE(Undo()->AddAction(new CUndoActionTodoItem(Tree(), before.get(), task, nullptr)), 0);

  ASSERT_EQ(UndoStep(), S_OK);
  EXPECT_EQ(Find(u"Dentist")->GetReminder(), nullptr);
  // Nothing cleared the list before this, so the exact match also shows that giving the reminder
  // told the notifier nothing.
  EXPECT_EQ(m_notifier.changes, (Changes{{REM_CHANGE_REMOVED, reminderId, 0}}));
  ExpectMemoryMatchesFile("reminder taken back");

  m_notifier.changes.clear();
  ASSERT_EQ(RedoStep(), S_OK);
  // Read anew from the task, because the restored reminder need not have the ID it had before.
  CReminderItem* again = Find(u"Dentist")->GetReminder();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(m_notifier.changes, (Changes{{REM_CHANGE_ADDED, again->GetID(), Find(u"Dentist")->GetID()}}));
  ExpectMemoryMatchesFile("reminder given again");
}

TEST_F(UndoScenarioTest, PurgeKeepsTasksWithOpenSubtasksWhenAsked) {
  CTodoItem* old = AddTask(u"Old project");
  MarkComplete(old, kLongAgo);
  AddTask(u"Open child", old);
  CTodoItem* single = AddTask(u"Old single");
  MarkComplete(single, kLongAgo);
  LoadFromFile();

  int count = 0;
  ASSERT_EQ(Purge(kCutoff, TRUE, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_NE(Find(u"Old project"), nullptr);
  EXPECT_EQ(Find(u"Old single"), nullptr);
  ExpectMemoryMatchesFile("purged");
}

TEST_F(UndoScenarioTest, PurgeDeclinedOrWithNothingToPurgeChangesNothing) {
  CTodoItem* old = AddTask(u"Old");
  MarkComplete(old, kLongAgo);
  LoadFromFile();
  const std::string before = Snapshot(Tree());

  m_ui.purgeAnswer = 2;  // IDCANCEL
  int count = 0;
  // S_FALSE also passes SUCCEEDED, so the declined purge is told apart by its exact value. Keep
  // then deletes the step, as it wants S_OK and a count above zero.
  EXPECT_EQ(Purge(kCutoff, FALSE, &count), S_FALSE);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Snapshot(Tree()), before);
  EXPECT_FALSE(Find(u"Old")->IsDirty());
  EXPECT_FALSE(Undo()->CanUndo());

  // The cut-off lies before kLongAgo, so no task qualifies. The dialog's answer is still cancel,
  // so S_OK instead of S_FALSE shows that it played no part.
  EXPECT_EQ(Purge(COleDateTime(2025, 1, 1, 0, 0, 0), FALSE, &count), S_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(m_ui.information.size(), 1u);
  EXPECT_EQ(m_ui.information[0], u"There are no tasks completed prior to the date specified.\n\nNothing to delete.");
  EXPECT_EQ(Snapshot(Tree()), before);
  ExpectMemoryMatchesFile("nothing purged");
}

// MaxUndoCount as the settings hold it, and how many steps stay.
struct UndoLimitCase {
  int setting;
  int kept;
};

class UndoLimitTest : public UndoScenarioTest, public ::testing::WithParamInterface<UndoLimitCase> {};

TEST_P(UndoLimitTest, HistoryKeepsTheNewestStepsUpToTheLimit) {
  const UndoLimitCase c = GetParam();
  Context().GetSettings().m_nUndoLimit = c.setting;
  LoadFromFile();  // a new undo manager
  // One step more than the limit: with 5 kept, six are added, the oldest drops out and the cursor
  // stands at 4, the newest step.
  for (int i = 0; i < c.kept + 1; ++i) {
    auto* step = new CUndoStep(2, 1);
    EXPECT_GE(Undo()->AddStep(step), 0);
  }
  EXPECT_EQ(Undo()->GetStepCount(), c.kept);
  EXPECT_EQ(Undo()->GetCursor(), c.kept - 1);
  // An empty step and an empty history both give S_FALSE, so only CanUndo shows that these calls
  // used up the steps.
  for (int i = 0; i < c.kept; ++i) EXPECT_EQ(UndoStep(), S_FALSE) << "empty step " << i;
  EXPECT_FALSE(Undo()->CanUndo());
  EXPECT_EQ(UndoStep(), S_FALSE);
}

// The settings 5 and 100 are taken as they are, while 4, 101 and 0 lie outside that range and give
// 10.
INSTANTIATE_TEST_SUITE_P(Edges, UndoLimitTest,
                         ::testing::Values(UndoLimitCase{5, 5}, UndoLimitCase{4, 10}, UndoLimitCase{10, 10},
                                           UndoLimitCase{100, 100}, UndoLimitCase{101, 10}, UndoLimitCase{0, 10}));

TEST_F(UndoScenarioTest, OldestCompletionDropsOutOfTheHistory) {
  Context().GetSettings().m_nUndoLimit = 5;
  for (int i = 0; i < 6; ++i) AddTask((u"Task " + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str());
  LoadFromFile();
  for (int i = 0; i < 6; ++i) {
    // Indices 0 to 5 are "Task A" to "Task F", so the sixth completion pushes that of "Task A" out
    // of a history of five.
    ASSERT_EQ(SetComplete(Tree()->GetAt(i), TRUE), S_OK);
  }
  EXPECT_EQ(Undo()->GetStepCount(), 5);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(UndoStep(), S_OK);
  EXPECT_EQ(UndoStep(), S_FALSE);
  // The first completion could not be undone any more.
  EXPECT_TRUE(Find(u"Task A")->GetIsComplete());
  for (int i = 1; i < 6; ++i) EXPECT_FALSE(Tree()->GetAt(i)->GetIsComplete());
  ExpectMemoryMatchesFile("five undone");

  // A new step drops the redo part.
  ASSERT_EQ(SetComplete(Find(u"Task B"), TRUE), S_OK);
  EXPECT_FALSE(Undo()->CanRedo());
  // All five steps had been undone and could be redone, so the new one replaces them all and
  // stands alone.
  EXPECT_EQ(Undo()->GetStepCount(), 1);
}

}  // namespace
