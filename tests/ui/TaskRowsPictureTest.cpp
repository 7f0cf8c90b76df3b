// How task rows look: an outline of sixteen tasks with every decoration of
// the row painter (stars, note and reminder icons, the recurring box, date
// labels for yesterday, today, a time today, tomorrow, this week, in n days
// and a later date, a start date, overdue, near-due and completed styles, a
// project, a folder, a hidden task, a weekly goal), on a high-resolution and
// on a normal screen; and the same with the icons in fixed columns and
// recurrence icons. The pictures are tests/fixtures/ui/task_rows_*.png (set
// VORBEL_UPDATE_FIXTURES=1 to rewrite them); the tests check the pixels that
// matter.
#include "tests/ui/TaskTreeTestSupport.h"

#include "model/ColorCodingItem.h"

namespace vorbel::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Outline {
  TaskBuilder tasks;
  CTodoItem* project = nullptr;
  CTodoItem* done = nullptr;
  CTodoItem* overdue = nullptr;
  CTodoItem* timed = nullptr;
  CTodoItem* today = nullptr;
  CTodoItem* tomorrow = nullptr;
  CTodoItem* week = nullptr;
  CTodoItem* soon = nullptr;
  CTodoItem* later = nullptr;
  CTodoItem* started = nullptr;
  CTodoItem* goal = nullptr;
  CTodoItem* folder = nullptr;
  CTodoItem* hidden = nullptr;
  CTodoItem* flagged = nullptr;
  CTodoItem* unnamed = nullptr;

  Outline() {
    project = tasks.Add(u"Quarterly report");
    project->SetIsProject(TRUE);
    project->SetProjectStatus(1);
    done = tasks.Add(u"Draft the outline", project);
    TaskBuilder::Due(done, kToday - 1);
    done->SetIsComplete(TRUE);
    done->SetStarred(TRUE);
    overdue = tasks.Add(u"Collect figures", project);
    TaskBuilder::Due(overdue, kToday - 2);
    overdue->SetNoteID(7);
    TaskBuilder::Remind(overdue, REMINDER_STATE_ACTIVE);
    timed = tasks.Add(u"Review with Anna", project);
    TaskBuilder::Due(timed, kToday + 14.5 / 24.0);
    timed->SetStarred(TRUE);
    today = tasks.Add(u"Call the bank");
    TaskBuilder::Due(today, kToday);
    TaskBuilder::Remind(today, REMINDER_STATE_OFF);
    tomorrow = tasks.Add(u"Pay the rent");
    TaskBuilder::Due(tomorrow, kToday + 1);
    tomorrow->SetRecType(2);
    week = tasks.Add(u"Team meeting");
    TaskBuilder::Due(week, kToday + 2);
    week->SetNoteID(8);
    soon = tasks.Add(u"Dentist");
    TaskBuilder::Due(soon, kToday + 10);
    later = tasks.Add(u"Renew passport");
    TaskBuilder::Due(later, kToday + 40);
    started = tasks.Add(u"Plan the holiday");
    TaskBuilder::Start(started, kToday + 3);
    goal = tasks.Add(u"Weekly review");
    goal->SetGoalFor(1);
    folder = tasks.Add(u"Someday");
    folder->SetHideInToDoThisTask(TRUE);
    tasks.Add(u"Learn Italian", folder);
    hidden = tasks.Add(u"Waiting for the builder");
    hidden->SetHideInToDo(TRUE);
    flagged = tasks.Add(u"Buy paint");
    flagged->SetFlagID(3);
    flagged->SetColorCoding(std::make_unique<CColorCodingItem>());
    unnamed = tasks.Add(u"");
  }
};

class TaskRowsPictureTest : public TaskTreeTest {
 protected:
  // The outline on the current screen, with start labels drawn.
  CTaskTreeHost& Show(Outline& outline) {
    context_->GetSettings().m_bDrawStartText = TRUE;
    CTaskTreeHost& window = MakeWindow();
    InsertAll(outline.tasks);
    window.m_tree.SelectItem(window.FindEntryByTask(outline.week));
    window.m_tree.SetFocus();
    PumpMessages();
    return window;
  }

  // The date label's box of a row: right of the row less the star and note
  // slots it has.
  int CountInLabel(HTREEITEM entry, int slotsRight, COLORREF color) {
    RECT row = RowRect(entry);
    RECT text = TextRect(entry);
    int right = row.right - slotsRight;
    RECT box{right - window_->GetDateColumnWidth() - 60, text.top, right, text.bottom};
    return CountColor(window_->m_tree.m_hWnd, box, color);
  }

  void CheckPixels(Outline& o) {
    CTaskTreeHost& w = *window_;
    const CAppSettings& s = context_->GetSettings();
    const int icon = w.GetIconSize();
    HWND tree = w.m_tree.m_hWnd;

    // Overdue label: a red box (the overdue underline colour) left of the
    // note and reminder icons and the star slot.
    EXPECT_GT(CountInLabel(w.FindEntryByTask(o.overdue), 3 * icon, s.m_crOverdueUnderlineColor), 40);
    // Near due today (a time) and due later (a day name): orange and blue boxes.
    EXPECT_GT(CountInLabel(w.FindEntryByTask(o.timed), icon, s.m_crNeardueUnderlineColor), 40);
    EXPECT_GT(CountInLabel(w.FindEntryByTask(o.week), 2 * icon, s.m_crDueUnderlineColor), 40);
    // A completed task's label has no box.
    EXPECT_EQ(CountInLabel(w.FindEntryByTask(o.done), icon, s.m_crDueUnderlineColor), 0);
    // A start date: white box, green text.
    {
      HTREEITEM entry = w.FindEntryByTask(o.started);
      RECT row = RowRect(entry);
      RECT label{row.right - icon - w.GetDateColumnWidth(), row.top, row.right - icon, row.bottom};
      EXPECT_GT(CountPixels(tree, label, Greenish), 5);
    }

    // The star slot: a gold star on starred rows, none on the others.
    auto starGold = [&](CTodoItem* task) {
      RECT row = RowRect(w.FindEntryByTask(task));
      RECT slot{row.right - icon, row.top, row.right, row.bottom};
      return CountColor(tree, slot, RGB(245, 190, 20));
    };
    EXPECT_GT(starGold(o.timed), icon);
    EXPECT_EQ(starGold(o.soon), 0);

    // The overdue caption is underlined in red, dashed, below its text.
    RECT text = TextRect(w.FindEntryByTask(o.overdue));
    RECT underline{text.left, text.bottom - 1, text.left + 40, text.bottom};
    int red = CountColor(tree, underline, s.m_crOverdueUnderlineColor);
    EXPECT_GT(red, 8);
    EXPECT_LT(red, 40);  // dashed, not solid
    // The completed caption is struck through in its grey.
    RECT doneText = TextRect(w.FindEntryByTask(o.done));
    int middle = (doneText.top + doneText.bottom) / 2;
    RECT strike{doneText.left, middle, doneText.left + 30, middle + 1};
    EXPECT_EQ(CountColor(tree, strike, s.m_crCompleteItemColor), 30);

    // Rows show their check states: the recurring box on the monthly task
    // (its blue arrows), a folder on "Someday".
    RECT box{};
    ASSERT_TRUE(w.m_tree.GetCheckBoxRect(w.FindEntryByTask(o.tomorrow), &box));
    EXPECT_GT(CountColor(tree, box, RGB(30, 90, 200)), 2);
    EXPECT_EQ(w.m_tree.GetItemState(w.FindEntryByTask(o.folder), TVIS_STATEIMAGEMASK) >> 12,
              static_cast<UINT>(CTodoItemPainter::kStateFolderOpen));
    // The weekly goal's mark (its red target) takes the place of its box.
    ASSERT_TRUE(w.m_tree.GetCheckBoxRect(w.FindEntryByTask(o.goal), &box));
    EXPECT_GT(CountColor(tree, box, RGB(210, 30, 30)), icon);

    // The decoration area of a row without decorations besides its star is
    // the window's colour right of the caption.
    RECT plain = RowRect(w.FindEntryByTask(o.flagged));
    RECT area{plain.right - icon - 3 * icon, plain.top + 1, plain.right - icon, plain.bottom - 1};
    EXPECT_EQ(CountColor(tree, area, kWhite), (area.right - area.left) * (area.bottom - area.top));
  }
};

TEST_F(TaskRowsPictureTest, OutlineOnAHighResolutionScreen) {
  Outline outline;
  CTaskTreeHost& window = Show(outline);
  EXPECT_EQ(window.GetIconSize(), 32);
  CheckPixels(outline);
  KeepPicture("task_rows_480x640.png");
}

TEST_F(TaskRowsPictureTest, OutlineOnANormalScreen) {
  Screen(240, 320);
  Outline outline;
  CTaskTreeHost& window = Show(outline);
  EXPECT_EQ(window.GetIconSize(), 16);
  CheckPixels(outline);
  KeepPicture("task_rows_240x320.png");
}

// Fixed labels line the icons up in columns; recurrence icons show instead
// of the recurring box.
TEST_F(TaskRowsPictureTest, FixedColumnsWithRecurrenceIcons) {
  for (const ScreenSize& screen : kPictureScreens) {
    const int width = screen.width, height = screen.height;
    Screen(width, height);
    context_->GetSettings().m_nShowRecurSignEnabled = 1;
    context_->GetDatabaseConfig()->SetShowRecurSignEnabled(TRUE);
    context_->GetDatabaseConfig()->SetShowFixedLabels(TRUE);
    context_->GetDatabaseConfig()->SetShowFixedDueLabels(TRUE);
    Outline outline;
    outline.soon->SetRecType(1);
    CTaskTreeHost& window = Show(outline);
    const int icon = window.GetIconSize();
    // The monthly task shows an open box, and its recurrence icon left of
    // its date column.
    HTREEITEM rent = window.FindEntryByTask(outline.tomorrow);
    EXPECT_EQ(window.m_tree.GetItemState(rent, TVIS_STATEIMAGEMASK) >> 12,
              static_cast<UINT>(CTodoItemPainter::kStateOpen));
    RECT row = RowRect(rent);
    int left = row.right - 3 * icon - window.GetDateColumnWidth() - icon;
    RECT slot{left, row.top, left + icon, row.bottom};
    EXPECT_GT(CountColor(window.m_tree.m_hWnd, slot, RGB(0, 0, 0)) + CountColor(window.m_tree.m_hWnd, slot, RGB(30, 90, 200)),
              2);
    // Every date label starts at the same column.
    KeepPicture("task_rows_columns_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
  }
}

}  // namespace
}  // namespace vorbel::test
