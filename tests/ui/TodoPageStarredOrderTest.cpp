// The to-do page's starred order as commands change it: the place a star
// gives and the place of a starred task's completed copy go with the undo
// of their command and come again with its redo; a move in the Starred view
// (up or down between tied places, a drop, Move Completed Down) whose save
// or commit fails says so and leaves every place as it was, on the page, in
// memory and in the file read again.
#include "tests/ui/TodoPageTestSupport.h"

#include "model/UndoManager.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "storage/DatabaseConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {
namespace {

using List = std::vector<std::u16string>;
using Order = StarredOrder;

class TodoPageStarredOrderTest : public TodoPageTest {
 protected:
  // Tasks of those captions, each starred at its place.
  void StarredAt(std::initializer_list<std::pair<LPCTSTR, LONG>> places) {
    for (const auto& [caption, position] : places) Star(Task(caption), position);
  }
  // The page, memory and the file show this order.
  void ExpectOrder(const Order& order, const List& rows, const std::string& where) {
    EXPECT_EQ(MemoryOrder(), order) << where;
    EXPECT_EQ(FileOrder(), order) << where;
    EXPECT_EQ(TodoRows(), rows) << where;
  }
  // A new task made after `after` on the outline, and starred there.
  CTodoItem* NewStarredTask(LPCTSTR after, LPCTSTR caption) {
    Select(after);
    page_->SendMessage(WM_COMMAND, ID_OUTLINE_NEW_TASK);
    Pump();
    CEdit* edit = page_->GetTree().GetEditControl();
    if (edit == nullptr) {
      ADD_FAILURE() << "no caption edit";
      return nullptr;
    }
    edit->SetWindowText(caption);
    page_->GetTree().EndEditLabelNow(FALSE);
    Pump();
    page_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(RowOf(caption)));
    Pump();
    return page_->GetEntryTask(RowOf(caption));
  }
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

// A star whose place cannot be saved is said; the task keeps its star and
// gets no place, in memory or in the file, and the undo takes the star back.
TEST_F(TodoPageStarredOrderTest, AStarWhosePlaceCannotBeSavedIsSaid) {
  Star(Task(u"Pay the rent"), 500);
  CTodoItem* flights = Task(u"Book the flights");
  MakeTodoPage();
  store_.failViewIndexSaveAt = 1;
  const size_t boxes = boxes_.texts.size();
  todo_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(TodoRowOf(u"Book the flights")));
  Pump();
  store_.failViewIndexSaveAt = 0;
  EXPECT_EQ(boxes_.texts.size(), boxes + 1) << "the failure is said";
  EXPECT_TRUE(flights->GetStarred());
  EXPECT_EQ(MemoryOrder(), Order{"Pay the rent 500"});
  EXPECT_EQ(FileOrder(), Order{"Pay the rent 500"});
  UndoLast();
  EXPECT_FALSE(flights->GetStarred());
  EXPECT_EQ(FileOrder(), Order{"Pay the rent 500"});
}

// A starred recurring task completed in the Starred view leaves a starred
// completed copy, placed last; the undo takes the copy and its place out
// (no place of a task that is gone stays, here or in the file), the redo
// brings both back, the copy under the new ID the file gives it.
TEST_F(TodoPageStarredOrderTest, TheUndoOfAStarredRecurringCompletionTakesTheCopysPlaceOutAndTheRedoPutsItBack) {
  Star(DailyTask(u"Water the plants"), 500);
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
  Star(DailyTask(u"Water the plants"), 500);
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

// Every save of a move in the Starred view, and its commit, made to fail in
// turn: the page says so and every place is as it was, on the page, in
// memory and in the file; the move itself works once nothing fails.
TEST_F(TodoPageStarredOrderTest, AFailedMoveLeavesEveryPlaceAsItWas) {
  struct Case {
    const char* what;
    std::function<void()> build;
    std::function<HRESULT()> move;
    int saves;
    List rowsMoved;
  } cases[] = {
      // Tied places: the one moved and the one after it make room, pushing
      // the task below them.
      {"down between tied places",
       [&] { StarredAt({{u"a", 500}, {u"b", 1000}, {u"c", 1000}, {u"d", 1500}}); },
       [&] {
         const List rows = TodoRows();
         SelectTodo(rows[1].c_str());
         return todo_->SwapStarredRows(FALSE);
       },
       4, {}},
      // No room between a and b: b, c and d are pushed for d.
      {"drop without room",
       [&] { StarredAt({{u"a", 500}, {u"b", 501}, {u"c", 1000}, {u"d", 1500}}); },
       [&] { return todo_->DropStarredRow(TodoRowOf(u"d"), TodoRowOf(u"b")); }, 4,
       {u"a", u"d", u"b", u"c"}},
      {"move completed down",
       [&] {
         for (auto [caption, position] : {std::pair{u"done 1", 500}, {u"done 2", 600}, {u"open", 1000},
                                          {u"later", 1500}, {u"done 3", 2000}}) {
           CTodoItem* task = Task(caption);
           if (caption[0] == u'd') Complete(task, kToday - 1);
           Star(task, position);
         }
       },
       [&] {
         const size_t boxes = boxes_.texts.size();
         todo_->SendMessage(WM_COMMAND, ID_TODO_MOVE_COMPLETED_DOWN);
         Pump();
         return boxes_.texts.size() > boxes ? E_FAIL : S_OK;
       },
       4, {u"open", u"later", u"done 1", u"done 2", u"done 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithNewFile(width_, height_, c.what);
    c.build();
    MakeTodoPage();
    todo_->SetView(TODO_VIEW_STARRED);
    const Order before = MemoryOrder();
    const List rows = TodoRows();
    ASSERT_EQ(FileOrder(), before);
    for (int failing = 1; failing <= c.saves + 1; ++failing) {
      const bool commit = failing > c.saves;
      SCOPED_TRACE(commit ? std::string("the commit fails") : "save " + std::to_string(failing) + " fails");
      if (commit)
        store_.failCommit = true;
      else
        store_.failViewIndexSaveAt = failing;
      const size_t boxes = boxes_.texts.size();
      EXPECT_TRUE(FAILED(c.move()));
      store_.failViewIndexSaveAt = 0;
      store_.failCommit = false;
      EXPECT_EQ(store_.strayRollbacks, 0) << "rolled back again after the refused commit";
      EXPECT_EQ(boxes_.texts.size(), boxes + 1) << "the failure is said";
      ExpectOrder(before, rows, "failed");
      todo_->RebindTodoList();
      EXPECT_EQ(TodoRows(), rows) << "rebuilt";
    }
    ASSERT_EQ(c.move(), S_OK);
    Pump();
    EXPECT_NE(MemoryOrder(), before);
    EXPECT_EQ(FileOrder(), MemoryOrder()) << "moved";
    if (!c.rowsMoved.empty()) EXPECT_EQ(TodoRows(), c.rowsMoved);
  }
}

// A starred task deleted on either page takes its place along: a new task
// that the file gives the deleted task's ID, starred, goes last, on the page
// and in the file. The undo of the delete brings the place back with the
// task, and its redo takes both again.
TEST_F(TodoPageStarredOrderTest, ADeletedTasksPlaceGoesWithItAndComesBackWithItsUndo) {
  const auto command = [](CWnd& page, UINT id) {
    page.SendMessage(WM_COMMAND, id);
    Pump();
  };
  struct Case {
    const char* what;
    std::function<void()> deleteXray;
  } cases[] = {
      {"deleted on the outline",
       [&] {
         Select(u"Xray");
         command(*page_, ID_OUTLINE_DELETE_TASK);
       }},
      {"deleted on the to-do page",
       [&] {
         SelectTodo(u"Xray");
         command(*todo_, ID_TODO_DELETE_TASK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithNewFile(width_, height_, c.what);
    // Yes to the delete's question (after the new screen, which answers its own).
    platform::ScopedDialogAutoAnswer yes([](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
      return platform::DialogAnswer{IDYES, {}, 0};
    });
    CTodoItem* alpha = Task(u"Alpha");
    CTodoItem* bravo = Task(u"Bravo");
    CTodoItem* xray = Task(u"Xray");  // the newest: its ID is the file's largest
    Star(alpha, 500);
    Star(xray, 1000);
    Star(bravo, 1500);
    const LONG xrayId = xray->GetID();
    MakePage();
    MakeTodoPage();
    todo_->SetView(TODO_VIEW_STARRED);
    const auto expectStarred = [&](const Order& order, const List& rows, const std::string& where) {
      todo_->SendMessage(WM_SETFOCUS);
      Pump();
      ExpectOrder(order, rows, where);
    };
    const Order before{"Alpha 500", "Xray 1000", "Bravo 1500"};
    const List rowsBefore{u"Alpha", u"Xray", u"Bravo"};
    const Order deleted{"Alpha 500", "Bravo 1500"};
    const List rowsDeleted{u"Alpha", u"Bravo"};
    expectStarred(before, rowsBefore, "before");

    c.deleteXray();
    expectStarred(deleted, rowsDeleted, "deleted");

    // A new task, made on the outline and starred there.
    const CTodoItem* yankee = NewStarredTask(u"Bravo", u"Yankee");
    ASSERT_NE(yankee, nullptr);
    ASSERT_EQ(yankee->GetID(), xrayId) << "the file gives the new task the deleted one's ID";
    expectStarred({"Alpha 500", "Bravo 1500", "Yankee 2000"}, {u"Alpha", u"Bravo", u"Yankee"}, "new task starred");

    // The star, the new task and the delete undone.
    for (int step = 0; step < 3; ++step) command(*page_, ID_EDIT_UNDO);
    expectStarred(before, rowsBefore, "delete undone");
    command(*page_, ID_EDIT_REDO);
    expectStarred(deleted, rowsDeleted, "delete redone");
    command(*page_, ID_EDIT_UNDO);
    expectStarred(before, rowsBefore, "delete undone again");
  }
}

// A place that a task which is gone left in the file (a file closed before
// its places of no task were cleared away) is no place of the new task that
// gets that task's ID: starred, the new task goes last.
TEST_F(TodoPageStarredOrderTest, APlaceLeftByATaskThatIsGoneIsNotTheNewTasksWithItsID) {
  Star(Task(u"Alpha"), 500);
  Star(Task(u"Bravo"), 1500);
  CTodoItem gone;  // never in the file: the load gives its place no UID
  gone.SetID(tree_->GetAt(1)->GetID() + 1);
  SaveStarredPlace(store_, *starred_, gone, 1000);
  starred_->Sort();
  MakePage();
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_STARRED);
  const CTodoItem* yankee = NewStarredTask(u"Bravo", u"Yankee");
  ASSERT_NE(yankee, nullptr);
  ASSERT_EQ(yankee->GetID(), gone.GetID()) << "the case this test is about";
  todo_->SendMessage(WM_SETFOCUS);
  Pump();
  ExpectOrder({"Alpha 500", "Bravo 1500", "Yankee 2000"}, {u"Alpha", u"Bravo", u"Yankee"}, "starred");
  UndoLast();
  todo_->SendMessage(WM_SETFOCUS);
  Pump();
  ExpectOrder({"Alpha 500", "Bravo 1500"}, {u"Alpha", u"Bravo"}, "star undone");
}

}  // namespace
}  // namespace vorbel::test
