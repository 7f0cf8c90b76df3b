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
  // The page on the pictures' file on a screen of that size, in a view.
  void StartOnSampleFile(const ScreenSize& screen, int view) {
    StartScreen(screen.width, screen.height);
    UseFile();
    AddSampleFile();
    MakeTodoPage();
    todo_->SetView(view);
    Pump();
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

// The context selector after the additional toolbar came and went (in the
// menu bar, below the list on the small screen): it keeps its place and its
// size, its arrow on the screen, and its list opens as tall as before. On
// the small screen with the toolbar up the picture shows it open.
TEST_F(TodoPagePictureTest, TheContextSelectorAfterTheToolbar) {
  for (const ScreenSize& screen : kPictureScreens) {
    SCOPED_TRACE(screen.width);
    StartOnSampleFile(screen, TODO_VIEW_BY_CONTEXT);
    CComboBox* selector = todo_->GetContextSelector();
    auto listRect = [&] {
      selector->ShowDropDown(TRUE);
      Pump();
      COMBOBOXINFO info{};
      info.cbSize = sizeof(info);
      ::GetComboBoxInfo(selector->m_hWnd, &info);
      RECT rc{};
      ::GetWindowRect(info.hwndList, &rc);
      return rc;
    };
    CRect field;
    selector->GetWindowRect(&field);
    EXPECT_LE(field.right, screen.width);
    const RECT list = listRect();
    selector->ShowDropDown(FALSE);
    for (const char* step : {"toolbar shown", "toolbar hidden"}) {
      SCOPED_TRACE(step);
      todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
      FitTodoPage();
      CRect now;
      selector->GetWindowRect(&now);
      EXPECT_EQ(now.left, field.left);
      EXPECT_EQ(now.right, field.right);
      EXPECT_EQ(now.Height(), field.Height());
      const RECT again = listRect();
      EXPECT_EQ(again.bottom - again.top, list.bottom - list.top);
      EXPECT_EQ(again.right - again.left, list.right - list.left);
      if (screen.width == 240 && todo_->IsFilterBarVisible()) EXPECT_TRUE(ScreenMatchesPicture(Name("selector_with_toolbar")));
      selector->ShowDropDown(FALSE);
    }
    DestroyTodoPage();
  }
}

// The additional toolbar's date picker shows its whole date and its button on
// every screen, within the strip; on the small screen the "I have:" box
// gives up the room it lacks. Twice, as the strip is laid out again.
TEST_F(TodoPagePictureTest, TheToolbarsDatePickerShowsItsWholeDate) {
  for (const ScreenSize& screen : kPictureScreens) {
    SCOPED_TRACE(screen.width);
    StartOnSampleFile(screen, TODO_VIEW_ACTIVE);
    for (int round = 0; round < 2; ++round) {
      todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
      FitTodoPage();
      ASSERT_TRUE(todo_->IsFilterBarVisible());
      CMyDateTimeCtrl& date = todo_->GetDatePicker();
      CRect rc, time;
      date.GetWindowRect(&rc);
      todo_->GetTimeBox().GetWindowRect(&time);
      HDC dc = ::GetDC(date.m_hWnd);
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(date.SendMessage(WM_GETFONT)));
      SIZE text{};
      ::GetTextExtentPoint32(dc, u"12/31/2024", 10, &text);
      ::SelectObject(dc, old);
      ::ReleaseDC(date.m_hWnd, dc);
      EXPECT_GE(rc.Width(), text.cx + ::GetSystemMetrics(SM_CXVSCROLL) + 4) << "the date is cut";
      EXPECT_LE(rc.right, screen.width) << "the date runs off the screen";
      EXPECT_LE(time.right, rc.left) << "the boxes overlap";
      if (screen.width == 240 && round == 1) EXPECT_TRUE(ScreenMatchesPicture(Name("toolbar")));
      todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
      FitTodoPage();
    }
    DestroyTodoPage();
  }
}

// The "I have:" list shows its entries whole ("1 hour 15 minutes").
TEST_F(TodoPagePictureTest, TheAvailableTimeListShowsItsEntriesWhole) {
  AddSampleFile();
  MakeTodoPage();
  todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
  FitTodoPage();
  CMyComboBox& time = todo_->GetTimeBox();
  time.SetCurSel(time.FindStringExact(-1, u"1 hour 15 minutes"));
  time.ShowDropDown(TRUE);
  Pump();
  EXPECT_TRUE(ScreenMatchesPicture(Name("time_list")));
  time.ShowDropDown(FALSE);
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
