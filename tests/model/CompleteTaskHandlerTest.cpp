/*
 * Runs completions and re-openings through CCompleteTaskHandler and checks the tree, the store,
 * the undo history, the notifier and the host together. A typical test builds a tree, imports it
 * so that memory and store start equal, acts, and asks Differences() again after the action, its
 * undo and its redo. Much of it is about recurring tasks, whose dates move on while a completed
 * copy stays behind and may push its siblings to new indexes. The last tests let a write fail and
 * expect everything to be put back. Tests that loop over cases build a new CompletionWorld for
 * each one.
 */
#include "model/CompleteTaskHandler.h"
#include "model/UndoAction.h"
#include "platform/base/Utf.h"

#include "tests/model/CompletionFixture.h"
#include "tests/model/ModelTestHelpers.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;

// A DATE counts days and keeps the time of day as the fraction, so .5 is noon, adding 1 gives the
// same time tomorrow, and 1.0 / 24 is one hour.
constexpr DATE kNoonToday = 46091.5;  // the task's due time today

class CompleteTaskHandlerTest : public CompletionFixture {};

TEST_F(CompleteTaskHandlerTest, CompletingAPlainTaskSwitchesItsReminderOffAndCanBeUndone) {
  CTodoItem* a = build.Add(u"A");
  CReminderItem* reminder = AddReminder(a, kNow + 1);
  AddColorCoding(a);
  store.Import(tree);
  // The IDs are noted before the completion because an undo that inserted new rows, instead of
  // writing the old ones back, would show up as a changed ID.
  const LONG reminderId = reminder->GetID();
  const LONG codingId = a->GetColorCoding()->GetID();

  ASSERT_EQ(SetComplete(a), S_OK);
  EXPECT_TRUE(a->GetIsComplete());
  EXPECT_DOUBLE_EQ(a->GetCompletionDateTime().m_dt, kNow);
  EXPECT_EQ(a->GetReminder()->GetReminderState(), REMINDER_STATE_DONE);
  // One completion makes exactly one reminder notice, and it names the reminder and the task it
  // belongs to.
  ASSERT_EQ(notifier.changes.size(), 1u);
  EXPECT_EQ(notifier.changes[0].kind, REM_CHANGE_CHANGED);
  EXPECT_EQ(notifier.changes[0].reminderId, reminderId);
  EXPECT_EQ(notifier.changes[0].item, a);
  EXPECT_TRUE(host.flags[OUTLINE_FLAG_RECENTLY_COMPLETED]);
  EXPECT_TRUE(host.flags[OUTLINE_FLAG_RECENTLY_MODIFIED]);
  EXPECT_TRUE(host.flags[OUTLINE_FLAG_REMINDER_VIEW]);
  EXPECT_EQ(Text(undo.GetUndoCaption()), u"Undo Complete To-do item");
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Undo(), S_OK);
  EXPECT_FALSE(a->GetIsComplete());
  EXPECT_EQ(a->GetReminder()->GetReminderState(), REMINDER_STATE_ACTIVE);
  // The rows written back keep their IDs: no second reminder or coding row.
  EXPECT_EQ(a->GetReminder()->GetID(), reminderId);
  EXPECT_EQ(a->GetColorCoding()->GetID(), codingId);
  EXPECT_EQ(store.reminders.size(), 1u);
  EXPECT_EQ(store.codings.size(), 1u);
  EXPECT_EQ(notifier.changes.back().kind, REM_CHANGE_CHANGED);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Redo(), S_OK);
  EXPECT_TRUE(a->GetIsComplete());
  EXPECT_THAT(Differences(), IsEmpty());
  // This undo opens the task again, so that the next completion starts from rows an undo has
  // written back.
  ASSERT_EQ(Undo(), S_OK);
  // Completing again after the undo saves the same reminder row.
  ASSERT_EQ(SetComplete(a), S_OK);
  EXPECT_EQ(store.reminders.size(), 1u);
  EXPECT_EQ(store.reminders.begin()->second->GetReminderState(), REMINDER_STATE_DONE);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, AlreadyCompleteTaskIsLeftAlone) {
  CTodoItem* a = build.Add(u"A");
  a->SetIsComplete(TRUE);
  store.Import(tree);
  // Completing a completed task succeeds without doing anything: there is no write and no empty
  // step in the undo history.
  EXPECT_EQ(SetComplete(a), S_OK);
  EXPECT_EQ(store.writes, 0);
  EXPECT_FALSE(undo.CanUndo());
}

TEST_F(CompleteTaskHandlerTest, ReopeningDoesNotRearmTheReminder) {
  CTodoItem* a = build.Add(u"A");
  a->SetIsComplete(TRUE);
  a->SetCompletionDateTime(COleDateTime(kNow - 1));
  AddReminder(a, kNow - 2, REMINDER_STATE_DONE);
  store.Import(tree);
  ASSERT_EQ(SetComplete(a, FALSE), S_OK);
  EXPECT_FALSE(a->GetIsComplete());
  EXPECT_TRUE(a->IsCompletionDateTimeNull());
  // Re-opening clears the completion date but leaves the reminder done, so the notifier has
  // nothing to hear of. The tree's re-opening with a shift behaves differently and can arm it
  // again.
  EXPECT_EQ(a->GetReminder()->GetReminderState(), REMINDER_STATE_DONE);
  EXPECT_TRUE(notifier.changes.empty());
  EXPECT_EQ(Text(undo.GetUndoCaption()), u"Undo Re-open To-do item");
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_TRUE(a->GetIsComplete());
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, NoProviderOrNoItemFails) {
  CCompleteTaskHandler handler;
  EXPECT_EQ(handler.SetComplete(nullptr, TRUE, TRUE, TRUE, nullptr), E_FAIL);
  host.provider = nullptr;
  // This handler is made after the provider is taken away, so the test holds whether the provider
  // is looked up on construction or on the call. The first handler fails for its null item.
  CCompleteTaskHandler without;
  CTodoItem* a = build.Add(u"A");
  EXPECT_EQ(without.SetComplete(a, TRUE, TRUE, TRUE, nullptr), E_FAIL);
}

TEST_F(CompleteTaskHandlerTest, RecurringTaskMovesOnAndLeavesACompletedCopy) {
  CTodoItem* a = build.Add(u"A");
  CTodoItem* b = build.Add(u"B");
  a->SetItemIndex(100);
  b->SetItemIndex(300);
  MakeDaily(a, kNoonToday, kNoonToday - 10);  // due ten days after its start
  // One hour before the due time; the distance has to survive the move to the next occurrence.
  AddReminder(a, kNoonToday - 1.0 / 24);
  CTreeBuilder::Link(a, 7);
  a->SetStarred(TRUE);
  a->SetNoteID(store.AddNote(u"the note"));
  store.Import(tree);
  const LONG noteId = a->GetNoteID();

  ASSERT_EQ(SetComplete(a), S_OK);
  EXPECT_FALSE(a->GetIsComplete());
  // Due, start and reminder all move by the same single day. The due date goes from 46091.5 to
  // 46092.5 and the start from 46081.5 to 46082.5, so the ten days of lead time are kept.
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNoonToday + 1);
  EXPECT_DOUBLE_EQ(a->GetStartDateTime().m_dt, kNoonToday + 1 - 10);
  EXPECT_DOUBLE_EQ(a->GetReminder()->GetReminderDateTime(), kNoonToday + 1 - 1.0 / 24);
  EXPECT_EQ(a->GetReminder()->GetReminderState(), REMINDER_STATE_ACTIVE);

  CTodoItem* copy = lastCopy;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(tree.GetAt(1), copy);  // directly after the item
  EXPECT_TRUE(copy->GetIsComplete());
  // The copy is a finished record: it has no recurrence and no reminder, so it cannot come round
  // again or remind anyone.
  EXPECT_EQ(copy->GetRecType(), -1);
  EXPECT_EQ(copy->GetScheduleType(), 1);
  EXPECT_EQ(copy->GetReminder(), nullptr);
  // Halfway between A at 100 and B at 300, so no sibling has to be renumbered.
  EXPECT_EQ(copy->GetItemIndex(), 200);
  EXPECT_NE(copy->GetID(), a->GetID());
  EXPECT_NE(Text(copy->GetUID()), Text(a->GetUID()));
  ASSERT_TRUE(copy->HasNote());
  // The copy has a note of its own with the same text, not a second reference to the original's
  // note.
  EXPECT_NE(copy->GetNoteID(), noteId);
  EXPECT_EQ(store.notes[copy->GetNoteID()], u"the note");
  ASSERT_NE(copy->FindPlace(7), nullptr);
  int position = -1;
  // A starred copy also needs its own entry in the order of view 1, both in the list and in the
  // store.
  ASSERT_NE(viewIndexes.Find(copy->GetID(), &position), nullptr);
  EXPECT_EQ(viewIndexes.GetAt(position)->GetViewID(), 1);
  EXPECT_EQ(store.viewIndexes.count({1, copy->GetID()}), 1u);
  // The host is told once, with the task that moved on and the copy that stayed behind.
  ASSERT_EQ(host.completed.size(), 1u);
  EXPECT_EQ(host.completed[0].item, a);
  EXPECT_EQ(host.completed[0].copy, copy);
  EXPECT_FALSE(host.completed[0].subtasksReopened);
  EXPECT_THAT(Differences(), IsEmpty());

  const LONG copyId = copy->GetID();
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_EQ(Find(copyId), nullptr);
  EXPECT_EQ(store.tasks.count(copyId), 0u);
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNoonToday);
  EXPECT_DOUBLE_EQ(a->GetReminder()->GetReminderDateTime(), kNoonToday - 1.0 / 24);
  // Only the original's note is left; the copy's note went with the copy.
  EXPECT_EQ(store.notes.size(), 1u);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Redo(), S_OK);
  // The undo took the copy out of the tree, so it is looked up by its ID and the earlier pointer
  // is not used again.
  copy = Find(copyId);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(tree.GetIndex(copy), 1);
  EXPECT_TRUE(copy->HasNote());
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNoonToday + 1);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, DoNotCreateCompletedCopyOnlyMovesTheDates) {
  CTodoItem* a = build.Add(u"A");
  MakeDaily(a, kNoonToday);
  // With this set the recurrence still moves the dates, but no completed copy is made, so the tree
  // keeps its single task.
  a->SetRecDNCCCopy(1);
  store.Import(tree);
  ASSERT_EQ(SetComplete(a), S_OK);
  EXPECT_EQ(lastCopy, nullptr);
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNoonToday + 1);
  EXPECT_TRUE(a->IsStartDateTimeNull());  // a task without start date stays without
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNoonToday);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, ARecurringTaskWithAStartDateAloneStartsOnItsNextOccurrence) {
  CTodoItem* a = build.Add(u"A");
  a->SetStartDateTime(COleDateTime(kNoonToday));
  // The pattern is built by hand because MakeDaily takes a due date, and this task must have only
  // a start date.
  CRecurrencePattern pattern;
  pattern.Reset(kNoonToday);
  pattern.SetRecurrenceType(RecurrenceDaily);
  pattern.SetInterval(1);
  pattern.SetPatternStartDate(kNoonToday);
  pattern.SaveToTodoItem(a);
  a->SetRecDNCCCopy(1);
  store.Import(tree);
  ASSERT_EQ(SetComplete(a), S_OK);
  // Without a due date it has no lead time: due and start fall together.
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNoonToday + 1);
  EXPECT_DOUBLE_EQ(a->GetStartDateTime().m_dt, kNoonToday + 1);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, EndedPatternCompletesLikeAPlainTask) {
  CTodoItem* a = build.Add(u"A");
  MakeDaily(a, kNoonToday);
  // The next occurrence would be at 46092.5, after this end date. With nowhere to move to, the
  // task itself is completed and its reminder switched off.
  a->SetRecEndDate(COleDateTime(kNoonToday));  // no occurrence after today
  AddReminder(a, kNoonToday);
  store.Import(tree);
  ASSERT_EQ(SetComplete(a), S_OK);
  EXPECT_TRUE(a->GetIsComplete());
  EXPECT_EQ(lastCopy, nullptr);
  EXPECT_EQ(a->GetReminder()->GetReminderState(), REMINDER_STATE_DONE);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, PatternWithoutARuleChangesNothing) {
  CTodoItem* a = build.Add(u"A");
  MakeDaily(a, kNoonToday);
  a->SetRecType(RecurrenceReserved);
  store.Import(tree);
  // The request is refused before the first write, so nothing needs to be put back. The host gets
  // one message to show, and the undo history stays empty.
  EXPECT_EQ(SetComplete(a), E_INVALIDARG);
  EXPECT_FALSE(a->GetIsComplete());
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(host.information.size(), 1u);
  EXPECT_FALSE(undo.CanUndo());
}

TEST_F(CompleteTaskHandlerTest, ItemIndexAfterASibling) {
  struct Case {
    LONG first;
    LONG second;  // -1: no second sibling
    LONG expected;
    // Between 100 and 300 the copy takes the middle, 200. With no sibling after it, it takes 100 +
    // 100 = 200. Between 100 and 101 no whole number is free, so the copy gets 201 and the sibling
    // moves to 301. From 2147483597 a step of 100 would pass the largest LONG, so the result stops
    // at 2147483647.
    LONG secondAfter;
  } cases[] = {{100, 101, 201, 301},
               {100, 300, 200, 300},
               {100, -1, 200, -1},
               // Near the top of the 32-bit range the index stays at its end instead of wrapping.
               {2147483597, -1, 2147483647, -1}};
  for (const Case& c : cases) {
    CompletionWorld world;
    CTodoItem* a = world.build.Add(u"A");
    a->SetItemIndex(c.first);
    CTodoItem* b = nullptr;
    if (c.second >= 0) {
      b = world.build.Add(u"B");
      b->SetItemIndex(c.second);
    }
    world.store.Import(world.tree);
    CCompleteTaskHandler handler;
    // The copy is not in the tree here. The index comes back through the out parameter, and a
    // renumbered sibling is the only change left to see in tree and store.
    CTodoItem copy;
    LONG index = 0;
    EXPECT_EQ(handler.GetItemIndexAfter(&copy, a, &index), S_OK);
    EXPECT_EQ(index, c.expected) << c.first << "," << c.second;
    if (b) {
      EXPECT_EQ(b->GetItemIndex(), c.secondAfter);
      EXPECT_THAT(world.Differences(), IsEmpty());
    }
  }
}

// A renumbering whose save fails puts every sibling it had renumbered back,
// in memory and in the file (under its old stamp), whichever save failed,
// and leaves nothing for an undo step to record.
TEST_F(CompleteTaskHandlerTest, AFailedRenumberingPutsTheSiblingsBackHereAndInTheFile) {
  // Three siblings follow A and each needs a save, so these values make the first, the middle and
  // the last save fail.
  for (int failAt : {0, 1, 2}) {
    SCOPED_TRACE("failing save " + std::to_string(failAt));
    CompletionWorld world;
    CTodoItem* a = world.build.Add(u"A");
    std::vector<CTodoItem*> following;
    for (const char16_t* caption : {u"B", u"C", u"D"}) following.push_back(world.build.Add(caption));
    a->SetItemIndex(100);
    for (size_t i = 0; i < following.size(); ++i) {
      following[i]->SetItemIndex(static_cast<LONG>(101 + i));
      // Each sibling gets its own stamp, 10 to 12, so a row put back under a new or a wrong stamp
      // would be noticed.
      following[i]->SetVer(static_cast<LONGLONG>(10 + i));
    }
    world.store.Import(world.tree);
    CCompleteTaskHandler handler;
    CTodoItem copy;
    LONG index = 0;
    world.store.failAt = failAt;
    EXPECT_EQ(handler.GetItemIndexAfter(&copy, a, &index), E_FAIL);
    for (size_t i = 0; i < following.size(); ++i) {
      EXPECT_EQ(following[i]->GetItemIndex(), static_cast<LONG>(101 + i)) << i;
      EXPECT_EQ(following[i]->GetVer(), static_cast<LONGLONG>(10 + i)) << i;
      EXPECT_EQ(world.store.tasks[following[i]->GetID()]->GetItemIndex(), static_cast<LONG>(101 + i)) << i;
    }
    EXPECT_THAT(world.Differences(), IsEmpty());
    // The caller owns the action this returns, hence the unique_ptr. After a renumbering that was
    // taken back there is none, and the result is null.
    std::unique_ptr<CUndoAction> recorded(handler.MakeRenumberUndoAction());
    EXPECT_EQ(recorded, nullptr);
  }
}

// The siblings that a completed copy renumbered are in the completion's
// undo step: its undo gives them their old indexes back and its redo
// renumbers them again, for a task's own recurrence and for its parent's.
TEST_F(CompleteTaskHandlerTest, UndoAndRedoOfARecurringCompletionRenumberTheSiblingsBackAndAgain) {
  for (const bool parentRecurs : {false, true}) {
    SCOPED_TRACE(parentRecurs ? "the parent recurs" : "the task recurs");
    CompletionWorld world;
    CTodoItem* daily = world.build.Add(u"Daily");
    CTodoItem* next = world.build.Add(u"Next");
    CTodoItem* last = world.build.Add(u"Last");
    CTodoItem* child = parentRecurs ? world.build.Add(u"Child", daily) : nullptr;
    MakeDaily(daily, kNoonToday);
    // With this mode, completing the child makes the parent recur. The copy is then again one of
    // Daily, so both variants expect the same indexes.
    if (parentRecurs) daily->SetRecRecurWSC(RecurWSCAnySubtask);
    daily->SetItemIndex(100);
    next->SetItemIndex(101);
    last->SetItemIndex(102);
    world.store.Import(world.tree);
    // Lists the top-level tasks in tree order, each as two values: the index in memory and the one
    // in the store. A task without a row gives -1 instead of adding an empty row to the map.
    auto indexes = [&] {
      std::vector<LONG> values;
      for (int i = 0; i < world.tree.GetCount(); ++i) {
        const LONG id = world.tree.GetAt(i)->GetID();
        values.push_back(world.tree.GetAt(i)->GetItemIndex());
        values.push_back(world.store.tasks.count(id) ? world.store.tasks[id]->GetItemIndex() : -1);
      }
      return values;
    };
    const std::vector<LONG> before = indexes();

    ASSERT_EQ(world.SetComplete(parentRecurs ? child : daily), S_OK);
    ASSERT_EQ(world.tree.GetCount(), 4);
    // The copy stands directly after the task it was made from, at position 1.
    const LONG copyId = world.tree.GetAt(1)->GetID();
    const std::vector<LONG> after = indexes();
    // Daily keeps 100. There is no room between 100 and 101, so the copy gets 201, Next 301 and
    // Last 401. Each number appears twice, for memory and for the store.
    EXPECT_EQ(after, (std::vector<LONG>{100, 100, 201, 201, 301, 301, 401, 401}));
    EXPECT_THAT(world.Differences(), IsEmpty());

    ASSERT_EQ(world.Undo(), S_OK);
    EXPECT_EQ(world.Find(copyId), nullptr);
    EXPECT_EQ(indexes(), before) << "the siblings' indexes as they were";
    EXPECT_THAT(world.Differences(), IsEmpty());
    ASSERT_EQ(world.Redo(), S_OK);
    ASSERT_EQ(world.tree.GetCount(), 4);
    // The redo brings back the same copy under its old ID and does not make another one.
    EXPECT_EQ(world.tree.GetAt(1)->GetID(), copyId);
    EXPECT_EQ(indexes(), after);
    EXPECT_THAT(world.Differences(), IsEmpty());
  }
}

// The completed copy of a starred task takes a place in the starred order;
// the completion's undo takes it out of the list and the file with the
// copy, and its redo puts it back where it stood, also when the store gives
// the copy a new ID on the way back; for a task's own recurrence and for
// its parent's.
TEST_F(CompleteTaskHandlerTest, UndoAndRedoOfAStarredRecurringCompletionTakeTheCopysPlaceOutAndBack) {
  struct Case {
    const char* what;
    bool parentRecurs;
    bool keepIds;
  } cases[] = {{"the task recurs", false, true},
               {"the task recurs, its copy comes back under a new ID", false, false},
               {"the parent recurs", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompletionWorld world;
    // When false, the store gives a row that is put back a new ID. A place in the starred order
    // that still held the old ID would then belong to no task.
    world.store.keepIds = c.keepIds;
    CTodoItem* daily = world.build.Add(u"Daily");
    CTodoItem* other = world.build.Add(u"Other");
    CTodoItem* child = c.parentRecurs ? world.build.Add(u"Child", daily) : nullptr;
    MakeDaily(daily, kNoonToday);
    if (c.parentRecurs) daily->SetRecRecurWSC(RecurWSCAnySubtask);
    daily->SetStarred(TRUE);
    other->SetStarred(TRUE);
    // The lines compared below identify tasks by UID, because an ID may change on the way. The
    // UIDs are therefore made before the import, so that tree and store share them.
    for (CTodoItem* task : {daily, other}) task->CreateUID();
    world.store.Import(world.tree);
    LONG index = 500;
    // Other gets place 500 and Daily 1000, so a copy added at the end must come to 1500.
    for (CTodoItem* task : {other, daily}) {
      CTodoViewIndexItem entry;
      entry.SetViewID(1);
      entry.SetTodoItemID(task->GetID());
      entry.SetUID(task->GetUID());
      entry.SetItemIndex(index);
      index += 500;
      world.viewIndexes.Add(entry);
      ASSERT_EQ(world.store.SaveViewIndex(&entry), S_OK);
    }
    // The order as "UID index" lines, in memory and in the file; an entry
    // of no task says so.
    auto order = [&](bool inFile) {
      std::vector<std::string> lines;
      auto line = [](const CTodoItem* task, LONG at) {
        return (task ? platform::Utf16ToUtf8(static_cast<LPCTSTR>(task->GetUID())) : std::string("<no task>")) + " " +
               std::to_string(at);
      };
      if (inFile) {
        for (const auto& [key, at] : world.store.ViewPlaces()) {
          // The second part of the key is the task's ID; the first is the view.
          auto row = world.store.tasks.find(key.second);
          lines.push_back(line(row != world.store.tasks.end() ? row->second.get() : nullptr, static_cast<LONG>(at)));
        }
      } else {
        for (int i = 0; i < world.viewIndexes.GetCount(); ++i) {
          const CTodoViewIndexItem* entry = world.viewIndexes.GetAt(i);
          lines.push_back(line(world.Find(entry->GetTodoItemID()), entry->GetItemIndex()));
        }
      }
      // The list and the store may go through the entries in different orders. Sorting makes them
      // comparable and loses nothing, as each line contains its index.
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    const std::vector<std::string> before = order(false);
    ASSERT_EQ(order(true), before);

    ASSERT_EQ(world.SetComplete(c.parentRecurs ? child : daily), S_OK);
    ASSERT_EQ(world.tree.GetCount(), 3);
    const CTodoItem* copy = world.tree.GetAt(1);
    ASSERT_TRUE(copy->GetStarred());
    // The order is kept as text, so it stays valid after an undo has taken the copy away.
    const std::vector<std::string> after = order(false);
    ASSERT_EQ(after.size(), 3u);
    const std::string copyLine = platform::Utf16ToUtf8(static_cast<LPCTSTR>(copy->GetUID())) + " 1500";
    EXPECT_NE(std::find(after.begin(), after.end(), copyLine), after.end()) << "the copy last in the order";
    EXPECT_EQ(order(true), after);

    // The second round undoes what the first redo made. With keepIds off, the copy has a different
    // ID by then, and its place must still be found and removed.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_EQ(world.Undo(), S_OK);
      EXPECT_EQ(world.tree.GetCount(), 2);
      EXPECT_EQ(order(false), before) << "the copy's place goes with it";
      EXPECT_EQ(order(true), before);
      EXPECT_THAT(world.Differences(), IsEmpty());
      ASSERT_EQ(world.Redo(), S_OK);
      EXPECT_EQ(world.tree.GetCount(), 3);
      EXPECT_EQ(order(false), after) << "and comes back with it";
      EXPECT_EQ(order(true), after);
      EXPECT_THAT(world.Differences(), IsEmpty());
    }
  }
}

TEST_F(CompleteTaskHandlerTest, LastOpenSubtaskMakesTheParentRecurAndReopensTheSubtasks) {
  CTodoItem* p = build.Add(u"P");
  CTodoItem* c1 = build.Add(u"C1", p);
  CTodoItem* c2 = build.Add(u"C2", p);
  MakeDaily(p, kNoonToday);
  // In this mode one completed child is enough to make the parent recur. C1 is already complete
  // here, so C2 is also the last open one.
  p->SetRecRecurWSC(RecurWSCAnySubtask);
  // This makes the recurrence re-open the subtasks, C2 included, although completing C2 is what
  // set it off.
  p->SetRecUncompleteSubtasks(1);
  c1->SetIsComplete(TRUE);
  c1->SetCompletionDateTime(COleDateTime(kNow - 1));
  store.Import(tree);

  ASSERT_EQ(SetComplete(c2), S_OK);
  EXPECT_DOUBLE_EQ(p->GetDueDateTime().m_dt, kNoonToday + 1);
  EXPECT_FALSE(p->GetIsComplete());
  EXPECT_FALSE(c1->GetIsComplete());  // re-opened with the parent
  EXPECT_FALSE(c2->GetIsComplete());  // the subtask itself ends up open
  ASSERT_EQ(tree.GetCount(), 2);      // the parent's completed copy
  EXPECT_TRUE(tree.GetAt(1)->GetIsComplete());
  ASSERT_EQ(host.completed.size(), 1u);
  EXPECT_TRUE(host.completed[0].subtasksReopened);
  EXPECT_THAT(Differences(), IsEmpty());

  // One undo takes back the child's completion, the parent's move, the copy and the re-opened C1.
  // C1 is complete again and C2 open, as before the request.
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_DOUBLE_EQ(p->GetDueDateTime().m_dt, kNoonToday);
  EXPECT_TRUE(c1->GetIsComplete());
  EXPECT_FALSE(c2->GetIsComplete());
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(), S_OK);
  EXPECT_FALSE(c1->GetIsComplete());
  EXPECT_EQ(tree.GetCount(), 2);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, AllSubtasksModeWaitsForTheOtherChildren) {
  CTodoItem* p = build.Add(u"P");
  CTodoItem* c1 = build.Add(u"C1", p);
  CTodoItem* c2 = build.Add(u"C2", p);
  MakeDaily(p, kNoonToday);
  // Here the parent waits for its whole set of children. The first request only completes C2; the
  // second finds no open child left and moves the parent on.
  p->SetRecRecurWSC(RecurWSCAllSubtasks);
  store.Import(tree);

  ASSERT_EQ(SetComplete(c2), S_OK);
  EXPECT_TRUE(c2->GetIsComplete());
  EXPECT_DOUBLE_EQ(p->GetDueDateTime().m_dt, kNoonToday);  // C1 is still open
  ASSERT_EQ(SetComplete(c1), S_OK);
  // The parent is not set to re-open its subtasks, so C1 stays complete after the recurrence.
  EXPECT_TRUE(c1->GetIsComplete());
  EXPECT_DOUBLE_EQ(p->GetDueDateTime().m_dt, kNoonToday + 1);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(CompleteTaskHandlerTest, ReopenedSubtasksMoveByTheSameShift) {
  CTodoItem* p = build.Add(u"P");
  CTodoItem* c = build.Add(u"C", p);
  MakeDaily(p, kNoonToday);
  p->SetRecUncompleteSubtasks(1);
  c->SetIsComplete(TRUE);
  // The parent moves from 46091.5 to 46092.5, a shift of one day. The child gets the same shift:
  // its due date goes from 46090.5 to 46091.5 and its reminder from 46089.5 to 46090.5. The
  // reminder is armed again too.
  c->SetDueDateTime(COleDateTime(kNoonToday - 1));
  AddReminder(c, kNoonToday - 2, REMINDER_STATE_DONE);
  store.Import(tree);
  ASSERT_EQ(SetComplete(p), S_OK);
  EXPECT_FALSE(c->GetIsComplete());
  EXPECT_DOUBLE_EQ(c->GetDueDateTime().m_dt, kNoonToday);
  EXPECT_DOUBLE_EQ(c->GetReminder()->GetReminderDateTime(), kNoonToday - 1);
  EXPECT_EQ(c->GetReminder()->GetReminderState(), REMINDER_STATE_ACTIVE);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_TRUE(c->GetIsComplete());
  EXPECT_DOUBLE_EQ(c->GetDueDateTime().m_dt, kNoonToday - 1);
  EXPECT_EQ(c->GetReminder()->GetReminderState(), REMINDER_STATE_DONE);
  EXPECT_THAT(Differences(), IsEmpty());
}

// A failure at every write of a request in turn: the request reports it,
// memory and file agree afterwards, every task (a parent made to recur, a
// renumbered sibling) is as it was, no completed copy is left in the file,
// no undo step is recorded and no recurrence is told of.
struct FailureCase {
  const char* name;
  // Called again for each failing write, since every attempt needs an untouched world. The import
  // follows the call, so a builder must not expect the tasks to be in the store yet.
  std::function<CTodoItem*(CompletionWorld&)> build;  // returns the task to act on
  BOOL complete;
};

class CompletionFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Every task of the tree in pre-order, as its byte record.
std::vector<std::vector<BYTE>> TreeRecords(CTodoTree& tree) {
  std::vector<std::vector<BYTE>> records;
  tree.TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        static_cast<std::vector<std::vector<BYTE>>*>(context)->push_back(CUndoTestStore::Bytes(item));
        return 0;
      },
      nullptr, &records);
  return records;
}

TEST_P(CompletionFailureTest, MemoryAndFileAgreeAfterEveryFailedWrite) {
  const FailureCase& c = GetParam();
  int failures = 0;
  // Fails the first write, then the second and so on, each in a new world, until a request
  // finishes before it reaches the failing one.
  for (int failAt = 0;; ++failAt) {
    CompletionWorld world;
    CTodoItem* item = c.build(world);
    world.store.Import(world.tree);
    // Taken after the import and before the failure is armed, so this is the state the request
    // starts from.
    const std::vector<std::vector<BYTE>> before = TreeRecords(world.tree);
    const size_t taskRows = world.store.tasks.size();
    world.store.failAt = failAt;
    const HRESULT hr = world.SetComplete(item, c.complete);
    // The failing write was never reached, so this run is the undisturbed request and has to
    // succeed. With it, all the writes of the case have been tried.
    if (world.store.writes <= failAt) {
      EXPECT_EQ(hr, S_OK) << c.name;
      break;
    }
    SCOPED_TRACE(std::string(c.name) + ", write " + std::to_string(failAt) + " fails");
    ++failures;
    EXPECT_TRUE(FAILED(hr)) << "the failed write is reported";
    EXPECT_THAT(world.Differences(), IsEmpty());
    EXPECT_TRUE(TreeRecords(world.tree) == before) << "every task is as it was";
    EXPECT_EQ(world.store.tasks.size(), taskRows);  // no completed copy in the file
    // A step left behind would let the user undo a change that was already taken back.
    EXPECT_FALSE(world.undo.CanUndo());
    EXPECT_TRUE(world.host.completed.empty()) << "the pages hear of no recurrence that was taken back";
  }
  // A case whose request writes nothing would pass without having tested a failure.
  EXPECT_GT(failures, 0) << c.name;
}

// The tests are named by index because gtest allows only letters, digits and underscores in these
// names, and the case names have spaces and commas. The readable name appears in the failure
// messages.
INSTANTIATE_TEST_SUITE_P(
    Requests, CompletionFailureTest,
    ::testing::Values(
        FailureCase{"plain completion",
                    [](CompletionWorld& w) {
                      CTodoItem* a = w.build.Add(u"A");
                      CompletionWorld::AddReminder(a, CompletionWorld::kNow + 1);
                      return a;
                    },
                    TRUE},
        FailureCase{"re-open",
                    [](CompletionWorld& w) {
                      CTodoItem* a = w.build.Add(u"A");
                      // Only the flag is set: there is no reminder and no completion date, so this
                      // is the smallest request that still writes.
                      a->SetIsComplete(TRUE);
                      return a;
                    },
                    FALSE},
        FailureCase{"recurring completion with copy, note, star, context and reminder",
                    [](CompletionWorld& w) {
                      CTodoItem* a = w.build.Add(u"A");
                      CTodoItem* b = w.build.Add(u"B");
                      a->SetItemIndex(100);
                      b->SetItemIndex(101);  // no room: B is renumbered
                      CompletionWorld::MakeDaily(a, kNoonToday, kNoonToday - 2);
                      CompletionWorld::AddReminder(a, kNoonToday - 0.5);
                      // The link, dependency, star and note surround the task with more data than
                      // its own row, so a failure can strike at more points of the request.
                      CTreeBuilder::Link(a, 7);
                      CTreeBuilder::Depend(a, b->GetID());
                      a->SetStarred(TRUE);
                      a->SetNoteID(w.store.AddNote(u"note"));
                      return a;
                    },
                    TRUE},
        FailureCase{"recurring completion without copy",
                    [](CompletionWorld& w) {
                      CTodoItem* a = w.build.Add(u"A");
                      CompletionWorld::MakeDaily(a, kNoonToday);
                      CompletionWorld::AddReminder(a, kNoonToday);
                      // Without a copy there is no new row to remove, but the moved dates and the
                      // reminder must still go back together.
                      a->SetRecDNCCCopy(1);
                      return a;
                    },
                    TRUE},
        FailureCase{"subtask with a reminder whose parent recurs for any subtask, without re-opening them",
                    [](CompletionWorld& w) {
                      CTodoItem* p = w.build.Add(u"P");
                      CTodoItem* c = w.build.Add(u"C", p);
                      w.build.Add(u"Q")->SetItemIndex(101);  // the parent's copy renumbers Q
                      p->SetItemIndex(100);
                      CompletionWorld::MakeDaily(p, kNoonToday);
                      p->SetRecRecurWSC(RecurWSCAnySubtask);
                      // The child's reminder is part of the request as well. If a write for the
                      // parent or for Q fails, the child's completion and its reminder must be
                      // taken back too.
                      CompletionWorld::AddReminder(c, kNoonToday);
                      return c;
                    },
                    TRUE},
        FailureCase{"recurring subtask with a reminder whose parent recurs and re-opens the subtasks",
                    [](CompletionWorld& w) {
                      CTodoItem* p = w.build.Add(u"P");
                      CTodoItem* c = w.build.Add(u"C", p);
                      CTodoItem* d = w.build.Add(u"D", p);
                      CompletionWorld::MakeDaily(p, kNoonToday);
                      p->SetRecRecurWSC(RecurWSCAnySubtask);
                      p->SetRecUncompleteSubtasks(1);
                      // The child recurs on its own, and completing it also makes the parent
                      // recur, so one request contains two recurrences. A failure in the second
                      // must undo the finished first one, and the host must hear of neither.
                      CompletionWorld::MakeDaily(c, kNoonToday - 1);
                      CompletionWorld::AddReminder(c, kNoonToday - 1.5);
                      // D gives the parent's recurrence a completed subtask to re-open, with a due
                      // date that moves as well.
                      d->SetIsComplete(TRUE);
                      d->SetDueDateTime(COleDateTime(kNoonToday - 1));
                      return c;
                    },
                    TRUE},
        FailureCase{"parent recurrence re-opening the subtasks",
                    [](CompletionWorld& w) {
                      CTodoItem* p = w.build.Add(u"P");
                      CTodoItem* c1 = w.build.Add(u"C1", p);
                      CTodoItem* c2 = w.build.Add(u"C2", p);
                      CompletionWorld::MakeDaily(p, kNoonToday);
                      p->SetRecRecurWSC(RecurWSCAnySubtask);
                      p->SetRecUncompleteSubtasks(1);
                      c1->SetIsComplete(TRUE);
                      // Re-opening C1 reaches a reminder that is done, so the request's writes go
                      // beyond the task that was completed and its parent.
                      CompletionWorld::AddReminder(c1, kNoonToday, REMINDER_STATE_DONE);
                      return c2;
                    },
                    TRUE}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
