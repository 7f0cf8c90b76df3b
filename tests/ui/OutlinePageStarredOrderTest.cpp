// The starred order as the outline page's undoable commands change it: the
// place a star gives and the place of a starred task's completed copy go
// with the undo of their command and come again with its redo, and a
// deleted starred task that the undo brings back under a new ID keeps its
// place; the tree, the order in memory and the file read again agree at
// every step, with no place of a task that is gone.
#include "model/TodoViewIndexItems.h"
#include "platform/base/Utf.h"
#include "resources/include/outline_editing.rh"
#include "resources/include/outline_page.rh"
#include "tests/ui/OutlineFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace vorbel::test;

namespace {

using Order = std::vector<std::string>;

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
    CTodoViewIndexItem entry;
    entry.SetViewID(1);
    entry.SetTodoItemID(task->GetID());
    entry.SetUID(task->GetUID());
    entry.SetItemIndex(position);
    ASSERT_EQ(store_.SaveViewIndex(&entry), S_OK);
    context_->GetViewIndexItems()->Add(entry);
  }
  void TapStar(LPCTSTR caption) {
    page_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(RowOf(caption)), 0);
    Pump();
  }
  // "caption position" per place, by position, a completed task's caption
  // marked "(done)" and a place of no task "<no task>".
  static Order Lines(CTodoViewIndexItems& entries, CTodoTree& tree) {
    std::vector<std::pair<LONG, std::string>> lines;
    for (int i = 0; i < entries.GetCount(); ++i) {
      const CTodoViewIndexItem* entry = entries.GetAt(i);
      const CTodoItem* task = tree.FindItem(nullptr, entry->GetTodoItemID());
      std::string line =
          task == nullptr ? "<no task>" : platform::Utf16ToUtf8(static_cast<LPCTSTR>(task->GetCaption()));
      if (task != nullptr && task->GetIsComplete()) line += " (done)";
      lines.emplace_back(entry->GetItemIndex(), line + " " + std::to_string(entry->GetItemIndex()));
    }
    std::sort(lines.begin(), lines.end());
    Order order;
    for (auto& [position, line] : lines) order.push_back(std::move(line));
    return order;
  }
  Order FileOrder() {
    CSQLiteDataProvider reader;
    if (reader.Open(path_.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return {"<cannot open>"};
    CTodoTree tree;
    CTodoViewIndexItems entries;
    if (reader.GetTodoItemList(&tree) != S_OK || reader.GetViewIndexes(1, &entries) != S_OK) return {"<cannot read>"};
    return Lines(entries, tree);
  }
  // The order in memory and in the file; the tree, the rows and the file agree.
  void ExpectOrder(const Order& order, const std::string& where) {
    EXPECT_EQ(Lines(*context_->GetViewIndexItems(), *tree_), order) << where;
    EXPECT_EQ(FileOrder(), order) << where;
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

// The file gives a task its row back under a new ID when another row came
// after it: its place goes along, in memory and in the file.
TEST_F(OutlinePageStarredOrderTest, ADeletedStarredTaskBroughtBackUnderANewIDKeepsItsPlace) {
  CTodoItem* rent = Stored(u"Pay the rent");
  Star(rent, 500);
  Star(Stored(u"Book the flights"), 1000);
  const LONG rentId = rent->GetID();
  MakePage();
  const Order before{"Pay the rent 500", "Book the flights 1000"};
  Select(u"Pay the rent");
  Command(ID_OUTLINE_DELETE_TASK);
  ASSERT_EQ(Find(u"Pay the rent"), nullptr);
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
