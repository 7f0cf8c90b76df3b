// Undo and redo are whole or nothing: a renumbering put back or made again,
// a task brought back or deleted again and a move with its contexts that
// fail at any write leave everything as it was, and a step whose later
// action fails (or whose commit the file refuses) takes back what ran
// before, so that memory and the file stand where they stood before the
// run.
#include "model/UndoActionMove.h"
#include "model/UndoActionRenumber.h"

#include "platform/base/Utf.h"
#include "tests/model/CompletionFixture.h"
#include "tests/model/ModelTestHelpers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;

std::string Caption(const CTodoItem* task) { return platform::Utf16ToUtf8(Text(task->GetCaption())); }

// The tasks of the top level in tree order, as "caption index".
std::string Order(CTodoTree& tree) {
  std::string lines;
  for (int i = 0; i < tree.GetCount(); ++i) {
    const CTodoItem* task = tree.GetAt(i);
    lines += Caption(task) + " " + std::to_string(task->GetItemIndex()) + "; ";
  }
  return lines;
}

// What a person sees of a task in memory: where it stands and what it
// holds ("<none>" for a task that is not in the tree).
std::string Held(CompletionWorld& w, LONG id) {
  const CTodoItem* task = w.tree.FindItem(nullptr, id);
  if (task == nullptr) return "<none>; ";
  std::string text = Caption(task) + ": parent " + std::to_string(task->GetParentItemID()) + ", index " +
                     std::to_string(task->GetItemIndex()) + ", contexts";
  for (int i = 0; i < task->GetPlaceCount(); ++i) text += " " + std::to_string(task->GetPlace(i)->GetPlaceID());
  text += ", predecessors";
  for (int i = 0; i < task->GetPredecessorCount(); ++i)
    text += " " + std::to_string(task->GetPredecessor(i)->GetLinkedItemID());
  if (task->GetNoteID() > 0) text += w.store.notes.count(task->GetNoteID()) ? ", note" : ", a lost note";
  if (task->GetReminder() != nullptr) text += ", reminder";
  if (task->GetColorCoding() != nullptr) text += ", colour coding";
  if (const CTodoViewIndexItem* entry = w.viewIndexes.Find(id))
    text += ", starred at " + std::to_string(entry->GetItemIndex());
  return text + "; ";
}

// One run (an undo or a redo) as a world sets it up: the run, the state it
// starts from and the one it is to leave, as text.
struct Run {
  std::function<HRESULT()> run;
  std::function<std::string()> state;
  std::string start;
  std::string target;
};

// For each write of the run in turn, a world made anew (its constructor
// sets `run` up) with that write refused (`onward`: that write and every
// later one): the run fails, and the state is its start, memory as the
// file has it; run again, it reaches its target. Answers how many writes
// were refused before a run that met none.
template <class World>
int RefuseEachWrite(bool redo, bool onward = false) {
  int refused = 0;
  for (int failing = 0;; ++failing) {
    SCOPED_TRACE(std::string(redo ? "redo" : "undo") + ", write " + std::to_string(failing) + " refused" +
                 (onward ? " and every later one" : ""));
    World w(redo);
    Run& r = w.run;
    EXPECT_EQ(r.state(), r.start);
    (onward ? w.store.failFrom : w.store.failAt) = w.store.writes + failing;
    const int writes = w.store.writes;
    const HRESULT hr = r.run();
    if (w.store.writes - writes <= failing) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(r.state(), r.target);
      return refused;
    }
    ++refused;
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(r.state(), r.start);
    EXPECT_THAT(w.Differences(), IsEmpty());
    EXPECT_FALSE(w.store.InTransaction()) << "each transaction ended";
    w.store.failAt = w.store.failFrom = -1;
    EXPECT_EQ(r.run(), S_OK);
    EXPECT_EQ(r.state(), r.target);
    EXPECT_THAT(w.Differences(), IsEmpty());
  }
}

// Alpha, then Bravo, Charlie and Delta renumbered from 101-103 to make room
// after Alpha; the renumbering's own action, run alone.
struct RenumberedWorld : CompletionWorld {
  explicit RenumberedWorld(bool redo) {
    build.Add(u"Alpha")->SetItemIndex(100);
    const LONG renumbered[] = {2101, 3101, 4101};
    std::vector<CUndoActionRenumber::Entry> entries;
    for (int i = 0; i < 3; ++i) {
      CTodoItem* sibling = build.Add(i == 0 ? u"Bravo" : i == 1 ? u"Charlie" : u"Delta");
      sibling->SetItemIndex(renumbered[i]);
      entries.push_back({sibling->GetID(), 101 + i, renumbered[i]});
    }
    store.Import(tree);
    action = std::make_unique<CUndoActionRenumber>(entries);
    const std::string before = "Alpha 100; Bravo 101; Charlie 102; Delta 103; ";
    const std::string after = "Alpha 100; Bravo 2101; Charlie 3101; Delta 4101; ";
    if (redo) EXPECT_EQ(action->Undo(&store, &tree, &places), S_OK);
    run = {[this, redo] { return redo ? action->Redo(&store, &tree, &places) : action->Undo(&store, &tree, &places); },
           [this] { return Order(tree); }, redo ? before : after, redo ? after : before};
  }
  std::unique_ptr<CUndoActionRenumber> action;
  Run run;
};

TEST(UndoRenumberTest, ARunFailingAtAnySiblingLeavesEverySiblingAsItWas) {
  EXPECT_EQ(RefuseEachWrite<RenumberedWorld>(false), 3);
  EXPECT_EQ(RefuseEachWrite<RenumberedWorld>(true), 3);
}

// Alpha, Bravo, Charlie and Xray at 100 to 103, Xray then moved after
// Alpha: Bravo and Charlie renumbered to make room, as a paste as move
// leaves them. The step holds the renumbering, then the move.
struct PastedWorld : CompletionWorld {
  explicit PastedWorld(bool redo = false) {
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
    if (redo) EXPECT_EQ(Undo(), S_OK);
    run = {[this, redo] { return redo ? Redo() : Undo(); }, [this] { return Order(tree); }, redo ? before : after,
           redo ? after : before};
  }
  const std::string before = "Alpha 100; Bravo 101; Charlie 102; Xray 103; ";
  const std::string after = "Alpha 100; Xray 1101; Bravo 2101; Charlie 3101; ";
  Run run;
};

// The move done before a refused renumbering goes back too.
TEST(UndoWholeStepTest, AStepFailingAtAnyWriteLeavesTheOrderThatStoodBeforeIt) {
  EXPECT_EQ(RefuseEachWrite<PastedWorld>(false), 3);
  EXPECT_EQ(RefuseEachWrite<PastedWorld>(true), 3);
}

// A deleted task with a context, a predecessor, a note, a reminder and a
// colour coding (Starred: and its place in the starred order, after B's),
// brought back (and deleted again). Without KeepIds the file puts rows that
// come back under new IDs, as SQLite may.
template <bool KeepIds, bool Starred = false>
struct DeletedWorldOf : CompletionWorld {
  explicit DeletedWorldOf(bool redo) {
    store.keepIds = KeepIds;
    CTodoItem* a = build.Add(u"A");
    CTodoItem* b = build.Add(u"B");
    GiveUIDs();
    CTreeBuilder::Link(a, 7);
    CTreeBuilder::Depend(a, b->GetID());
    a->SetNoteID(store.AddNote(u"note"));
    AddReminder(a, kNow + 1);
    AddColorCoding(a);
    store.Import(tree);
    if (Starred) {
      Star(b, 500);
      Star(a, 1000);
    }
    id = a->GetID();
    const std::string whole = Held(*this, id);
    auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
    EXPECT_EQ(tree.DeleteItem(a, TRUE, step.get()), S_OK);
    tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
    undo.AddStep(step.release());
    if (redo) EXPECT_EQ(Undo(), S_OK);
    run = {[this, redo] { return redo ? Redo() : Undo(); },
           [this] { return Held(*this, MapUndoID(UndoRecordTask, id)); }, redo ? whole : "<none>; ",
           redo ? "<none>; " : whole};
  }
  LONG id = 0;
  Run run;
};
using DeletedWorld = DeletedWorldOf<true>;
using DeletedWorldNewIds = DeletedWorldOf<false>;
using StarredDeletedWorld = DeletedWorldOf<true, true>;
using StarredDeletedWorldNewIds = DeletedWorldOf<false, true>;

TEST(UndoWholeStepTest, ATaskComesBackOrGoesWholeOrNotAtAll) {
  EXPECT_GT(RefuseEachWrite<DeletedWorld>(false), 3);
  EXPECT_GT(RefuseEachWrite<DeletedWorld>(true), 0);
  EXPECT_GT(RefuseEachWrite<DeletedWorldNewIds>(false), 3);
  EXPECT_GT(RefuseEachWrite<DeletedWorldNewIds>(true), 0);
}

// Its place in the starred order with it: put back in memory after a
// refused run, the place takes the file's stamp, not one the file never
// handed out.
TEST(UndoWholeStepTest, AStarredTaskComesBackOrGoesWithItsPlaceAsTheFileHoldsIt) {
  for (const bool redo : {false, true}) {
    EXPECT_GT(RefuseEachWrite<StarredDeletedWorld>(redo), 1);
    EXPECT_GT(RefuseEachWrite<StarredDeletedWorldNewIds>(redo), 1);
    EXPECT_GT(RefuseEachWrite<StarredDeletedWorld>(redo, true), 0);
  }
}

// A file that refuses every write from some point on refuses the run back
// as well: the transaction goes back, and memory with it.
TEST(UndoWholeStepTest, AStepIsWholeOrNotAtAllWhenTheFileRefusesEveryLaterWrite) {
  for (const bool redo : {false, true}) {
    EXPECT_EQ(RefuseEachWrite<PastedWorld>(redo, true), 3);
    EXPECT_GT(RefuseEachWrite<DeletedWorld>(redo, true), 0);
    EXPECT_GT(RefuseEachWrite<DeletedWorldNewIds>(redo, true), 0);
  }
}

// A commit the file refuses leaves it as it was: memory goes back with it,
// without a write (a file that another program reads refuses those too),
// the step stays, and it runs whole once the file takes it.
template <class World>
void RefuseTheCommit(bool held) {
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(std::string(redo ? "redo" : "undo") + (held ? ", file held by a reader" : ", commit refused once"));
    World w(redo);
    (held ? w.store.held : w.store.failCommit) = true;
    const int writes = w.store.writes;
    EXPECT_TRUE(FAILED(w.run.run()));
    EXPECT_EQ(w.run.state(), w.run.start);
    EXPECT_THAT(w.Differences(), IsEmpty());
    EXPECT_FALSE(w.store.InTransaction());
    EXPECT_EQ(w.store.rolledBack, 1);
    EXPECT_EQ(w.store.strayRollbacks, 0) << "nothing rolled back after the refused commit ended its transaction";
    if (held) {
      EXPECT_GT(w.store.writes, writes);
      EXPECT_TRUE(FAILED(w.run.run())) << "still held";
      EXPECT_EQ(w.run.state(), w.run.start);
      EXPECT_THAT(w.Differences(), IsEmpty());
      w.store.held = false;
    }
    ASSERT_EQ(w.run.run(), S_OK);
    EXPECT_EQ(w.run.state(), w.run.target);
    EXPECT_THAT(w.Differences(), IsEmpty());
  }
}

TEST(UndoWholeStepTest, AStepWhoseCommitIsRefusedTakesTheWholeStepBack) {
  for (const bool held : {false, true}) {
    RefuseTheCommit<PastedWorld>(held);
    RefuseTheCommit<DeletedWorld>(held);
    RefuseTheCommit<DeletedWorldNewIds>(held);
    RefuseTheCommit<StarredDeletedWorld>(held);
    RefuseTheCommit<StarredDeletedWorldNewIds>(held);
  }
}

// B1 (with its subtask B11) moved from B to A, the contexts of its subtree
// made 9; the move's own action, run alone.
struct MovedWorld : CompletionWorld {
  explicit MovedWorld(bool redo) {
    CTodoItem* a = build.Add(u"A");
    CTodoItem* b = build.Add(u"B");
    CTodoItem* b1 = build.Add(u"B1", b);
    CTodoItem* b11 = build.Add(u"B11", b1);
    b1->SetItemIndex(200);
    CTreeBuilder::Link(b1, 3);
    CTreeBuilder::Link(b11, 4);
    store.Import(tree);
    const auto held = [this, b1, b11] { return Held(*this, b1->GetID()) + Held(*this, b11->GetID()); };
    const std::string before = held();
    action = MoveToFront(b1, a, 50, 9);
    const std::string after = held();
    if (redo) EXPECT_EQ(action->Undo(&store, &tree, &places), S_OK);
    run = {[this, redo] { return redo ? action->Redo(&store, &tree, &places) : action->Undo(&store, &tree, &places); },
           held, redo ? before : after, redo ? after : before};
  }
  std::unique_ptr<CUndoActionMove> action;
  Run run;
};

TEST(UndoWholeStepTest, AMoveWithItsContextsIsWholeOrNotAtAll) {
  EXPECT_GT(RefuseEachWrite<MovedWorld>(false), 2);
  EXPECT_GT(RefuseEachWrite<MovedWorld>(true), 2);
}

}  // namespace
