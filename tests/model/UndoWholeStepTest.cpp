// Undo and redo are whole or nothing: a renumbering put back or made again
// that fails at any sibling leaves every sibling as it was, and a step whose
// later action fails (or whose commit fails) takes back what ran before, so
// that memory and the file stand where they stood before the run.
#include "model/UndoActionMove.h"
#include "model/UndoActionRenumber.h"

#include "tests/model/CompletionFixture.h"

#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;

// The tasks of the top level in tree order, as "caption index".
std::vector<std::string> Order(CTodoTree& tree) {
  std::vector<std::string> lines;
  for (int i = 0; i < tree.GetCount(); ++i) {
    const CTodoItem* task = tree.GetAt(i);
    std::string line;
    for (char16_t c : std::u16string(static_cast<LPCTSTR>(task->GetCaption()))) line += static_cast<char>(c);
    lines.push_back(line + " " + std::to_string(task->GetItemIndex()));
  }
  return lines;
}

// Alpha, Bravo, Charlie and Xray at 100 to 103, Xray then moved after
// Alpha: Bravo and Charlie renumbered to make room, as a paste as move
// leaves them. The step holds the renumbering, then the move.
struct PastedWorld : CompletionWorld {
  PastedWorld() {
    CTodoItem* alpha = build.Add(u"Alpha");
    CTodoItem* bravo = build.Add(u"Bravo");
    CTodoItem* charlie = build.Add(u"Charlie");
    CTodoItem* xray = build.Add(u"Xray");
    alpha->SetItemIndex(100);
    bravo->SetItemIndex(2101);
    charlie->SetItemIndex(3101);
    xray->SetItemIndex(1101);
    tree.Remove(xray);
    tree.InsertAt(1, xray);
    store.Import(tree);
    auto step = std::make_unique<CUndoStep>(UndoMove, UndoSubjectTodoItem);
    step->AddAction(new CUndoActionRenumber({{bravo->GetID(), 101, 2101}, {charlie->GetID(), 102, 3101}}));
    step->AddAction(new CUndoActionMove(xray->GetID(), -1, -1, 3, 1, 103, 1101, nullptr, nullptr));
    undo.AddStep(step.release());
  }
  const std::vector<std::string> before{"Alpha 100", "Bravo 101", "Charlie 102", "Xray 103"};
  const std::vector<std::string> after{"Alpha 100", "Xray 1101", "Bravo 2101", "Charlie 3101"};
};

// A put-back and a renumbering again, failing at each sibling in turn: no
// sibling keeps a new index, here or in the file; the run then works.
TEST(UndoRenumberTest, ARunFailingAtAnySiblingLeavesEverySiblingAsItWas) {
  for (const bool redo : {false, true}) {
    for (int failing = 0; failing < 3; ++failing) {
      SCOPED_TRACE(std::string(redo ? "redo" : "undo") + ", sibling " + std::to_string(failing) + " refused");
      CompletionWorld w;
      CTodoItem* alpha = w.build.Add(u"Alpha");
      alpha->SetItemIndex(100);
      const LONG renumbered[] = {2101, 3101, 4101};
      std::vector<CUndoActionRenumber::Entry> entries;
      for (int i = 0; i < 3; ++i) {
        CTodoItem* sibling = w.build.Add(i == 0 ? u"Bravo" : i == 1 ? u"Charlie" : u"Delta");
        sibling->SetItemIndex(renumbered[i]);
        sibling->SetVer(7);
        entries.push_back({sibling->GetID(), 101 + i, renumbered[i]});
      }
      w.store.Import(w.tree);
      CUndoActionRenumber action(entries);
      if (redo) ASSERT_EQ(action.Undo(&w.store, &w.tree, &w.places), S_OK);
      const std::vector<std::string> start = Order(w.tree);
      const std::vector<std::string> target =
          redo ? std::vector<std::string>{"Alpha 100", "Bravo 2101", "Charlie 3101", "Delta 4101"}
               : std::vector<std::string>{"Alpha 100", "Bravo 101", "Charlie 102", "Delta 103"};
      const LONGLONG version = w.tree.GetAt(1)->GetVer();
      w.store.failAt = w.store.writes + failing;
      EXPECT_EQ(redo ? action.Redo(&w.store, &w.tree, &w.places) : action.Undo(&w.store, &w.tree, &w.places),
                E_FAIL);
      EXPECT_EQ(Order(w.tree), start);
      EXPECT_EQ(w.tree.GetAt(1)->GetVer(), version) << "the stamp as it was";
      EXPECT_THAT(w.Differences(), IsEmpty());
      w.store.failAt = -1;
      ASSERT_EQ(redo ? action.Redo(&w.store, &w.tree, &w.places) : action.Undo(&w.store, &w.tree, &w.places), S_OK);
      EXPECT_EQ(Order(w.tree), target);
      EXPECT_THAT(w.Differences(), IsEmpty());
    }
  }
}

// The paste's step undone and redone with a write refused at each of its
// writes: the move done before a refused renumbering goes back too, and
// the order that stood before the run stands, in the tree and in the file.
TEST(UndoWholeStepTest, AStepFailingAtAnyWriteLeavesTheOrderThatStoodBeforeIt) {
  for (const bool redo : {false, true}) {
    int failures = 0;
    for (int failing = 0;; ++failing) {
      SCOPED_TRACE(std::string(redo ? "redo" : "undo") + ", write " + std::to_string(failing) + " refused");
      PastedWorld w;
      ASSERT_EQ(Order(w.tree), w.after);
      if (redo) ASSERT_EQ(w.Undo(), S_OK);
      const std::vector<std::string>& start = redo ? w.before : w.after;
      const std::vector<std::string>& target = redo ? w.after : w.before;
      ASSERT_EQ(Order(w.tree), start);
      w.store.failAt = w.store.writes + failing;
      const int writes = w.store.writes;
      const HRESULT hr = redo ? w.Redo() : w.Undo();
      if (w.store.writes - writes <= failing) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(Order(w.tree), target);
        break;
      }
      ++failures;
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(Order(w.tree), start);
      EXPECT_THAT(w.Differences(), IsEmpty());
      EXPECT_EQ(w.store.begun, w.store.committed) << "one transaction, ended";
      w.store.failAt = -1;
      ASSERT_EQ(redo ? w.Redo() : w.Undo(), S_OK);
      EXPECT_EQ(Order(w.tree), target);
      EXPECT_THAT(w.Differences(), IsEmpty());
    }
    EXPECT_EQ(failures, 3) << "every write of the step";
  }
}

// A commit that fails leaves the file as it was: memory goes back with it,
// and the step can be run again.
TEST(UndoWholeStepTest, AFailedCommitTakesTheWholeStepBack) {
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    PastedWorld w;
    if (redo) ASSERT_EQ(w.Undo(), S_OK);
    const std::vector<std::string> start = Order(w.tree);
    w.store.failCommit = true;
    EXPECT_EQ(redo ? w.Redo() : w.Undo(), E_FAIL);
    EXPECT_EQ(w.store.rolledBack, 1);
    EXPECT_EQ(Order(w.tree), start);
    EXPECT_THAT(w.Differences(), IsEmpty());
    ASSERT_EQ(redo ? w.Redo() : w.Undo(), S_OK);
    EXPECT_EQ(Order(w.tree), redo ? w.after : w.before);
    EXPECT_THAT(w.Differences(), IsEmpty());
  }
}

// What a person sees of a task in memory: where it stands and what it
// holds ("<none>" for a task that is not in the tree).
std::string Held(CTodoTree& tree, LONG id, CUndoTestStore& store) {
  const CTodoItem* task = tree.FindItem(nullptr, id);
  if (task == nullptr) return "<none>";
  std::string text = "parent " + std::to_string(task->GetParentItemID()) + ", index " +
                     std::to_string(task->GetItemIndex()) + ", contexts";
  for (int i = 0; i < task->GetPlaceCount(); ++i) text += " " + std::to_string(task->GetPlace(i)->GetPlaceID());
  text += ", predecessors";
  for (int i = 0; i < task->GetPredecessorCount(); ++i)
    text += " " + std::to_string(task->GetPredecessor(i)->GetLinkedItemID());
  if (task->GetNoteID() > 0) text += ", note " + std::string(store.notes.count(task->GetNoteID()) ? "kept" : "lost");
  if (task->GetReminder() != nullptr) text += ", reminder";
  if (task->GetColorCoding() != nullptr) text += ", colour coding";
  return text;
}

// A deleted task with a context, a predecessor, a note, a reminder and a
// colour coding, brought back and deleted again with a write refused at
// each write in turn: the task comes back whole or not at all.
TEST(UndoWholeStepTest, ATaskComesBackOrGoesWholeOrNotAtAll) {
  for (const bool redo : {false, true}) {
    int failures = 0;
    for (int failing = 0;; ++failing) {
      SCOPED_TRACE(std::string(redo ? "redo" : "undo") + ", write " + std::to_string(failing) + " refused");
      CompletionWorld w;
      CTodoItem* a = w.build.Add(u"A");
      CTodoItem* b = w.build.Add(u"B");
      a->CreateUID();
      CTreeBuilder::Link(a, 7);
      CTreeBuilder::Depend(a, b->GetID());
      a->SetNoteID(w.store.AddNote(u"note"));
      CompletionWorld::AddReminder(a, CompletionWorld::kNow + 1);
      CompletionWorld::AddColorCoding(a);
      w.store.Import(w.tree);
      const LONG id = a->GetID();
      const std::string whole = Held(w.tree, id, w.store);
      auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
      ASSERT_EQ(w.tree.DeleteItem(a, TRUE, step.get()), S_OK);
      w.tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
      w.undo.AddStep(step.release());
      if (redo) ASSERT_EQ(w.Undo(), S_OK);
      const std::string start = redo ? whole : "<none>";
      ASSERT_EQ(Held(w.tree, id, w.store), start);
      w.store.failAt = w.store.writes + failing;
      const int writes = w.store.writes;
      const HRESULT hr = redo ? w.Redo() : w.Undo();
      if (w.store.writes - writes <= failing) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(Held(w.tree, id, w.store), redo ? "<none>" : whole);
        break;
      }
      ++failures;
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(Held(w.tree, id, w.store), start);
      EXPECT_THAT(w.Differences(), IsEmpty());
      w.store.failAt = -1;
      ASSERT_EQ(redo ? w.Redo() : w.Undo(), S_OK);
      EXPECT_EQ(Held(w.tree, id, w.store), redo ? "<none>" : whole);
      EXPECT_THAT(w.Differences(), IsEmpty());
    }
    EXPECT_GT(failures, 3);
  }
}

// A move that gave the moved subtree other contexts, undone and redone with
// a write refused at each write in turn: the task stays where it stood,
// with the contexts it had, or moves with all of them.
TEST(UndoWholeStepTest, AMoveWithItsContextsIsWholeOrNotAtAll) {
  for (const bool redo : {false, true}) {
    int failures = 0;
    for (int failing = 0;; ++failing) {
      SCOPED_TRACE(std::string(redo ? "redo" : "undo") + ", write " + std::to_string(failing) + " refused");
      CompletionWorld w;
      CTodoItem* a = w.build.Add(u"A");
      CTodoItem* b = w.build.Add(u"B");
      CTodoItem* b1 = w.build.Add(u"B1", b);
      CTodoItem* b11 = w.build.Add(u"B11", b1);
      b1->SetItemIndex(200);
      CTreeBuilder::Link(b1, 3);
      CTreeBuilder::Link(b11, 4);
      w.store.Import(w.tree);
      const std::string before = Held(w.tree, b1->GetID(), w.store) + "; " + Held(w.tree, b11->GetID(), w.store);
      // The move: B1 to A, its subtree's contexts made 9.
      auto* saved = new CPlaceListMap;
      auto* applied = new CIntList;
      applied->Add(9);
      b->RemoveChild(b1);
      b1->SetParent(a);
      a->InsertChildAt(0, b1);
      b1->SetParentItemID(a->GetID());
      b1->SetItemIndex(50);
      ASSERT_EQ(w.tree.SetSubtreePlaces(b1, applied, saved, nullptr, &w.store), S_OK);
      w.store.ImportItem(b1);
      const std::string after = Held(w.tree, b1->GetID(), w.store) + "; " + Held(w.tree, b11->GetID(), w.store);
      CUndoActionMove action(b1->GetID(), b->GetID(), a->GetID(), 0, 0, 200, 50, applied, saved);
      const auto held = [&] { return Held(w.tree, b1->GetID(), w.store) + "; " + Held(w.tree, b11->GetID(), w.store); };
      const auto run = [&] { return redo ? action.Redo(&w.store, &w.tree, &w.places) : action.Undo(&w.store, &w.tree, &w.places); };
      if (redo) ASSERT_EQ(action.Undo(&w.store, &w.tree, &w.places), S_OK);
      const std::string& start = redo ? before : after;
      ASSERT_EQ(held(), start);
      w.store.failAt = w.store.writes + failing;
      const int writes = w.store.writes;
      const HRESULT hr = run();
      if (w.store.writes - writes <= failing) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(held(), redo ? after : before);
        break;
      }
      ++failures;
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(held(), start);
      EXPECT_THAT(w.Differences(), IsEmpty());
      w.store.failAt = -1;
      ASSERT_EQ(run(), S_OK);
      EXPECT_EQ(held(), redo ? after : before);
    }
    EXPECT_GT(failures, 2);
  }
}

}  // namespace
