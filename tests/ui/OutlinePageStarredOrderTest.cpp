// The starred order as the outline page's undoable commands change it: the
// place a star gives and the place of a starred task's completed copy go
// with the undo of their command and come again with its redo, and a
// deleted starred task that the undo brings back under a new ID keeps its
// place; the tree, the order in memory and the file read again agree at
// every step, with no place of a task that is gone.
#include "model/TodoViewIndexItems.h"
#include "resources/include/outline_editing.rh"
#include "resources/include/outline_page.rh"
#include "tests/ui/OutlineFileTestSupport.h"
#include "tests/ui/StarredOrderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

using Order = StarredOrder;

class OutlinePageStarredOrderTest : public OutlineFileTest {
 protected:
  void SetUp() override {
    OutlineFileTest::SetUp();
    context_->SetViewIndexes(std::make_unique<CTodoViewIndexItems>());
  }
  // Starred, with its place saved.
  void Star(CTodoItem* task, LONG position) {
    task->SetStarred(TRUE);
    Save(task);
    SaveStarredPlace(store_, *context_->GetViewIndexItems(), *task, position);
  }
  void TapStar(LPCTSTR caption) {
    page_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(RowOf(caption)), 0);
    Pump();
  }
  // The order in memory and in the file; the tree, the rows and the file agree.
  void ExpectOrder(const Order& order, const std::string& where) {
    EXPECT_EQ(StarredOrderLines(*context_->GetViewIndexItems(), *tree_), order) << where;
    EXPECT_EQ(StarredOrderInFile(path_), order) << where;
    ExpectInStep(where);
  }
};

TEST_F(OutlinePageStarredOrderTest, TheUndoOfAStarTakesItsNewPlaceOutAndTheRedoPutsItBack) {
  Star(Stored(u"Pay the rent"), 500);
  Stored(u"Read the contract");
  MakePage();
  const Order before{"Pay the rent 500"};
  TapStar(u"Read the contract");
  const Order starred{"Pay the rent 500", "Read the contract 1000"};
  ExpectOrder(starred, "starred");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Undo();
    EXPECT_FALSE(Find(u"Read the contract")->GetStarred());
    ExpectOrder(before, "undone");
    Redo();
    EXPECT_TRUE(Find(u"Read the contract")->GetStarred());
    ExpectOrder(starred, "redone");
  }
}

TEST_F(OutlinePageStarredOrderTest, TheUndoOfAStarredRecurringCompletionTakesTheCopysPlaceOutAndTheRedoPutsItBack) {
  CTodoItem* plants = Stored(u"Water the plants");
  const DATE due = COleDateTime(2026, 12, 20, 9, 0, 0).m_dt;
  plants->SetDueDateTime(COleDateTime(due));
  TaskBuilder::Daily(plants, due);
  Save(plants);
  Star(plants, 500);
  Star(Stored(u"Book the flights"), 1000);
  MakePage();
  const Order before{"Water the plants 500", "Book the flights 1000"};
  ExpectOrder(before, "before");

  Select(u"Water the plants");
  Command(ID_OUTLINE_TOGGLE_TASK);
  ASSERT_EQ(tree_->GetCount(), 3) << "the completed copy";
  const Order after{"Water the plants 500", "Book the flights 1000", "Water the plants (done) 1500"};
  ExpectOrder(after, "completed");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Undo();
    EXPECT_EQ(tree_->GetCount(), 2);
    ExpectOrder(before, "undone");
    Redo();
    EXPECT_EQ(tree_->GetCount(), 3);
    ExpectOrder(after, "redone");
  }
}

// A task comes back under a new ID when another task took its old one (a
// task added since, not on this page, was given the freed last ID): its
// place goes along, in memory and in the file.
TEST_F(OutlinePageStarredOrderTest, ADeletedStarredTaskBroughtBackUnderANewIDKeepsItsPlace) {
  Star(Stored(u"Book the flights"), 1000);
  CTodoItem* rent = Stored(u"Pay the rent");
  Star(rent, 500);
  const LONG rentId = rent->GetID();
  MakePage();
  const Order before{"Pay the rent 500", "Book the flights 1000"};
  Select(u"Pay the rent");
  Command(ID_OUTLINE_DELETE_TASK);
  ASSERT_EQ(Find(u"Pay the rent"), nullptr);
  ASSERT_EQ(Stored(u"Water the plants")->GetID(), rentId);
  DestroyPage();
  MakePage();
  Undo();
  ASSERT_NE(Find(u"Pay the rent"), nullptr);
  ASSERT_NE(Find(u"Pay the rent")->GetID(), rentId) << "the case this test is about";
  ExpectOrder(before, "undone");
  Redo();
  EXPECT_EQ(Find(u"Pay the rent"), nullptr);
  Undo();
  ExpectOrder(before, "undone again");
}

}  // namespace
