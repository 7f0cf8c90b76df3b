/*
 * Checks the list row as a plain holder that copies its text and collects display handles, but
 * only points at its task.
 */
#include "model/TodoItem.h"
#include "model/TodoListRow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TodoListRow, KeepsItsFieldsAndACopyOfTheText) {
  CTodoItem task;
  std::u16string caption = u"Errands";
  CTodoListRow row(&task, TODOLIST_ROW_PROJECT_GROUP, 17, caption.c_str(), 120);
  // Changing the source shows that the text was copied; a kept pointer would now read "Xrrands".
  caption[0] = u'X';
  EXPECT_EQ(row.GetTodoItem(), &task);
  EXPECT_EQ(row.GetRowType(), TODOLIST_ROW_PROJECT_GROUP);
  EXPECT_EQ(row.GetGroupID(), 17);
  EXPECT_EQ(row.GetGroupOrder(), 120);
  ASSERT_NE(row.GetText(), nullptr);
  EXPECT_EQ(std::u16string(row.GetText()), u"Errands");
  EXPECT_TRUE(row.GetDisplayHandles().empty());
}

TEST(TodoListRow, NullTextStaysNullAndEmptyTextIsKept) {
  CTodoListRow header(nullptr, TODOLIST_ROW_PLACE_GROUP, 3, nullptr, -1);
  EXPECT_EQ(header.GetText(), nullptr);
  EXPECT_EQ(header.GetTodoItem(), nullptr);
  CTodoListRow item(nullptr, TODOLIST_ROW_ITEM, -1, u"", -1);
  // Empty text gives a pointer to a terminator, so only null means that there is no text.
  ASSERT_NE(item.GetText(), nullptr);
  EXPECT_EQ(item.GetText()[0], 0);
}

TEST(TodoListRow, DeletingTheRowLeavesTheTaskAlone) {
  auto task = std::make_unique<CTodoItem>();
  task->SetCaption(u"Stays");
  auto row = std::make_unique<CTodoListRow>(task.get(), TODOLIST_ROW_ITEM, -1, u"", -1);
  row->GetDisplayHandles().push_back(5);
  row->GetDisplayHandles().push_back(9);
  EXPECT_EQ(row->GetDisplayHandles().size(), 2u);
  // Had the row deleted the task, the next check would read freed memory.
  row.reset();
  EXPECT_EQ(task->GetCaption(), CString(u"Stays"));
}

}  // namespace
