/*
 * Builds the outline page inside a host window and gives tests ways to fill, reload, read and
 * command it. Setup puts an empty task tree, a UI object and scripted dialogs into the context;
 * tests then add tasks and call MakePage, which binds the page to that tree. Rows are read back as
 * indented text and found by caption. The context owns the tree and tree_ only points at it, so
 * each replacement of the tree has to move tree_ as well.
 */
#include "tests/ui/OutlinePageTestSupport.h"

#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/TodoViewIndexItems.h"
#include "storage/DataProvider.h"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"

namespace vorbel::test {

// A null noteText plays the user who cancels, and the note stays untouched.
INT_PTR CPageTestDialogs::ShowNote(CNoteItem* note, LPCTSTR heading, BOOL* modified) {
  headings.emplace_back(heading);
  if (noteText == nullptr) {
    *modified = FALSE;
    return IDCANCEL;
  }
  *modified = note->GetNote() != noteText;
  note->SetNote(noteText);
  return IDOK;
}

BOOL CPageTestDialogs::ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                                          CPlaceItems* places) {
  CDatabaseConfig* config = context != nullptr ? context->GetDatabaseConfig() : nullptr;
  // Noted before the scripted answer runs; -1 stands for a context without a database config.
  openedOnPage.push_back(config != nullptr ? config->GetItemPropsPageIndex() : -1);
  return CScriptedTaskDialogs::ShowItemProperties(record, provider, tree, places);
}

INT_PTR CPageTestDialogs::ShowHideCompletedPeriod() {
  // The period reaches the config only on IDOK, so a cancelled dialog leaves the old interval.
  if (customPeriodAnswer == IDOK && context != nullptr && context->GetDatabaseConfig() != nullptr)
    context->GetDatabaseConfig()->SetHideCompletedInterval(customPeriod);
  return customPeriodAnswer;
}

void OutlinePageTest::SetUp() {
  TaskTreeTest::SetUp();
  AttachToContext();
}

// Call this before adding tasks: the context gets a new empty tree, so earlier ones do not carry
// over. The context lets go of the UI object first, because AttachToContext replaces ui_ and
// destroys the old one.
void OutlinePageTest::StartScreen(int width, int height) {
  DestroyPage();
  if (context_) context_->SetUi(nullptr);
  Screen(width, height);
  AttachToContext();
}

void OutlinePageTest::AttachToContext() {
  tree_ = new CTodoTree();
  context_->SetTodoTree(std::unique_ptr<CTodoTree>(tree_));
  ui_ = std::make_unique<CPageTestUi>(host_.m_hWnd);
  context_->SetUi(ui_.get());
  pageDialogs_.context = context_.get();
  // emplace removes an earlier installation before making the new one, so a second call from
  // StartScreen does not stack them.
  dialogsInstalled_.emplace(&pageDialogs_);
}

// The page goes first, while the dialogs and the context it uses still exist. The context may be
// null here, and it drops the zoomed task and the UI object before the base class cleans up.
void OutlinePageTest::TearDown() {
  DestroyPage();
  dialogsInstalled_.reset();
  if (context_) {
    context_->SetZoomItem(nullptr);
    context_->SetUi(nullptr);
  }
  TaskTreeTest::TearDown();
}

// Index is ID times 100, so task 3 gets 300 and neighbours leave room between them. A parent must
// already have its ID, which the child copies.
CTodoItem* OutlinePageTest::Add(LPCTSTR caption, CTodoItem* parent) {
  auto* task = new CTodoItem(parent);
  task->SetID(++nextId_);
  task->SetItemIndex(nextId_ * 100);
  task->SetCaption(caption);
  if (parent != nullptr) {
    task->SetParentItemID(parent->GetID());
    parent->AddChild(std::unique_ptr<CTodoItem>(task));
  } else {
    tree_->Add(task);
  }
  task->SetIsExpanded(TRUE);
  return task;
}

// Dates are counted in days from kToday: minus 0.2 is 4 hours 48 minutes earlier, and 18.0 / 24 is
// 18 hours later.
void OutlinePageTest::AddSampleTasks() {
  CTodoItem* report = Add(u"Quarterly report");
  report->SetIsProject(TRUE);
  report->SetProjectStatus(1);
  report->SetGoalFor(2);
  CTodoItem* figures = Add(u"Collect the figures", report);
  TaskBuilder::Due(figures, kToday - 2);
  figures->SetNoteID(3);
  CTodoItem* draft = Add(u"Write the first draft", report);
  TaskBuilder::Due(draft, kToday + 2);
  TaskBuilder::Start(draft, kToday);
  draft->SetStarred(TRUE);
  CTodoItem* sent = Add(u"Send the slides to Anna", report);
  Complete(sent, kToday - 0.2);
  CTodoItem* home = Add(u"Home");
  home->SetHideInToDoThisTask(TRUE);
  CTodoItem* rent = Add(u"Pay the rent", home);
  TaskBuilder::Due(rent, kToday + 1);
  rent->SetRecType(2);
  CTodoItem* plants = Add(u"Water the plants", home);
  TaskBuilder::Due(plants, kToday);
  TaskBuilder::Remind(plants, REMINDER_STATE_ACTIVE);
  plants->GetReminder()->SetReminderDateTime(kToday + 18.0 / 24);
  CTodoItem* bike = Add(u"Fix the bike brakes", home);
  Complete(bike, kToday - 3);
  bike->SetGoalFor(1);
  CTodoItem* garden = Add(u"Garden shed", home);
  garden->SetIsProject(TRUE);
  garden->SetProjectStatus(2);
  TaskBuilder::Due(Add(u"Order the timber", garden), kToday + 9);
  Complete(Add(u"Clear the corner", garden), kToday - 12);
  CTodoItem* run = Add(u"Run a half marathon");
  run->SetGoalFor(3);
  TaskBuilder::Due(run, kToday + 40);
  CTodoItem* dentist = Add(u"Dentist");
  TaskBuilder::Due(dentist, kToday + 22);
  // Created and changed over the last weeks.
  DATE created = kToday - 40;
  // Runs last so that every sample task is there. The first is created at kToday - 40 and modified
  // at kToday - 20, the second at - 37 and - 17.
  for (CTodoItem* task : AllTasks()) {
    task->SetCreatedDate(COleDateTime(created));
    task->SetLastModified(COleDateTime(created + 20));
    created += 3;
  }
}

// Depth first, each parent before its children, without regard to what the page shows.
std::vector<CTodoItem*> OutlinePageTest::AllTasks() const {
  std::vector<CTodoItem*> all;
  std::function<void(CTodoItem*)> visit = [&](CTodoItem* task) {
    all.push_back(task);
    for (int i = 0; i < task->GetChildCount(); ++i) visit(task->GetChild(i));
  };
  for (int i = 0; i < tree_->GetCount(); ++i) visit(tree_->GetAt(i));
  return all;
}

void OutlinePageTest::Complete(CTodoItem* task, DATE when) {
  task->SetIsComplete(TRUE);
  task->SetCompletionDateTime(COleDateTime(when));
}

void OutlinePageTest::ReadTheFileAgain(CDataProvider& store) {
  // The page drops its rows before the tasks behind them are released.
  ui_->SendToDescendants(WM_CLEAR_LIST, 0, 0);
  context_->ReleaseData(FALSE);
  auto tree = std::make_unique<CTodoTree>();
  auto places = std::make_unique<CPlaceItems>();
  auto starred = std::make_unique<CTodoViewIndexItems>();
  ASSERT_EQ(store.GetPlaceList(places.get()), S_OK);
  ASSERT_EQ(store.GetTodoItemList(tree.get()), S_OK);
  ASSERT_EQ(store.GetViewIndexes(1, starred.get()), S_OK);
  // Needs both lists loaded, as it matches the starred places with the tasks of the new tree.
  tree->FillViewIndexUIDs(starred.get());
  // Taken before the move, which leaves the local pointer empty.
  tree_ = tree.get();
  context_->SetTodoTree(std::move(tree));
  context_->SetPlaceItems(std::move(places));
  context_->SetViewIndexes(std::move(starred));
  ui_->SendToDescendants(WM_DATA_RELOADED, 0, 0);
  Pump();
}

// Replaces a page made earlier; the returned reference lasts until the next MakePage or
// DestroyPage.
CDlgPageOutline& OutlinePageTest::MakePage() {
  DestroyPage();
  host_.MoveWindow(0, 0, width_, height_);
  page_ = std::make_unique<CDlgPageOutline>(&host_, *context_);
  EXPECT_TRUE(page_->Create(&host_));
  FitPage();
  page_->ShowWindow(SW_SHOW);
  host_.SetForegroundWindow();
  page_->SendMessage(WM_SETFOCUS);
  page_->RebindOutline();
  Pump();
  return *page_;
}

// Leaves the menu bar strip and the toolbar free: 320 high with a strip of 26 gives 294 less the
// toolbar's height. Call it again after a command that shows or hides a toolbar.
void OutlinePageTest::FitPage() {
  const int strip = IsVGAScreen() ? 52 : 26;
  page_->MoveWindow(0, 0, width_, height_ - strip - page_->GetToolbarHeight());
  Pump();
}

// Does nothing but pump when there is no page. The window is destroyed before its C++ object.
void OutlinePageTest::DestroyPage() {
  if (page_) {
    if (page_->GetSafeHwnd() != nullptr) page_->DestroyWindow();
    page_.reset();
  }
  Pump();
}

namespace {

// Two spaces for each level, then the caption; a row without a task gets # and its own text, so a
// heading cannot pass for a task.
std::u16string RowText(const CTodoItemPainter& painter, CMyTreeCtrl& tree, HTREEITEM entry, int depth) {
  std::u16string text(static_cast<size_t>(depth) * 2, u' ');
  if (CTodoItem* task = painter.GetEntryTask(entry)) {
    text += static_cast<LPCTSTR>(task->GetCaption());
  } else {
    text += u"#";
    text += static_cast<LPCTSTR>(tree.GetItemText(entry));
  }
  return text;
}

}  // namespace

std::vector<std::u16string> TreeRows(const CTodoItemPainter& painter, CMyTreeCtrl& tree, bool visibleOnly) {
  std::vector<std::u16string> rows;
  if (!visibleOnly) {
    painter.WalkTree([&](HTREEITEM entry, int depth) {
      rows.push_back(RowText(painter, tree, entry, depth));
      return FALSE;
    });
    return rows;
  }
  for (HTREEITEM entry = tree.GetFirstVisibleItem(); entry != nullptr; entry = tree.GetNextVisibleItem(entry)) {
    int depth = 0;
    // The visible rows come as a flat list, so the depth is found by climbing to the root.
    for (HTREEITEM up = tree.GetParentItem(entry); up != nullptr; up = tree.GetParentItem(up)) ++depth;
    rows.push_back(RowText(painter, tree, entry, depth));
  }
  return rows;
}

std::vector<std::u16string> OutlinePageTest::Rows() const { return TreeRows(*page_, page_->GetTree(), false); }

std::vector<std::u16string> OutlinePageTest::VisibleRows() const { return TreeRows(*page_, page_->GetTree(), true); }

HTREEITEM OutlinePageTest::RowOf(LPCTSTR caption) const {
  HTREEITEM found = nullptr;
  page_->WalkTree([&](HTREEITEM entry, int) {
    CTodoItem* task = page_->GetEntryTask(entry);
    // The walk goes on after a match, so this check keeps the first of several rows with the same
    // caption.
    if (found == nullptr && task != nullptr && task->GetCaption() == caption) found = entry;
    return FALSE;
  });
  return found;
}

// A missing row fails the test but only leaves this helper; the caller runs on with the old
// selection.
void OutlinePageTest::Select(LPCTSTR caption) {
  HTREEITEM row = RowOf(caption);
  ASSERT_NE(row, nullptr) << "no row for the task";
  page_->GetTree().SelectItem(row);
  Pump();
}

CRecordingCmdUI OutlinePageTest::Update(UINT command) {
  CRecordingCmdUI state;
  state.m_nID = command;
  // TRUE has the command disabled when no handler answers for it.
  state.DoUpdate(page_.get(), TRUE);
  return state;
}

bool OutlinePageTest::Enabled(UINT command) { return Update(command).enabled != FALSE; }

}  // namespace vorbel::test
