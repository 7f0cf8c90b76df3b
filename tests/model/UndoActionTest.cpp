// The undo action kinds one by one: each run writes the file and brings the
// tree or the context list into line with it.
#include "model/UndoActionDueDate.h"
#include "model/UndoActionMove.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionPlace.h"
#include "model/UndoActionRenumber.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoActionViewIndex.h"
#include "tests/model/CompletionFixture.h"

#include <algorithm>

namespace {

using ::testing::IsEmpty;

// Runs single action objects straight against the store, the tree and the context list. The tests
// import the starting state into the store, make a change in memory and in the file, build the
// action from the states before and after, and then undo and redo it. Differences() has to come
// back empty after a run, also after a failed one, because memory and file must still agree.
class UndoActionTest : public CompletionFixture {
 protected:
  // These overloads hide the fixture's Undo() and Redo() without arguments, so the history is
  // reached through UndoStep and RedoStep, which name the base class.
  HRESULT Undo(CUndoAction& action) { return action.Undo(&store, &tree, &places); }
  HRESULT Redo(CUndoAction& action) { return action.Redo(&store, &tree, &places); }
  // The steps of the undo history.
  HRESULT UndoStep() { return CompletionFixture::Undo(); }
  HRESULT RedoStep() { return CompletionFixture::Redo(); }
  // Saves the item as a command would (the file follows memory).
  void Save(CTodoItem* item) { store.ImportItem(item); }
};

TEST_F(UndoActionTest, EditThatAddedAContextIsTakenBackAndMadeAgain) {
  CTodoItem* a = build.Add(u"A");
  CTreeBuilder::Link(a, 3);
  store.Import(tree);
  // The copy has to be taken before the edit, since the action works out what to restore from the
  // difference between it and the edited task. Context 3 is in both states and must survive the
  // undo; context 5 is only in the later one.
  std::unique_ptr<CTodoItem> before(a->CloneEx(FALSE, TRUE, TRUE));
  CTreeBuilder::Link(a, 5);  // the edit
  a->SetCaption(u"A edited");
  Save(a);
  CUndoActionTodoItem action(&tree, before.get(), a);
  EXPECT_EQ(action.GetOperation(), UndoEdit);

  ASSERT_EQ(Undo(action), S_OK);
  EXPECT_EQ(a->FindPlace(5), nullptr);
  EXPECT_NE(a->FindPlace(3), nullptr);
  EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(a->GetCaption())), u"A");
  EXPECT_TRUE(host.flags[OUTLINE_FLAG_RECENTLY_MODIFIED]);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(action), S_OK);
  EXPECT_NE(a->FindPlace(5), nullptr);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoActionTest, FailedWriteLeavesTheTreeAlone) {
  CTodoItem* a = build.Add(u"A");
  store.Import(tree);
  std::unique_ptr<CTodoItem> before(a->CloneEx(FALSE, TRUE, TRUE));
  a->SetCaption(u"A edited");
  Save(a);
  CUndoActionTodoItem action(&tree, before.get(), a);
  // Makes the next write fail, as writes is the number made so far. It hits one write only: in the
  // tests below a second Undo goes through without a reset.
  store.failAt = store.writes;
  EXPECT_EQ(Undo(action), E_FAIL);
  // The caption is still the edited one, so a failed write must be noticed before the task in
  // memory is changed.
  EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(a->GetCaption())), u"A edited");
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoActionTest, UndoOfANoteCreationDeletesItAndClearsTheReference) {
  CTodoItem* a = build.Add(u"A");
  store.Import(tree);
  CNoteItem note;
  note.SetNote(u"new note");
  // Saving gives the note its ID, which the task's reference and the action both need, so it has
  // to come first.
  ASSERT_EQ(store.SaveNote(&note), S_OK);
  a->SetNoteID(note.GetID());
  Save(a);
  // No old note and a new one describes a creation. The last two arguments name the owner, here a
  // task, with 0 for the context.
  CUndoActionNote action(nullptr, &note, a->GetID(), 0);
  ASSERT_EQ(Undo(action), S_OK);
  EXPECT_TRUE(store.notes.empty());
  EXPECT_EQ(a->GetNoteID(), 0);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(action), S_OK);
  // Found through the task's reference, not the ID of the local note, so the check holds whichever
  // ID the redo saves the note under.
  EXPECT_EQ(store.notes[a->GetNoteID()], u"new note");
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoActionTest, DueDateUndoClearsAZeroDateAndKeepsMemoryOnFailure) {
  CTodoItem* a = build.Add(u"A");
  a->SetDueDateTime(COleDateTime(kNow + 3));
  store.Import(tree);
  // The state before is no due date (0.0) with schedule type 0, the state after is kNow + 3 with
  // type 1. Undo has to clear the date, because a stored zero would read as 30 December 1899.
  CUndoActionDueDate action(a->GetID(), 0.0, 0.0, kNow + 3, 0.0, 0, 1);
  EXPECT_EQ(action.GetOperation(), UndoSetDueDate);

  store.failAt = store.writes;
  EXPECT_EQ(Undo(action), E_FAIL);
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNow + 3);
  EXPECT_EQ(a->GetScheduleType(), 1);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Undo(action), S_OK);
  EXPECT_TRUE(a->IsDueDateTimeNull());
  EXPECT_EQ(a->GetScheduleType(), 0);
  EXPECT_TRUE(host.flags[OUTLINE_FLAG_DATE_VIEWS]);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(action), S_OK);
  EXPECT_DOUBLE_EQ(a->GetDueDateTime().m_dt, kNow + 3);
  EXPECT_THAT(Differences(), IsEmpty());

  CUndoActionDueDate gone(999, 0.0, 0.0, 0.0, 0.0, 0, 0);
  // A task that no longer exists gives S_FALSE, which is a success code, so it is not treated as a
  // failed write.
  EXPECT_EQ(Undo(gone), S_FALSE);
}

TEST_F(UndoActionTest, MoveUndoPutsTheTaskBackWithItsIndexAndContexts) {
  CTodoItem* a = build.Add(u"A");
  CTodoItem* b = build.Add(u"B");
  CTodoItem* b0 = build.Add(u"B0", b);
  CTodoItem* b1 = build.Add(u"B1", b);
  // Index 200 and context 3 belong to the state before the move; the undo must bring back both,
  // along with the old parent.
  b1->SetItemIndex(200);
  CTreeBuilder::Link(b1, 3);
  store.Import(tree);
  // The move: B1 to the front of A's children, contexts replaced by 9.
  std::unique_ptr<CUndoActionMove> move = MoveToFront(b1, a, 50, 9);
  CUndoActionMove& action = *move;
  EXPECT_THAT(Differences(), IsEmpty());

  store.failAt = store.writes;
  EXPECT_EQ(Undo(action), E_FAIL);
  // The parent pointer, the parent ID and the index are checked separately, because a run that
  // stopped halfway could leave them contradicting one another.
  EXPECT_EQ(b1->GetParent(), a);
  EXPECT_EQ(b1->GetParentItemID(), a->GetID());
  EXPECT_EQ(b1->GetItemIndex(), 50);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Undo(action), S_OK);
  EXPECT_EQ(b1->GetParent(), b);
  // B1 returns to its old position behind B0, not merely to its old parent.
  EXPECT_EQ(b->GetChildIndex(b1), 1);
  EXPECT_EQ(b->GetChildIndex(b0), 0);
  EXPECT_EQ(b1->GetItemIndex(), 200);
  EXPECT_NE(b1->FindPlace(3), nullptr);
  EXPECT_EQ(b1->FindPlace(9), nullptr);
  EXPECT_TRUE(host.restoreSelection);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(action), S_OK);
  EXPECT_EQ(a->GetChild(0), b1);
  EXPECT_NE(b1->FindPlace(9), nullptr);
  EXPECT_THAT(Differences(), IsEmpty());
}

// A subtree deleted after its move and brought back under new IDs (as the
// file may give them) gets its contexts from before the move back when the
// move is undone, and the move's contexts again when it is redone.
TEST_F(UndoActionTest, MoveUndoGivesTheContextsBackToTasksThatCameBackUnderNewIds) {
  // The store now gives a task that is saved again a new ID, so an action that remembers tasks by
  // ID alone would no longer find them.
  store.keepIds = false;
  CTodoItem* a = build.Add(u"A");
  CTodoItem* b = build.Add(u"B");
  CTodoItem* b1 = build.Add(u"B1", b);
  CTreeBuilder::Link(b1, 3);
  CTreeBuilder::Link(build.Add(u"B11", b1), 4);
  // IDs do not last in this test, so the tasks get UIDs before the store takes them in.
  GiveUIDs();
  store.Import(tree);
  // release() hands the action over to the undo history, which takes a plain pointer.
  undo.AddAction(MoveToFront(b1, a, 50, 9).release());
  // Read now because b1 is freed below; it serves later to show that the task really came back
  // under another ID.
  const LONG movedId = b1->GetID();
  auto deletion = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
  ASSERT_EQ(tree.DeleteItem(b1, TRUE, deletion.get()), S_OK);
  // Removes the items marked as deleted, so b1 and its child must not be touched from here on.
  tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
  undo.AddStep(deletion.release());
  // The last step is undone first: this one brings the subtree back under A, and the next undo
  // reverses the move.
  ASSERT_EQ(UndoStep(), S_OK);
  // Each task of the subtree as "caption:contexts", in order.
  auto contexts = [](CTodoItem* top) {
    std::string text;
    // Follows the first child at each level, which is enough for the chain B1, B11. Context IDs
    // are joined without a separator, which stays readable because each task has one.
    for (CTodoItem* task = top; task != nullptr; task = task->GetChildCount() > 0 ? task->GetChild(0) : nullptr) {
      text += platform::Utf16ToUtf8(static_cast<LPCTSTR>(task->GetCaption())) + ":";
      for (int i = 0; i < task->GetPlaceCount(); ++i) text += std::to_string(task->GetPlace(i)->GetPlaceID());
      text += " ";
    }
    return text;
  };
  ASSERT_EQ(a->GetChildCount(), 1);
  ASSERT_NE(a->GetChild(0)->GetID(), movedId) << "came back under a new ID";
  // The move replaced the contexts of the whole subtree, so B11 shows 9 too, although only B1 was
  // moved directly.
  EXPECT_EQ(contexts(a->GetChild(0)), "B1:9 B11:9 ");

  // The move was recorded under the old IDs, yet it must find both tasks again and give each its
  // own earlier context: 3 for B1 and 4 for B11.
  ASSERT_EQ(UndoStep(), S_OK);
  ASSERT_EQ(b->GetChildCount(), 1);
  EXPECT_EQ(contexts(b->GetChild(0)), "B1:3 B11:4 ");
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(RedoStep(), S_OK);
  ASSERT_EQ(a->GetChildCount(), 1);
  EXPECT_EQ(contexts(a->GetChild(0)), "B1:9 B11:9 ");
  EXPECT_THAT(Differences(), IsEmpty());
}

// The renumbered siblings get their old indexes back, each with a new stamp,
// and their new ones again; a task that is gone is passed over, and a failed
// save stops the run with that task as the file has it.
TEST_F(UndoActionTest, RenumberUndoWritesTheOldIndexesBackAndRedoTheNewOnes) {
  CTodoItem* a = build.Add(u"A");
  CTodoItem* b = build.Add(u"B");
  CTodoItem* c = build.Add(u"C");
  a->SetItemIndex(100);
  b->SetItemIndex(301);
  c->SetItemIndex(401);
  store.Import(tree);
  // Each entry holds the task ID, the old index and the new one: B went from 101 to 301, C from
  // 102 to 401. A is not listed and keeps 100.
  CUndoActionRenumber action({{b->GetID(), 101, 301}, {c->GetID(), 102, 401}});
  EXPECT_EQ(action.GetOperation(), UndoMove);

  // The stamp shows whether C was touched: it must stay the same after the failed run and differ
  // after the good one.
  const LONGLONG stamp = c->GetVer();
  store.failAt = store.writes;  // C, written back first
  // Undo works from the last entry back, so the failure at C ends the run before B is reached.
  EXPECT_EQ(Undo(action), E_FAIL);
  EXPECT_EQ(c->GetItemIndex(), 401);
  EXPECT_EQ(c->GetVer(), stamp);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Undo(action), S_OK);
  EXPECT_EQ(b->GetItemIndex(), 101);
  EXPECT_EQ(c->GetItemIndex(), 102);
  EXPECT_NE(c->GetVer(), stamp);
  EXPECT_EQ(tree.GetAt(1), b) << "the tasks keep their places";
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(action), S_OK);
  EXPECT_EQ(b->GetItemIndex(), 301);
  EXPECT_EQ(c->GetItemIndex(), 401);
  EXPECT_THAT(Differences(), IsEmpty());

  CUndoActionRenumber gone({{999, 1, 2}, {b->GetID(), 101, 301}});
  // One task that is gone does not stop the run: B still gets 101, and S_FALSE reports that
  // something was passed over.
  EXPECT_EQ(Undo(gone), S_FALSE);
  EXPECT_EQ(b->GetItemIndex(), 101);
  EXPECT_THAT(Differences(), IsEmpty());
}

// A starred-order entry a command added: undo takes it out of the list and
// the file, remembering where it stood then; redo puts it back there. A
// failed delete leaves the list alone; a task that is gone gets no entry
// back.
TEST_F(UndoActionTest, ViewIndexUndoTakesTheEntryOutAndRedoPutsItBackWhereItStood) {
  CTodoItem* a = build.Add(u"A");
  CTodoItem* b = build.Add(u"B");
  store.Import(tree);
  auto entryOf = [](CTodoItem* task, LONG index) {
    CTodoViewIndexItem entry;
    entry.SetViewID(1);
    entry.SetTodoItemID(task->GetID());
    entry.SetUID(task->GetUID());
    entry.SetItemIndex(index);
    entry.SetVer(task->GetVer());
    return entry;
  };
  for (const CTodoViewIndexItem& entry : {entryOf(a, 500), entryOf(b, 1000)}) {
    // SaveViewIndex takes a pointer it may write through, while the loop variable is const, so the
    // row is saved from a copy.
    CTodoViewIndexItem row(entry);
    ASSERT_EQ(store.SaveViewIndex(&row), S_OK);
    viewIndexes.Add(entry);
  }
  CUndoActionViewIndex action(entryOf(b, 1000));
  // The action was built with index 1000, so it has to read the current 250 when it is undone.
  // List and file are changed alike to keep them in step.
  viewIndexes.Find(b->GetID())->SetItemIndex(250);  // moved after the command
  store.viewIndexes[{1, b->GetID()}].index = 250;
  // Lists the entries as they stand in memory, without sorting them.
  const auto order = [&] {
    std::vector<std::pair<LONG, LONG>> listed;
    for (int i = 0; i < viewIndexes.GetCount(); ++i)
      listed.emplace_back(viewIndexes.GetAt(i)->GetTodoItemID(), viewIndexes.GetAt(i)->GetItemIndex());
    return listed;
  };
  // Rows of the file sorted by index, since the store keeps them under view and task ID and not in
  // display order.
  const auto file = [&] {
    std::vector<std::pair<LONG, LONG>> rows;
    for (const auto& [key, index] : store.ViewPlaces()) rows.emplace_back(key.second, index);
    std::sort(rows.begin(), rows.end(), [](auto x, auto y) { return x.second < y.second; });
    return rows;
  };
  using Order = std::vector<std::pair<LONG, LONG>>;

  store.failAt = store.writes;
  EXPECT_EQ(Undo(action), E_FAIL);
  // Setting the index directly did not move the entry, so memory still lists A first, while the
  // sorted file rows put B, with 250, ahead of A, with 500.
  EXPECT_EQ(order(), (Order{{a->GetID(), 500}, {b->GetID(), 250}}));
  EXPECT_EQ(file(), (Order{{b->GetID(), 250}, {a->GetID(), 500}}));

  ASSERT_EQ(Undo(action), S_OK);
  EXPECT_EQ(order(), (Order{{a->GetID(), 500}}));
  EXPECT_EQ(file(), order());
  ASSERT_EQ(Redo(action), S_OK);
  // Redo inserts the entry by its index: 250 goes before 500, so list and file now agree in order
  // as well.
  EXPECT_EQ(order(), (Order{{b->GetID(), 250}, {a->GetID(), 500}})) << "back where it stood, in order";
  EXPECT_EQ(file(), order());
  EXPECT_EQ(viewIndexes.Find(b->GetID())->GetUID(), b->GetUID());

  ASSERT_EQ(Undo(action), S_OK);
  // Deletes the task for good, so redo finds nothing to attach the entry to and must leave both
  // list and file as they are.
  tree.RemoveByID(b->GetID(), TRUE);
  EXPECT_EQ(Redo(action), S_FALSE);
  EXPECT_EQ(order(), (Order{{a->GetID(), 500}}));
  EXPECT_EQ(file(), order());
}

TEST_F(UndoActionTest, RedoOfAnEditedReminderThatIsDueShowsIt) {
  CTodoItem* a = build.Add(u"A");
  AddReminder(a, kNow + 1);
  store.Import(tree);
  std::unique_ptr<CTodoItem> before(a->CloneEx(FALSE, TRUE, TRUE));
  // Half a day in the past makes the reminder due at once, while the copy taken before the edit
  // still has it a day ahead.
  a->GetReminder()->SetReminderDateTime(kNow - 0.5);
  a->GetReminder()->SetNextAlertDateTime(kNow - 0.5);
  Save(a);
  CUndoActionTodoItem action(&tree, before.get(), a);
  // A changed reminder gets an action of its own inside the one for the task.
  ASSERT_NE(action.GetReminderAction(), nullptr);
  ASSERT_EQ(Undo(action), S_OK);
  // Undo moves the reminder back to tomorrow, so there is nothing to show yet; only the redo makes
  // it due and posts once.
  EXPECT_EQ(host.dueReminderPosts, 0);
  EXPECT_DOUBLE_EQ(a->GetReminder()->GetReminderDateTime(), kNow + 1);
  EXPECT_EQ(notifier.changes.back().kind, REM_CHANGE_CHANGED);
  EXPECT_EQ(notifier.changes.back().item, a);
  ASSERT_EQ(Redo(action), S_OK);
  EXPECT_EQ(host.dueReminderPosts, 1);
  // Undo and redo rewrite the same reminder; a second one in the store would mean it had been
  // added again.
  EXPECT_EQ(store.reminders.size(), 1u);
  EXPECT_THAT(Differences(), IsEmpty());
}

class UndoPlaceActionTest : public UndoActionTest {
 protected:
  // Makes parent include another context. The relation copies the parent's ID, so the parent must
  // already have one. FindRelation takes the two IDs in the same order, the included context
  // first.
  static void Include(CPlaceItem* parent, LONG included) {
    auto* relation = new CPlaceRelationItem;
    relation->SetPlaceID(included);
    relation->SetParentPlaceID(parent->GetID());
    parent->AddRelation(relation);
  }
};

TEST_F(UndoPlaceActionTest, EditUndoKeepsTheNoteAndRestoresTheDifferingInclusions) {
  CPlaceItem* p = AddContext(10, u"Office");
  AddContext(20, u"X");
  AddContext(21, u"Y");
  AddContext(22, u"Z");
  Include(p, 20);
  Include(p, 21);
  // The note is set before the copy is taken, so both states have it and the action gets no note
  // action.
  p->SetNoteID(store.AddNote(u"office note"));
  store.ImportPlaces(places);
  std::unique_ptr<CPlaceItem> before(static_cast<CPlaceItem*>(p->Clone()));
  // The edit: a new caption, X no longer included, Z now.
  p->SetCaption(u"Desk");
  p->DeleteRelationAt(p->FindRelationIndex(20));
  Include(p, 22);
  store.SavePlaceRelation(p->FindRelation(22, 10));
  // The relation to X has already been deleted from memory, so a stand-alone one marked as deleted
  // tells the store which row to drop.
  CPlaceRelationItem gone;
  gone.SetPlaceID(20);
  gone.SetParentPlaceID(10);
  gone.SetDeleted(TRUE);
  store.SavePlaceRelation(&gone);
  store.SavePlace(p);
  EXPECT_THAT(Differences(), IsEmpty());
  // Y is included before and after, so only X and Z differ: undo adds X and removes Z, and redo
  // does the reverse.
  CUndoActionPlace action(&tree, &places, before.get(), p, nullptr);

  ASSERT_EQ(Undo(action), S_OK);
  EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(p->GetCaption())), u"Office");
  EXPECT_NE(p->FindRelation(20, 10), nullptr);
  EXPECT_NE(p->FindRelation(21, 10), nullptr);
  EXPECT_EQ(p->FindRelation(22, 10), nullptr);
  EXPECT_TRUE(p->HasNote());  // the context keeps its note
  EXPECT_EQ(store.contexts[10]->GetNoteID(), p->GetNoteID());
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(action), S_OK);
  EXPECT_NE(p->FindRelation(22, 10), nullptr);
  EXPECT_EQ(p->FindRelation(20, 10), nullptr);
  EXPECT_TRUE(p->HasNote());
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoPlaceActionTest, DeletedContextComesBackWithItsNoteAndTheLinksThatIncludedIt) {
  CPlaceItem* p = AddContext(10, u"Office");
  CPlaceItem* q = AddContext(11, u"Work");
  AddContext(20, u"X");
  Include(p, 20);
  // This relation is held by Work, not by Office, so the copy of Office taken below does not
  // contain it.
  Include(q, 10);  // Work includes Office
  p->SetNoteID(store.AddNote(u"office note"));
  store.ImportPlaces(places);
  std::unique_ptr<CPlaceItem> before(static_cast<CPlaceItem*>(p->Clone()));
  CNoteItem note;
  store.GetNote(p->GetNoteID(), &note);
  // An old note and no new one describes a deletion, and the owner is now the context, so the task
  // ID is 0.
  auto* noteAction = new CUndoActionNote(&note, nullptr, 0, p->GetID());
  // Passing no new state makes this a deletion. It must be built while Work still includes Office,
  // because the action collects the including contexts here and could not find them after the
  // deletion.
  CUndoActionPlace action(&tree, &places, before.get(), nullptr, noteAction);
  ASSERT_NE(action.GetIncludingOld(), nullptr);
  EXPECT_TRUE(action.GetIncludingOld()->Contains(11));
  // The deletion.
  p->SetDeleted(TRUE);
  store.SavePlace(p);
  places.RemoveRelationsTo(p);
  // Frees Office, so p is dead from here on and the restored context has to be looked up again by
  // its ID.
  places.RemoveByID(10, TRUE);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Undo(action), S_OK);
  CPlaceItem* restored = places.FindByID(10);
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored->FindRelation(20, 10), nullptr);
  // The inclusion in Work has to be put back as well, since restoring Office alone would leave
  // Work without it.
  EXPECT_NE(places.FindByID(11)->FindRelation(10, 11), nullptr);
  ASSERT_TRUE(restored->HasNote());
  EXPECT_EQ(store.notes[restored->GetNoteID()], u"office note");
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(action), S_OK);
  EXPECT_EQ(places.FindByID(10), nullptr);
  // Redo takes the inclusion out of Work again, so that no relation points to a context that is
  // gone.
  EXPECT_EQ(places.FindByID(11)->FindRelation(10, 11), nullptr);
  EXPECT_THAT(Differences(), IsEmpty());
}

}  // namespace
