// A task moved on the outline page (cut, then pasted elsewhere) lives on,
// but the to-do list's rows of it stand at its old place: the hidden to-do
// page lets go of them as the paste is made, and lists the task where it is
// now once it is shown again.
#include "tests/ui/TodoPageTestSupport.h"

#include <gtest/gtest.h>

namespace vorbel::test {
namespace {

using List = std::vector<std::u16string>;

class TodoPageMovedTaskTest : public TodoPageTest {};

TEST_F(TodoPageMovedTaskTest, APasteThatMovesATaskTakesItsRowsFromTheHiddenTodoList) {
  auto project = [this](LPCTSTR caption, LONG importance) {
    CTodoItem* task = Task(caption, nullptr, importance);
    task->SetIsProject(TRUE);
    Save(task);
    return task;
  };
  CTodoItem* home = project(u"Home", 100);
  Task(u"Report", project(u"Work", 150));
  Task(u"Paint the wall", home);
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_PROJECT);
  ASSERT_EQ(TodoRows(), (List{u"#Project: Work", u"  Report", u"#Project: Home", u"  Paint the wall"}));

  // The outline page comes in front of the to-do page.
  todo_->ShowWindow(SW_HIDE);
  MakePage();
  Select(u"Report");
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_CUT_TASK);
  Select(u"Home");
  page_->SendMessage(WM_COMMAND, ID_OUTLINE_PASTE_CHILD);
  Pump();
  ASSERT_EQ(home->GetChildCount(), 2) << "moved";
  EXPECT_EQ(TodoRows(), List{}) << "no row at the task's old place";

  todo_->ShowWindow(SW_SHOW);
  todo_->SendMessage(WM_SETFOCUS);
  Pump();
  EXPECT_EQ(TodoRows(), (List{u"#Project: (none)", u"  Work", u"#Project: Home", u"  Report", u"  Paint the wall"}));
}

}  // namespace
}  // namespace vorbel::test
