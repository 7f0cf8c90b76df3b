// Undo and redo with a failure at every write in turn: whatever the step
// managed to write, memory and file agree afterwards (the stamps of the tasks
// whose links to a record an undo gave back too), and a failed step can be
// run again.
#include "model/TodoTree.h"

#include "tests/model/CompletionFixture.h"

#include <functional>

namespace {

using ::testing::IsEmpty;

// One command for the suite to run. The function returns void because the ASSERT macros used
// inside it need that, and it has to leave its step in the manager, where the test's first Undo()
// picks it up.
struct UndoCase {
  const char* name;
  // Builds the tree and runs the command (its step added to the manager).
  std::function<void(CompletionWorld&)> command;
};

// Completes a task that has a reminder, colour coding, a context and a predecessor. The import
// comes after all the building, so that the store starts out equal to the tree.
void PlainTaskWithReminderAndContext(CompletionWorld& w) {
  CTodoItem* a = w.build.Add(u"A");
  CompletionWorld::AddReminder(a, CompletionWorld::kNow + 1);
  CompletionWorld::AddColorCoding(a);
  CTreeBuilder::Link(a, 7);
  CTreeBuilder::Depend(a, w.build.Add(u"B")->GetID());
  w.store.Import(w.tree);
  ASSERT_EQ(w.SetComplete(a), S_OK);
}

// Completes a daily task that has a reminder, a context and a note, above a child that is already
// complete and whose reminder is done.
void RecurringTask(CompletionWorld& w) {
  CTodoItem* a = w.build.Add(u"A");
  CTodoItem* child = w.build.Add(u"A1", a);
  child->SetIsComplete(TRUE);
  CompletionWorld::AddReminder(child, CompletionWorld::kNow, REMINDER_STATE_DONE);
  CompletionWorld::MakeDaily(a, 46091.5);
  a->SetRecUncompleteSubtasks(1);
  CompletionWorld::AddReminder(a, 46091.5);
  CTreeBuilder::Link(a, 7);
  a->SetNoteID(w.store.AddNote(u"note"));
  w.store.Import(w.tree);
  ASSERT_EQ(w.SetComplete(a), S_OK);
}

void DeletedSubtree(CompletionWorld& w) {
  CTodoItem* a = w.build.Add(u"A");
  CTodoItem* a1 = w.build.Add(u"A1", a);
  w.build.Add(u"A2", a);
  CompletionWorld::AddReminder(a1, CompletionWorld::kNow + 1);
  CTreeBuilder::Link(a1, 3);
  a1->SetNoteID(w.store.AddNote(u"note"));
  w.store.Import(w.tree);
  auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
  ASSERT_EQ(w.tree.DeleteItem(a, TRUE, step.get()), S_OK);
  // The traversal removes the marked tasks from the tree, children before their parents. The step
  // goes to the manager only after that; release() hands over ownership.
  w.tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
  w.undo.AddStep(step.release());
}

// A and B were completed 40 days before kNow, so the cut-off of 30 days takes both. A1 is open but
// goes with A, as the keep-with-open argument is FALSE.
void Purge(CompletionWorld& w) {
  CTodoItem* a = w.build.Add(u"A");
  w.build.Add(u"A1", a);
  CTodoItem* b = w.build.Add(u"B");
  for (CTodoItem* done : {a, b}) {
    done->SetIsComplete(TRUE);
    done->SetCompletionDateTime(COleDateTime(CompletionWorld::kNow - 40));
  }
  w.store.Import(w.tree);
  auto step = std::make_unique<CUndoStep>(UndoPurge, UndoSubjectTodoItems);
  int count = 0;
  ASSERT_EQ(CTodoTree::PurgeCompletedItems(&w.tree, nullptr, &w.store, &w.tree,
                                           COleDateTime(CompletionWorld::kNow - 30), FALSE, &count, step.get()),
            S_OK);
  w.undo.AddStep(step.release());
}

// B and C hold the links to A, so the undo has to write to tasks that were not deleted themselves.
void DeletedPredecessor(CompletionWorld& w) {
  CTodoItem* a = w.build.Add(u"A");
  CTreeBuilder::Depend(w.build.Add(u"B"), a->GetID());
  CTreeBuilder::Depend(w.build.Add(u"C"), a->GetID());
  w.GiveUIDs();
  w.store.Import(w.tree);
  ASSERT_EQ(w.Delete(a), S_OK);
}

// A, its subtask A1 and B all hold the context, so one step touches links at two levels of the
// tree.
void DeletedContext(CompletionWorld& w) {
  CPlaceItem* office = w.AddContext(10, u"Office");
  CTodoItem* a = w.build.Add(u"A");
  CTreeBuilder::Link(a, 10);
  CTreeBuilder::Link(w.build.Add(u"A1", a), 10);
  CTreeBuilder::Link(w.build.Add(u"B"), 10);
  w.GiveUIDs();
  w.store.Import(w.tree);
  w.store.ImportPlaces(w.places);
  ASSERT_NO_FATAL_FAILURE(w.DeleteContext(office));
}

class UndoFailureTest : public ::testing::TestWithParam<UndoCase> {};

// Runs 0 and 1 are undo and redo with IDs kept, runs 2 and 3 the same with new IDs.
TEST_P(UndoFailureTest, UndoAndRedoFailingAtEveryWrite) {
  const UndoCase& c = GetParam();
  // keepIds off: the store puts re-created rows under new IDs, as SQLite does.
  for (int run = 0; run < 4; ++run) {
    const bool keepIds = run < 2;
    const bool redo = run % 2 == 1;
    int failures = 0;
    // Has no upper bound: a step of three writes fails at 0, 1 and 2, and at 3 it completes and
    // ends the loop.
    for (int failAt = 0;; ++failAt) {
      // A new world for each position, since the previous one has already been through a failure
      // and a retry.
      CompletionWorld world;
      world.store.keepIds = keepIds;
      c.command(world);
      if (redo) {
        ASSERT_EQ(world.Undo(), S_OK);
      }
      ASSERT_THAT(world.Differences(), IsEmpty());
      // The store counts writes from its creation, so the command's own are added: after 7 of
      // them, failAt 2 gives 9, the step's third write.
      world.store.failAt = world.store.writes + failAt;
      const int writesBefore = world.store.writes;
      const HRESULT hr = redo ? world.Redo() : world.Undo();
      if (world.store.writes - writesBefore <= failAt) {
        EXPECT_TRUE(SUCCEEDED(hr));
        break;
      }
      SCOPED_TRACE(std::string(c.name) + (redo ? ", redo" : ", undo") + (keepIds ? "" : ", new IDs") + ", write " +
                   std::to_string(failAt));
      ++failures;
      EXPECT_TRUE(FAILED(hr));
      EXPECT_THAT(world.Differences(), IsEmpty());
      // The cursor stayed: the same step runs again, now without a failure.
      world.store.failAt = -1;
      EXPECT_TRUE(SUCCEEDED(redo ? world.Redo() : world.Undo()));
      EXPECT_THAT(world.Differences(), IsEmpty());
    }
    // Without this, a step that writes nothing would leave the loop at once and pass untested.
    EXPECT_GT(failures, 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, UndoFailureTest,
                         ::testing::Values(UndoCase{"completion", PlainTaskWithReminderAndContext},
                                           UndoCase{"recurring completion", RecurringTask},
                                           UndoCase{"subtree deletion", DeletedSubtree},
                                           UndoCase{"purge", Purge},
                                           UndoCase{"deletion of a task others depend on", DeletedPredecessor},
                                           UndoCase{"deletion of a context tasks hold", DeletedContext}),
                         [](const ::testing::TestParamInfo<UndoCase>& info) {
                           // Test names allow no spaces, so the case's own name won't do. The
                           // branches follow the order of the values above; a seventh case would
                           // need its own branch, or it would repeat the last name.
                           return std::string(info.index == 0   ? "Completion"
                                              : info.index == 1 ? "RecurringCompletion"
                                              : info.index == 2 ? "SubtreeDeletion"
                                              : info.index == 3 ? "Purge"
                                              : info.index == 4 ? "PredecessorDeletion"
                                                                : "HeldContextDeletion");
                         });

}  // namespace
