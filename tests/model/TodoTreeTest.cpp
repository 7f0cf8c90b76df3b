/*
 * Exercises CTodoTree on a small fixed tree: the two walk orders, lookups, edits of the top-level
 * list, sibling swaps, and the queries and bulk changes that run over a subtree. The fixture
 * builds the tree anew for each test, so a test may change or delete items freely. Record is the
 * visitor that writes a walk down as text, which lets an expected order be compared as one string.
 * Where a walk, search or total takes a null start item, it covers the whole tree.
 */
#include "model/TodoTree.h"

#include "model/TodoViewIndexItems.h"
#include "tests/model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A(A1(A1a), A2), B
class TodoTreeWalkTest : public ::testing::Test {
 public:
  // IDs follow the order of creation: A is 1, A1 is 2, A1a is 3, A2 is 4 and B is 5. The tests use
  // 999 for a task that does not exist.
  void SetUp() override {
    a = build.Add(u"A");
    a1 = build.Add(u"A1", a);
    a1a = build.Add(u"A1a", a1);
    a2 = build.Add(u"A2", a);
    b = build.Add(u"B");
  }
  CTodoTree tree;
  CTreeBuilder build{tree};
  // Plain pointers to items the tree holds; one dangles as soon as a test has its item deleted.
  CTodoItem *a, *a1, *a1a, *a2, *b;
};

struct Visit {
  std::u16string seen;
  // Caption at which the walk is to stop; null lets it run to the end.
  const char16_t* stopAt = nullptr;
};

// Appends "caption:depth" to the text before it looks at stopAt, so the item that stops the walk
// is still recorded. The depth is written as one character, which holds for depths 0 to 9. The 7
// is an arbitrary nonzero value that the walk has to hand back unchanged.
DWORD Record(CTodoTree*, CTodoItem* item, int depth, void* context) {
  auto* visit = static_cast<Visit*>(context);
  if (!visit->seen.empty()) visit->seen += u" ";
  visit->seen += std::u16string(static_cast<LPCTSTR>(item->GetCaption())) + u":" + char16_t(u'0' + depth);
  return visit->stopAt && item->GetCaption() == visit->stopAt ? 7 : 0;
}

TEST_F(TodoTreeWalkTest, WalksInPreOrderAndPostOrder) {
  // The post-order walk takes siblings from last to first, so its result is the exact reverse of
  // the pre-order one. Depth is counted from the start item, which is why A1 has depth 0 when the
  // walk begins there.
  struct Case {
    bool post;
    bool fromA1;
    const char16_t* expected;
  } cases[] = {
      {false, false, u"A:0 A1:1 A1a:2 A2:1 B:0"},
      {false, true, u"A1:0 A1a:1"},
      {true, false, u"B:0 A2:1 A1a:2 A1:1 A:0"},
      {true, true, u"A1a:1 A1:0"},
  };
  for (const Case& c : cases) {
    Visit visit;
    CTodoItem* start = c.fromA1 ? a1 : nullptr;
    DWORD result = c.post ? tree.TraversePostOrder(Record, start, &visit) : tree.TraversePreOrder(Record, start, &visit);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(visit.seen, c.expected) << c.post << c.fromA1;
  }
}

TEST_F(TodoTreeWalkTest, NonzeroVisitorResultStopsTheWalk) {
  Visit pre{u"", u"A1a"};
  EXPECT_EQ(tree.TraversePreOrder(Record, nullptr, &pre), 7u);
  EXPECT_EQ(pre.seen, u"A:0 A1:1 A1a:2");
  Visit post{u"", u"A2"};
  // Going backwards, the walk meets B and then A2, so A1, A1a and A are never reached.
  EXPECT_EQ(tree.TraversePostOrder(Record, nullptr, &post), 7u);
  EXPECT_EQ(post.seen, u"B:0 A2:1");
}

TEST_F(TodoTreeWalkTest, DeleteIfMarkedRemovesMarkedItemsAndTheirSubtrees) {
  a1->SetDeleted(TRUE);
  b->SetDeleted(TRUE);
  // Post-order reaches an item after its children, and later siblings before earlier ones, so a
  // removal does not disturb the items still to be visited. A1a carries no mark but goes with its
  // parent A1.
  tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
  Visit visit;
  tree.TraversePreOrder(Record, nullptr, &visit);
  EXPECT_EQ(visit.seen, u"A:0 A2:1");
}

TEST_F(TodoTreeWalkTest, FindsItemsAndCounts) {
  EXPECT_EQ(tree.FindItem(nullptr, a1a->GetID()), a1a);
  // The start item itself takes part in the search, but a search from A1 does not reach its
  // sibling A2.
  EXPECT_EQ(tree.FindItem(a1, a1->GetID()), a1);
  EXPECT_EQ(tree.FindItem(a1, a2->GetID()), nullptr);
  EXPECT_EQ(tree.FindItem(nullptr, 999), nullptr);
  EXPECT_TRUE(tree.IsInSubtree(a, a1a));
  EXPECT_TRUE(tree.IsInSubtree(a1, a1));
  EXPECT_FALSE(tree.IsInSubtree(a1, a2));
  EXPECT_EQ(tree.GetItemCount(nullptr), 5);
  // The count includes the start item: A, A1, A1a and A2.
  EXPECT_EQ(tree.GetItemCount(a), 4);
  EXPECT_EQ(tree.GetItemCount(a1a), 1);
}

TEST_F(TodoTreeWalkTest, TopLevelListOperations) {
  EXPECT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(tree.GetAt(1), b);
  EXPECT_EQ(tree.GetAt(2), nullptr);
  EXPECT_EQ(tree.GetAt(-1), nullptr);
  EXPECT_EQ(tree.FindIndex(b->GetID()), 1);
  EXPECT_EQ(tree.FindIndex(a1->GetID()), -1);  // not top level
  EXPECT_EQ(tree.GetIndex(a), 0);
  EXPECT_EQ(tree.GetIndex(a1), -1);

  auto* c = new CTodoItem;
  c->SetID(50);
  tree.InsertAt(0, c);
  EXPECT_EQ(tree.GetIndex(c), 0);
  // Remove only unlinks the item, so c can be inserted again below.
  tree.Remove(c);
  tree.InsertAt(7, c);  // outside: appended
  EXPECT_EQ(tree.GetIndex(c), 2);
  // TRUE deletes the item as well, so c must not be used after this.
  tree.RemoveByID(50, TRUE);
  EXPECT_EQ(tree.GetCount(), 2);

  tree.RemoveByID(a->GetID(), FALSE);  // unlinked only
  EXPECT_EQ(tree.GetCount(), 1);
  // The tree no longer holds A, so the test has to free it.
  delete a;
}

TEST_F(TodoTreeWalkTest, SwapsOnlySiblings) {
  tree.SwapItems(a, b);
  EXPECT_EQ(tree.GetAt(0), b);
  EXPECT_EQ(tree.GetAt(1), a);
  // The later sibling may be given first; the result does not depend on the order of the
  // arguments.
  tree.SwapItems(a2, a1);
  EXPECT_EQ(a->GetChild(0), a2);
  EXPECT_EQ(a->GetChild(1), a1);
  tree.SwapItems(a1, b);  // different parents: nothing
  EXPECT_EQ(a->GetChild(1), a1);
  EXPECT_EQ(tree.GetAt(0), b);
}

TEST_F(TodoTreeWalkTest, OpenDescendants) {
  // Every item complete except those named; hiding as given.
  struct Case {
    const char* name;
    bool a1aOpen, a2Open;
    bool a1aHidden;  // HideInToDoThisTask on A1a
    bool a1Hide;     // HideInToDo on A1 (inherited by A1a)
    // With visibleOnly a hidden open task does not count: an open A1a hidden by its own setting
    // gives true without the flag and false with it. With excludeSelf the start item is left out,
    // so an open A1a that has no children gives false.
    BOOL visibleOnly, excludeSelf;
    CTodoItem* TodoTreeWalkTest::*start;
    bool expected;
  } cases[] = {
      {"nothing open", false, false, false, false, FALSE, FALSE, &TodoTreeWalkTest::a, false},
      {"grandchild open", true, false, false, false, FALSE, FALSE, &TodoTreeWalkTest::a, true},
      {"hidden this task, any", true, false, true, false, FALSE, FALSE, &TodoTreeWalkTest::a, true},
      {"hidden this task, visible only", true, false, true, false, TRUE, FALSE, &TodoTreeWalkTest::a, false},
      {"hidden by ancestor, visible only", true, false, false, true, TRUE, FALSE, &TodoTreeWalkTest::a, false},
      {"self open, excluded", true, false, false, false, FALSE, TRUE, &TodoTreeWalkTest::a1a, false},
      {"self open, counted", true, false, false, false, FALSE, FALSE, &TodoTreeWalkTest::a1a, true},
      {"sibling subtree open", false, true, false, false, TRUE, TRUE, &TodoTreeWalkTest::a, true},
  };
  for (const Case& c : cases) {
    // All cases share one tree, so completion and hiding are reset first; otherwise the settings
    // of one row would leak into the next.
    for (CTodoItem* item : {a, a1, a1a, a2, b}) {
      item->SetIsComplete(TRUE);
      item->SetHideInToDo(FALSE);
      item->SetHideInToDoThisTask(FALSE);
    }
    a1a->SetIsComplete(!c.a1aOpen);
    a2->SetIsComplete(!c.a2Open);
    a1a->SetHideInToDoThisTask(c.a1aHidden);
    a1->SetHideInToDo(c.a1Hide);
    EXPECT_EQ(tree.HasOpenDescendant(this->*c.start, c.visibleOnly, c.excludeSelf) != FALSE, c.expected) << c.name;
  }
}

TEST_F(TodoTreeWalkTest, PredecessorsComplete) {
  // B depends on A1 and A2 (or on a task that is not in the tree).
  struct Case {
    const char* name;
    // 0 asks for all predecessors to be complete, 1 is satisfied by a single one.
    LONG oper;
    bool a1Complete, a2Complete;
    // A link to a task that is not in the tree is passed over. Under 0 nothing is then left to
    // block B, so the answer is true; under 1 nothing is found complete, so it is false.
    bool missingLink;
    bool expected;
  } cases[] = {
      {"all complete", 0, true, true, false, true},
      {"one open", 0, true, false, false, false},
      {"any: one complete", 1, false, true, false, true},
      {"any: none complete", 1, false, false, false, false},
      {"only a missing link", 0, false, false, true, true},
      {"any: only a missing link", 1, false, false, true, false},
  };
  for (const Case& c : cases) {
    while (b->GetPredecessorCount() > 0) {
      // RemovePredecessor only unlinks, so the link is deleted here. Without this loop the links
      // of the previous case would still count.
      CTodoLink* link = b->GetPredecessor(0);
      b->RemovePredecessor(link);
      delete link;
    }
    if (c.missingLink) {
      CTreeBuilder::Depend(b, 999);
    } else {
      CTreeBuilder::Depend(b, a1->GetID());
      CTreeBuilder::Depend(b, a2->GetID());
    }
    b->SetDependOper(c.oper);
    a1->SetIsComplete(c.a1Complete);
    a2->SetIsComplete(c.a2Complete);
    EXPECT_EQ(tree.ArePredecessorsComplete(b) != FALSE, c.expected) << c.name;
  }
  EXPECT_TRUE(tree.ArePredecessorsComplete(a));  // no links
}

TEST_F(TodoTreeWalkTest, ContextLinksAcrossTheTree) {
  CTreeBuilder::Link(a1a, 5);
  CTreeBuilder::Link(b, 5);
  CTreeBuilder::Link(b, 6);
  EXPECT_TRUE(tree.IsPlaceUsed(5));
  EXPECT_FALSE(tree.IsPlaceUsed(7));
  tree.ReplacePlaceID(6, 7);
  EXPECT_TRUE(tree.IsPlaceUsed(7));
  EXPECT_FALSE(tree.IsPlaceUsed(6));
  // B keeps its other link, which now points to context 7, so one remains there and none on A1a.
  tree.RemovePlaceLinks(5);
  EXPECT_FALSE(tree.IsPlaceUsed(5));
  EXPECT_EQ(a1a->GetPlaceCount(), 0);
  EXPECT_EQ(b->GetPlaceCount(), 1);
}

TEST_F(TodoTreeWalkTest, RemovesPredecessorLinksToATask) {
  CTreeBuilder::Depend(b, a2->GetID());
  CTreeBuilder::Depend(a1a, a2->GetID());
  CTreeBuilder::Depend(a1a, a->GetID());
  // Only links to A2 itself go; the link from A1a to A2's parent stays.
  tree.RemovePredecessorLinks(a2);
  EXPECT_EQ(b->GetPredecessorCount(), 0);
  ASSERT_EQ(a1a->GetPredecessorCount(), 1);
  EXPECT_EQ(a1a->GetPredecessor(0)->GetLinkedItemID(), a->GetID());
}

TEST_F(TodoTreeWalkTest, ReplacesNoteAndFlagIds) {
  a1a->SetNoteID(4);
  b->SetFlagID(3);
  tree.ReplaceNoteID(4, 40);
  tree.ReplaceFlagID(3, 30);
  EXPECT_EQ(a1a->GetNoteID(), 40);
  EXPECT_EQ(b->GetFlagID(), 30);
}

TEST_F(TodoTreeWalkTest, FillsViewIndexUIDs) {
  a1->SetUID(u"uid-a1");
  CTodoViewIndexItems entries;
  CTodoViewIndexItem entry;
  entry.SetTodoItemID(a1->GetID());
  entries.Add(entry);
  entry.SetTodoItemID(999);
  entries.Add(entry);
  tree.FillViewIndexUIDs(&entries);
  EXPECT_EQ(entries.GetAt(0)->GetUID(), u"uid-a1");
  // No task has ID 999, so that entry keeps its empty UID.
  EXPECT_TRUE(entries.GetAt(1)->IsUIDEmpty());
}

TEST_F(TodoTreeWalkTest, SubtreeTotals) {
  a->SetEstimateMin(1.0);
  a->SetEstimateMax(2.0);
  // A negative estimate is skipped rather than subtracted: the minimum is 1.0 + 0.5 = 1.5.
  a1->SetEstimateMin(-1.0);  // not counted
  a1->SetEffort(100);
  a1a->SetEstimateMin(0.5);
  a1a->SetEstimateMax(0.75);
  a1a->SetIsComplete(TRUE);
  a1a->SetEffort(20);
  double min = 0, max = 0, minDone = 0, maxDone = 0;
  LONGLONG effort = 0, effortDone = 0;
  tree.GetSubtreeTotals(a, &min, &max, &minDone, &maxDone, &effort, &effortDone);
  EXPECT_DOUBLE_EQ(min, 1.5);
  EXPECT_DOUBLE_EQ(max, 2.75);
  EXPECT_DOUBLE_EQ(minDone, 0.5);
  EXPECT_DOUBLE_EQ(maxDone, 0.75);
  // A and A2 were given no effort and count as 50 each. With 100 for A1 and 20 for A1a the sum is
  // 220, and the call for the whole tree adds another 50 for B.
  EXPECT_EQ(effort, 50 + 100 + 20 + 50);
  EXPECT_EQ(effortDone, 20);
  // Totals the caller does not want may be passed as null.
  tree.GetSubtreeTotals(nullptr, nullptr, nullptr, nullptr, nullptr, &effort, nullptr);
  EXPECT_EQ(effort, 50 + 100 + 20 + 50 + 50);
}

}  // namespace
