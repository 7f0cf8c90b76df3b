// A reminder dismissed or snoozed in the reminder service reaches the
// program's notify window, which changes the task in memory and tells every
// window under the main window (WM_REMINDER_DISMISSED, WM_REMINDER_UPDATED).
// The outline and the to-do list show the change at once, with no tap: the
// task's bell goes, greys or comes back, as a fresh paint draws it; in the
// outline's Next Alert view the task moves to the header of its new alert or
// leaves the view.
#include "app/AppMessages.h"
#include "model/ReminderItem.h"
#include "tests/ui/ShownRowsTestSupport.h"
#include "tests/ui/TodoPageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

// Named: the unity build puts this file beside others with helpers of the same names.
namespace reminders_elsewhere {

// The bells' gold.
constexpr COLORREF kGold = RGB(245, 190, 20);

enum class Page { kOutline, kTodo };

const char* Name(Page page) { return page == Page::kOutline ? "the outline" : "the to-do list"; }

class PagesShowRemindersChangedElsewhereTest : public TodoPageTest {
 protected:
  // A task with a reminder in `state` at `at`, saved.
  CTodoItem* Reminded(LPCTSTR caption, LONG state, DATE at) {
    CTodoItem* task = Task(caption);
    auto* reminder = new CReminderItem();
    reminder->SetTodoItemID(task->GetID());
    reminder->SetReminderState(state);
    reminder->SetReminderDateTime(at);
    reminder->SetNextAlertDateTime(at);
    EXPECT_EQ(store_.SaveReminder(reminder), S_OK);
    task->SetReminder(std::unique_ptr<CReminderItem>(reminder));
    Save(task);
    return task;
  }

  void Show(Page page) {
    if (page == Page::kOutline)
      MakePage();
    else
      MakeTodoPage();
  }
  CTodoItemPainter& Painter(Page page) {
    return page == Page::kOutline ? static_cast<CTodoItemPainter&>(*page_) : *todo_;
  }
  CMyTreeCtrl& TreeOf(Page page) { return page == Page::kOutline ? page_->GetTree() : todo_->GetTree(); }

  // The gold pixels of the icons at the right end of the task's row (the
  // star, unstarred, has none) as the screen shows it now.
  int GoldOfRow(Page page, const CTodoItem* task) {
    CMyTreeCtrl& tree = TreeOf(page);
    const HTREEITEM entry = Painter(page).FindEntryByTask(task);
    EXPECT_NE(entry, nullptr) << "no row";
    if (entry == nullptr) return -1;
    CRect row;
    EXPECT_TRUE(tree.GetItemRect(entry, &row, FALSE));
    row.left = row.right - 4 * Painter(page).GetIconSize();
    return CountColor(tree.m_hWnd, row, kGold);
  }
  // ... and once the whole tree was painted afresh.
  int GoldOfRowPaintedAfresh(Page page, const CTodoItem* task) {
    TreeOf(page).Invalidate();
    TreeOf(page).UpdateWindow();
    return GoldOfRow(page, task);
  }

  // What the notify window does when the service dismisses the task's reminder.
  void DismissAsTheNotifyWindowDoes(CTodoItem* task) {
    CReminderItem* reminder = task->GetReminder();
    ASSERT_NE(reminder, nullptr);
    reminder->SetReminderState(REMINDER_STATE_DONE);
    ASSERT_EQ(store_.SaveReminder(reminder), S_OK);
    Save(task);
    context_->SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
    ui_->SendToDescendants(WM_REMINDER_DISMISSED, static_cast<WPARAM>(reminder->GetID()),
                           static_cast<LPARAM>(task->GetID()));
  }
  // ... and when the service snoozes it until `until`.
  void SnoozeAsTheNotifyWindowDoes(CTodoItem* task, DATE until) {
    CReminderItem* reminder = task->GetReminder();
    ASSERT_NE(reminder, nullptr);
    reminder->SetReminderState(REMINDER_STATE_ACTIVE);
    reminder->SetNextAlertDateTime(until);
    ASSERT_EQ(store_.SaveReminder(reminder), S_OK);
    Save(task);
    context_->SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
    ui_->SendToDescendants(WM_REMINDER_UPDATED, static_cast<WPARAM>(reminder->GetID()),
                           static_cast<LPARAM>(task->GetID()));
  }

  void DestroyPages() {
    DestroyPage();
    DestroyTodoPage();
  }
};

// The bell of an armed reminder is gold; dismissed, it goes (or, with the
// dismissed bells shown, turns grey); snoozed again, it is gold again. Each
// change shows without a tap, on both pages, with large and small icons,
// exactly as the row painted afresh shows it.
TEST_F(PagesShowRemindersChangedElsewhereTest, TheBellFollowsADismissOrSnoozeWithoutATap) {
  for (const auto& [w, h] : {std::pair{480, 640}, std::pair{240, 320}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Bells " + size));
    Task(u"Above");
    CTodoItem* task = Reminded(u"Call the plumber", REMINDER_STATE_ACTIVE, kTestNow + 1);
    Task(u"Below");
    for (Page page : {Page::kOutline, Page::kTodo}) {
      for (BOOL dismissedShown : {FALSE, TRUE}) {
        SCOPED_TRACE(size + ", " + Name(page) + (dismissedShown ? ", dismissed bells shown" : ""));
        context_->GetSettings().m_bShowDisabledReminderSign = dismissedShown;
        task->GetReminder()->SetReminderState(REMINDER_STATE_ACTIVE);
        Show(page);
        ASSERT_GT(GoldOfRow(page, task), 20) << "no gold bell to begin with";

        DismissAsTheNotifyWindowDoes(task);
        PumpMessages();
        const int dismissed = GoldOfRow(page, task);
        EXPECT_EQ(dismissed, 0) << "the bell is still drawn as armed";
        EXPECT_EQ(dismissed, GoldOfRowPaintedAfresh(page, task));

        SnoozeAsTheNotifyWindowDoes(task, kTestNow + 2);
        PumpMessages();
        const int snoozed = GoldOfRow(page, task);
        EXPECT_GT(snoozed, 20) << "the snoozed reminder's bell is not drawn";
        EXPECT_EQ(snoozed, GoldOfRowPaintedAfresh(page, task));
        DestroyPages();
      }
    }
  }
}

// The outline's Next Alert view lists armed reminders under the day of
// their next alert: a snooze moves the task to its new day at once, a
// dismiss takes it out of the view.
TEST_F(PagesShowRemindersChangedElsewhereTest, TheNextAlertViewFollowsASnoozeOrDismissAtOnce) {
  Reminded(u"Water the plants", REMINDER_STATE_ACTIVE, kTestNow + 1.0 / 24);
  CTodoItem* task = Reminded(u"Call the plumber", REMINDER_STATE_ACTIVE, kTestNow + 2.0 / 24);
  MakePage();
  page_->SetOutlineViewType(OUTLINE_VIEW_NEXT_ALERT);
  PumpMessages();
  using RowList = std::vector<std::u16string>;
  ASSERT_EQ(VisibleRows(), (RowList{u"#Today", u"  Water the plants", u"  Call the plumber"}));

  SnoozeAsTheNotifyWindowDoes(task, kToday + 1 + 9.0 / 24);
  PumpMessages();
  EXPECT_EQ(VisibleRows(), (RowList{u"#Today", u"  Water the plants", u"#Tomorrow", u"  Call the plumber"}));

  DismissAsTheNotifyWindowDoes(task);
  PumpMessages();
  EXPECT_EQ(VisibleRows(), (RowList{u"#Today", u"  Water the plants"}));
}

}  // namespace reminders_elsewhere

}  // namespace vorbel::test
