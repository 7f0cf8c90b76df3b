// The outline page's editing commands on a real data file: new tasks and
// subtasks through their caption edit, rename, delete, the check box, the
// toggle, the command line's completion, subtree completion, the star, Task
// Properties from the commands and icons, and the in-place due date. After
// each command memory and file agree, and undo and redo each take the file
// back and forth; a failing save shows its message and changes nothing.
#include "model/PlaceItem.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoViewIndexItems.h"
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/outline_editing.rh"
#include "storage/DatabaseConfig.h"
#include "tests/storage/LogCapture.h"
#include "tests/support/Picture.h"
#include "tests/ui/OutlineFileTestSupport.h"
#include "ui/dialogs/DlgItemProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace vorbel::test;

namespace {

class OutlinePageEditingTest : public OutlineFileTest {
 protected:
  // Ends the caption edit that a command started with the text typed.
  void Type(const std::u16string& text) {
    CEdit* edit = page_->GetTree().GetEditControl();
    ASSERT_NE(edit, nullptr) << "no caption edit";
    edit->SetWindowText(text.c_str());
    page_->GetTree().EndEditLabelNow(FALSE);
    Pump();
  }
  // A tap on the row's check box.
  void TapBox(LPCTSTR caption) {
    HTREEITEM row = RowOf(caption);
    ASSERT_NE(row, nullptr);
    page_->GetTree().EnsureVisible(row);
    RECT box{};
    ASSERT_TRUE(page_->GetTree().GetCheckBoxRect(row, &box));
    ui_test::Tap(ui_test::ScreenPoint(page_->GetTree().m_hWnd, (box.left + box.right) / 2, (box.top + box.bottom) / 2));
    Pump();
  }
  // Starts again on a screen of that size with a new file of `count` tasks,
  // "Task 1" to "Task <count>" (the tree is new too).
  void StartScreenWithTasks(int width, int height, int count) {
    context_->SetDataProvider(nullptr);
    store_.Close();
    opened_ = false;
    if (!path_.empty()) std::filesystem::remove(TempDir() / "Outline.vbd");
    path_.clear();
    StartScreen(width, height);
    AttachFile();
    ASSERT_EQ(store_.BeginTransaction(), S_OK);
    for (int i = 1; i <= count; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      Stored(caption);
    }
    ASSERT_EQ(store_.CommitTransaction(), S_OK);
  }
  HWND Picker() const { return ::GetDlgItem(page_->m_hWnd, IDC_OUTLINE_DUEDATE); }
  void Key(HWND window, UINT key) {
    ::SendMessage(window, WM_KEYDOWN, key, 0);
    ::SendMessage(window, WM_KEYUP, key, 0);
    Pump();
  }
  // Before, after a command, after its undo and after its redo: the file each time.
  struct Round {
    std::string before, after;
  };
  void ExpectUndoRedo(const Round& round, const std::string& where) {
    Undo();
    EXPECT_EQ(FileState(), round.before) << where << ": undo";
    ExpectInStep(where + ": undo");
    Redo();
    EXPECT_EQ(FileState(), round.after) << where << ": redo";
    ExpectInStep(where + ": redo");
  }
};

TEST_F(OutlinePageEditingTest, NewTasksExistOnlyOnceTheirCaptionEditEndsWithACaption) {
  CTodoItem* home = Stored(u"Home");
  Stored(u"Water the plants", home);
  Stored(u"Work");
  MakePage();
  const std::string empty = FileState();

  // The default caption, or it followed by a blank, or nothing: no task.
  for (const std::u16string& text : {std::u16string(u"New Task"), std::u16string(u"New Task "), std::u16string()}) {
    Select(u"Home");
    Command(ID_OUTLINE_NEW_TASK);
    Type(text);
    EXPECT_EQ(FileState(), empty);
    ExpectInStep("dropped");
  }

  // A new task goes right after the selected one.
  Select(u"Home");
  Command(ID_OUTLINE_NEW_TASK);
  Type(u"Garden");
  const std::string withGarden = FileState();
  ASSERT_NE(Find(u"Garden"), nullptr);
  EXPECT_EQ(tree_->GetIndex(Find(u"Garden")), 1);
  ExpectInStep("new task");
  ExpectUndoRedo({empty, withGarden}, "new task");

  // A new subtask is the first child, below its next sibling's ItemIndex.
  Select(u"Home");
  Command(ID_OUTLINE_NEW_SUBTASK);
  Type(u"Feed the cat");
  home = Find(u"Home");
  ASSERT_EQ(home->GetChildCount(), 2);
  EXPECT_EQ(home->GetChild(0)->GetCaption(), u"Feed the cat");
  EXPECT_LT(home->GetChild(0)->GetItemIndex(), home->GetChild(1)->GetItemIndex());
  EXPECT_EQ(home->GetChild(0)->GetParentItemID(), home->GetID());
  ExpectInStep("new subtask");
  ExpectUndoRedo({withGarden, FileState()}, "new subtask");

  // A save that fails takes the row away; nothing is written.
  const std::string before = FileState();
  Select(u"Work");
  Command(ID_OUTLINE_NEW_TASK);
  store_.FailSave(0);
  Type(u"Call the bank");
  store_.ResetFailure();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(FileState(), before);
  EXPECT_EQ(RowOf(u"Call the bank"), nullptr);
  ExpectInStep("failed new task");
}

// A new subtask takes its parent's contexts; one whose link cannot be saved
// is said, as any failed save is, and left out in memory as in the file.
TEST_F(OutlinePageEditingTest, ANewSubtasksContextThatCannotBeSavedIsSaid) {
  CTodoItem* home = Stored(u"Home");
  std::vector<LONG> contexts;
  for (LPCTSTR caption : {u"At home", u"Evening"}) {
    LONG id = 0;
    ASSERT_NO_FATAL_FAILURE(LinkNewContext(store_, *context_->GetPlaces(), home, caption, &id));
    contexts.push_back(id);
  }
  MakePage();
  const std::string before = FileState();
  Select(u"Home");
  Command(ID_OUTLINE_NEW_SUBTASK);
  errors_.clear();
  store_.FailSave(1);  // the task, then its first context
  Type(u"Water the plants");
  EXPECT_TRUE(store_.Failed());
  store_.ResetFailure();
  EXPECT_EQ(errors_.size(), 1u) << "the failed context link is said";
  CTodoItem* task = Find(u"Water the plants");
  ASSERT_NE(task, nullptr) << "the task itself was saved";
  EXPECT_EQ(task->FindPlace(contexts[0]), nullptr);
  EXPECT_NE(task->FindPlace(contexts[1]), nullptr);
  ExpectInStep("one context left out");
  ExpectUndoRedo({before, FileState()}, "new subtask");
}

// A first tap on a row selects it: the tree offers to edit the caption, the
// page turns it down, and the toolbar shows the commands of a selected task
// that is not being edited (they stayed disabled until the next input).
TEST_F(OutlinePageEditingTest, AFirstTapSelectsARowWithoutEditingAndEnablesItsCommands) {
  Stored(u"Call Bob");
  Stored(u"Pay rent");
  MakePage();
  Select(u"Call Bob");
  CMyTreeCtrl& tree = page_->GetTree();
  tree.SetFocus();
  const HTREEITEM row = RowOf(u"Pay rent");
  RECT text{};
  ASSERT_TRUE(tree.GetItemRect(row, &text, TRUE));
  ui_test::Tap(ui_test::ScreenPoint(tree.m_hWnd, (text.left + text.right) / 2, (text.top + text.bottom) / 2));
  Pump();
  EXPECT_EQ(tree.GetSelectedItem(), row);
  EXPECT_EQ(tree.GetEditControl(), nullptr) << "only a second tap edits";
  CCeCommandBar& bar = page_->GetCommandBar();
  EXPECT_NE(bar.SendMessage(TB_ISBUTTONENABLED, ID_OUTLINE_TB_EDIT_CAPTION), 0);
  EXPECT_NE(bar.SendMessage(TB_ISBUTTONENABLED, ID_OUTLINE_ITEM_DETAILS), 0);
}

TEST_F(OutlinePageEditingTest, RenameSavesOnlyAChangedCaption) {
  Stored(u"Call Bob");
  MakePage();
  const std::string before = FileState();
  Select(u"Call Bob");
  const int steps = UndoSteps();
  Command(ID_OUTLINE_TB_EDIT_CAPTION);
  Type(u"Call Bob");  // unchanged
  EXPECT_EQ(FileState(), before);
  EXPECT_EQ(UndoSteps(), steps);

  Command(ID_OUTLINE_TB_EDIT_CAPTION);
  Type(u"Call Bob (after lunch)  ");
  EXPECT_EQ(Find(u"Call Bob (after lunch)") != nullptr, true) << "trailing blanks go, the caption's own brackets stay";
  ExpectInStep("renamed");
  ExpectUndoRedo({before, FileState()}, "rename");

  // A failing save puts the caption back.
  const std::string renamed = FileState();
  Command(ID_OUTLINE_TB_EDIT_CAPTION);
  store_.FailSave(0);
  Type(u"Call Alice");
  store_.ResetFailure();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_NE(Find(u"Call Bob (after lunch)"), nullptr);
  EXPECT_EQ(FileState(), renamed);
  ExpectInStep("failed rename");
}

TEST_F(OutlinePageEditingTest, DeleteAsksAndTakesTheWholeSubtree) {
  const std::u16string longCaption(60, u'x');
  CTodoItem* project = Stored(longCaption.c_str());
  Stored(u"Step one", Stored(u"Phase", project));
  Stored(u"Other");
  MakePage();
  const std::string before = FileState();
  context_->SetClipboardItem(Find(u"Step one"), FALSE);

  Select(longCaption.c_str());
  yesNoAnswer_ = IDNO;
  Command(ID_OUTLINE_DELETE_TASK);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], u"Are you sure you want to delete the task \"" + std::u16string(46, u'x') + u"...\"?");
  EXPECT_EQ(FileState(), before);

  // The file refuses: the subtree stays, in memory as in the file.
  yesNoAnswer_ = IDYES;
  store_.FailSave(0);
  Command(ID_OUTLINE_DELETE_TASK);
  store_.ResetFailure();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(FileState(), before);
  ExpectInStep("failed delete");

  boxes_.clear();
  const std::vector<std::u16string> rows = Rows();
  Command(ID_OUTLINE_DELETE_TASK);
  EXPECT_EQ(boxes_.size(), 2u) << "the second question is about the subtasks";
  EXPECT_EQ(Find(u"Phase"), nullptr);
  EXPECT_EQ(FileRows("TodoItems"), 1);
  EXPECT_EQ(context_->GetClipboardItem(), nullptr) << "the copied task went with the subtree";
  ExpectInStep("deleted");
  const std::string deleted = FileState();
  // Undo brings the subtree back (as new rows of the file).
  Undo();
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(FileRows("TodoItems"), 4);
  ExpectInStep("undo delete");
  Redo();
  EXPECT_EQ(FileState(), deleted);
  ExpectInStep("redo delete");
}

TEST_F(OutlinePageEditingTest, TheCheckBoxCompletesAndAFailedSaveLeavesItAsItWas) {
  Stored(u"Pay the rent");
  CTodoItem* folder = Stored(u"Home");
  folder->SetHideInToDoThisTask(TRUE);
  Save(folder);
  MakePage();
  const std::string before = FileState();

  Select(u"Pay the rent");
  TapBox(u"Pay the rent");
  EXPECT_TRUE(Find(u"Pay the rent")->GetIsComplete());
  EXPECT_EQ(page_->GetTree().GetItemState(RowOf(u"Pay the rent"), TVIS_STATEIMAGEMASK) >> 12,
            static_cast<UINT>(CTodoItemPainter::kStateComplete));
  ExpectInStep("completed");
  ExpectUndoRedo({before, FileState()}, "complete");

  // Re-opening fails: the box and the task stay complete.
  const std::string complete = FileState();
  store_.FailSave(0);
  TapBox(u"Pay the rent");
  store_.ResetFailure();
  EXPECT_FALSE(errors_.empty());
  EXPECT_TRUE(Find(u"Pay the rent")->GetIsComplete());
  EXPECT_EQ(page_->GetTree().GetItemState(RowOf(u"Pay the rent"), TVIS_STATEIMAGEMASK) >> 12,
            static_cast<UINT>(CTodoItemPainter::kStateComplete));
  EXPECT_EQ(FileState(), complete);

  // A folder's box changes no data.
  Select(u"Home");
  TapBox(u"Home");
  EXPECT_EQ(FileState(), complete);
  ExpectInStep("folder");
}

// A recurring task's completion, as the completion handler tells the pages:
// the completed copy gets its row right after the task's, and subtasks that
// the pattern re-opens show open boxes again.
TEST_F(OutlinePageEditingTest, ARecurringCompletionShowsTheCopyAndTheReopenedSubtasks) {
  const DATE due = COleDateTime(2026, 12, 20, 9, 0, 0).m_dt;
  auto recurring = [&](LPCTSTR caption) {
    CTodoItem* task = Stored(caption);
    task->SetDueDateTime(COleDateTime(due));
    TaskBuilder::Daily(task, due);
    return task;
  };
  Save(recurring(u"Water the plants"));
  CTodoItem* shop = recurring(u"Weekly shop");
  shop->SetRecUncompleteSubtasks(TRUE);
  shop->SetRecDNCCCopy(TRUE);  // no completed copy of this one
  Save(shop);
  for (LPCTSTR item : {u"Milk", u"Bread"}) {
    CTodoItem* child = Stored(item, shop);
    child->SetIsComplete(TRUE);
    Save(child);
  }
  Stored(u"Post the letter");
  MakePage();
  page_->GetTree().Expand(RowOf(u"Weekly shop"), TVE_EXPAND);
  CMyTreeCtrl& tree = page_->GetTree();
  auto image = [&](HTREEITEM row) { return static_cast<int>(tree.GetItemState(row, TVIS_STATEIMAGEMASK) >> 12); };
  ASSERT_EQ(image(RowOf(u"Milk")), CTodoItemPainter::kStateComplete);

  Select(u"Water the plants");
  TapBox(u"Water the plants");
  ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"Water the plants", u"Water the plants", u"Weekly shop", u"  Milk",
                                                 u"  Bread", u"Post the letter"}));
  HTREEITEM task = RowOf(u"Water the plants");
  HTREEITEM copy = tree.GetNextSiblingItem(task);
  const CTodoItem* copied = page_->GetEntryTask(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, page_->GetEntryTask(task));
  EXPECT_TRUE(copied->GetIsComplete());
  EXPECT_FALSE(page_->GetEntryTask(task)->GetIsComplete());
  EXPECT_EQ(image(copy), CTodoItemPainter::kStateComplete);
  EXPECT_NE(image(task), CTodoItemPainter::kStateComplete);
  ExpectInStep("completed copy");

  Select(u"Weekly shop");
  TapBox(u"Weekly shop");
  EXPECT_FALSE(Find(u"Milk")->GetIsComplete());
  EXPECT_FALSE(Find(u"Bread")->GetIsComplete());
  EXPECT_EQ(image(RowOf(u"Milk")), CTodoItemPainter::kStateOpen);
  EXPECT_EQ(image(RowOf(u"Bread")), CTodoItemPainter::kStateOpen);
  ExpectInStep("subtasks re-opened");
}

TEST_F(OutlinePageEditingTest, ToggleCommandLineAndSubtreeCompletion) {
  CTodoItem* trip = Stored(u"Trip");
  Stored(u"Book the train", trip);
  Stored(u"Pack", trip);
  CTodoItem* bills = Stored(u"Bills");
  MakePage();
  std::string before = FileState();

  Select(u"Bills");
  Command(ID_OUTLINE_TOGGLE_TASK);
  EXPECT_TRUE(bills->GetIsComplete());
  ExpectInStep("toggled");
  ExpectUndoRedo({before, FileState()}, "toggle");

  // The command line's completion: selected, completed once, with its step.
  before = FileState();
  const int steps = UndoSteps();
  page_->PostMessage(WM_COMPLETE_ITEM, static_cast<WPARAM>(Find(u"Pack")->GetID()), 0);
  Pump();
  EXPECT_TRUE(Find(u"Pack")->GetIsComplete());
  EXPECT_EQ(page_->GetSelectedTask(), Find(u"Pack"));
  EXPECT_EQ(UndoSteps(), steps + 1);
  page_->SendMessage(WM_COMPLETE_ITEM, static_cast<WPARAM>(Find(u"Pack")->GetID()), 0);
  EXPECT_EQ(UndoSteps(), steps + 1) << "an already complete task stays as it is";
  ExpectInStep("command line");
  ExpectUndoRedo({before, FileState()}, "command line");

  // The whole subtree, after the question; Cancel does nothing.
  before = FileState();
  Select(u"Trip");
  okAnswer_ = IDCANCEL;
  Command(ID_OUTLINE_COMPLETE_TREE);
  EXPECT_EQ(FileState(), before);
  okAnswer_ = IDOK;
  Command(ID_OUTLINE_COMPLETE_TREE);
  for (LPCTSTR caption : {u"Trip", u"Book the train", u"Pack"}) EXPECT_TRUE(Find(caption)->GetIsComplete()) << platform::Utf16ToUtf8(caption);
  ExpectInStep("subtree");
  ExpectUndoRedo({before, FileState()}, "subtree");
  const std::string complete = FileState();
  Command(ID_OUTLINE_UNCOMPLETE_TREE);
  for (LPCTSTR caption : {u"Trip", u"Book the train", u"Pack"}) EXPECT_FALSE(Find(caption)->GetIsComplete()) << platform::Utf16ToUtf8(caption);
  ExpectInStep("re-opened subtree");
  ExpectUndoRedo({complete, FileState()}, "re-open subtree");
}

// The command line's completion logs what it did: a task that is not a
// to-do stays as it is and is not logged as completed.
TEST_F(OutlinePageEditingTest, TheCommandLinesCompletionLogsOnlyWhatWasDone) {
  CTodoItem* reference = Stored(u"Reference");
  reference->SetHideInToDoThisTask(TRUE);
  Save(reference);
  CTodoItem* call = Stored(u"Call back");
  MakePage();
  LogCapture log;
  ASSERT_TRUE(log.Works());
  page_->SendMessage(WM_COMPLETE_ITEM, static_cast<WPARAM>(reference->GetID()), 0);
  EXPECT_FALSE(Find(u"Reference")->GetIsComplete());
  const std::vector<std::u16string> notDone = LinesFrom(log.Lines(), u"Completing item...");
  page_->SendMessage(WM_COMPLETE_ITEM, static_cast<WPARAM>(call->GetID()), 0);
  EXPECT_TRUE(Find(u"Call back")->GetIsComplete());
  const std::vector<std::u16string> all = log.Lines();
  const std::u16string nothing = u"Task " + platform::Utf8ToUtf16(std::to_string(reference->GetID())) +
                                 u" is complete already, or not a to-do: nothing to complete.";
  EXPECT_NE(std::find(notDone.begin(), notDone.end(), nothing), notDone.end());
  EXPECT_EQ(std::count(all.begin(), all.end(), u"Item marked complete."), 1) << "logged for the task not completed";
  const std::vector<std::u16string> done = LinesFrom(LinesFrom(all, nothing), u"Completing item...");
  EXPECT_NE(std::find(done.begin(), done.end(), u"Item marked complete."), done.end());
}

TEST_F(OutlinePageEditingTest, TheStarSavesReportsFailuresAndMakesOneOrderEntry) {
  Stored(u"Read the contract");
  context_->SetViewIndexes(std::make_unique<CTodoViewIndexItems>());
  MakePage();
  CTodoViewIndexItems* order = context_->GetViewIndexItems();
  ASSERT_NE(order, nullptr);
  const std::string before = FileState();
  auto tapStar = [&] {
    page_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(RowOf(u"Read the contract")), 0);
    Pump();
  };

  store_.FailSave(0);
  tapStar();
  store_.ResetFailure();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_FALSE(Find(u"Read the contract")->GetStarred());
  EXPECT_EQ(order->Find(Find(u"Read the contract")->GetID()), nullptr);
  EXPECT_EQ(FileState(), before);
  EXPECT_EQ(FileRows("ViewIndexes"), 0);

  tapStar();
  EXPECT_TRUE(Find(u"Read the contract")->GetStarred());
  ExpectInStep("starred");
  const std::string starred = FileState();
  tapStar();
  EXPECT_FALSE(Find(u"Read the contract")->GetStarred());
  EXPECT_EQ(FileRows("ViewIndexes"), 1) << "one entry, kept when the star goes";
  ExpectInStep("unstarred");
  ExpectUndoRedo({starred, FileState()}, "star");
}

TEST_F(OutlinePageEditingTest, PropertiesOpenFromTheCommandsEnterAndTheIcons) {
  CTodoItem* task = Stored(u"Dentist");
  task->SetDueDateTime(COleDateTime(2026, 12, 20, 10, 0, 0));
  Save(task);
  MakePage();
  Select(u"Dentist");
  Command(ID_OUTLINE_ITEM_DETAILS);
  Command(ID_OUTLINE_TASK_DETAILS);
  EXPECT_EQ(page_->SendMessage(WM_SHOW_ITEM_DETAILS, reinterpret_cast<WPARAM>(page_->GetTree().m_hWnd)), 0);
  EXPECT_EQ(page_->SendMessage(WM_SHOW_ITEM_DETAILS, 0), 1) << "only for its own tree";
  ASSERT_EQ(pageDialogs_.shown.size(), 3u);
  EXPECT_EQ(pageDialogs_.shown[0].task, Find(u"Dentist"));

  // The due date opens it with the request for the date.
  context_->SetDueDateTapped(FALSE);
  page_->SendMessage(WM_DUE_DATE_TAPPED, reinterpret_cast<WPARAM>(RowOf(u"Dentist")));
  EXPECT_EQ(pageDialogs_.shown.size(), 4u);
  EXPECT_TRUE(context_->GetDueDateTapped());
}

// A tap on the recurrence icon does what the device-wide setting asks: Task
// Properties on its Timing page, nothing, or the recurrence wizard. A change
// made in the wizard is saved with the start date kept at the lead time (a
// task without a start date keeps none) and undone as one step; a cancelled
// wizard writes nothing.
TEST_F(OutlinePageEditingTest, TheRecurrenceIconOpensWhatTheSettingAsks) {
  const DATE due = COleDateTime(2026, 12, 20, 9, 0, 0).m_dt;
  auto recurring = [&](LPCTSTR caption, BOOL withStart) {
    CTodoItem* task = Stored(caption);
    task->SetDueDateTime(COleDateTime(due));
    if (withStart) task->SetStartDateTime(COleDateTime(due - 2));
    TaskBuilder::Daily(task, due);
    Save(task);
  };
  recurring(u"Water the plants", TRUE);
  recurring(u"Feed the cat", FALSE);
  Stored(u"Post the letter");
  CDatabaseConfig* config = context_->GetDatabaseConfig();
  config->SetShowRecurSignEnabled(TRUE);
  config->SetShowRecurSign(TRUE);
  config->SetItemPropsPageIndex(CDlgItemProps::kGeneral);
  CAppSettings& settings = context_->GetSettings();
  MakePage();
  auto tap = [&](LPCTSTR caption) {
    Select(caption);
    page_->SendMessage(WM_RECURRENCE_ICON_TAPPED, reinterpret_cast<WPARAM>(RowOf(caption)));
    Pump();
  };

  settings.m_nTodoRecurClickAction = 0;
  tap(u"Water the plants");
  EXPECT_EQ(pageDialogs_.openedOnPage, std::vector<LONG>{CDlgItemProps::kTiming});
  settings.m_nTodoRecurClickAction = 1;
  tap(u"Water the plants");
  EXPECT_EQ(pageDialogs_.openedOnPage.size(), 1u);
  EXPECT_EQ(pageDialogs_.recurrenceWizardShown, 0);

  settings.m_nTodoRecurClickAction = 2;
  const std::string before = FileState();
  pageDialogs_.recurrenceWizard = [](CTodoItem*, CRecurrencePattern* pattern) {
    pattern->SetInterval(5);  // and then cancelled
    return static_cast<INT_PTR>(IDCANCEL);
  };
  tap(u"Water the plants");
  EXPECT_EQ(pageDialogs_.recurrenceWizardShown, 1);
  EXPECT_EQ(FileState(), before);
  EXPECT_EQ(UndoSteps(), 0);

  // Every three days from the 22nd.
  pageDialogs_.recurrenceWizard = [&](CTodoItem*, CRecurrencePattern* pattern) {
    pattern->SetInterval(3);
    pattern->SetPatternStartDate(due + 2);
    return static_cast<INT_PTR>(IDOK);
  };
  tap(u"Water the plants");
  CTodoItem* plants = Find(u"Water the plants");
  EXPECT_EQ(plants->GetRecInterval(), 3);
  // The pattern's start is the start date; the due date keeps its lead of two days.
  EXPECT_DOUBLE_EQ(plants->GetStartDateTime().m_dt, due + 2);
  EXPECT_DOUBLE_EQ(plants->GetDueDateTime().m_dt, due + 4);
  ExpectInStep("wizard");
  ExpectUndoRedo({before, FileState()}, "wizard");

  tap(u"Feed the cat");
  CTodoItem* cat = Find(u"Feed the cat");
  EXPECT_DOUBLE_EQ(cat->GetDueDateTime().m_dt, due + 2);
  EXPECT_TRUE(cat->IsStartDateTimeNull()) << cat->GetStartDateTime().m_dt;
  ExpectInStep("wizard without a start date");
  EXPECT_TRUE(errors_.empty());

  // Skip occurrence asks through the same dialogs, for a recurring task only.
  Command(ID_OUTLINE_SKIP_OCCURRENCE);
  EXPECT_EQ(pageDialogs_.skipRecurrenceShown, 1);
  Select(u"Post the letter");
  Command(ID_OUTLINE_SKIP_OCCURRENCE);
  EXPECT_EQ(pageDialogs_.skipRecurrenceShown, 1);
}

// The in-place due date: the calendar opens at once, a day picked there is
// saved on close-up with the start date kept at the lead time, undo brings
// back the exact old dates, and a failed save puts them back.
TEST_F(OutlinePageEditingTest, TheInPlaceDueDateKeepsTheLeadTimeAndTheExactOldDates) {
  CTodoItem* task = Stored(u"Tax return");
  const COleDateTime due(2026, 12, 10, 17, 30, 0);
  task->SetDueDateTime(due);
  task->SetStartDateTime(COleDateTime(due.m_dt - 2));
  Save(task);
  Stored(u"Sub", Stored(u"Parent"));
  Stored(u"Call the plumber");
  MakePage();

  Select(u"Tax return");
  Command(ID_OUTLINE_SET_DUE_DATE);
  ASSERT_TRUE(::IsWindowVisible(Picker()));
  ASSERT_NE(::SendMessage(Picker(), DTM_GETMONTHCAL, 0, 0), 0) << "the calendar is open";
  for (int i = 0; i < 10; ++i) Key(Picker(), VK_RIGHT);
  Key(Picker(), VK_RETURN);
  EXPECT_FALSE(::IsWindowVisible(Picker()));
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, due.m_dt + 10);
  EXPECT_DOUBLE_EQ(task->GetStartDateTime().m_dt, due.m_dt + 8);
  ExpectInStep("due date");
  const std::string moved = FileState();
  Undo();
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, due.m_dt) << "the time of day comes back too";
  EXPECT_DOUBLE_EQ(task->GetStartDateTime().m_dt, due.m_dt - 2);
  ExpectInStep("undo");
  Redo();
  EXPECT_EQ(FileState(), moved);

  // The same day again writes nothing.
  const int steps = UndoSteps();
  Command(ID_OUTLINE_SET_DUE_DATE);
  Key(Picker(), VK_RIGHT);
  Key(Picker(), VK_LEFT);
  Key(Picker(), VK_RETURN);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(FileState(), moved);

  // A failed save: the message, and every old value back.
  const COleDateTime modified = task->GetLastModified();
  Command(ID_OUTLINE_SET_DUE_DATE);
  Key(Picker(), VK_RIGHT);
  store_.FailSave(0);
  Key(Picker(), VK_RETURN);
  store_.ResetFailure();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_DOUBLE_EQ(task->GetDueDateTime().m_dt, due.m_dt + 10);
  EXPECT_DOUBLE_EQ(task->GetLastModified().m_dt, modified.m_dt);
  EXPECT_EQ(FileState(), moved);
  ExpectInStep("failed due date");

  // A subtask without a date of its own opens at today: Enter takes today,
  // as a tap on it does; Escape takes nothing.
  Select(u"Sub");
  Command(ID_OUTLINE_SET_DUE_DATE);
  Key(Picker(), VK_ESCAPE);
  EXPECT_TRUE(Find(u"Sub")->IsDueDateTimeNull());
  const int beforeToday = UndoSteps();
  Command(ID_OUTLINE_SET_DUE_DATE);
  Key(Picker(), VK_RETURN);
  ASSERT_FALSE(Find(u"Sub")->IsDueDateTimeNull());
  EXPECT_DOUBLE_EQ(Find(u"Sub")->GetDueDateTime().m_dt, std::floor(COleDateTime::GetCurrentTime().m_dt));
  EXPECT_EQ(UndoSteps(), beforeToday + 1);
  ExpectInStep("today by Enter");

  // A task without dates gets both: it starts on the day it is due.
  Select(u"Call the plumber");
  Command(ID_OUTLINE_SET_DUE_DATE);
  Key(Picker(), VK_RIGHT);
  Key(Picker(), VK_RETURN);
  CTodoItem* plumber = Find(u"Call the plumber");
  ASSERT_FALSE(plumber->IsDueDateTimeNull());
  ASSERT_FALSE(plumber->IsStartDateTimeNull());
  EXPECT_DOUBLE_EQ(plumber->GetStartDateTime().m_dt, plumber->GetDueDateTime().m_dt);
}

// The row that the tree's bottom edge cuts through is tapped on its caption,
// then twice on its check box, every tap where the row showed before the
// first: that task is selected, completed and opened again, in memory and
// in the file, and no other task changes (the list scrolled a whole row or
// more under the stylus: the next task was selected and ticked).
TEST_F(OutlinePageEditingTest, TapsOnARowCutByTheBottomEdgeActOnThatRow) {
  for (const auto& [w, h] : {std::pair{480, 640}, std::pair{240, 320}, std::pair{320, 240}}) {
    SCOPED_TRACE(w);
    ASSERT_NO_FATAL_FAILURE(StartScreenWithTasks(w, h, 60));
    MakePage();
    const std::string open = FileState();
    CMyTreeCtrl& tree = page_->GetTree();
    CRect text;
    const HTREEITEM cut = CutLastRowInHalf(*page_, tree, &text);
    ASSERT_NE(cut, nullptr) << "no row cut by the bottom edge";
    CRect client;
    tree.GetClientRect(&client);
    CTodoItem* task = page_->GetEntryTask(cut);
    CRect box;
    ASSERT_TRUE(tree.GetCheckBoxRect(cut, &box));
    const int y = (text.top + client.bottom) / 2;
    const POINT caption = ui_test::ScreenPoint(tree.m_hWnd, text.left + 10, y);
    const POINT boxPoint = ui_test::ScreenPoint(tree.m_hWnd, box.CenterPoint().x, y);
    const auto others = [&](const CTodoItem* except) {
      int complete = 0;
      for (CTodoItem* t : AllTasks()) complete += t != except && t->GetIsComplete() ? 1 : 0;
      return complete;
    };

    ui_test::Tap(caption);
    Pump();
    EXPECT_EQ(page_->GetSelectedItem(), task) << "the caption's tap selected another task";
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    ui_test::Tap(boxPoint);
    Pump();
    EXPECT_TRUE(task->GetIsComplete()) << "the box's tap did not complete the tapped task";
    EXPECT_EQ(others(task), 0) << "another task was completed";
    ExpectInStep("completed");
    ui_test::Tap(boxPoint);
    Pump();
    EXPECT_FALSE(task->GetIsComplete()) << "the second tap did not open it again";
    EXPECT_EQ(others(nullptr), 0);
    EXPECT_EQ(FileState(), open);
    EXPECT_EQ(page_->GetSelectedItem(), task);
    DestroyPage();
  }
}

// In a long file scrolled to its end, a new task after the last one is
// edited above the input panel that its edit raises: the editor is whole
// and visible there, what is typed lands in it, and once the edit ends the
// tree takes the whole page again. Portrait and landscape small screens.
TEST_F(OutlinePageEditingTest, ANewTasksCaptionEditSitsAboveTheInputPanel) {
  for (const auto& [w, h] : {std::pair{240, 320}, std::pair{320, 240}}) {
    SCOPED_TRACE(w);
    context_->SetDataProvider(nullptr);
    StartScreen(w, h);
    AttachFile();
    ASSERT_EQ(store_.BeginTransaction(), S_OK);
    for (int i = static_cast<int>(tree_->GetCount()) + 1; i <= 5500; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      Stored(caption);
    }
    ASSERT_EQ(store_.CommitTransaction(), S_OK);
    MakePage();
    CMyTreeCtrl& tree = page_->GetTree();
    CRect full;
    tree.GetWindowRect(&full);
    tree.SendMessage(WM_VSCROLL, SB_BOTTOM);
    Select(u"Task 5500");
    page_->SendMessage(WM_COMMAND, ID_OUTLINE_NEW_TASK);
    Pump();
    ASSERT_NO_FATAL_FAILURE(ExpectEditorAboveThePanel(tree));
    CEdit* edit = tree.GetEditControl();
    for (char16_t c : std::u16string(u"Last")) edit->SendMessage(WM_CHAR, c, 1);
    edit->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    ASSERT_NE(Find(u"Last"), nullptr);
    EXPECT_EQ(tree_->GetIndex(Find(u"Last")), 5500);
    EXPECT_GT(Find(u"Last")->GetID(), 0) << "saved";
    EXPECT_FALSE(platform::shell::IsSipShown());
    CRect after;
    tree.GetWindowRect(&after);
    EXPECT_EQ(after, full) << "the tree takes the page again";
    DestroyPage();
  }
}

// A tap selects the last task of a long file scrolled to its end, a second
// tap on its caption edits it: the input panel comes up and the editor is
// above it, whole and visible, as when a command opens it; what is typed
// renames the task, and the tree takes the whole page again afterwards.
TEST_F(OutlinePageEditingTest, ACaptionTappedToEditItSitsAboveTheInputPanel) {
  for (const auto& [w, h] : {std::pair{480, 640}, std::pair{240, 320}, std::pair{320, 240}}) {
    SCOPED_TRACE(w);
    ASSERT_NO_FATAL_FAILURE(StartScreenWithTasks(w, h, 60));
    MakePage();
    CMyTreeCtrl& tree = page_->GetTree();
    CRect full;
    tree.GetWindowRect(&full);
    CTodoItem* last = nullptr;
    ASSERT_NO_FATAL_FAILURE(RenameLastRowByTaps(*page_, tree, u"Renamed", &last));
    EXPECT_EQ(last->GetCaption(), CString(u"Renamed"));
    ExpectInStep("renamed");
    EXPECT_FALSE(platform::shell::IsSipShown());
    CRect after;
    tree.GetWindowRect(&after);
    EXPECT_EQ(after, full) << "the tree takes the page again";
    DestroyPage();
  }
}

// The picker lies over the selected row with its calendar open.
class OutlineDueDatePictureTest : public OutlinePageEditingTest {
 protected:
  void Picture(int width, int height) {
    if (width != 480) {
      context_->SetDataProvider(nullptr);
      StartScreen(width, height);
      AttachFile();
    }
    CTodoItem* task = Stored(u"Renew the passport");
    task->SetDueDateTime(COleDateTime(2024, 5, 18, 0, 0, 0));
    Save(task);
    Stored(u"Book the flights");
    MakePage();
    Select(u"Renew the passport");
    Command(ID_OUTLINE_SET_DUE_DATE);
    ASSERT_TRUE(::IsWindowVisible(Picker()));
    page_->GetTree().UpdateWindow();
    Pump();
    EXPECT_TRUE(ScreenMatchesPicture("ui/outline_due_date_" + std::to_string(width) + "x" + std::to_string(height) +
                                     ".png"));
    Key(Picker(), VK_ESCAPE);
  }
};

TEST_F(OutlineDueDatePictureTest, Vga) { Picture(480, 640); }
TEST_F(OutlineDueDatePictureTest, Qvga) { Picture(240, 320); }

}  // namespace

// An emoji in a caption is drawn as the picture it stands for, in colour
// (from the colour emoji face the text falls back to), not as a box of
// hex digits; plain text, accents and CJK are drawn without colour.
TEST_F(OutlinePageEditingTest, EmojiInACaptionAreDrawnInColour) {
  Stored(u"Pay the bills");
  Stored(u"Pay the bills \U0001F4C5\U0001F600");
  Stored(u"Caf\u00e9 \u65e5\u672c");
  MakePage();
  CMyTreeCtrl& tree = page_->GetTree();
  auto colourful = [&](HTREEITEM row) {
    CRect text;
    EXPECT_TRUE(tree.GetItemRect(row, &text, TRUE));
    Pump();
    HBITMAP shot = platform::gdi::OffscreenScreen::Capture();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    int n = 0;
    for (int y = text.top; y < text.bottom; ++y) {
      for (int x = text.left; x < text.right; ++x) {
        POINT pt{x, y};
        ::ClientToScreen(tree.m_hWnd, &pt);
        const COLORREF c = GetPixel(dc, pt.x, pt.y);
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        n += std::max({r, g, b}) - std::min({r, g, b}) > 80 ? 1 : 0;
      }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return n;
  };
  const HTREEITEM plain = tree.GetRootItem();
  const HTREEITEM emoji = tree.GetNextSiblingItem(plain);
  ASSERT_EQ(page_->GetEntryTask(emoji)->GetCaption(), CString(u"Pay the bills \U0001F4C5\U0001F600"));
  EXPECT_EQ(colourful(plain), 0);
  EXPECT_GT(colourful(emoji), 40) << "the emoji are not drawn in colour";
  EXPECT_EQ(colourful(tree.GetNextSiblingItem(emoji)), 0);
}
