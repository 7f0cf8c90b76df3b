/*
 * Drives undo steps and the undo manager with actions that log each run instead of changing data.
 * A test builds steps from these actions, hands them to a manager, then undoes and redoes, and
 * checks the journal for the order of runs and the cursor for the position. The cursor is the
 * index of the step the next undo takes, and -1 when there is none. Settings and side effects go
 * through the fake host, which the tests set and read directly. The last test covers the map from
 * original record IDs to the IDs that rows got when re-created.
 */
#include "model/UndoManager.h"

#include "tests/model/FakeModelHost.h"
#include "tests/model/ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// An action that writes its name and direction into a shared journal and
// answers with a set result.
class CJournalAction : public CUndoAction {
 public:
  // `result` of Undo; Redo's is `redoResult`, by default the same.
  CJournalAction(std::vector<std::string>* journal, std::string name, HRESULT result = S_OK,
                 std::optional<HRESULT> redoResult = std::nullopt)
      : CUndoAction(UndoSubjectTodoItem, nullptr, nullptr), m_journal(journal), m_name(std::move(name)),
        m_undoResult(result), m_redoResult(redoResult.value_or(result)) {}
  // Logs before it answers, so a failing action appears in the journal too. The arguments are
  // ignored, which lets the tests pass null for all three.
  HRESULT Undo(CDataProvider*, CTodoTree*, CPlaceItems*) override {
    m_journal->push_back("undo " + m_name);
    return m_undoResult;
  }
  HRESULT Redo(CDataProvider*, CTodoTree*, CPlaceItems*) override {
    m_journal->push_back("redo " + m_name);
    return m_redoResult;
  }

 private:
  // Not owned. It must outlive every Undo and Redo, though not the action itself, whose
  // destruction doesn't touch it.
  std::vector<std::string>* m_journal;
  std::string m_name;
  HRESULT m_undoResult;
  HRESULT m_redoResult;
};

class UndoManagerTest : public ::testing::Test {
 protected:
  // Builds a step with one journal action. The caller passes the step on to the manager and
  // doesn't delete it.
  CUndoStep* Step(const std::string& name, HRESULT result = S_OK) {
    auto* step = new CUndoStep(UndoEdit, UndoSubjectTodoItem);
    step->AddAction(new CJournalAction(&journal, name, result));
    return step;
  }
  // Declared before the manager, so it is built first and destroyed last.
  CFakeModelHost host;
  CUndoManager manager;
  std::vector<std::string> journal;
};

// The subject counts only after a known operation: 14 and 0 give an empty name although their
// subject is valid. Set Due Date also brings its own "for" before the subject.
TEST(UndoStepNameTest, OperationWordThenSubjectWord) {
  struct Case {
    int operation;
    int subject;
    const char16_t* name;
  } cases[] = {
      {UndoComplete, UndoSubjectTodoItem, u"Complete To-do item"},
      {UndoSetDueDate, UndoSubjectTodoItems, u"Set Due Date for To-do items"},
      {UndoReopen, UndoSubjectTodoItem, u"Re-open To-do item"},
      {UndoAdd, UndoSubjectIncludedContext, u"Add Included Context"},
      {UndoSnooze, UndoSubjectReminder, u"Snooze Reminder"},
      {UndoPurge, 7, u"Purge "},  // an unknown subject adds nothing after the blank
      {14, UndoSubjectNote, u""},
      {0, UndoSubjectNote, u""},
  };
  for (const Case& c : cases) {
    CUndoStep step(c.operation, c.subject);
    EXPECT_EQ(Text(step.GetName()), c.name) << c.operation << "/" << c.subject;
  }
}

TEST(UndoStepTest, InsertAndDeleteActionsByPosition) {
  std::vector<std::string> journal;
  CUndoStep step(UndoEdit, UndoSubjectTodoItem);
  EXPECT_EQ(step.AddAction(nullptr), -1);
  EXPECT_EQ(step.InsertAction(0, new CJournalAction(&journal, "b")), 0);  // 0 on an empty step
  EXPECT_EQ(step.InsertAction(0, new CJournalAction(&journal, "a")), 0);
  EXPECT_EQ(step.AddAction(new CJournalAction(&journal, "c")), 2);
  // Three actions are held, so index 3 is one past the last. InsertAction refuses it, as appending
  // is left to AddAction. A refused action stays with the caller, hence the delete.
  auto* refused = new CJournalAction(&journal, "x");
  EXPECT_EQ(step.InsertAction(3, refused), -1);
  delete refused;
  EXPECT_EQ(step.InsertAction(1, nullptr), -1);
  // Both setters answer with the value they replace.
  EXPECT_EQ(step.SetOperation(UndoDismiss), UndoEdit);
  EXPECT_EQ(step.SetSubject(UndoSubjectReminder), UndoSubjectTodoItem);

  EXPECT_EQ(step.Redo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(journal, (std::vector<std::string>{"redo a", "redo b", "redo c"}));
  journal.clear();
  // Drops everything from index 1 on, here b and c, so the undo below logs a alone.
  step.DeleteActionsFrom(1);
  EXPECT_EQ(step.GetActionCount(), 1);
  EXPECT_EQ(step.Undo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(journal, (std::vector<std::string>{"undo a"}));
}

// The "one" is S_FALSE, whose value is 1: a success code that tells an empty run from S_OK.
TEST(UndoStepTest, EmptyStepAnswersOne) {
  CUndoStep step(UndoEdit, UndoSubjectTodoItem);
  EXPECT_EQ(step.Undo(nullptr, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(step.Redo(nullptr, nullptr, nullptr), S_FALSE);
}

TEST_F(UndoManagerTest, NothingToUndoOrRedo) {
  EXPECT_EQ(manager.Undo(nullptr, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(manager.Redo(nullptr, nullptr, nullptr), S_FALSE);
  EXPECT_FALSE(manager.CanUndo());
  EXPECT_FALSE(manager.CanRedo());
  EXPECT_EQ(Text(manager.GetUndoCaption()), u"");
  EXPECT_EQ(Text(manager.GetRedoCaption()), u"");
  // A null step is refused with -1 and leaves the cursor where it was.
  EXPECT_EQ(manager.AddStep(nullptr), -1);
  EXPECT_EQ(manager.GetCursor(), -1);
}

TEST_F(UndoManagerTest, CaptionsNameTheStepsAtAndAfterTheCursor) {
  manager.AddStep(new CUndoStep(UndoSetDueDate, UndoSubjectTodoItems));
  EXPECT_EQ(Text(manager.GetUndoCaption()), u"Undo Set Due Date for To-do items");
  // S_FALSE from an empty step still counts as success, so the cursor moves back and the step
  // becomes the one to redo. The manager gives the same code when it has nothing to undo, so the
  // result alone doesn't tell the two apart.
  ASSERT_EQ(manager.Undo(nullptr, nullptr, nullptr), S_FALSE);  // an empty step
  EXPECT_EQ(Text(manager.GetRedoCaption()), u"Redo Set Due Date for To-do items");
  EXPECT_EQ(Text(manager.GetUndoCaption()), u"");
}

TEST_F(UndoManagerTest, UndoAndRedoMoveTheCursorAndRunStepsInOrder) {
  manager.AddStep(Step("1"));
  manager.AddStep(Step("2"));
  EXPECT_EQ(manager.Undo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(manager.Undo(nullptr, nullptr, nullptr), S_OK);
  // Two steps put the cursor at 1; two undos take it to 0 and then -1. The redo below brings it
  // back to 0.
  EXPECT_EQ(manager.GetCursor(), -1);
  EXPECT_EQ(manager.Redo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(journal, (std::vector<std::string>{"undo 2", "undo 1", "redo 1"}));
  EXPECT_EQ(manager.GetCursor(), 0);
  // Each wait cursor that was set has been taken back.
  EXPECT_EQ(host.waitCursorDepth, 0);
}

TEST_F(UndoManagerTest, AddingAStepDropsTheRedoPart) {
  for (const char* name : {"1", "2", "3"}) manager.AddStep(Step(name));
  manager.Undo(nullptr, nullptr, nullptr);
  manager.Undo(nullptr, nullptr, nullptr);
  // Two undos move the cursor from 2 to 0. The new step goes in right after it, at index 1, and
  // steps 2 and 3 are discarded.
  EXPECT_EQ(manager.AddStep(Step("4")), 1);
  EXPECT_FALSE(manager.CanRedo());
  EXPECT_EQ(manager.GetStepCount(), 2);
  journal.clear();
  manager.Undo(nullptr, nullptr, nullptr);
  manager.Undo(nullptr, nullptr, nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"undo 4", "undo 1"}));
}

TEST_F(UndoManagerTest, AfterClearANewStepCanBeUndoneAtOnce) {
  manager.AddStep(Step("1"));
  manager.Clear();
  EXPECT_EQ(manager.GetStepCount(), 0);
  EXPECT_EQ(manager.GetCursor(), -1);
  manager.AddStep(Step("2"));
  EXPECT_EQ(manager.Undo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(journal, (std::vector<std::string>{"undo 2"}));
}

// A failed action ends the run: the actions that ran before it run the
// other way, the last first, and the cursor stays.
TEST_F(UndoManagerTest, FailedActionInTheMiddleStopsTakesBackWhatRanAndLeavesTheCursor) {
  struct Case {
    const char* what;
    HRESULT bUndo, bRedo;
    bool redo;  // the run that fails
    std::vector<std::string> journal;
  } cases[] = {
      {"undo", E_FAIL, S_OK, false, {"undo c", "undo b", "redo c"}},
      {"redo", S_OK, E_FAIL, true, {"redo a", "redo b", "undo a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one manager, so the step of the case before must go first.
    manager.Clear();
    auto* step = new CUndoStep(UndoEdit, UndoSubjectTodoItem);
    step->AddAction(new CJournalAction(&journal, "a"));
    step->AddAction(new CJournalAction(&journal, "b", c.bUndo, c.bRedo));
    step->AddAction(new CJournalAction(&journal, "c"));
    manager.AddStep(step);
    // A redo needs an undone step. This run succeeds and leaves the cursor at -1, where the failed
    // redo must keep it.
    if (c.redo) ASSERT_EQ(manager.Undo(nullptr, nullptr, nullptr), S_OK);
    host.rememberedOutlineItem = 42;
    journal.clear();
    EXPECT_EQ(c.redo ? manager.Redo(nullptr, nullptr, nullptr) : manager.Undo(nullptr, nullptr, nullptr), E_FAIL);
    // The failed action b is not itself reversed, and the action beyond it never runs. For undo, c
    // runs, b fails, and only c is redone.
    EXPECT_EQ(journal, c.journal);
    EXPECT_EQ(manager.GetCursor(), c.redo ? -1 : 0);
    EXPECT_EQ(c.redo ? manager.CanRedo() : manager.CanUndo(), TRUE);
    EXPECT_EQ(host.rememberedOutlineItem, 42);  // only a step that succeeded puts it back
  }
}

TEST_F(UndoManagerTest, AddActionWrapsOneActionIntoANamedStep) {
  auto* action = new CJournalAction(&journal, "a");
  // The step takes its operation from the action, so this has to be set before AddAction. The
  // subject comes from the action's constructor.
  action->SetOperation(UndoDelete);
  EXPECT_EQ(manager.AddAction(action), 0);
  EXPECT_EQ(Text(manager.GetUndoCaption()), u"Undo Delete To-do item");
  EXPECT_EQ(manager.AddAction(nullptr), -1);
}

// Each edge of MaxUndoCount: the setting as stored -> the steps kept.
TEST_F(UndoManagerTest, HistoryIsTrimmedToMaxUndoCount) {
  struct Case {
    int setting;
    int kept;
  } cases[] = {{5, 5}, {4, 10}, {10, 10}, {100, 100}, {101, 10}, {0, 10}, {-1, 10}};
  // Settings from 5 to 100 are used as they are; anything outside, such as 4 or 101, falls back to
  // 10.
  for (const Case& c : cases) {
    host.maxUndoCount = c.setting;
    manager.Clear();
    int index = -1;
    // Fills the history exactly to the limit, so nothing is dropped yet and the last index is kept
    // - 1.
    for (int i = 0; i < c.kept; ++i) index = manager.AddStep(Step(std::to_string(i)));
    EXPECT_EQ(index, c.kept - 1) << c.setting;
    EXPECT_EQ(manager.GetStepCount(), c.kept) << c.setting;
    // One step over the limit pushes out the oldest, "0". The others shift down by one, so the new
    // step gets the same index as the last one before it.
    index = manager.AddStep(Step("newest"));
    EXPECT_EQ(index, c.kept - 1) << c.setting;
    EXPECT_EQ(manager.GetStepCount(), c.kept) << c.setting;
    EXPECT_EQ(manager.GetCursor(), c.kept - 1) << c.setting;
    journal.clear();
    manager.Undo(nullptr, nullptr, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"undo newest"})) << c.setting;
    while (manager.CanUndo()) manager.Undo(nullptr, nullptr, nullptr);
    EXPECT_EQ(journal.back(), "undo 1") << c.setting;  // step 0 was dropped
  }
}

// An insertion at the limit drops a single old step, however far the count is above it. With 8
// steps and a limit lowered to 5, each insertion gives 8 - 1 + 1 = 8, so the history stops growing
// but doesn't shrink to 5.
TEST_F(UndoManagerTest, LoweringTheLimitShortensOneStepPerInsertion) {
  host.maxUndoCount = 8;
  for (int i = 0; i < 8; ++i) manager.AddStep(Step(std::to_string(i)));
  host.maxUndoCount = 5;
  manager.AddStep(Step("a"));
  EXPECT_EQ(manager.GetStepCount(), 8);
  manager.AddStep(Step("b"));
  EXPECT_EQ(manager.GetStepCount(), 8);
}

TEST_F(UndoManagerTest, StepsPutTheRememberedOutlineItemBack) {
  host.rememberedOutlineItem = 7;
  auto* contextStep = new CUndoStep(UndoEdit, UndoSubjectContext);
  contextStep->AddAction(new CJournalAction(&journal, "c"));
  manager.AddStep(contextStep);
  // Moves the host away from the 7 the step remembered, so that the undo's putting it back can be
  // seen.
  host.rememberedOutlineItem = 9;
  EXPECT_EQ(manager.Undo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(host.rememberedOutlineItem, 7);
  // The step's subject is a context, so its undo and its redo each report a context change.
  EXPECT_EQ(host.contextsChanged, 1);
  host.rememberedOutlineItem = 9;
  EXPECT_EQ(manager.Redo(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(host.rememberedOutlineItem, 9);  // a redo puts it back only for a to-do item step
  EXPECT_EQ(host.contextsChanged, 2);

  auto* failing = new CUndoStep(UndoEdit, UndoSubjectContext);
  failing->AddAction(new CJournalAction(&journal, "f", E_FAIL));
  manager.AddStep(failing);
  EXPECT_EQ(manager.Undo(nullptr, nullptr, nullptr), E_FAIL);
  // The failed undo is reported as well, taking the count from 2 to 3.
  EXPECT_EQ(host.contextsChanged, 3);  // whatever the outcome
}

}  // namespace

namespace {

TEST(UndoManagerIdTest, RowsReCreatedUnderNewIdsAreFollowedUntilClear) {
  CUndoManager manager;
  // The arguments are the record kind, the original ID and the current ID. Each kind has its own
  // mapping, so task 5 and note 5 don't affect each other.
  manager.RecordID(UndoRecordTask, 5, 9);
  manager.RecordID(UndoRecordTask, 9, 12);  // another row whose original ID is 9
  manager.RecordID(UndoRecordNote, 5, 7);
  // Once from the original: 5 became 9, which is not then taken for row 9.
  EXPECT_EQ(manager.MapID(UndoRecordTask, 5), 9);
  EXPECT_EQ(manager.MapID(UndoRecordTask, 9), 12);
  EXPECT_EQ(manager.MapID(UndoRecordNote, 5), 7);
  // An ID with no entry for its kind comes back unchanged, and so does -1.
  EXPECT_EQ(manager.MapID(UndoRecordContext, 5), 5);
  EXPECT_EQ(manager.MapID(UndoRecordTask, -1), -1);
  // A later record for the same original replaces the earlier one: 5 now leads to 14, no longer to
  // 9.
  manager.RecordID(UndoRecordTask, 5, 14);  // re-created once more
  EXPECT_EQ(manager.MapID(UndoRecordTask, 5), 14);
  manager.RecordID(UndoRecordTask, 5, 5);  // back under its own ID
  EXPECT_EQ(manager.MapID(UndoRecordTask, 5), 5);
  manager.Clear();
  // Clear forgets the mappings along with the steps, so 9 stands for itself again instead of 12.
  EXPECT_EQ(manager.MapID(UndoRecordTask, 9), 9);
}

}  // namespace
