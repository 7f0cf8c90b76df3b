// How the to-do list page looks: the pictures' file of about thirty tasks
// grouped by context and by project, flat, with the context selector open,
// with the additional toolbar, and on a landscape screen. The pictures are
// tests/fixtures/ui/todo_*.png (VORBEL_UPDATE_FIXTURES=1 rewrites them); the
// page sits above its menu bar as in the main window, on Wednesday 15 May
// 2024, 10:00.
#include "tests/ui/TodoPageTestSupport.h"

#include "resources/include/todo_page.rh"
#include "tests/support/Picture.h"

#include <gtest/gtest.h>

#include <string>

namespace vorbel::test {
namespace {

class TodoPagePictureTest : public TodoPageTest {
 protected:
  std::string Name(const std::string& what) const {
    return "ui/todo_" + what + "_" + std::to_string(width_) + "x" + std::to_string(height_) + ".png";
  }
};

TEST_F(TodoPagePictureTest, GroupedAndFlat) {
  AddSampleFile();
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_CONTEXT);
  Pump();
  SelectTodo(u"Write the first draft");
  EXPECT_TRUE(ScreenMatchesPicture(Name("by_context")));
  todo_->SetView(TODO_VIEW_BY_PROJECT);
  Pump();
  EXPECT_TRUE(ScreenMatchesPicture(Name("by_project")));
  todo_->SetView(TODO_VIEW_ACTIVE);
  todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
  FitTodoPage();
  EXPECT_TRUE(ScreenMatchesPicture(Name("active_with_toolbar")));
}

TEST_F(TodoPagePictureTest, TheContextSelectorOpen) {
  AddSampleFile();
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_CONTEXT);
  Pump();
  todo_->GetContextSelector()->ShowDropDown(TRUE);
  Pump();
  EXPECT_TRUE(ScreenMatchesPicture(Name("selector")));
  todo_->GetContextSelector()->ShowDropDown(FALSE);
}

TEST_F(TodoPagePictureTest, Landscape) {
  StartScreen(640, 480);
  UseFile();
  AddSampleFile();
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_PROJECT);
  Pump();
  SelectTodo(u"Collect the figures");
  EXPECT_TRUE(ScreenMatchesPicture(Name("by_project")));
}

}  // namespace
}  // namespace vorbel::test
