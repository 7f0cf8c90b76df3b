// After the to-do list's own completion or delete the rows stay where they
// showed, and the selection is a row the person sees: the next task, selected
// in the stead of the one that left, when it shows whole, else the row shown
// nearest the place of the one that left. Toggle Task then acts on a task on
// the screen, never on one the list scrolled away from (siblings whose order
// follows how many of them are open sort elsewhere as one of them leaves).
#include "app/AppMessages.h"
#include "platform/gui/controls/ControlMessages.h"
#include "resources/include/todo_page.rh"
#include "tests/ui/ShownRowsTestSupport.h"
#include "tests/ui/TodoPageTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorbel::test {

// Named: the unity build puts this file beside others with helpers of the same names.
namespace shown_selection {

// How the task leaves the list.
enum class Leave { kBoxTapped, kToggleTask, kDelete };

const char* Name(Leave how) {
  switch (how) {
    case Leave::kBoxTapped: return "box tapped";
    case Leave::kToggleTask: return "Toggle Task";
    case Leave::kDelete: return "Delete";
  }
  return "?";
}

// Where the list shows when the task leaves.
enum class Where { kMiddle, kEnd };

class TodoPageSelectsAShownRowTest : public TodoPageTest {
 protected:
  CMyTreeCtrl& Tree() { return todo_->GetTree(); }
  std::vector<ShownRow> Shown() { return ShownTreeRows(*todo_, Tree()); }
  HTREEITEM ShownEntry(size_t index) { return ShownTreeRow(Tree(), index); }

  // `parents` tasks "Task 0000".. with `subtasks` subtasks ".01".. each.
  void AddFamilies(int parents, int subtasks) {
    ASSERT_EQ(store_.BeginTransaction(), S_OK);
    for (int i = 0; i < parents; ++i) {
      CString caption;
      caption.Format(u"Task %04d", i);
      CTodoItem* parent = Task(caption);
      for (int j = 1; j <= subtasks; ++j) {
        caption.Format(u"Task %04d.%02d", i, j);
        Task(caption, parent);
      }
    }
    ASSERT_EQ(store_.CommitTransaction(), S_OK);
  }

  // The selected entry shows whole in the list's client area and is a task's.
  ::testing::AssertionResult SelectionShows() {
    const HTREEITEM selected = Tree().GetSelectedItem();
    if (selected == nullptr) return ::testing::AssertionFailure() << "nothing selected";
    const CTodoItem* task = todo_->GetEntryTask(selected);
    if (task == nullptr) return ::testing::AssertionFailure() << "a header selected";
    CRect client, row;
    Tree().GetClientRect(&client);
    if (!Tree().GetItemRect(selected, &row, FALSE))
      return ::testing::AssertionFailure() << "the selected task's row is not shown";
    if (row.top < client.top || row.bottom > client.bottom) {
      return ::testing::AssertionFailure() << "the selected task is off screen: its row "
                                           << ::testing::PrintToString(row) << ", the list "
                                           << ::testing::PrintToString(client);
    }
    return ::testing::AssertionSuccess();
  }

  // The task of the shown row `index` leaves the list `how`.
  void MakeLeave(size_t index, Leave how) {
    const HTREEITEM entry = ShownEntry(index);
    CTodoItem* task = todo_->GetEntryTask(entry);
    ASSERT_NE(task, nullptr);
    const LONG id = task->GetID();
    CRect text;
    ASSERT_TRUE(Tree().GetItemRect(entry, &text, TRUE));
    if (how != Leave::kBoxTapped) {
      Tree().SelectItem(entry);
      Pump();
    }
    switch (how) {
      case Leave::kBoxTapped: {
        const int box = IsVGAScreen() ? 32 : 16;
        ui_test::Tap(ui_test::ScreenPoint(Tree().m_hWnd, text.left - box / 2, text.CenterPoint().y));
        Pump();
        ASSERT_TRUE(task->GetIsComplete()) << "the tap missed the box";
        break;
      }
      case Leave::kToggleTask:
        todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_TASK);
        Pump();
        ASSERT_TRUE(task->GetIsComplete());
        break;
      case Leave::kDelete: {
        using Answer = std::optional<platform::DialogAnswer>;
        platform::ScopedDialogAutoAnswer yes(
            [](const platform::DialogQuestion&) -> Answer { return platform::DialogAnswer{IDYES, {}, 0}; });
        todo_->SendMessage(WM_COMMAND, ID_TODO_DELETE_TASK);
        Pump();
        ASSERT_EQ(tree_->FindItem(nullptr, id), nullptr) << "not deleted";
        break;
      }
    }
  }

  // Toggle Task completes the task of the row that shows selected.
  void ExpectToggleActsOnTheShownSelection() {
    const HTREEITEM selected = Tree().GetSelectedItem();
    ASSERT_TRUE(SelectionShows());
    CTodoItem* task = todo_->GetEntryTask(selected);
    todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_TASK);
    Pump();
    EXPECT_TRUE(task->GetIsComplete()) << "Toggle acted on another task";
    EXPECT_TRUE(SelectionShows());
  }
};

// Each task of a file has five subtasks whose order follows how many of
// them are open: the first subtask shown below another task's leaves the
// list (its box tapped, Toggle Task, Delete), and its next sibling, which
// took its place, sorts elsewhere. The rows above stay, the selection is the
// row shown in the place, in the middle of the list and at its end, and
// Toggle Task then completes that row's task.
TEST_F(TodoPageSelectsAShownRowTest, ASiblingThatSortsAwayIsNotSelectedOffScreen) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Sort away " + size));
    AddFamilies(20, 5);
    MakeTodoPage();
    const struct {
      Where where;
      Leave how;
    } cases[] = {{Where::kMiddle, Leave::kBoxTapped},
                 {Where::kMiddle, Leave::kDelete},
                 {Where::kEnd, Leave::kToggleTask},
                 {Where::kEnd, Leave::kDelete}};
    for (const auto& [where, how] : cases) {
      SCOPED_TRACE(size + ", " + Name(how) + (where == Where::kEnd ? ", at the end" : ", in the middle"));
      if (where == Where::kEnd) {
        Tree().SetFocus();
        Tree().SendMessage(WM_KEYDOWN, VK_END, 0);
      } else {
        int rows = 0;
        for (HTREEITEM e = Tree().GetRootItem(); e != nullptr; e = Tree().GetNextVisibleItem(e)) ++rows;
        Tree().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, rows / 2));
      }
      Pump();
      const std::vector<ShownRow> before = Shown();
      size_t left = 0;
      for (size_t i = 1; i + 1 < before.size() && left == 0; ++i)
        if (before[i].text.ends_with(u".01")) left = i;
      ASSERT_GT(left, 0u) << "no first subtask below the top row";
      ASSERT_NO_FATAL_FAILURE(MakeLeave(left, how));
      const std::vector<ShownRow> after = Shown();
      ASSERT_GE(after.size(), left);
      if (where == Where::kMiddle) {
        EXPECT_EQ(std::vector<ShownRow>(after.begin(), after.begin() + static_cast<long>(left)),
                  std::vector<ShownRow>(before.begin(), before.begin() + static_cast<long>(left)))
            << "the rows above moved";
      }
      ASSERT_TRUE(SelectionShows());
      // At the end the rows above came down into the place.
      CRect selected;
      ASSERT_TRUE(Tree().GetItemRect(Tree().GetSelectedItem(), &selected, FALSE));
      EXPECT_EQ(selected.top, before[left].top) << "not the row shown where the one that left showed";
    }
    ASSERT_NO_FATAL_FAILURE(ExpectToggleActsOnTheShownSelection());
  }
}

}  // namespace shown_selection

}  // namespace vorbel::test
