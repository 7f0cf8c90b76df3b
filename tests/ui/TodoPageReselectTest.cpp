// The to-do list keeps the person's place across the rebuilds that commands
// make: the selected task stays selected, and a task that leaves the list
// leaves the selection on the task that took its place.
#include "app/AppMessages.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "resources/include/todo_page.rh"
#include "tests/ui/TodoPageTestSupport.h"

#include <gtest/gtest.h>

namespace vorbel::test {
namespace {

class TodoPageReselectTest : public TodoPageTest {
 protected:
  CString SelectedCaption() {
    const CTodoItem* task = todo_->GetSelectedItem();
    return task != nullptr ? task->GetCaption() : CString(u"(none)");
  }
};

}  // namespace

TEST_F(TodoPageReselectTest, SetTaskDueDateKeepsTheTaskSelected) {
  Task(u"Call the bank");
  CTodoItem* rent = Task(u"Pay the rent");
  Task(u"Write the letter");
  MakeTodoPage();
  SelectTodo(u"Pay the rent");
  SetDueDateInPlace(COleDateTime(2024, 5, 15, 0, 0, 0));
  EXPECT_DOUBLE_EQ(Stored(rent->GetID())->GetDueDateTime().m_dt, COleDateTime(2024, 5, 15, 0, 0, 0).m_dt);
  EXPECT_EQ(SelectedCaption(), CString(u"Pay the rent"));
}

// A due date days ahead starts the task later: the list leaves it out and
// selects, where it stood, the task that took its place, scrolled into view.
TEST_F(TodoPageReselectTest, ATaskThatLeavesTheListLeavesTheSelectionWhereItStood) {
  for (int i = 1; i <= 40; ++i) {
    CString caption;
    caption.Format(u"Task %d", i);
    Task(caption);
  }
  MakeTodoPage();
  SelectTodo(u"Task 30");
  SetDueDateInPlace(COleDateTime(2024, 5, 25, 0, 0, 0));
  EXPECT_EQ(TodoRowOf(u"Task 30"), nullptr) << "starts later";
  EXPECT_EQ(SelectedCaption(), CString(u"Task 31"));
  CRect row;
  ASSERT_NE(todo_->GetTree().GetSelectedItem(), nullptr);
  EXPECT_TRUE(todo_->GetTree().GetItemRect(todo_->GetTree().GetSelectedItem(), &row, TRUE)) << "in view";
  EXPECT_NE(todo_->GetTree().GetFirstVisibleItem(), todo_->GetTree().GetRootItem()) << "not back at the top";
}

// The entries went with their tasks (an undo on another page) and the list
// is built again by a command: the remembered task is selected again.
TEST_F(TodoPageReselectTest, ARebuildAfterTheEntriesWentSelectsTheRememberedTask) {
  Task(u"Call the bank");
  Task(u"Pay the rent");
  Task(u"Write the letter");
  MakeTodoPage();
  SelectTodo(u"Pay the rent");
  todo_->SendMessage(WM_ITEM_DELETED, 0, 0);
  ASSERT_TRUE(TodoRows().empty());
  todo_->SendMessage(WM_COMMAND, ID_TODO_VIEW_BY_CONTEXT);
  Pump();
  EXPECT_EQ(SelectedCaption(), CString(u"Pay the rent"));
}

}  // namespace vorbel::test
