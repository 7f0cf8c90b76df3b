// Deleting a subtree and purging completed tasks, with their undo steps.
#include "model/TodoTree.h"

#include "model/UndoActionTodoItem.h"
#include "tests/model/CompletionFixture.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::IsEmpty;

std::string CaptionText(const CTodoItem* item) {
  std::string text;
  for (char16_t c : std::u16string(static_cast<LPCTSTR>(item->GetCaption()))) text += static_cast<char>(c);
  return text;
}

class UndoDeleteTest : public CompletionFixture {
 protected:
  // A(A1(A11), A2), B; A1 with note, reminder, colour coding, a context and
  // a predecessor; A11 with a reminder.
  void SetUp() override {
    a = build.Add(u"A");
    a1 = build.Add(u"A1", a);
    a11 = build.Add(u"A11", a1);
    a2 = build.Add(u"A2", a);
    b = build.Add(u"B");
    a1->SetNoteID(store.AddNote(u"a1's note"));
    AddReminder(a1, kNow + 1);
    AddColorCoding(a1);
    CTreeBuilder::Link(a1, 7);
    CTreeBuilder::Depend(a1, b->GetID());
    AddReminder(a11, kNow + 2);
    GiveUIDs();
    store.Import(tree);
  }
  CTodoItem *a, *a1, *a11, *a2, *b;
};

TEST_F(UndoDeleteTest, DeletedSubtreeComesBackWholeAndGoesAgain) {
  const LONG a1Reminder = a1->GetReminder()->GetID();
  const LONG a1Coding = a1->GetColorCoding()->GetID();
  ASSERT_EQ(Delete(a), S_OK);
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_EQ(store.tasks.size(), 1u);
  EXPECT_TRUE(store.notes.empty());
  EXPECT_EQ(store.tombstones.size(), 4u);
  int removed = 0;
  for (const auto& change : notifier.changes) removed += change.kind == REM_CHANGE_REMOVED ? 1 : 0;
  EXPECT_EQ(removed, 2);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Undo(), S_OK);
  ASSERT_EQ(tree.GetCount(), 2);
  CTodoItem* restored = tree.GetAt(0);
  EXPECT_EQ(Captions({restored, restored->GetChild(0), restored->GetChild(1), tree.GetAt(1)}), u"A,A1,A2,B");
  CTodoItem* restoredA1 = restored->GetChild(0);
  ASSERT_EQ(restoredA1->GetChildCount(), 1);
  EXPECT_EQ(restoredA1->GetID(), 2);
  EXPECT_EQ(store.notes[restoredA1->GetNoteID()], u"a1's note");
  EXPECT_EQ(restoredA1->GetReminder()->GetID(), a1Reminder);
  EXPECT_EQ(restoredA1->GetColorCoding()->GetID(), a1Coding);
  EXPECT_NE(restoredA1->FindPlace(7), nullptr);
  EXPECT_NE(restoredA1->FindPredecessor(b->GetID()), nullptr);
  EXPECT_TRUE(store.tombstones.empty());
  EXPECT_TRUE(host.restoreSelection);
  EXPECT_EQ(notifier.changes.back().kind, REM_CHANGE_ADDED);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Redo(), S_OK);
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_EQ(tree.GetItemCount(nullptr), 5);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoDeleteTest, StoreThatGivesRecreatedRowsNewIDs) {
  store.keepIds = false;  // a store that cannot put a row back under its ID
  b->SetNoteID(store.AddNote(u"b's note"));
  AddReminder(b, kNow + 1);
  AddColorCoding(b);
  store.ImportItem(b);
  ASSERT_EQ(Delete(b), S_OK);
  ASSERT_EQ(Undo(), S_OK);
  CTodoItem* restored = tree.GetAt(1);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(CaptionText(restored), "B");
  EXPECT_EQ(store.notes[restored->GetNoteID()], u"b's note");
  ASSERT_NE(restored->GetReminder(), nullptr);
  EXPECT_EQ(store.reminders.at(restored->GetReminder()->GetID())->GetTodoItemID(), restored->GetID());
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(), S_OK);  // deletes the row it re-created
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_THAT(Differences(), IsEmpty());

  // A whole subtree: the children follow their re-created parent.
  ASSERT_EQ(Delete(a), S_OK);
  ASSERT_EQ(Undo(), S_OK);
  ASSERT_EQ(tree.GetCount(), 2);
  CTodoItem* top = tree.GetAt(0);
  ASSERT_EQ(top->GetChildCount(), 2);
  EXPECT_EQ(Captions({top, top->GetChild(0), top->GetChild(0)->GetChild(0), top->GetChild(1)}), u"A,A1,A11,A2");
  EXPECT_EQ(store.tasks.at(top->GetChild(0)->GetID())->GetParentItemID(), top->GetID());
  EXPECT_EQ(store.notes[top->GetChild(0)->GetNoteID()], u"a1's note");
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(), S_OK);
  EXPECT_EQ(tree.GetCount(), 1);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_EQ(tree.GetItemCount(nullptr), 5);
  EXPECT_THAT(Differences(), IsEmpty());
}

// A deleted starred task's place in the starred order goes with it (in
// memory and in the file) and comes back with the undo; when the store
// gives the task a new ID on the way back, the place follows it, and a
// stale row of that new ID goes.
TEST_F(UndoDeleteTest, AStarredTaskComingBackUnderANewIDKeepsItsPlaceInTheStarredOrder) {
  store.keepIds = false;
  store.reuseIds = true;  // A comes back as the largest ID plus one, B's + 1
  auto add = [&](LONG taskId, LONG index) {
    CTodoViewIndexItem entry;
    entry.SetViewID(1);
    entry.SetTodoItemID(taskId);
    entry.SetItemIndex(index);
    viewIndexes.Add(entry);
    ASSERT_EQ(store.SaveViewIndex(&entry), S_OK);
  };
  a->SetStarred(TRUE);
  store.ImportItem(a);
  add(a->GetID(), 500);
  const LONG oldId = a->GetID();
  const LONG newId = b->GetID() + 1;
  ASSERT_EQ(Delete(a), S_OK);
  EXPECT_EQ(viewIndexes.GetCount(), 0) << "the place goes with the task";
  EXPECT_TRUE(store.viewIndexes.empty());
  add(newId, 900);  // a task that had the new ID once
  ASSERT_EQ(Undo(), S_OK);
  const CTodoItem* restored = tree.GetAt(0);
  ASSERT_EQ(restored->GetID(), newId);
  ASSERT_NE(newId, oldId);
  ASSERT_EQ(viewIndexes.GetCount(), 1);
  EXPECT_EQ(viewIndexes.GetAt(0)->GetTodoItemID(), newId);
  EXPECT_EQ(viewIndexes.GetAt(0)->GetItemIndex(), 500);
  EXPECT_EQ(viewIndexes.GetAt(0)->GetUID(), restored->GetUID());
  EXPECT_EQ(store.ViewPlaces(), (std::map<CUndoTestStore::Pair, LONGLONG>{{{1, newId}, 500}}));
  EXPECT_THAT(Differences(), IsEmpty());
}

// The store hands out the IDs the deletion freed: C comes back as C1's old
// ID, C1 as C2's, C2 as C21's. Each task's parent is looked up once from its
// original ID, so C2 stays under C and C21 under C2.
TEST_F(UndoDeleteTest, RecreatedRowsTakingOldIDsOfTheSameStepKeepTheShape) {
  store.keepIds = false;
  store.reuseIds = true;
  CTodoItem* c = build.Add(u"C");
  CTodoItem* d = build.Add(u"D");
  CTodoItem* c1 = build.Add(u"C1", c);
  CTodoItem* c2 = build.Add(u"C2", c);
  CTodoItem* c21 = build.Add(u"C21", c2);
  for (CTodoItem* item : {c, d, c1, c2, c21}) {
    item->CreateUID();
    store.ImportItem(item);
  }
  ASSERT_LT(d->GetID(), c1->GetID());
  const LONG oldC1 = c1->GetID();
  ASSERT_EQ(Delete(c), S_OK);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Undo(), S_OK);
    ASSERT_EQ(tree.GetCount(), 4);
    CTodoItem* top = tree.GetAt(2);
    EXPECT_EQ(top->GetID(), oldC1);  // the overlap this test is about
    ASSERT_EQ(top->GetChildCount(), 2);
    CTodoItem* second = top->GetChild(1);
    ASSERT_EQ(second->GetChildCount(), 1);
    EXPECT_EQ(Captions({top, top->GetChild(0), second, second->GetChild(0), tree.GetAt(3)}), u"C,C1,C2,C21,D");
    EXPECT_EQ(store.tasks.at(top->GetChild(0)->GetID())->GetParentItemID(), top->GetID());
    EXPECT_EQ(store.tasks.at(second->GetID())->GetParentItemID(), top->GetID());
    EXPECT_EQ(store.tasks.at(second->GetChild(0)->GetID())->GetParentItemID(), second->GetID());
    EXPECT_THAT(Differences(), IsEmpty());
    ASSERT_EQ(Redo(), S_OK);
    EXPECT_EQ(tree.GetCount(), 3);
    EXPECT_THAT(Differences(), IsEmpty());
  }
}

// The links other tasks hold to a deleted task are no part of its record:
// they go with it (in memory as in the file) and come back with its undo,
// also when the task that holds one is deleted in the same step.
TEST_F(UndoDeleteTest, OtherTasksLinksToADeletedTaskGoWithItAndComeBack) {
  struct Case {
    const char* name;
    const char* deleted;
  };
  const Case cases[] = {
      {"a top-level task", "B"},
      {"a subtask, others depending on it", "A11"},
      {"a task depending on its own subtask", "A"},
  };
  CTreeBuilder::Depend(a, a11->GetID());
  CTreeBuilder::Depend(a2, a11->GetID());
  CTreeBuilder::Depend(b, a11->GetID());
  CTreeBuilder::Depend(b, a2->GetID());
  store.Import(tree);
  // The tasks by ID: an undo brings back new objects.
  const std::map<std::string, LONG> ids = {{"A", a->GetID()},   {"A1", a1->GetID()}, {"A11", a11->GetID()},
                                           {"A2", a2->GetID()}, {"B", b->GetID()}};
  auto find = [&](const std::string& caption) { return tree.FindItem(nullptr, ids.at(caption)); };
  auto links = [this] {
    std::set<std::pair<LONG, LONG>> held;
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
          for (int i = 0; i < item->GetPredecessorCount(); ++i)
            static_cast<std::set<std::pair<LONG, LONG>>*>(context)->insert(
                {item->GetID(), item->GetPredecessor(i)->GetLinkedItemID()});
          return 0;
        },
        nullptr, &held);
    return held;
  };
  const auto all = links();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Delete(find(c.deleted)), S_OK);
    // The links between tasks that stay.
    std::set<std::pair<LONG, LONG>> left;
    for (const auto& link : all)
      if (tree.FindItem(nullptr, link.first) && tree.FindItem(nullptr, link.second)) left.insert(link);
    ASSERT_LT(left.size(), all.size());
    EXPECT_EQ(links(), left);
    EXPECT_THAT(Differences(), IsEmpty());
    ASSERT_EQ(Undo(), S_OK);
    EXPECT_EQ(links(), all);
    EXPECT_THAT(Differences(), IsEmpty());
    ASSERT_EQ(Redo(), S_OK);
    EXPECT_EQ(links(), left);
    EXPECT_THAT(Differences(), IsEmpty());
    ASSERT_EQ(Undo(), S_OK);
    EXPECT_EQ(links(), all);
    EXPECT_THAT(Differences(), IsEmpty());
  }
}

// The other tasks' links to a deleted task come back to the task itself,
// wherever its undo puts it: under its own ID, or under a new one when the
// store cannot put its row back there or another task holds that ID now.
// None is left on the ID it had, which may name that other task. The same
// after a redo and a second undo, in memory as in the file.
TEST(UndoDeleteDependentsTest, OtherTasksLinksFollowADeletedTaskToWhereItComesBack) {
  enum class Back { kOwnID, kNewRowID, kIDTaken };
  const struct {
    const char* name;
    Back back;
  } cases[] = {
      {"under its own ID", Back::kOwnID},
      {"the store gives the row a new ID", Back::kNewRowID},
      {"another task took its ID", Back::kIDTaken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // P; D1 and D2's subtask D21 depend on P, D2 on D1.
    CompletionWorld w;
    CTodoItem* p = w.build.Add(u"P");
    CTodoItem* d1 = w.build.Add(u"D1");
    CTodoItem* d2 = w.build.Add(u"D2");
    CTodoItem* d21 = w.build.Add(u"D21", d2);
    CTreeBuilder::Depend(d1, p->GetID());
    CTreeBuilder::Depend(d21, p->GetID());
    CTreeBuilder::Depend(d2, d1->GetID());
    w.GiveUIDs();
    w.store.Import(w.tree);
    const std::set<std::string> all = {"D1>P", "D21>P", "D2>D1"};
    const std::set<std::string> withoutP = {"D2>D1"};
    const LONG oldId = p->GetID();

    ASSERT_EQ(w.Delete(p), S_OK);
    w.ExpectLinks(TodoLinkKind::kPredecessor, withoutP, "deleted");
    if (c.back == Back::kNewRowID) w.store.keepIds = false;
    if (c.back == Back::kIDTaken) w.AddWrittenElsewhere(oldId, u"Other");
    ASSERT_EQ(w.Undo(), S_OK);
    ASSERT_EQ(w.tree.GetCount(), c.back == Back::kIDTaken ? 4 : 3);
    const CTodoItem* back = w.tree.GetAt(0);
    ASSERT_EQ(CompletionWorld::NameOf(back), "P");
    if (c.back == Back::kOwnID) {
      EXPECT_EQ(back->GetID(), oldId);
    } else {
      EXPECT_NE(back->GetID(), oldId);
    }
    w.ExpectLinks(TodoLinkKind::kPredecessor, all, "undone");
    ASSERT_EQ(w.Redo(), S_OK);
    w.ExpectLinks(TodoLinkKind::kPredecessor, withoutP, "redone");
    ASSERT_EQ(w.Undo(), S_OK);
    w.ExpectLinks(TodoLinkKind::kPredecessor, all, "undone again");
  }
}

TEST_F(UndoDeleteTest, FailedDeletionLeavesMemoryAsTheFile) {
  for (int failAt = 0;; ++failAt) {
    CompletionWorld world;
    CTreeBuilder builder(world.tree);
    CTodoItem* p = builder.Add(u"P");
    builder.Add(u"P1", p);
    CTodoItem* p2 = builder.Add(u"P2", p);
    AddReminder(p2, kNow);
    world.store.Import(world.tree);
    world.store.failAt = failAt;
    auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
    const HRESULT hr = world.tree.DeleteItem(p, TRUE, step.get());
    world.tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
    if (world.store.writes <= failAt) break;
    EXPECT_TRUE(FAILED(hr)) << failAt;
    EXPECT_THAT(world.Differences(), IsEmpty()) << failAt;
  }
}

class UndoPurgeTest : public CompletionFixture {
 protected:
  // A (completed long ago) with an open child A1, B (completed long ago),
  // C (completed yesterday), D open.
  void SetUp() override {
    a = build.Add(u"A");
    a1 = build.Add(u"A1", a);
    b = build.Add(u"B");
    c = build.Add(u"C");
    build.Add(u"D");
    Complete(a, kNow - 40);
    Complete(b, kNow - 35);
    Complete(c, kNow - 1);
    a1->SetNoteID(store.AddNote(u"child note"));
    store.Import(tree);
  }
  static void Complete(CTodoItem* item, DATE when) {
    item->SetIsComplete(TRUE);
    item->SetCompletionDateTime(COleDateTime(when));
  }
  HRESULT Purge(BOOL keepWithOpen, int* count) {
    auto step = std::make_unique<CUndoStep>(UndoPurge, UndoSubjectTodoItems);
    const HRESULT hr = CTodoTree::PurgeCompletedItems(&tree, nullptr, &store, &tree, COleDateTime(kNow - 30),
                                                      keepWithOpen, count, step.get());
    if (hr == S_OK && step->GetActionCount() > 0) undo.AddStep(step.release());
    return hr;
  }
  CTodoItem *a, *a1, *b, *c;
};

TEST_F(UndoPurgeTest, PurgeTakesSubtreesAndUndoBringsThemAllBack) {
  std::u16string listed;
  host.onPurgeList = [&listed](std::vector<CTodoItem*>& rows) { listed = Captions(rows); };
  int count = 0;
  ASSERT_EQ(Purge(FALSE, &count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(listed, u"A,A1,B");
  EXPECT_EQ(Captions({tree.GetAt(0), tree.GetAt(1)}), u"C,D");
  EXPECT_EQ(store.tasks.size(), 2u);
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Undo(), S_OK);
  ASSERT_EQ(tree.GetCount(), 4);
  EXPECT_EQ(Captions({tree.GetAt(0), tree.GetAt(1), tree.GetAt(2), tree.GetAt(3)}), u"A,B,C,D");
  ASSERT_EQ(tree.GetAt(0)->GetChildCount(), 1);  // the open child purged with its parent
  EXPECT_EQ(store.notes[tree.GetAt(0)->GetChild(0)->GetNoteID()], u"child note");
  EXPECT_THAT(Differences(), IsEmpty());

  ASSERT_EQ(Redo(), S_OK);
  EXPECT_EQ(tree.GetCount(), 2);
  EXPECT_THAT(Differences(), IsEmpty());
}

// A task that depends on a purged one loses that link, in memory as in
// the file, and gets it back with the purge's undo.
TEST_F(UndoPurgeTest, LinksToPurgedTasksGoAndComeBack) {
  CTodoItem* d = tree.GetAt(3);
  CTreeBuilder::Depend(d, b->GetID());
  CTreeBuilder::Depend(d, a1->GetID());
  CTreeBuilder::Depend(c, d->GetID());
  store.Import(tree);
  const LONG dId = d->GetID();
  int count = 0;
  ASSERT_EQ(Purge(FALSE, &count), S_OK);
  ASSERT_EQ(tree.FindItem(nullptr, dId)->GetPredecessorCount(), 0);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_EQ(tree.FindItem(nullptr, dId)->GetPredecessorCount(), 2);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Redo(), S_OK);
  EXPECT_EQ(tree.FindItem(nullptr, dId)->GetPredecessorCount(), 0);
  EXPECT_THAT(Differences(), IsEmpty());
  ASSERT_EQ(Undo(), S_OK);
  EXPECT_EQ(tree.FindItem(nullptr, dId)->GetPredecessorCount(), 2);
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoPurgeTest, KeepWithOpenSparesTasksWithOpenSubtasks) {
  int count = 0;
  ASSERT_EQ(Purge(TRUE, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Captions({tree.GetAt(0), tree.GetAt(1), tree.GetAt(2)}), u"A,C,D");
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoPurgeTest, TasksUncheckedInTheListStay) {
  host.onPurgeList = [](std::vector<CTodoItem*>& rows) {
    for (CTodoItem* row : rows)
      if (CaptionText(row) == "B") {
        row->SetDeleted(FALSE);
        row->SetDirty(FALSE);
      }
  };
  int count = 0;
  ASSERT_EQ(Purge(FALSE, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Captions({tree.GetAt(0), tree.GetAt(1), tree.GetAt(2)}), u"B,C,D");
  EXPECT_THAT(Differences(), IsEmpty());
}

TEST_F(UndoPurgeTest, NothingToPurgeOrCancelledChangesNothing) {
  auto step = std::make_unique<CUndoStep>(UndoPurge, UndoSubjectTodoItems);
  int count = -1;
  EXPECT_EQ(CTodoTree::PurgeCompletedItems(&tree, nullptr, &store, &tree, COleDateTime(kNow - 100), FALSE, &count,
                                           step.get()),
            S_OK);
  ASSERT_EQ(host.information.size(), 1u);
  EXPECT_EQ(host.information[0], u"There are no tasks completed prior to the date specified.\n\nNothing to delete.");

  host.purgeAnswer = 2;  // IDCANCEL
  EXPECT_EQ(Purge(FALSE, &count), S_FALSE);
  EXPECT_EQ(store.writes, 0);
  EXPECT_EQ(tree.GetItemCount(nullptr), 5);
  EXPECT_FALSE(a->IsDeleted() || a->IsDirty() || b->IsDeleted());
  EXPECT_EQ(step->GetActionCount(), 0);
  EXPECT_THAT(Differences(), IsEmpty());
}

// The cut-off is a moment, midnight of the chosen day: a task completed
// before it goes; one completed at it, or later that day, stays.
TEST_F(UndoPurgeTest, TheCutoffKeepsTasksCompletedAtItOrLater) {
  CompletionWorld world;
  const DATE cutoff = std::floor(kNow) - 14;
  struct Case {
    const char16_t* caption;
    DATE completed;
  } cases[] = {{u"A second before", cutoff - 1.0 / 86400},
               {u"At the cut-off", cutoff},
               {u"Half a day after", cutoff + 0.5}};
  for (const Case& c : cases) Complete(world.build.Add(c.caption), c.completed);
  world.store.Import(world.tree);
  int count = 0;
  ASSERT_EQ(CTodoTree::PurgeCompletedItems(&world.tree, nullptr, &world.store, &world.tree, COleDateTime(cutoff),
                                           FALSE, &count, nullptr),
            S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(world.tree.GetCount(), 2);
  EXPECT_EQ(Captions({world.tree.GetAt(0), world.tree.GetAt(1)}), u"At the cut-off,Half a day after");
  EXPECT_THAT(world.Differences(), IsEmpty());
}

TEST_F(UndoPurgeTest, FailedPurgeLeavesMemoryAsTheFile) {
  int failures = 0;
  for (int failAt = 0;; ++failAt) {
    CompletionWorld world;
    CTreeBuilder builder(world.tree);
    CTodoItem* p = builder.Add(u"P");
    builder.Add(u"P1", p);
    CTodoItem* q = builder.Add(u"Q");
    Complete(p, kNow - 40);
    Complete(q, kNow - 40);
    world.store.Import(world.tree);
    world.store.failAt = failAt;
    int count = 0;
    const HRESULT hr = CTodoTree::PurgeCompletedItems(&world.tree, nullptr, &world.store, &world.tree,
                                                      COleDateTime(kNow - 30), FALSE, &count, nullptr);
    if (world.store.writes <= failAt) break;
    ++failures;
    EXPECT_TRUE(FAILED(hr)) << failAt;
    EXPECT_THAT(world.Differences(), IsEmpty()) << failAt;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
