// The to-do page's starred order as commands change it: the place a star
// gives and the place of a starred task's completed copy go with the undo
// of their command and come again with its redo, on the page, in memory and
// in the file read again.
#include "tests/ui/TodoPageTestSupport.h"

#include "model/RecurrencePattern.h"
#include "model/UndoManager.h"
#include "platform/base/Utf.h"
#include "platform/system/Path.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "storage/DatabaseConfig.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

using List = std::vector<std::u16string>;
using Order = std::vector<std::string>;

class TodoPageStarredOrderTest : public TodoPageTest {
 protected:
  void UndoLast() {
    todo_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    Pump();
  }
  void RedoLast() {
    todo_->SendMessage(WM_COMMAND, ID_EDIT_REDO);
    Pump();
  }
  // "caption position" per entry, a completed task's caption marked "(done)",
  // an entry of no task "<no task>": of the list in memory, in its order...
  Order MemoryOrder() {
    return Lines(*context_->GetViewIndexItems(), *tree_);
  }
  // ... and of the file, read again by a store of its own.
  Order FileOrder() {
    CSQLiteDataProvider reader;
    const std::u16string path = platform::PlatformPath(TempDir() / file_);
    if (reader.Open(path.c_str(), u"", u"", -1, FALSE) != S_OK) return {"<cannot open>"};
    CTodoTree tree;
    tree.SetAutoDelete(TRUE);
    CTodoViewIndexItems entries;
    if (reader.GetTodoItemList(&tree) != S_OK || reader.GetViewIndexes(1, &entries) != S_OK) return {"<cannot read>"};
    return Lines(entries, tree);
  }
  // By position; tied ones by caption.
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
  // Starts again with a new, empty file (and tree).
  void StartWithNewFile(const std::string& name) {
    DestroyTodoPage();
    context_->SetDataProvider(nullptr);
    store_.Close();
    StartScreen(width_, height_);
    file_ = name + ".vbd";
    std::replace(file_.begin(), file_.end(), ' ', '_');
    const std::u16string path = platform::PlatformPath(TempDir() / file_);
    ASSERT_EQ(store_.CreateDatabase(path.c_str(), u"", u""), S_OK);
    ASSERT_EQ(store_.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
    UseFile();
  }
  // The page, memory and the file show this order.
  void ExpectOrder(const Order& order, const List& rows, const std::string& where) {
    EXPECT_EQ(MemoryOrder(), order) << where;
    EXPECT_EQ(FileOrder(), order) << where;
    EXPECT_EQ(TodoRows(), rows) << where;
  }

  std::string file_ = "Todo.vbd";
};

// Starring a task gives it the place after the last; the undo takes the
// place out with the star, and the redo gives both back.
TEST_F(TodoPageStarredOrderTest, TheUndoOfAStarTakesItsNewPlaceOutAndTheRedoPutsItBack) {
  Star(Task(u"Pay the rent"), 500);
  Task(u"Book the flights");
  MakeTodoPage();
  todo_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(TodoRowOf(u"Book the flights")));
  Pump();
  todo_->SetView(TODO_VIEW_STARRED);
  const Order starred{"Pay the rent 500", "Book the flights 1000"};
  ExpectOrder(starred, {u"Pay the rent", u"Book the flights"}, "starred");

  UndoLast();
  ExpectOrder({"Pay the rent 500"}, {u"Pay the rent"}, "undone");
  RedoLast();
  ExpectOrder(starred, {u"Pay the rent", u"Book the flights"}, "redone");

  // Taking the star away keeps the place; its undo leaves it so.
  todo_->SetView(TODO_VIEW_ACTIVE);
  todo_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(TodoRowOf(u"Book the flights")));
  Pump();
  EXPECT_EQ(MemoryOrder(), starred);
  UndoLast();
  todo_->SetView(TODO_VIEW_STARRED);
  ExpectOrder(starred, {u"Pay the rent", u"Book the flights"}, "unstar undone");
}

// A starred recurring task completed in the Starred view leaves a starred
// completed copy, placed last; the undo takes the copy and its place out
// (no place of a task that is gone stays, here or in the file), the redo
// brings both back, the copy under the new ID the file gives it.
TEST_F(TodoPageStarredOrderTest, TheUndoOfAStarredRecurringCompletionTakesTheCopysPlaceOutAndTheRedoPutsItBack) {
  CTodoItem* plants = Task(u"Water the plants");
  const DATE due = kToday + 9.0 / 24;
  plants->SetDueDateTime(COleDateTime(due));
  TaskBuilder::Daily(plants, due);
  Save(plants);
  Star(plants, 500);
  Star(Task(u"Book the flights"), 1000);
  context_->GetDatabaseConfig()->SetTodoAutoUpdate(TRUE);
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_STARRED);
  const Order before{"Water the plants 500", "Book the flights 1000"};
  const List rowsBefore{u"Water the plants", u"Book the flights"};
  ExpectOrder(before, rowsBefore, "before");

  ASSERT_EQ(todo_->ToggleItemComplete(TodoRowOf(u"Water the plants")), S_OK);
  Pump();
  ASSERT_EQ(tree_->GetCount(), 3) << "the completed copy";
  const Order after{"Water the plants 500", "Book the flights 1000", "Water the plants (done) 1500"};
  const List rowsAfter{u"Water the plants", u"Book the flights", u"Water the plants"};
  ExpectOrder(after, rowsAfter, "completed");

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    UndoLast();
    EXPECT_EQ(tree_->GetCount(), 2);
    ExpectOrder(before, rowsBefore, "undone");
    RedoLast();
    EXPECT_EQ(tree_->GetCount(), 3);
    ExpectOrder(after, rowsAfter, "redone");
  }
}

// The undo made on the outline takes away the completed copy that the to-do
// page lists: the to-do page shows what is left when it comes back.
TEST_F(TodoPageStarredOrderTest, AnUndoOnTheOutlineLeavesTheToDoPageNoRowOfTheCopy) {
  CTodoItem* plants = Task(u"Water the plants");
  const DATE due = kToday + 9.0 / 24;
  plants->SetDueDateTime(COleDateTime(due));
  TaskBuilder::Daily(plants, due);
  Save(plants);
  Star(plants, 500);
  MakePage();
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_STARRED);
  ASSERT_EQ(todo_->ToggleItemComplete(TodoRowOf(u"Water the plants")), S_OK);
  Pump();
  ASSERT_EQ(TodoRows(), (List{u"Water the plants", u"Water the plants"}));
  page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
  Pump();
  todo_->SendMessage(WM_SETFOCUS);
  Pump();
  ExpectOrder({"Water the plants 500"}, {u"Water the plants"}, "undone on the outline");
}

}  // namespace
}  // namespace vorbel::test
