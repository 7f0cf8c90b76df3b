// Completing and re-opening a subtree through the tree.
#include "model/TodoTree.h"

#include "tests/model/CompletionFixture.h"

namespace {

using ::testing::IsEmpty;

// Calls the tree's own CompleteItem with an undo step around it, so these tests can undo a walk
// without going through the task handler.
class CompleteItemTest : public CompletionFixture {
 protected:
  HRESULT CompleteItem(CTodoItem* start, BOOL complete, double shift = 0.0) {
    auto step = std::make_unique<CUndoStep>(complete ? UndoComplete : UndoReopen, UndoSubjectTodoItems);
    const HRESULT hr = tree.CompleteItem(start, complete, TRUE, step.get(), shift);
    // Only a successful call that recorded something becomes an undo step. release() then hands
    // the step over to the history; in the other cases the unique_ptr deletes it.
    if (SUCCEEDED(hr) && step->GetActionCount() > 0) undo.AddStep(step.release());
    return hr;
  }
};

TEST_F(CompleteItemTest, CompletesTheSubtreeExceptTasksHiddenFromTheList) {
  CTodoItem* a = build.Add(u"A");
  CTodoItem* a1 = build.Add(u"A1", a);
  CTodoItem* a2 = build.Add(u"A2", a);
  a2->SetHideInToDoThisTask(TRUE);
  store.Import(tree);
  ASSERT_EQ(CompleteItem(a, TRUE), S_OK);
  EXPECT_TRUE(a->GetIsComplete());
  EXPECT_TRUE(a1->GetIsComplete());
  EXPECT_FALSE(a2->GetIsComplete());
  // One action each for A and A1. The hidden A2 is neither completed nor recorded.
  EXPECT_EQ(undo.GetUndoStep()->GetActionCount(), 2);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_FALSE(a->GetIsComplete());
  EXPECT_FALSE(a1->GetIsComplete());
  EXPECT_THAT(Differences(), IsEmpty());
}

// Re-opening with a shift: which direct children move their dates and
// re-arm their reminders.
TEST_F(CompleteItemTest, ReopeningMovesDirectChildrenAndRearmsTheirReminders) {
  enum Schedule { kUnscheduled, kDated, kEmpty };  // kEmpty: scheduled without dates
  struct Case {
    const char* name;
    bool complete;
    LONG state;
    Schedule schedule;
    bool reset;  // the reminder is armed again
    double reminderAfter;
  } cases[] = {
      {"open, armed, dated", false, REMINDER_STATE_ACTIVE, kDated, true, kNow + 2},
      {"complete, done, dated", true, REMINDER_STATE_DONE, kDated, true, kNow + 2},
      {"open, armed, unscheduled", false, REMINDER_STATE_ACTIVE, kUnscheduled, true, kNow + 2},
      {"complete, done, empty schedule", true, REMINDER_STATE_DONE, kEmpty, false, kNow + 1},
      {"open, off, empty schedule", false, REMINDER_STATE_OFF, kEmpty, false, kNow + 1},
      {"open, armed, empty schedule", false, REMINDER_STATE_ACTIVE, kEmpty, true, kNow + 1},
  };
  // A fresh world for each case keeps the store, the tree and the reminders of one case out of the
  // next.
  for (const Case& c : cases) {
    CompletionWorld world;
    CTodoItem* p = world.build.Add(u"P");
    CTodoItem* child = world.build.Add(u"C", p);
    child->SetIsComplete(c.complete ? TRUE : FALSE);
    // The shift is one day: the due date goes from kNow to kNow + 1 and the reminder from kNow + 1
    // to kNow + 2. A child scheduled without dates keeps its reminder time.
    if (c.schedule == kDated) child->SetDueDateTime(COleDateTime(kNow));
    if (c.schedule == kEmpty) child->SetScheduleType(1);
    CompletionWorld::AddReminder(child, kNow + 1, c.state);
    world.store.Import(world.tree);
    ASSERT_EQ(world.tree.CompleteItem(p, FALSE, TRUE, nullptr, 1.0), S_OK) << c.name;
    EXPECT_FALSE(child->GetIsComplete()) << c.name;
    if (c.schedule == kDated) {
      EXPECT_DOUBLE_EQ(child->GetDueDateTime().m_dt, kNow + 1) << c.name;
    }
    // Without a reset the reminder must keep the state it began with, which is why the case's own
    // state is the other expected value.
    EXPECT_EQ(child->GetReminder()->GetReminderState(), c.reset ? REMINDER_STATE_ACTIVE : c.state) << c.name;
    EXPECT_DOUBLE_EQ(child->GetReminder()->GetReminderDateTime(), c.reminderAfter) << c.name;
    EXPECT_THAT(world.Differences(), IsEmpty()) << c.name;
  }
}

TEST_F(CompleteItemTest, FailedWriteStopsTheWalkWithMemoryAsTheFile) {
  int failures = 0;
  // Each turn lets the next write fail, counted from 0. The loop ends when neither completing nor
  // re-opening gets as far as the failing write, so each write has its turn without the test
  // knowing how many there are.
  for (int failAt = 0;; ++failAt) {
    bool failed = false;
    for (BOOL complete : {TRUE, FALSE}) {
      CompletionWorld world;
      CTodoItem* p = world.build.Add(u"P");
      CTodoItem* c1 = world.build.Add(u"C1", p);
      world.build.Add(u"C2", p);
      if (!complete) {
        // Re-opening needs a completed subtree. It is set in memory before the import, so that
        // tree and store start out equal.
        world.tree.TraversePreOrder(
            [](CTodoTree*, CTodoItem* item, int, void*) -> DWORD {
              item->SetIsComplete(TRUE);
              return 0;
            },
            p, nullptr);
        CompletionWorld::AddReminder(c1, kNow, REMINDER_STATE_DONE);
        c1->SetDueDateTime(COleDateTime(kNow));
      } else {
        CompletionWorld::AddReminder(c1, kNow);
      }
      world.store.Import(world.tree);
      world.store.failAt = failAt;
      const HRESULT hr = world.tree.CompleteItem(p, complete, TRUE, nullptr, 1.0);
      // The counter includes the write that failed, so a value above failAt means the failure was
      // really met. With failAt 0, one attempted write is enough.
      if (world.store.writes > failAt) {
        failed = true;
        ++failures;
        // A reminder that cannot be switched off does not fail a completion.
        EXPECT_TRUE(FAILED(hr) || complete) << failAt;
        // This must hold even when a completion reports success in spite of the failed write.
        EXPECT_THAT(world.Differences(), IsEmpty()) << failAt << (complete ? " complete" : " re-open");
      }
    }
    if (!failed) break;
  }
  // Guards against a loop that ends early and has tested almost nothing.
  EXPECT_GT(failures, 4);
}

}  // namespace
