// What the to-do list page's commands change, in memory and in the file,
// and what undo brings back: the check box, the star, the starred order
// (both positions of a swap saved together, or neither), rename, the
// in-place due date, delete, Clear Star for Completed, Move Completed Down;
// and the rules of the page's menus.
#include "model/UndoStep.h"
#include "tests/ui/TodoPageTestSupport.h"

#include "model/RecurrencePattern.h"
#include "model/TodoLink.h"
#include "model/TodoListRow.h"
#include "model/UndoManager.h"
#include "platform/gui/Input.h"
#include "platform/gui/MenuApi.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "platform/system/Path.h"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "tests/app/ScenarioFile.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/dialogs/DlgItemProps.h"

#include <gtest/gtest.h>

namespace vorbel::test {
namespace {

using List = std::vector<std::u16string>;

class TodoPageCommandsTest : public TodoPageTest {
 protected:
  CDatabaseConfig& Config() { return *context_->GetDatabaseConfig(); }
  CTodoItem* Listed(LPCTSTR caption) { return todo_->GetEntryTask(TodoRowOf(caption)); }
  // Starts again on a screen of that size with a new, empty file (the tree is new too).
  void StartScreenWithNewFile(int width, int height) {
    StartWithNewFile(width, height, "Todo" + std::to_string(width) + "x" + std::to_string(height));
  }
};

TEST_F(TodoPageCommandsTest, TheCheckBoxCompletesAndUndoReopens) {
  CTodoItem* call = Task(u"Call the bank");
  Task(u"Write the letter");
  Config().SetTodoAutoUpdate(FALSE);
  MakeTodoPage();
  ASSERT_EQ(todo_->ToggleItemComplete(TodoRowOf(u"Call the bank")), S_OK);
  EXPECT_TRUE(call->GetIsComplete());
  EXPECT_TRUE(Stored(call->GetID())->GetIsComplete());
  // Without auto update the row stays, ticked.
  HTREEITEM row = TodoRowOf(u"Call the bank");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(todo_->GetTree().GetItemState(row, TVIS_STATEIMAGEMASK) >> 12, 2u);

  UndoLast();
  EXPECT_FALSE(tree_->FindItem(nullptr, call->GetID())->GetIsComplete());
  EXPECT_FALSE(Stored(call->GetID())->GetIsComplete());
  EXPECT_EQ(TodoRows(), (List{u"Call the bank", u"Write the letter"}));
  RedoLast();
  EXPECT_TRUE(Stored(call->GetID())->GetIsComplete());
}

// The entry that the list's bottom edge cuts through is tapped on its
// caption, then twice on its check box, every tap where the entry showed
// before the first: that task is selected, completed and opened again, in
// memory and in the file, and no other task changes.
TEST_F(TodoPageCommandsTest, TapsOnAnEntryCutByTheBottomEdgeActOnThatEntry) {
  for (const auto& [w, h] : {std::pair{480, 640}, std::pair{240, 320}, std::pair{320, 240}}) {
    SCOPED_TRACE(w);
    ASSERT_NO_FATAL_FAILURE(StartScreenWithNewFile(w, h));
    std::vector<CTodoItem*> tasks;
    for (int i = 1; i <= 60; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      tasks.push_back(Task(caption));
    }
    Config().SetTodoAutoUpdate(FALSE);
    MakeTodoPage();
    CMyTreeCtrl& tree = todo_->GetTree();
    CRect text;
    const HTREEITEM cut = CutLastRowInHalf(*todo_, tree, &text);
    ASSERT_NE(cut, nullptr) << "no entry cut by the bottom edge";
    CTodoItem* task = todo_->GetEntryTask(cut);
    CRect client;
    tree.GetClientRect(&client);
    const int y = (text.top + client.bottom) / 2;
    const int box = IsVGAScreen() ? 32 : 16;
    const POINT caption = ui_test::ScreenPoint(tree.m_hWnd, text.left + 10, y);
    const POINT boxPoint = ui_test::ScreenPoint(tree.m_hWnd, text.left - box / 2, y);
    // The complete tasks in memory, then those of the file.
    const auto completed = [&] {
      List done;
      for (CTodoItem* t : tasks)
        if (t->GetIsComplete()) done.emplace_back(t->GetCaption());
      CTodoTree file;
      file.SetAutoDelete(TRUE);
      EXPECT_EQ(store_.GetTodoItemList(&file), S_OK);
      for (CTodoItem* t : tasks) {
        const CTodoItem* stored = file.FindItem(nullptr, t->GetID());
        if (stored != nullptr && stored->GetIsComplete()) done.push_back(u"file: " + std::u16string(t->GetCaption()));
      }
      return done;
    };

    ui_test::Tap(caption);
    Pump();
    EXPECT_EQ(todo_->GetSelectedItem(), task) << "the caption's tap selected another task";
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    ui_test::Tap(boxPoint);
    Pump();
    const std::u16string name(task->GetCaption());
    EXPECT_EQ(completed(), (List{name, u"file: " + name})) << "not the tapped task, or not it alone";
    ui_test::Tap(boxPoint);
    Pump();
    EXPECT_EQ(completed(), List{}) << "the second tap did not open it again";
    EXPECT_EQ(todo_->GetSelectedItem(), task);
  }
}

// A tap selects the last entry of a long list scrolled to its end, a second
// tap on its caption edits it: the input panel comes up and the editor is
// above it, whole and visible; what is typed renames the task, and the list
// takes the whole page again afterwards.
TEST_F(TodoPageCommandsTest, ACaptionTappedToEditItSitsAboveTheInputPanel) {
  for (const auto& [w, h] : {std::pair{480, 640}, std::pair{240, 320}, std::pair{320, 240}}) {
    SCOPED_TRACE(w);
    ASSERT_NO_FATAL_FAILURE(StartScreenWithNewFile(w, h));
    for (int i = 1; i <= 60; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      Task(caption);
    }
    MakeTodoPage();
    CMyTreeCtrl& tree = todo_->GetTree();
    CRect full;
    tree.GetWindowRect(&full);
    CTodoItem* task = nullptr;
    ASSERT_NO_FATAL_FAILURE(RenameLastRowByTaps(*todo_, tree, u"Renamed", &task));
    EXPECT_EQ(Stored(task->GetID())->GetCaption(), CString(u"Renamed"));
    EXPECT_FALSE(platform::shell::IsSipShown());
    CRect after;
    tree.GetWindowRect(&after);
    EXPECT_EQ(after, full) << "the list takes the page again";
  }
}

// With auto update a task listed under three contexts leaves all three.
TEST_F(TodoPageCommandsTest, CompletingATaskUnderThreeContextsRemovesEveryEntry) {
  CPlaceItem* office = Context(u"Office");
  CPlaceItem* home = Context(u"Home");
  CPlaceItem* phone = Context(u"Phone");
  CTodoItem* landlord = Task(u"Email the landlord");
  Link(landlord, office);
  Link(landlord, home);
  Link(landlord, phone);
  Link(Task(u"Water the plants"), home);
  Config().SetTodoAutoUpdate(TRUE);
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_CONTEXT);
  EXPECT_EQ(TodoRows(), (List{u"#Context: Home", u"  Email the landlord", u"  Water the plants", u"#Context: Office",
                              u"  Email the landlord", u"#Context: Phone", u"  Email the landlord"}));
  todo_->ToggleItemComplete(TodoRowOf(u"Email the landlord"));
  EXPECT_EQ(TodoRows(), (List{u"#Context: Home", u"  Water the plants"}));
  EXPECT_TRUE(Stored(landlord->GetID())->GetIsComplete());
}

// A recurring task completed between siblings packed after it: its
// completed copy renumbers them, the undo gives them their old indexes back
// and the redo renumbers them again, in memory as in the file.
TEST_F(TodoPageCommandsTest, UndoOfARecurringCompletionGivesTheSiblingsTheirIndexesBack) {
  CTodoItem* daily = DailyTask(u"Water the plants");
  std::vector<CTodoItem*> following{Task(u"Post the letter"), Task(u"Sort the mail")};
  for (size_t i = 0; i < following.size(); ++i) {
    following[i]->SetItemIndex(daily->GetItemIndex() + 1 + static_cast<LONG>(i));
    Save(following[i]);
  }
  Config().SetTodoAutoUpdate(FALSE);
  MakeTodoPage();
  auto fileSnapshot = [&] {
    CTodoTree file;
    file.SetAutoDelete(TRUE);
    EXPECT_EQ(store_.GetTodoItemList(&file), S_OK);
    return Snapshot(&file);
  };
  auto indexes = [&] {
    std::vector<LONG> values;
    for (CTodoItem* task : following) {
      values.push_back(task->GetItemIndex());
      values.push_back(Stored(task->GetID())->GetItemIndex());
    }
    return values;
  };
  const std::vector<LONG> before = indexes();
  const List rows = TodoRows();

  ASSERT_EQ(todo_->ToggleItemComplete(TodoRowOf(u"Water the plants")), S_OK);
  ASSERT_EQ(tree_->GetCount(), 4) << "the completed copy";
  const std::vector<LONG> after = indexes();
  EXPECT_NE(after, before) << "renumbered";
  EXPECT_EQ(Snapshot(tree_), fileSnapshot());

  UndoLast();
  EXPECT_EQ(tree_->GetCount(), 3);
  EXPECT_EQ(indexes(), before);
  EXPECT_EQ(Snapshot(tree_), fileSnapshot()) << "undone";
  EXPECT_EQ(TodoRows(), rows);
  RedoLast();
  EXPECT_EQ(tree_->GetCount(), 4);
  EXPECT_EQ(indexes(), after);
  EXPECT_EQ(Snapshot(tree_), fileSnapshot()) << "redone";
}

// A failed save leaves the task open in memory, as in the file, and says so.
TEST_F(TodoPageCommandsTest, AFailedCompletionPutsTheTaskBack) {
  CTodoItem* call = Task(u"Call the bank");
  MakeTodoPage();
  store_.failTaskSaveAt = 1;
  EXPECT_TRUE(FAILED(todo_->ToggleItemComplete(TodoRowOf(u"Call the bank"))));
  EXPECT_FALSE(call->GetIsComplete());
  EXPECT_FALSE(Stored(call->GetID())->GetIsComplete());
  EXPECT_FALSE(Undo()->CanUndo());
  EXPECT_FALSE(boxes_.texts.empty());
}

TEST_F(TodoPageCommandsTest, TheStarAndItsPlaceInTheStarredOrder) {
  CTodoItem* first = Task(u"Already starred");
  Star(first, 500);
  CTodoItem* task = Task(u"Book the flights");
  MakeTodoPage();
  todo_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(TodoRowOf(u"Book the flights")));
  EXPECT_TRUE(task->GetStarred());
  EXPECT_TRUE(Stored(task->GetID())->GetStarred());
  EXPECT_EQ(StoredPosition(task->GetID()), 1000) << "after the last starred task";
  todo_->SetView(TODO_VIEW_STARRED);
  EXPECT_EQ(TodoRows(), (List{u"Already starred", u"Book the flights"}));

  UndoLast();
  EXPECT_FALSE(Stored(task->GetID())->GetStarred());
  EXPECT_FALSE(tree_->FindItem(nullptr, task->GetID())->GetStarred());
  EXPECT_EQ(TodoRows(), (List{u"Already starred"}));

  // A failed save says so and keeps memory as the file has it.
  todo_->SetView(TODO_VIEW_ACTIVE);
  CTodoItem* again = tree_->FindItem(nullptr, task->GetID());
  store_.failTaskSaveAt = 1;
  EXPECT_TRUE(FAILED(todo_->ToggleStar(TodoRowOf(u"Book the flights"))));
  EXPECT_FALSE(again->GetStarred());
  EXPECT_FALSE(Stored(task->GetID())->GetStarred());
}

TEST_F(TodoPageCommandsTest, UpAndDownExchangeTwoStarredPlacesInOneTransaction) {
  CTodoItem* a = Task(u"a");
  CTodoItem* b = Task(u"b");
  CTodoItem* c = Task(u"c");
  Star(a, 500);
  Star(b, 1000);
  Star(c, 1500);
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_STARRED);
  SelectTodo(u"c");
  EXPECT_TRUE(TodoUpdate(IDC_TODO_UP).enabled);
  EXPECT_FALSE(TodoUpdate(IDC_TODO_DOWN).enabled);
  todo_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TODO_UP, BN_CLICKED));
  EXPECT_EQ(TodoRows(), (List{u"a", u"c", u"b"}));
  EXPECT_EQ(todo_->GetSelectedItem(), c);
  EXPECT_EQ(StoredPosition(c->GetID()), 1000);
  EXPECT_EQ(StoredPosition(b->GetID()), 1500);
  todo_->RebindTodoList();
  EXPECT_EQ(TodoRows(), (List{u"a", u"c", u"b"}));

  // The second save fails: neither position changes, in the file or in memory.
  SelectTodo(u"a");
  store_.failViewIndexSaveAt = 2;
  EXPECT_TRUE(FAILED(todo_->SwapStarredRows(FALSE)));
  EXPECT_EQ(StoredPosition(a->GetID()), 500);
  EXPECT_EQ(StoredPosition(c->GetID()), 1000);
  EXPECT_EQ(starred_->Find(a->GetID())->GetItemIndex(), 500);
  EXPECT_EQ(starred_->Find(c->GetID())->GetItemIndex(), 1000);
  EXPECT_EQ(TodoRows(), (List{u"a", u"c", u"b"}));
}

TEST_F(TodoPageCommandsTest, DroppingOnTheFirstMakesItFirstAndSelected) {
  CTodoItem* a = Task(u"a");
  CTodoItem* b = Task(u"b");
  CTodoItem* c = Task(u"c");
  Star(a, 500);
  Star(b, 1000);
  Star(c, 1500);
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_STARRED);
  ASSERT_EQ(todo_->DropStarredRow(TodoRowOf(u"c"), TodoRowOf(u"a")), S_OK);
  Pump();
  EXPECT_EQ(TodoRows(), (List{u"c", u"a", u"b"}));
  EXPECT_EQ(todo_->GetSelectedItem(), c);
  EXPECT_LT(StoredPosition(c->GetID()), StoredPosition(a->GetID()));
  ASSERT_EQ(todo_->DropStarredRow(TodoRowOf(u"c"), TodoRowOf(u"b")), S_OK);
  Pump();
  EXPECT_EQ(TodoRows(), (List{u"a", u"c", u"b"}));
  EXPECT_EQ(StoredPosition(c->GetID()), 750);
}

TEST_F(TodoPageCommandsTest, CompletedStarredTasksGoDownOrLoseTheirStar) {
  CTodoItem* done = Task(u"done");
  CTodoItem* open = Task(u"open");
  CTodoItem* later = Task(u"later");
  Star(done, 500);
  Star(open, 1000);
  Star(later, 1500);
  Complete(done, kToday - 1);
  Save(done);
  Config().SetTodoAutoUpdate(TRUE);
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_STARRED);
  EXPECT_EQ(TodoRows(), (List{u"done", u"open", u"later"}));
  todo_->SendMessage(WM_COMMAND, ID_TODO_MOVE_COMPLETED_DOWN);
  EXPECT_EQ(TodoRows(), (List{u"open", u"later", u"done"}));
  EXPECT_GT(StoredPosition(done->GetID()), StoredPosition(later->GetID()));
  // Nothing to do when the completed ones already follow the open ones.
  const LONG position = StoredPosition(done->GetID());
  todo_->SendMessage(WM_COMMAND, ID_TODO_MOVE_COMPLETED_DOWN);
  EXPECT_EQ(StoredPosition(done->GetID()), position);

  todo_->SendMessage(WM_COMMAND, ID_TODO_CLEAR_STAR_COMPLETED);
  EXPECT_FALSE(done->GetStarred());
  EXPECT_FALSE(Stored(done->GetID())->GetStarred());
  EXPECT_EQ(TodoRows(), (List{u"open", u"later"}));
  UndoLast();
  EXPECT_TRUE(Stored(done->GetID())->GetStarred());
}

TEST_F(TodoPageCommandsTest, RenameSavesTheCaptionAndUndoPutsItBack) {
  CTodoItem* task = Task(u"Call the bank");
  MakeTodoPage();
  EXPECT_EQ(todo_->RenameTask(task, u"Call the bank"), S_FALSE) << "the same caption writes nothing";
  EXPECT_EQ(todo_->RenameTask(task, u""), S_FALSE);
  ASSERT_EQ(todo_->RenameTask(task, u"Call the bank about the loan"), S_OK);
  EXPECT_EQ(Stored(task->GetID())->GetCaption(), CString(u"Call the bank about the loan"));
  UndoLast();
  EXPECT_EQ(Stored(task->GetID())->GetCaption(), CString(u"Call the bank"));
  EXPECT_EQ(tree_->FindItem(nullptr, task->GetID())->GetCaption(), CString(u"Call the bank"));

  store_.failTaskSaveAt = 1;
  CTodoItem* again = tree_->FindItem(nullptr, task->GetID());
  EXPECT_TRUE(FAILED(todo_->RenameTask(again, u"Lost")));
  EXPECT_EQ(again->GetCaption(), CString(u"Call the bank"));
}

// The former due date comes back exactly, its time of day included.
TEST_F(TodoPageCommandsTest, TheInPlaceDueDateAndItsUndo) {
  CTodoItem* task = Task(u"Pay the rent");
  const DATE former = kToday + 2 + 14.5 / 24;
  TaskBuilder::Due(task, former);
  Save(task);
  MakeTodoPage();
  SelectTodo(u"Pay the rent");
  EXPECT_TRUE(TodoUpdate(ID_TODO_SET_DUE_DATE).enabled);
  ASSERT_EQ(todo_->CommitDueDate(task, COleDateTime(kToday + 5)), S_OK);
  EXPECT_EQ(Stored(task->GetID())->GetDueDateTime().m_dt, kToday + 5);
  UndoLast();
  EXPECT_DOUBLE_EQ(Stored(task->GetID())->GetDueDateTime().m_dt, former);
  EXPECT_DOUBLE_EQ(tree_->FindItem(nullptr, task->GetID())->GetDueDateTime().m_dt, former);

  // A failed save restores the task as it was.
  CTodoItem* again = tree_->FindItem(nullptr, task->GetID());
  store_.failTaskSaveAt = 1;
  EXPECT_TRUE(FAILED(todo_->CommitDueDate(again, COleDateTime(kToday + 9))));
  EXPECT_DOUBLE_EQ(again->GetDueDateTime().m_dt, former);
  // A recurring task takes no in-place date.
  again->SetRecType(1);
  EXPECT_FALSE(TodoUpdate(ID_TODO_SET_DUE_DATE).enabled);
  EXPECT_TRUE(TodoUpdate(ID_TODO_SKIP_OCCURRENCE).enabled);
}

// The row icons open Task Properties on the page that shows what was tapped;
// the recurrence icon may instead run the recurrence wizard, whose change is
// saved at once (a task without a start date keeps none) and undone as one
// step.
TEST_F(TodoPageCommandsTest, TheIconsOpenTheirPageOrTheRecurrenceWizard) {
  const DATE due = kToday + 2 + 9.0 / 24;
  auto recurring = [&](LPCTSTR caption, BOOL withStart) {
    CTodoItem* task = Task(caption);
    TaskBuilder::Due(task, due);
    if (withStart) TaskBuilder::Start(task, due - 3);
    TaskBuilder::Daily(task, due);
    Save(task);
    return task;
  };
  CTodoItem* plants = recurring(u"Water the plants", TRUE);
  CTodoItem* cat = recurring(u"Feed the cat", FALSE);
  CTodoItem* call = Task(u"Call the dentist");
  call->SetNoteID(7);  // in memory only: the tap needs no note text
  TaskBuilder::Remind(call, 1);
  Config().SetShowRecurSignEnabled(TRUE);
  Config().SetShowRecurSign(TRUE);
  Config().SetShowNoteSign(TRUE);
  Config().SetShowReminderSign(TRUE);
  Config().SetItemPropsPageIndex(CDlgItemProps::kGeneral);
  CAppSettings& settings = context_->GetSettings();
  MakeTodoPage();
  auto tap = [&](LPCTSTR caption, UINT message) {
    SelectTodo(caption);
    todo_->SendMessage(message, reinterpret_cast<WPARAM>(TodoRowOf(caption)));
    Pump();
  };

  settings.m_nTodoRecurClickAction = 0;
  tap(u"Water the plants", WM_RECURRENCE_ICON_TAPPED);
  settings.m_nTodoDueClickAction = 0;
  context_->SetDueDateTapped(FALSE);
  tap(u"Water the plants", WM_DUE_DATE_TAPPED);
  EXPECT_TRUE(context_->GetDueDateTapped());
  EXPECT_EQ(pageDialogs_.openedOnPage, (std::vector<LONG>{CDlgItemProps::kTiming, CDlgItemProps::kTiming}));
  settings.m_nTodoNoteClickAction = 0;
  settings.m_nTodoReminderClickAction = 0;
  tap(u"Call the dentist", WM_NOTE_ICON_TAPPED);
  tap(u"Call the dentist", WM_REMINDER_ICON_TAPPED);
  EXPECT_EQ(pageDialogs_.openedOnPage, (std::vector<LONG>{CDlgItemProps::kTiming, CDlgItemProps::kTiming,
                                                          CDlgItemProps::kNotes, CDlgItemProps::kTiming}));
  settings.m_nTodoRecurClickAction = 1;
  tap(u"Water the plants", WM_RECURRENCE_ICON_TAPPED);
  EXPECT_EQ(pageDialogs_.openedOnPage.size(), 4u);
  EXPECT_EQ(pageDialogs_.recurrenceWizardShown, 0);

  settings.m_nTodoRecurClickAction = 2;
  tap(u"Water the plants", WM_RECURRENCE_ICON_TAPPED);  // cancelled
  EXPECT_EQ(pageDialogs_.recurrenceWizardShown, 1);
  EXPECT_EQ(Stored(plants->GetID())->GetRecInterval(), plants->GetRecInterval());
  pageDialogs_.recurrenceWizard = [&](CTodoItem*, CRecurrencePattern* pattern) {
    pattern->SetInterval(2);
    pattern->SetPatternStartDate(due + 1);
    return static_cast<INT_PTR>(IDOK);
  };
  tap(u"Water the plants", WM_RECURRENCE_ICON_TAPPED);
  std::unique_ptr<CTodoItem> stored = Stored(plants->GetID());
  EXPECT_EQ(stored->GetRecInterval(), 2);
  // The pattern's start is the start date; the due date keeps its lead of three days.
  EXPECT_DOUBLE_EQ(stored->GetStartDateTime().m_dt, due + 1);
  EXPECT_DOUBLE_EQ(stored->GetDueDateTime().m_dt, due + 4);
  UndoLast();
  stored = Stored(plants->GetID());
  EXPECT_NE(stored->GetRecInterval(), 2);
  EXPECT_DOUBLE_EQ(stored->GetDueDateTime().m_dt, due);

  tap(u"Feed the cat", WM_RECURRENCE_ICON_TAPPED);
  stored = Stored(cat->GetID());
  EXPECT_DOUBLE_EQ(stored->GetDueDateTime().m_dt, due + 1);
  EXPECT_TRUE(stored->IsStartDateTimeNull()) << stored->GetStartDateTime().m_dt;
  EXPECT_TRUE(boxes_.texts.empty());
}

// The page owns the rows of its list: made, filled in each view and
// destroyed, by itself or with the window that holds it, it leaves none
// behind (the sanitizer build's leak check fails the run otherwise).
TEST_F(TodoPageCommandsTest, DestroyingAFilledPageFreesItsRows) {
  AddSampleFile();
  for (int view = TODO_VIEW_ACTIVE; view < TODO_VIEW_COUNT; ++view) {
    SCOPED_TRACE(view);
    MakeTodoPage();
    todo_->SetView(view);
    Pump();
    if (view != TODO_VIEW_STARRED) EXPECT_FALSE(TodoRows().empty());
    if (view % 2 == 0) {
      view_.DestroyWindow();  // the page goes with its parent window
      todo_.reset();
    } else {
      todo_.reset();  // the object alone
    }
    DestroyTodoPage();
  }
}

TEST_F(TodoPageCommandsTest, DeleteAsksRemovesAndUndoRestores) {
  CTodoItem* task = Task(u"Old idea");
  Task(u"a detail", task);
  Task(u"Keep me");
  MakeTodoPage();
  SelectTodo(u"a detail");
  const LONG id = task->GetID();
  // "No" to the first question keeps everything.
  platform::ScopedDialogAutoAnswer no([](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
    return platform::DialogAnswer{IDNO, {}, 0};
  });
  SelectTodo(u"Keep me");
  todo_->SendMessage(WM_COMMAND, ID_TODO_DELETE_TASK);
  EXPECT_NE(tree_->FindItem(nullptr, id), nullptr);
  std::vector<std::u16string> asked;
  platform::ScopedDialogAutoAnswer yes([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
    asked.push_back(q.text);
    return platform::DialogAnswer{IDYES, {}, 0};
  });
  Task(u"Throw away");
  todo_->RebindTodoList();
  SelectTodo(u"Throw away");
  const LONG thrown = Listed(u"Throw away")->GetID();
  todo_->SendMessage(WM_COMMAND, ID_TODO_DELETE_TASK);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], u"Are you sure you want to delete the task \"Throw away\"?");
  EXPECT_EQ(tree_->FindItem(nullptr, thrown), nullptr);
  EXPECT_EQ(Stored(thrown), nullptr);
  EXPECT_EQ(TodoRows(), (List{u"a detail", u"Keep me"}));
  UndoLast();
  EXPECT_NE(Stored(thrown), nullptr);
  EXPECT_NE(tree_->FindItem(nullptr, thrown), nullptr);
  EXPECT_EQ(TodoRows(), (List{u"a detail", u"Keep me", u"Throw away"}));
  // The redo deletes the listed task again: the page lets go of its row first.
  RedoLast();
  EXPECT_EQ(Stored(thrown), nullptr);
  EXPECT_EQ(TodoRows(), (List{u"a detail", u"Keep me"}));
}

// A delete the file refuses leaves the task and its subtree as they were on
// either page: no mark of a subtask stays behind for a later save of dirty
// tasks (the purge's) to delete from the file, and no other task loses its
// link to one of them.
TEST_F(TodoPageCommandsTest, ARefusedDeleteLeavesNoSubtaskMarkedOnEitherPage) {
  for (const bool outline : {false, true}) {
    SCOPED_TRACE(outline ? "outline" : "to-do page");
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(480, 640, outline ? "DeleteOnOutline" : "DeleteOnTodo"));
    // Done steps leave the project on the to-do list.
    CTodoItem* project = Task(u"Project");
    CTodoItem* first = Task(u"first step", project);
    CTodoItem* second = Task(u"second step", first);
    for (CTodoItem* step : {first, second}) {
      Complete(step, COleDateTime(2024, 5, 14, 9, 0, 0).m_dt);
      Save(step);
    }
    // Another task waits for a step of the project.
    CTodoItem* later = Task(u"Later");
    auto* link = new CTodoLink;
    link->SetTodoItemID(later->GetID());
    link->SetLinkedItemID(second->GetID());
    ASSERT_EQ(store_.SaveTodoPredecessor(link), S_OK);
    later->AddPredecessor(link);
    const LONGLONG version = second->GetVer();
    platform::ScopedDialogAutoAnswer yes([](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
      return platform::DialogAnswer{IDYES, {}, 0};
    });
    store_.failTaskSaveAt = 1;
    if (outline) {
      MakePage();
      Select(u"Project");
      page_->SendMessage(WM_COMMAND, ID_OUTLINE_DELETE_TASK);
    } else {
      MakeTodoPage();
      SelectTodo(u"Project");
      todo_->SendMessage(WM_COMMAND, ID_TODO_DELETE_TASK);
    }
    EXPECT_EQ(boxes_.texts.size(), 1u);  // the refusal is said
    for (CTodoItem* task : {project, first, second}) {
      SCOPED_TRACE(task->GetID());
      EXPECT_FALSE(task->IsDeleted());
      EXPECT_FALSE(task->IsDirty());
    }
    EXPECT_EQ(second->GetVer(), version);
    ASSERT_EQ(later->GetPredecessorCount(), 1) << "the link to the step stays";
    EXPECT_EQ(later->GetPredecessor(0)->GetLinkedItemID(), second->GetID());
    ASSERT_EQ(tree_->SaveDirtyItems(), S_OK);
    for (CTodoItem* task : {project, first, second}) EXPECT_NE(Stored(task->GetID()), nullptr);
    EXPECT_FALSE(Undo()->CanUndo());
    boxes_.texts.clear();
    if (outline) DestroyPage();
    else DestroyTodoPage();
  }
}

// The menus: the More menu's marks and rules, the row menu by view, the
// menu bar without what the device switches off.
TEST_F(TodoPageCommandsTest, TheMenusFollowTheState) {
  Task(u"a");
  Config().SetTodoAutoUpdate(TRUE);
  MakeTodoPage();
  HMENU more = todo_->GetMoreMenu();
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(GetMenuState(more, ID_TODO_UPDATE_LIST, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_NE(GetMenuState(more, ID_TODO_AUTO_UPDATE, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(GetMenuState(more, ID_TODO_VIEW_ACTIVE, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(more, ID_TODO_FILTER_ACTIVE, MF_BYCOMMAND), static_cast<UINT>(-1)) << "no Filter sub-menu";
  todo_->SendMessage(WM_COMMAND, ID_TODO_AUTO_UPDATE);
  EXPECT_FALSE(Config().GetTodoAutoUpdate());
  EXPECT_EQ(GetMenuState(todo_->GetMoreMenu(), ID_TODO_UPDATE_LIST, MF_BYCOMMAND) & MF_GRAYED, 0u);

  HMENU row = todo_->PrepareRowMenu();
  EXPECT_EQ(GetMenuState(row, ID_TODO_MOVE_COMPLETED_DOWN, MF_BYCOMMAND), static_cast<UINT>(-1));
  todo_->SetView(TODO_VIEW_STARRED);
  row = todo_->PrepareRowMenu();
  EXPECT_NE(GetMenuState(row, ID_TODO_MOVE_COMPLETED_DOWN, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(GetMenuState(row, ID_TODO_CLEAR_STAR_COMPLETED, MF_BYCOMMAND), static_cast<UINT>(-1));

  CMenu* bar = todo_->GetCommandBar().GetMenuBarMenu();
  ASSERT_NE(bar, nullptr);
  HMENU file = GetSubMenu(bar->m_hMenu, 0);
  EXPECT_EQ(GetMenuState(file, ID_FILE_EXPORT_CSV, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(file, ID_FILE_DUMP_DATA, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(bar->m_hMenu, ID_REMINDERS_START, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_FALSE(TodoUpdate(ID_FILE_IMPORT).enabled) << "Import is never offered here";
}

// The additional toolbar's controls live in a strip of the main view, and
// their notifications still reach the page: a choice in the "I have:" box
// rebuilds the list for that time; the Starred view shows up and dn.
TEST_F(TodoPageCommandsTest, TheStripsControlsReachThePage) {
  CTodoItem* quick = Task(u"quick");
  quick->SetEstimateMin(5.0 / 1440);
  Save(quick);
  Task(u"long");
  MakeTodoPage();
  todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
  FitTodoPage();
  ASSERT_TRUE(todo_->IsFilterBarVisible());
  EXPECT_EQ(todo_->GetStrip()->GetParent(), &view_);
  EXPECT_EQ(todo_->GetTimeBox().GetParent(), todo_->GetStrip());
  CMyComboBox& time = todo_->GetTimeBox();
  time.SetCurSel(1);  // "5 minutes"
  ::SendMessage(time.GetParent()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_TODO_TIME, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(time.m_hWnd));
  EXPECT_EQ(TodoRows(), (List{u"quick"}));
  todo_->SetView(TODO_VIEW_STARRED);
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(todo_->GetStrip()->m_hWnd, IDC_TODO_UP)));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(todo_->GetStrip()->m_hWnd, IDC_TODO_DATE)));
  todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
  EXPECT_FALSE(todo_->IsFilterBarVisible());
  EXPECT_EQ(todo_->GetToolbarHeight(), 0);
}

// The wheel scrolls the list under the pointer, three rows a notch, and the
// context selector's open list; the selection stays where it was.
TEST_F(TodoPageCommandsTest, TheWheelScrollsTheListAndTheOpenSelector) {
  AddSampleFile();
  for (int i = 0; i < 12; ++i) Context((u"Place " + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str());
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_ACTIVE);
  Pump();
  SelectTodo(u"Pay the rent");
  CTreeCtrl& tree = todo_->GetTree();
  CRect rc;
  tree.GetWindowRect(&rc);
  platform::gui::PostWheelInput(rc.CenterPoint(), -WHEEL_DELTA);
  Pump();
  const std::vector<std::u16string> rows = TodoRows();
  ASSERT_GT(rows.size(), 3u);
  EXPECT_EQ(todo_->GetEntryTask(tree.GetFirstVisibleItem())->GetCaption(), CString(rows[3].c_str()));
  EXPECT_EQ(todo_->GetSelectedItem()->GetCaption(), CString(u"Pay the rent"));

  CComboBox* selector = todo_->GetContextSelector();
  selector->ShowDropDown(TRUE);
  Pump();
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(::GetComboBoxInfo(selector->m_hWnd, &info));
  CRect list;
  ::GetWindowRect(info.hwndList, &list);
  EXPECT_LE(list.right, width_);
  platform::gui::PostWheelInput(list.CenterPoint(), -WHEEL_DELTA);
  Pump();
  EXPECT_GT(::SendMessage(info.hwndList, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_TRUE(selector->GetDroppedState());
  selector->ShowDropDown(FALSE);
}

}  // namespace
}  // namespace vorbel::test
