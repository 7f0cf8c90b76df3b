// CTodoItemPainter: row texts (project names, stamps, the spacer), the
// caption made editable, check boxes and folders kept in step with the
// tasks, date labels, find, Task Properties with Previous and Next, the row
// menu, the tree's notifications, and icons in fixed columns.
#include "tests/ui/TaskTreeTestSupport.h"

#include "tests/model/InLocale.h"

#include "model/TodoListRow.h"
#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "platform/gui/gdi/ClientDC.h"

namespace vorbel::test {
namespace {

// Helpers that read the tree control behind window_. They dereference window_ directly, so
// MakeWindow() has to run before any of them, and InsertAll() before an entry can be looked up by
// its task.
class TodoItemPainterTest : public TaskTreeTest {
 protected:
  HTREEITEM Entry(CTodoItem* task) const { return window_->FindEntryByTask(task); }
  // A tree item keeps its state image index in bits 12 to 15 of its state, so the masked value is
  // shifted right by 12. The result 0 means no image at all.
  UINT StateImage(CTodoItem* task) const { return window_->m_tree.GetItemState(Entry(task), TVIS_STATEIMAGEMASK) >> 12; }
  // The text the tree shows for an entry, without the spacer.
  CString Shown(HTREEITEM entry) const {
    // The trim works on a local copy. It also removes spaces that belong to the end of a caption,
    // so a test about such spaces has to read GetItemText() itself.
    CString text = window_->m_tree.GetItemText(entry);
    text.TrimRight(u' ');
    return text;
  }
  // Invalidate() only marks the window; UpdateWindow() makes it paint before returning. State that
  // painting corrects can therefore be read on the very next line.
  void Repaint() {
    window_->m_tree.Invalidate();
    window_->m_tree.UpdateWindow();
  }
};

// --- row texts -------------------------------------------------------------------

TEST_F(TodoItemPainterTest, RowTextsCarryStampsAndTheSpacerAndNameTheUnnamed) {
  TaskBuilder tasks;
  CTodoItem* named = tasks.Add(u"Call (Bob)");
  // The version is larger than 32 bits can hold (4294967295), so the stamp at the end of this test
  // comes out right only if it is formatted as a 64-bit number.
  named->SetVer(1234567890123LL);
  CTodoItem* unnamed = tasks.Add(u"");
  CTaskTreeHost& window = MakeWindow();
  InsertAll(tasks);
  EXPECT_EQ(Shown(Entry(named)), CString(u"Call (Bob)"));
  EXPECT_EQ(Shown(Entry(unnamed)), CString(u"<unnamed item>"));

  // The spacer reserves three icons and the date column in the small font.
  CString text = window.m_tree.GetItemText(Entry(named));
  CClientDC dc(&window.m_tree);
  // Text extents depend on the font selected into the DC, so the small row font goes in before
  // measuring and the former font comes back afterwards.
  HGDIOBJ old = dc.SelectObject(window.m_tree.GetSmallRowFont());
  // "Call (Bob)" is 10 characters long, so what follows position 10 is the spacer alone.
  CString spacer = text.Mid(10);
  // TrimLeft() changes its string in place. It runs on a copy so that the spacer is still whole
  // when its width is measured below.
  EXPECT_TRUE(CString(spacer).TrimLeft(u' ').IsEmpty());
  EXPECT_GE(dc.GetTextExtent(spacer, spacer.GetLength()).cx, 3 * window.GetIconSize() + window.GetDateColumnWidth());
  dc.SelectObject(old);

  // With the stamps shown: index and version after the caption.
  context_->GetSettings().m_bShowTaskStamps = TRUE;
  // The entry is not inserted again after the setting changes, so the row text has to be built
  // when it is asked for, not kept from the insertion.
  EXPECT_EQ(Shown(Entry(named)), CString(u"Call (Bob) (i: 1, v: 1234567890123)"));
}

TEST_F(TodoItemPainterTest, ToDoRowsCarryTheirProjectsNameAsTheFileSettingsSay) {
  TaskBuilder tasks;
  CTodoItem* life = tasks.Add(u"Work Life");
  // Two projects are nested so that the draft's nearest project (Project XX) and its top-level one
  // (Work Life) differ; otherwise the top-level switch could not be told from its absence.
  life->SetIsProject(TRUE);
  CTodoItem* project = tasks.Add(u"Project XX", life);
  project->SetIsProject(TRUE);
  CTodoItem* draft = tasks.Add(u"Start 1st Draft", project);
  CTodoItem* loose = tasks.Add(u"Loose end");
  CTaskTreeHost& window = MakeWindow();
  // In this mode the param of an entry is a CTodoListRow pointer, not a CTodoItem pointer. Mode
  // and params must agree, which is why the tree is emptied before the mode is switched back
  // further down.
  window.m_tree.SetItemsAreRows(TRUE);
  // The tree gets only the addresses of these three local rows, so they have to outlive the
  // entries inserted below.
  CTodoListRow draftRow(draft, TODOLIST_ROW_ITEM, -1, nullptr, -1);
  CTodoListRow looseRow(loose, TODOLIST_ROW_ITEM, -1, nullptr, -1);
  CTodoListRow header(nullptr, TODOLIST_ROW_PROJECT_GROUP, 5, u"Project: Project XX", 400);
  HTREEITEM headerEntry = window.m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM, u"Project: Project XX", 0, 0, 0, 0,
                                                   reinterpret_cast<LPARAM>(&header), TVI_ROOT, TVI_LAST);
  // With LPSTR_TEXTCALLBACK the tree stores no text and asks for it on each read. The
  // configuration changes below therefore show without a new insertion, while the header above has
  // its text stored.
  HTREEITEM draftEntry = window.m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM, LPSTR_TEXTCALLBACK, 0, 0, 0, 0,
                                                  reinterpret_cast<LPARAM>(&draftRow), headerEntry, TVI_LAST);
  HTREEITEM looseEntry = window.m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM, LPSTR_TEXTCALLBACK, 0, 0, 0, 0,
                                                  reinterpret_cast<LPARAM>(&looseRow), TVI_ROOT, TVI_LAST);
  CDatabaseConfig* config = context_->GetDatabaseConfig();

  // Off by default.
  EXPECT_EQ(Shown(draftEntry), CString(u"Start 1st Draft"));
  config->SetEncodeProjectName(TRUE);
  config->SetProjectPrefix(SysAllocString(u"[Prj:"));
  config->SetProjectSuffix(SysAllocString(u"] - "));
  struct Case {
    BOOL topLevel;
    BOOL prefix;
    const char16_t* text;
  };
  // The project part is prefix, name and suffix joined: "[Prj:" + "Project XX" + "] - ". Prefix
  // notation puts it before the caption, the other notation after it. The top-level switch changes
  // only which name is taken: Work Life instead of Project XX.
  for (auto [topLevel, prefix, expected] : {Case{FALSE, TRUE, u"[Prj:Project XX] - Start 1st Draft"},
                                            Case{FALSE, FALSE, u"Start 1st Draft[Prj:Project XX] - "},
                                            Case{TRUE, TRUE, u"[Prj:Work Life] - Start 1st Draft"}}) {
    config->SetEncodeTopLevelProject(topLevel);
    config->SetPrefixNotation(prefix);
    // Both sides are trimmed because the second case ends in the suffix's own space, which cannot
    // be told from the spacer that follows it.
    EXPECT_EQ(CString(window.m_tree.GetItemText(draftEntry)).TrimRight(), CString(expected).TrimRight());
  }
  // A task under no project, and a header row, keep their own texts.
  EXPECT_EQ(Shown(looseEntry), CString(u"Loose end"));
  // This reads the text without Shown(), so the exact match also proves that a header row gets no
  // spacer.
  EXPECT_EQ(window.m_tree.GetItemText(headerEntry), CString(u"Project: Project XX"));
  // The outline shows captions as they are.
  window.m_tree.DeleteAllItems();
  window.m_tree.SetItemsAreRows(FALSE);
  InsertAll(tasks);
  // Project names are still switched on in the configuration here, with the top-level project as a
  // prefix. The plain caption is due to the outline mode alone.
  EXPECT_EQ(Shown(Entry(draft)), CString(u"Start 1st Draft"));
}

TEST_F(TodoItemPainterTest, EditingACaptionNeverSeesTheStampButKeepsTheCaptionsOwnBrackets) {
  struct Case {
    const char16_t* shown;
    BOOL stamps;
    const char16_t* editable;
  };
  // The spacer goes first, then one stamp at the very end, and only if stamps are shown and both
  // values are numbers; -1 counts as one, x does not. With stamps off the same text belongs to the
  // user and stays. "(i: 1, v: 2)" has no caption in front of it, so it is taken as the caption
  // itself.
  for (auto [shown, stamps, editable] :
       {Case{u"Call (Bob) (i: 3, v: 42)   ", TRUE, u"Call (Bob)"}, Case{u"Call (Bob)   ", TRUE, u"Call (Bob)"},
        Case{u"Call (Bob) (i: 3, v: 42)", FALSE, u"Call (Bob) (i: 3, v: 42)"},
        Case{u"Ledger (i: -1, v: 0)", TRUE, u"Ledger"}, Case{u"Odd (i: x, v: 1)", TRUE, u"Odd (i: x, v: 1)"},
        Case{u"(i: 1, v: 2)", TRUE, u"(i: 1, v: 2)"}, Case{u"", TRUE, u""}}) {
    EXPECT_EQ(CTodoItemPainter::StripCaption(shown, stamps), CString(editable));
  }

  // Through a real caption edit of the tree.
  TaskBuilder tasks;
  CTodoItem* task = tasks.Add(u"Call (Bob)");
  task->SetVer(42);
  context_->GetSettings().m_bShowTaskStamps = TRUE;
  context_->GetSettings().m_bDisableSIP = TRUE;
  // The caption edit below needs a tree created with TVS_EDITLABELS.
  CTaskTreeHost& window = MakeWindow(TVS_EDITLABELS);
  InsertAll(tasks);
  CEdit* edit = window.m_tree.EditLabel(Entry(task));
  ASSERT_NE(edit, nullptr);
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(text, CString(u"Call (Bob)"));
  int start = -1, end = -1;
  edit->GetSel(start, end);
  // The selection runs from 0 to 10, the whole caption, so the first character typed replaces it.
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, text.GetLength());
  // The edit control belongs to the tree and goes away with the edit, so the edit pointer must not
  // be used after this call.
  window.EndLabelEdit();
  EXPECT_EQ(window.m_tree.GetEditControl(), nullptr);
}

// --- check boxes and folders ---------------------------------------------------

TEST_F(TodoItemPainterTest, CheckStateImagesFollowTheRule) {
  struct Case {
    BOOL folder, complete, open, box;
    int image;
  };
  // The folder flag is decided first: 4 for a completed folder, 3 for an open one. Next comes
  // completion, which gives 2 even though the third flag is set as well. Only an uncompleted task
  // that is no folder gets 5 or 1.
  for (auto c : {Case{TRUE, TRUE, TRUE, TRUE, 4}, Case{TRUE, FALSE, FALSE, TRUE, 3}, Case{FALSE, TRUE, TRUE, TRUE, 2},
                 Case{FALSE, FALSE, TRUE, TRUE, 5}, Case{FALSE, FALSE, FALSE, FALSE, 1}}) {
    EXPECT_EQ(CTodoItemPainter::GetCheckStateImage(c.folder, c.complete, c.open, c.box), c.image);
  }
}

TEST_F(TodoItemPainterTest, PaintingKeepsCheckBoxesAndFoldersInStepWithTheTasks) {
  TaskBuilder tasks;
  CTodoItem* recurring = tasks.Add(u"Monthly bill");
  recurring->SetRecType(2);
  CTodoItem* done = tasks.Add(u"Finished");
  CTodoItem* folder = tasks.Add(u"Someday");
  tasks.Add(u"Inside", folder);
  CTaskTreeHost& window = MakeWindow();
  InsertAll(tasks);
  Repaint();
  EXPECT_EQ(StateImage(recurring), 5u);  // the recurrence icon is not shown
  EXPECT_EQ(StateImage(done), 1u);

  // Completed elsewhere, made a folder elsewhere: the next paint shows it.
  done->SetIsComplete(TRUE);
  recurring->SetIsComplete(TRUE);
  folder->SetHideInToDoThisTask(TRUE);
  // The image is forced to the plain box first, so the 3 expected below can only come from a
  // correction after this line.
  window.m_tree.SetItemState(Entry(folder), INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
  Repaint();
  EXPECT_EQ(StateImage(done), 2u);
  EXPECT_EQ(StateImage(recurring), 2u);  // a completed recurring task is ticked
  EXPECT_EQ(StateImage(folder), 3u);
  // The folder's task was never completed, yet its entry counts as checked. For a folder, this
  // answer must not be read as completion.
  EXPECT_TRUE(window.IsTreeItemChecked(Entry(folder)));
  EXPECT_TRUE(window.m_tree.GetItemState(Entry(folder), TVIS_BOLD) & TVIS_BOLD);

  // Re-opened while the recurrence icon shows: a plain box.
  recurring->SetIsComplete(FALSE);
  // The test turns on both the application's setting and the file's switch before it expects the
  // recurrence icon to replace the recurring box.
  context_->GetSettings().m_nShowRecurSignEnabled = 1;
  context_->GetDatabaseConfig()->SetShowRecurSignEnabled(TRUE);
  Repaint();
  EXPECT_EQ(StateImage(recurring), 1u);
  // The options changed back: the refresh puts the recurring box in.
  window.RefreshStateImages(TRUE, FALSE);
  // Both switches set above are still on, and a paint under them gave 1. The 5 comes from the
  // values passed to the refresh, not from the stored options.
  EXPECT_EQ(StateImage(recurring), 5u);
  EXPECT_EQ(StateImage(done), 2u);  // completed tasks are left alone
  // The same refresh takes away the bold that painting had given the folder.
  EXPECT_FALSE(window.m_tree.GetItemState(Entry(folder), TVIS_BOLD) & TVIS_BOLD);
  // Clearing leaves index 0, no image, which is not the same as index 1, the empty box.
  window.ClearStateImage(Entry(done));
  EXPECT_EQ(StateImage(done), 0u);
}

// --- date labels -----------------------------------------------------------------

TEST_F(TodoItemPainterTest, DateLabelsSayYesterdayTodayTheTimeADayNameInNDaysOrTheDate) {
  // Today is Wednesday 15 May 2024, 10:00; times and dates in the words of
  // the United States.
  InLocale english(LCID_EN_US);
  // Dates are in days with the time of day as the fraction, so 14.5 / 24 is 2:30 PM. A 0 in due or
  // start means that the task gets no such date.
  struct Case {
    const char* what;
    DATE due;
    DATE start;
    void (*settings)(CAppSettings&);
    CString label;
  };
  auto none = [](CAppSettings&) {};
  // The rules give way to one another: a named day first, then a count of days, then the plain
  // date. Wednesday plus 2 is Friday; 30 days ahead is still counted, while 40 days ahead becomes
  // 6/24/2024. Past days carry a minus sign, future ones "in". The start date three days ahead is
  // counted, not named.
  const Case cases[] = {
      {"yesterday", kToday - 1, 0, none, u"Yesterday"},
      {"yesterday in n days", kToday - 1, 0, [](CAppSettings& s) { s.m_bUseYesterday = FALSE; }, u"-1 days"},
      {"today", kToday, 0, none, u"Today"},
      {"a time today", kToday + 14.5 / 24, 0, none, u"2:30 PM"},
      {"a time today without the time switch", kToday + 14.5 / 24, 0,
       [](CAppSettings& s) { s.m_bShowDueTimeForToday = FALSE; }, u"Today"},
      {"a time today with the time switch only", kToday + 14.5 / 24, 0,
       [](CAppSettings& s) { s.m_bUseToday = FALSE; }, u"2:30 PM"},
      {"today without Today", kToday, 0, [](CAppSettings& s) { s.m_bUseToday = FALSE; }, u"0 days"},
      {"today without Today or n days", kToday, 0,
       [](CAppSettings& s) {
         // With Today alone off the label falls to "0 days", as the case above shows. Counting has
         // to be off too before the date appears.
         s.m_bUseToday = FALSE;
         s.m_bUseInNDays = FALSE;
       },
       u"5/15/2024"},
      {"tomorrow", kToday + 1, 0, none, u"Tomorrow"},
      {"this week", kToday + 2, 0, none, u"Friday"},
      {"this week in n days", kToday + 2, 0, [](CAppSettings& s) { s.m_bUseWeekdaysForCurrentWeek = FALSE; },
       u"in 2 days"},
      {"overdue", kToday - 10, 0, none, u"-10 days"},
      {"30 days ahead", kToday + 30, 0, none, u"in 30 days"},
      {"40 days ahead", kToday + 40, 0, none, u"6/24/2024"},
      {"a start date", 0, kToday + 3, none, u"in 3 days"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAppSettings& settings = context_->GetSettings();
    // The settings object is shared by all the cases, so it is reset first; otherwise a switch
    // turned off by one case would carry over into the next.
    settings.ResetDefaults();
    c.settings(settings);
    CTodoItem task;
    if (c.due) TaskBuilder::Due(&task, c.due);
    if (c.start) TaskBuilder::Start(&task, c.start);
    EXPECT_EQ(std::u16string(CTodoItemPainter::FormatDateLabel(task, settings).GetString()),
              std::u16string(c.label.GetString()));
  }
}

TEST_F(TodoItemPainterTest, WhetherALabelIsDrawnFollowsTheDrawSwitchesOfItsState) {
  CAppSettings& s = context_->GetSettings();
  CTodoItem overdue, near, later, done, started, undated;
  TaskBuilder::Due(&overdue, kToday - 3);
  // This is 14:00 today, while the test clock stands at 10:00, so the task is near due and not yet
  // overdue.
  TaskBuilder::Due(&near, kToday + 14.0 / 24);
  TaskBuilder::Due(&later, kToday + 9);
  // The due date is the same as that of the task called later, so completion alone makes the
  // difference between the two.
  TaskBuilder::Due(&done, kToday + 9);
  done.SetIsComplete(TRUE);
  TaskBuilder::Start(&started, kToday + 2);
  // The settings are captured by reference and the status is worked out on each call, so the
  // switches changed below take effect without building new tasks.
  auto drawn = [&](CTodoItem& t) { return CTodoItemPainter::IsDateLabelDrawn(t, t.GetDateStatus(nullptr), s); };
  EXPECT_TRUE(drawn(overdue) && drawn(near) && drawn(later) && drawn(done));
  EXPECT_FALSE(drawn(started));  // start labels are off by default
  EXPECT_FALSE(drawn(undated));
  s.m_bDrawOverDueText = FALSE;
  s.m_bDrawNearDueText = FALSE;
  s.m_bDrawCompleteDueText = FALSE;
  s.m_bDrawStartText = TRUE;
  EXPECT_FALSE(drawn(overdue) || drawn(near) || drawn(done));
  // Due texts are still on here, and a task due in nine days falls under none of the three
  // switches just turned off.
  EXPECT_TRUE(drawn(later) && drawn(started));
  s.m_bDrawDueText = FALSE;
  EXPECT_FALSE(drawn(later));
}

// --- fixed columns -----------------------------------------------------------------

// With fixed labels a reminder without a note leaves the note's place empty,
// so that reminder icons line up.
TEST_F(TodoItemPainterTest, FixedLabelsKeepTheNotePlaceOfARowWithOnlyAReminder) {
  TaskBuilder tasks;
  CTodoItem* reminded = tasks.Add(u"Reminded");
  TaskBuilder::Remind(reminded, REMINDER_STATE_ACTIVE);
  context_->GetDatabaseConfig()->SetShowFixedLabels(TRUE);
  CTaskTreeHost& window = MakeWindow();
  InsertAll(tasks);
  const int icon = window.GetIconSize();
  RECT row = RowRect(Entry(reminded));
  // Counts the bell's gold pixels in a slot one icon wide whose right edge lies fromRight pixels
  // from the row's right edge. With 16-pixel icons, gold(16) looks at 32 to 16 pixels from the
  // edge and gold(32) at 48 to 32.
  auto gold = [&](int fromRight) {
    RECT slot{row.right - fromRight - icon, row.top, row.right - fromRight, row.bottom};
    return CountColor(window.m_tree.m_hWnd, slot, RGB(245, 190, 20));
  };
  EXPECT_EQ(gold(icon), 0);      // the note's place
  EXPECT_GT(gold(2 * icon), 20);  // the bell
  context_->GetDatabaseConfig()->SetShowFixedLabels(FALSE);
  Repaint();
  // Without fixed labels the bell closes the gap and moves one icon to the right, into the slot
  // that was empty before.
  EXPECT_GT(gold(icon), 20);
}

// --- walking, selecting and finding ------------------------------------------------

class TodoItemPainterFindTest : public TodoItemPainterTest {
 protected:
  // Builds Alpha > Alphabet soup, beta > Folder > Deep alpha, and Gamma. Three captions at three
  // depths contain "alpha", and beta starts with a small letter for the test of case.
  void Build() {
    alpha_ = tasks_.Add(u"Alpha");
    soup_ = tasks_.Add(u"Alphabet soup", alpha_);
    beta_ = tasks_.Add(u"beta");
    deep_ = tasks_.Add(u"Deep alpha", tasks_.Add(u"Folder", beta_));
    gamma_ = tasks_.Add(u"Gamma");
    MakeWindow();
    InsertAll(tasks_);
  }
  TaskBuilder tasks_;
  CTodoItem *alpha_ = nullptr, *soup_ = nullptr, *beta_ = nullptr, *deep_ = nullptr, *gamma_ = nullptr;
};

TEST_F(TodoItemPainterFindTest, WalkTreeVisitsInPreOrderAndSkipsWhereTheVisitorSays) {
  Build();
  std::vector<std::pair<CString, int>> seen;
  auto visit = [&](BOOL skipBeta) {
    seen.clear();
    // The caption is recorded before the visitor answers, so an entry that asks for the skip is
    // itself still in the list.
    window_->WalkTree([&](HTREEITEM entry, int depth) {
      seen.emplace_back(window_->GetEntryTask(entry)->GetCaption(), depth);
      return skipBeta && window_->GetEntryTask(entry) == beta_;
    });
  };
  visit(FALSE);
  using Seen = std::vector<std::pair<CString, int>>;
  EXPECT_EQ(seen, (Seen{{u"Alpha", 0}, {u"Alphabet soup", 1}, {u"beta", 0}, {u"Folder", 1}, {u"Deep alpha", 2}, {u"Gamma", 0}}));
  // Skipping beta skips its subtree and the siblings after it.
  visit(TRUE);
  EXPECT_EQ(seen, (Seen{{u"Alpha", 0}, {u"Alphabet soup", 1}, {u"beta", 0}}));
  // A start entry: that entry and its subtree only.
  seen.clear();
  window_->WalkTree(
      [&](HTREEITEM entry, int depth) {
        seen.emplace_back(window_->GetEntryTask(entry)->GetCaption(), depth);
        return FALSE;
      },
      Entry(beta_));
  EXPECT_EQ(seen, (Seen{{u"beta", 0}, {u"Folder", 1}, {u"Deep alpha", 2}}));

  // Selecting by ID, counting selected entries.
  BOOL found = FALSE;
  const int updates = window_->toolbarUpdates;
  EXPECT_TRUE(window_->SelectItemById(deep_->GetID(), &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(window_->GetSelectedItem(), deep_);
  // No task has the ID 999. The flag was left TRUE by the call before, so the FALSE below shows
  // that a failed search writes it too.
  EXPECT_FALSE(window_->SelectItemById(999, &found));
  EXPECT_FALSE(found);
  // Both calls update the toolbar, the one that found nothing included.
  EXPECT_EQ(window_->toolbarUpdates, updates + 2);
  EXPECT_EQ(window_->CountSelected(), 1);
  // This sets the selected bit of a second entry without moving the caret, so the count has to go
  // by the state of the entries and not by the caret.
  window_->m_tree.SetItemState(Entry(gamma_), TVIS_SELECTED, TVIS_SELECTED);
  EXPECT_EQ(window_->CountSelected(), 2);
}

// The three flags of FindNext() are, in order: match case, match the whole caption, and Find Next
// as opposed to a plain Find.
TEST_F(TodoItemPainterFindTest, FindWalksCaptionsFromTheCaretAndSaysWhenNothingIsFound) {
  Build();
  // Deep alpha lies under beta. With beta collapsed, the third match is hidden until the search
  // opens the branch.
  window_->m_tree.Expand(Entry(beta_), TVE_COLLAPSE);
  window_->m_tree.SelectItem(Entry(alpha_));
  // The first search may find the row it starts on.
  EXPECT_TRUE(window_->FindNext(u"ALPHA", FALSE, FALSE, TRUE));
  EXPECT_EQ(window_->GetSelectedItem(), alpha_);
  EXPECT_EQ(CWnd::GetFocus(), &window_->m_tree);
  // Later ones go on from it, into collapsed branches too.
  EXPECT_TRUE(window_->FindNext(u"alpha", FALSE, FALSE, TRUE));
  // The flags are those of the first search, which stopped on the caret. The window therefore has
  // to remember between calls that a search has already been made.
  EXPECT_EQ(window_->GetSelectedItem(), soup_);
  EXPECT_TRUE(window_->FindNext(u"alpha", FALSE, FALSE, TRUE));
  EXPECT_EQ(window_->GetSelectedItem(), deep_);
  EXPECT_TRUE(window_->m_tree.GetItemState(Entry(beta_), TVIS_EXPANDED) & TVIS_EXPANDED);
  // Nothing after it: the message, and the selection stays.
  EXPECT_FALSE(window_->FindNext(u"alpha", FALSE, FALSE, TRUE));
  // Comparing the whole list also shows that the three successful searches put up no message.
  EXPECT_EQ(messages_, std::vector<std::u16string>{u"The specified string was not found."});
  EXPECT_EQ(window_->GetSelectedItem(), deep_);

  // Case and whole captions.
  window_->m_tree.SelectItem(Entry(alpha_));
  EXPECT_FALSE(window_->FindNext(u"BETA", TRUE, FALSE, TRUE));
  // The failed search above left the caret on Alpha, so this one starts from the same place and
  // differs only in the case flag.
  EXPECT_TRUE(window_->FindNext(u"BETA", FALSE, FALSE, TRUE));
  EXPECT_EQ(window_->GetSelectedItem(), beta_);
  window_->m_tree.SelectItem(Entry(alpha_));
  EXPECT_FALSE(window_->FindNext(u"alphabet", FALSE, TRUE, TRUE));
  EXPECT_TRUE(window_->FindNext(u"alphabet SOUP", FALSE, TRUE, TRUE));
  EXPECT_EQ(window_->GetSelectedItem(), soup_);
  // A plain Find (not Find Next) may match the caret itself.
  EXPECT_TRUE(window_->FindNext(u"soup", FALSE, FALSE, FALSE));
  // No other caption contains "soup", so the search could succeed only by matching the row it
  // started on.
  EXPECT_EQ(window_->GetSelectedItem(), soup_);
}

// --- properties, neighbours, the row menu and notifications -----------------------

TEST_F(TodoItemPainterFindTest, PropertiesPageThroughTheVisibleRowsThatHoldTasks) {
  Build();
  window_->m_tree.Expand(Entry(beta_), TVE_COLLAPSE);
  // A header row between the tasks is skipped.
  window_->m_tree.InsertItem(u"Header", TVI_ROOT, Entry(beta_));
  window_->m_tree.SelectItem(Entry(soup_));
  // A press of 1 means Next and 0 means Previous. The path is Alphabet soup, beta, Gamma, two
  // presses of Next without effect, then back to beta, which makes four dialogs.
  dialogs_.presses = {1, 1, 1, 1, 0};
  window_->ShowItemProperties(window_.get());
  ASSERT_EQ(dialogs_.shown.size(), 4u);
  EXPECT_EQ(dialogs_.shown[0].task, soup_);
  EXPECT_TRUE(dialogs_.shown[0].hasPrevious);
  EXPECT_EQ(dialogs_.shown[1].task, beta_);
  EXPECT_EQ(dialogs_.shown[2].task, gamma_);  // past the header; not into the collapsed branch
  EXPECT_FALSE(dialogs_.shown[2].hasNext);
  EXPECT_EQ(dialogs_.shown[3].task, beta_);  // Next greyed twice, then Previous
  EXPECT_EQ(window_->GetSelectedItem(), beta_);
  // There are three answers for five presses: the two on the greyed Next never ask the window to
  // move.
  EXPECT_EQ(window_->adjacentAnswers, (std::vector<int>{1, 1, 1}));

  // At the ends, nothing moves and the answer is 0.
  window_->m_tree.SelectItem(Entry(gamma_));
  // Both flags start as TRUE, so a FALSE afterwards was written by the call. It has to correct the
  // flags even when it does not move.
  ADJACENT_ITEM_DATA record{window_.get(), gamma_, reinterpret_cast<UINT_PTR>(Entry(gamma_)), TRUE, TRUE};
  EXPECT_FALSE(window_->MoveToAdjacentItem(1, &record));
  EXPECT_EQ(window_->GetSelectedItem(), gamma_);
  EXPECT_FALSE(record.bHasNext);
  EXPECT_TRUE(record.bHasPrevious);
  window_->m_tree.SelectItem(Entry(alpha_));
  record = {window_.get(), alpha_, reinterpret_cast<UINT_PTR>(Entry(alpha_)), TRUE, TRUE};
  EXPECT_FALSE(window_->MoveToAdjacentItem(0, &record));
  EXPECT_FALSE(record.bHasPrevious);

  // A context made in the dialog marks the lists that show contexts.
  context_->SetTodoContextsChanged(FALSE);
  context_->SetPlacesPageContextsChanged(FALSE);
  dialogs_.presses.clear();
  dialogs_.createsContext = TRUE;
  window_->ShowItemProperties(window_.get());
  EXPECT_TRUE(context_->GetTodoContextsChanged());
  EXPECT_TRUE(context_->GetPlacesPageContextsChanged());
  // Without a selected task nothing opens.
  const size_t opened = dialogs_.shown.size();
  window_->m_tree.SelectItem(nullptr);
  window_->ShowItemProperties(window_.get());
  EXPECT_EQ(dialogs_.shown.size(), opened);
}

TEST_F(TodoItemPainterFindTest, TheDialogMakingATaskAFolderShowsOnItsRow) {
  Build();
  // This dialog changes the task and never touches the tree, so whatever the row shows afterwards
  // is the work of the window that opened it.
  class CFolderDialog : public ITaskDialogs {
   public:
    BOOL ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider*, CTodoTree*, CPlaceItems*) override {
      static_cast<CTodoItem*>(record->pItem)->SetHideInToDoThisTask(TRUE);
      return FALSE;
    }
  } folderDialog;
  // Locals are destroyed in reverse order, so the dialog is uninstalled before folderDialog itself
  // goes. Declaring them the other way round would leave a dead object installed for a moment.
  CScopedTaskDialogs installed(&folderDialog);
  window_->m_tree.SelectItem(Entry(gamma_));
  window_->ShowItemProperties(window_.get());
  // No repaint is forced before this, so the row has to be brought up to date as part of
  // ShowItemProperties().
  EXPECT_EQ(StateImage(gamma_), 3u);
  EXPECT_TRUE(window_->m_tree.GetItemState(Entry(gamma_), TVIS_BOLD) & TVIS_BOLD);
}

TEST_F(TodoItemPainterFindTest, TheRowMenuAnswersTheChosenCommandOrSelectsTheRowUnderIt) {
  Build();
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 32811, u"Task &details");
  window_->SetPopupMenu(menu);
  RECT text = TextRect(Entry(gamma_));
  POINT at{text.left + 5, (text.top + text.bottom) / 2};
  // The text rectangle is in the tree's client coordinates, while the menu is tracked at a screen
  // position.
  ClientToScreen(window_->m_tree.m_hWnd, &at);
  look_.choose = 32811;
  EXPECT_EQ(window_->TrackContextMenu(window_.get(), at.x, at.y), 32811u);
  look_.choose = 0;
  // The selection is moved away first, so finding Gamma selected below proves that dismissing the
  // menu selected the row under the point.
  window_->m_tree.SelectItem(Entry(alpha_));
  EXPECT_EQ(window_->TrackContextMenu(window_.get(), at.x, at.y), 0u);
  EXPECT_EQ(window_->GetSelectedItem(), gamma_);
  EXPECT_EQ(look_.shown, 2);
}

TEST_F(TodoItemPainterFindTest, NotificationsItHandlesAndThoseItLeaves) {
  Build();
  // The start value is one that the handler is not expected to give, so the 1 below shows that it
  // wrote the result.
  LRESULT result = -1;
  NMTVKEYDOWN key{};
  key.hdr = {window_->m_tree.m_hWnd, CTaskTreeHost::kTreeId, TVN_KEYDOWN};
  key.wVKey = VK_SPACE;
  EXPECT_TRUE(window_->OnTreeNotify(&key.hdr, &result));
  // A result other than zero for TVN_KEYDOWN keeps the character out of the tree's incremental
  // search, so a space does not also become search text.
  EXPECT_EQ(result, 1);
  key.wVKey = VK_DOWN;
  EXPECT_FALSE(window_->OnTreeNotify(&key.hdr, &result));

  // The shell's held tap from another window is swallowed without a menu;
  // from the tree only while the tree has the focus.
  NMRGINFO gesture{};
  gesture.hdr = {host_.m_hWnd, 1, ui::kContextMenuGesture};
  EXPECT_TRUE(window_->OnTreeNotify(&gesture.hdr, &result));
  // The focus goes to the host window, so the same gesture, now sent by the tree itself, is left
  // to the owner.
  host_.SetFocus();
  gesture.hdr.hwndFrom = window_->m_tree.m_hWnd;
  EXPECT_FALSE(window_->OnTreeNotify(&gesture.hdr, &result));
  EXPECT_TRUE(window_->menuPoints.empty());
  // Other notifications and other windows' are the owner's.
  NMHDR click{window_->m_tree.m_hWnd, CTaskTreeHost::kTreeId, NM_CLICK};
  EXPECT_FALSE(window_->OnTreeNotify(&click, &result));
  // The record is a bare NMHDR, smaller than the structure that normally comes with
  // TVN_GETDISPINFO. The sender has to be checked before anything beyond the header is read.
  NMHDR other{host_.m_hWnd, 1, TVN_GETDISPINFO};
  EXPECT_FALSE(window_->OnTreeNotify(&other, &result));
}

}  // namespace
}  // namespace vorbel::test
