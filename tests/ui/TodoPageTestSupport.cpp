/*
 * Builds a to-do page over a real store file for the tests, and drives that page by window
 * messages. Setup creates and opens a file, lends the store to the context and gives it empty
 * collections; helpers then write tasks, contexts, links and stars both to the file and to memory,
 * so that either side can be checked. The page is made after that, on the data already there. The
 * context owns the collections, while the fixture keeps plain pointers to them, which must be
 * renewed whenever the collections are replaced. The store is taken from the context before it is
 * closed.
 */
#include "tests/ui/TodoPageTestSupport.h"

#include "model/TodoItemPlace.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "platform/system/Path.h"
#include "resources/include/framework_commands.rh"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "storage/CommonHelpers.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>

namespace vorbel::test {

void TodoPageTest::SetUp() {
  OutlinePageTest::SetUp();
  const std::u16string path = FilePath();
  ASSERT_EQ(store_.CreateDatabase(path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(store_.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  UseFile();
}

// The page goes first, while the data it lists still exists, and the old store is detached and
// closed before the screen is started anew. The new file then begins with no tasks carried over by
// this fixture.
void TodoPageTest::StartWithNewFile(int width, int height, std::string name) {
  DestroyTodoPage();
  context_->SetDataProvider(nullptr);
  store_.Close();
  StartScreen(width, height);
  ASSERT_NO_FATAL_FAILURE(CreateFile(std::move(name)));
}

void TodoPageTest::CreateFile(std::string name) {
  // A case's description can serve as the name: "drop without room" becomes drop_without_room.vbd.
  // FilePath() reads file_, so it must be set before the path is asked for.
  std::replace(name.begin(), name.end(), ' ', '_');
  file_ = name + ".vbd";
  const std::u16string path = FilePath();
  ASSERT_EQ(store_.CreateDatabase(path.c_str(), u"", u""), S_OK);
  ASSERT_EQ(store_.Open(path.c_str(), u"", u"", -1, TRUE), S_OK);
  UseFile();
}

void TodoPageTest::ReadTheFileAgain() {
  OutlinePageTest::ReadTheFileAgain(store_);
  // Reading again can leave other collections in the context, so the plain pointers are fetched
  // anew; Star() and Context() would otherwise write to the old ones.
  places_ = context_->GetPlaces();
  starred_ = context_->GetViewIndexItems();
}

void TodoPageTest::OpenAnotherFile(const std::string& name, int tasks) {
  // The windows are told to clear their lists while the old tasks still exist; only then is the
  // data released and the store closed.
  ui_->SendToDescendants(WM_CLEAR_LIST, 0, 0);
  context_->ReleaseData(FALSE);
  context_->SetDataProvider(nullptr);
  store_.Close();
  // Task() adds to tree_, so the new tree has to be in place before the loop below makes its
  // tasks.
  tree_ = new CTodoTree();
  context_->SetTodoTree(std::unique_ptr<CTodoTree>(tree_));
  ASSERT_NO_FATAL_FAILURE(CreateFile(name));
  for (int i = 1; i <= tasks; ++i) {
    CString caption;
    caption.Format(u"Other %d", i);
    Task(caption);
  }
  // The main view shows its page.
  for (CWnd* page : {static_cast<CWnd*>(todo_.get()), static_cast<CWnd*>(page_.get())}) {
    // Only a page on show gets the focus message; a hidden or unmade one is left alone.
    if (page != nullptr && page->GetSafeHwnd() != nullptr && page->IsWindowVisible()) page->SendMessage(WM_SETFOCUS);
  }
  Pump();
}

void TodoPageTest::TurnTo(int width, int height) {
  // A square screen counts as portrait, since only a width greater than the height turns right.
  // The asserts then check that the turn gave the size asked for.
  Turn(width > height ? ID_ORIENTATION_RIGHT : ID_ORIENTATION_PORTRAIT);
  ASSERT_EQ(width_, width);
  ASSERT_EQ(height_, height);
}

// Needs at least one of the two pages; the to-do page takes the command when both exist. The size
// is read back from the system after the command, and host, command bars and pages are then fitted
// to it in that order.
void TodoPageTest::Turn(UINT command) {
  CWnd* page = todo_ ? static_cast<CWnd*>(todo_.get()) : page_.get();
  page->SendMessage(WM_COMMAND, command);
  width_ = GetSystemMetrics(SM_CXSCREEN);
  height_ = GetSystemMetrics(SM_CYSCREEN);
  host_.MoveWindow(0, 0, width_, height_);
  for (HWND child = ::GetWindow(host_.m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    TCHAR name[32] = {};
    ::GetClassName(child, name, 32);
    if (CString(name).CompareNoCase(kCommandBarClass) == 0) ::SendMessage(child, TB_AUTOSIZE, 0, 0);
  }
  host_.SendMessageToDescendants(WM_SETTINGCHANGE, 0, 0, TRUE, TRUE);
  if (todo_) FitTodoPage();
  if (page_) FitPage();
}

std::u16string TodoPageTest::FilePath() const { return platform::PlatformPath(TempDir() / file_); }

void TodoPageTest::UseFile() {
  // Lent, not given: the fixture keeps store_ and closes it itself, so each path that closes it
  // first sets the context's provider to null.
  context_->LendDataProvider(&store_);
  places_ = new CPlaceItems();
  places_->SetAutoDelete(TRUE);
  context_->SetPlaceItems(std::unique_ptr<CPlaceItems>(places_));
  starred_ = new CTodoViewIndexItems();
  context_->SetViewIndexes(std::unique_ptr<CTodoViewIndexItems>(starred_));
  context_->SetTodoContextsChanged(TRUE);
}

void TodoPageTest::TearDown() {
  DestroyTodoPage();
  // The context can be missing when the base setup stopped early, hence the check.
  if (context_) context_->SetDataProvider(nullptr);
  store_.Close();
  OutlinePageTest::TearDown();
}

// Makes a task, saves it and hangs it under its parent or at the top level. The parent must have
// been saved already, because its ID is copied here. The caller gets a borrowed pointer, and
// whatever it changes afterwards reaches the file only through another Save().
CTodoItem* TodoPageTest::Task(LPCTSTR caption, CTodoItem* parent, LONG importance) {
  auto* task = new CTodoItem(parent);
  task->SetCaption(caption);
  task->SetImportance(importance);
  task->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
  // Counted before the task is added, so the first sibling gets index 100, the second 200, and new
  // tasks go last.
  const int siblings = parent != nullptr ? parent->GetChildCount() : tree_->GetCount();
  task->SetItemIndex((siblings + 1) * 100);
  task->SetCreatedDate(COleDateTime(kToday - 10));
  task->SetLastModified(COleDateTime(kToday - 10));
  task->SetIsExpanded(TRUE);
  EXPECT_EQ(task->CreateUID(), S_OK);
  Save(task);
  if (parent != nullptr)
    parent->AddChild(std::unique_ptr<CTodoItem>(task));
  else
    tree_->Add(task);
  return task;
}

// Each save takes a fresh version number from the store, also when the same task is saved again.
void TodoPageTest::Save(CTodoItem* task) {
  LONGLONG version = 0;
  ASSERT_EQ(store_.GetNextVersion(&version), S_OK);
  task->SetVer(version);
  ASSERT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
}

// Without hours the context gets no open-hours array at all, which is different from one with
// every slot closed.
CPlaceItem* TodoPageTest::Context(LPCTSTR caption, const OpenHours* hours) {
  auto* place = new CPlaceItem();
  place->SetCaption(caption);
  if (hours != nullptr) {
    int slots[OPEN_HOURS_SLOTS];
    for (int slot = 0; slot < OPEN_HOURS_SLOTS; ++slot) {
      // A day has 96 quarter-hours and an hour four. The end hour is excluded: for Saturday 9 to
      // 13, day bit 6, the open slots run from 576 + 36 = 612 to 576 + 51 = 627.
      const int day = slot / 96;
      const int hour = (slot % 96) / 4;
      const bool open = (hours->days & (1 << day)) != 0 && hour >= hours->from && hour < hours->to;
      slots[slot] = open ? 0 : 1;  // 0 marks an open quarter-hour
    }
    place->SetOpenHoursArray(slots);
  }
  EXPECT_EQ(place->GenerateUID(), S_OK);
  EXPECT_EQ(store_.SavePlace(place), S_OK);
  places_->Add(place);
  context_->SetTodoContextsChanged(TRUE);
  return place;
}

// Task and context must both be saved beforehand, as the link holds only their IDs.
void TodoPageTest::Link(CTodoItem* task, const CPlaceItem* context) {
  auto* link = new CTodoItemPlace();
  link->SetTodoItemID(task->GetID());
  link->SetPlaceID(context->GetID());
  EXPECT_EQ(store_.SaveTodoItemPlace(link), S_OK);
  task->AddPlace(link);
}

CTodoItem* TodoPageTest::DailyTask(LPCTSTR caption) {
  CTodoItem* task = Task(caption);
  // Nine in the morning: a DATE counts days, so the hours are a fraction of one. The pattern gets
  // the same moment as the due date.
  const DATE due = kToday + 9.0 / 24;
  task->SetDueDateTime(COleDateTime(due));
  TaskBuilder::Daily(task, due);
  // Task() wrote the task before it had a date or a recurrence, so it is saved a second time.
  Save(task);
  return task;
}

// Saves the star with the task and the place separately, in the file and in the list in memory.
// The sort puts the new place in order there, so stars may be given in any sequence.
void TodoPageTest::Star(CTodoItem* task, LONG itemIndex) {
  task->SetStarred(TRUE);
  Save(task);
  ASSERT_NO_FATAL_FAILURE(SaveStarredPlace(store_, *starred_, *task, itemIndex));
  starred_->Sort();
}

// Fills the file with tasks that differ in depth, dates, importance and contexts, including
// overdue, completed and starred ones. Dates are offsets from kToday, so the sample doesn't depend
// on the day it runs. Parents are made before their children, and a task changed after Task() is
// saved again.
void TodoPageTest::AddSampleFile() {
  const OpenHours office{kWeekdays, 9, 17};
  const OpenHours home{0x7F, 18, 22};
  const OpenHours errands{0x40, 9, 13};  // Saturday mornings
  CPlaceItem* atOffice = Context(u"Office", &office);
  CPlaceItem* atHome = Context(u"Home", &home);
  CPlaceItem* phone = Context(u"Phone");
  CPlaceItem* shops = Context(u"Errands", &errands);

  CTodoItem* report = Task(u"Quarterly report", nullptr, 150);
  report->SetIsProject(TRUE);
  Save(report);
  CTodoItem* figures = Task(u"Collect the figures", report, 160);
  TaskBuilder::Due(figures, kToday - 2);
  Save(figures);
  Link(figures, atOffice);
  CTodoItem* draft = Task(u"Write the first draft", report, 140);
  TaskBuilder::Due(draft, kToday + 2);
  Save(draft);
  Link(draft, atOffice);
  Star(draft, 500);
  Link(Task(u"Call Anna about the slides", report, 120), phone);
  Link(Task(u"Review last year's numbers", report, 90), atOffice);
  CTodoItem* sent = Task(u"Send the invoice", report);
  Complete(sent, kToday - 1);
  Save(sent);

  CTodoItem* house = Task(u"House", nullptr, 100);
  house->SetHideInToDoThisTask(TRUE);
  Save(house);
  CTodoItem* shed = Task(u"Garden shed", house, 90);
  shed->SetIsProject(TRUE);
  Save(shed);
  Link(Task(u"Order the timber", shed, 130), phone);
  Link(Task(u"Clear the corner", shed, 80), atHome);
  Link(Task(u"Buy screws and hinges", shed, 70), shops);
  CTodoItem* kitchen = Task(u"Kitchen", house, 110);
  kitchen->SetIsProject(TRUE);
  Save(kitchen);
  Link(Task(u"Paint the wall", kitchen, 60), atHome);
  CTodoItem* tap = Task(u"Fix the dripping tap", kitchen, 170);
  Link(tap, atHome);
  Star(tap, 1000);

  CTodoItem* rent = Task(u"Pay the rent", nullptr, 180);
  TaskBuilder::Due(rent, kToday + 1);
  rent->SetRecType(2);
  Save(rent);
  Link(Task(u"Water the plants", nullptr, 50), atHome);
  CTodoItem* dentist = Task(u"Book the dentist", nullptr, 100);
  TaskBuilder::Due(dentist, kToday + 22);
  Save(dentist);
  Link(dentist, phone);
  Link(Task(u"Renew the passport", nullptr, 110), shops);
  CTodoItem* flights = Task(u"Book the flights", nullptr, 125);
  Link(flights, phone);
  Star(flights, 1500);
  Task(u"Read \"Deep Work\"", nullptr, 40);
  Link(Task(u"Back up the laptop", nullptr, 95), atOffice);
  CTodoItem* holiday = Task(u"Plan the holiday", nullptr, 100);
  Link(holiday, atHome);
  Link(Task(u"Compare hotels", holiday, 105), phone);
  Link(Task(u"Ask Ben for dates", holiday, 85), phone);
  // One task in three contexts, for views that group or filter by context.
  CTodoItem* landlord = Task(u"Email the landlord", nullptr, 115);
  Link(landlord, phone);
  Link(landlord, atOffice);
  Link(landlord, atHome);
  Link(Task(u"Buy milk", nullptr, 75), shops);
  CTodoItem* lunch = Task(u"Team lunch", nullptr, 100);
  TaskBuilder::Start(lunch, kToday + 1);
  TaskBuilder::Due(lunch, kToday + 1);
  Save(lunch);
  Link(lunch, atOffice);
  Task(u"Sort the photos", nullptr, 30);
  CTodoItem* done = Task(u"Return the library books", nullptr, 100);
  Complete(done, kToday - 3);
  done->SetStarred(TRUE);
  Save(done);
  Star(done, 2000);
}

CDlgPageTodo& TodoPageTest::MakeTodoPage() {
  DestroyTodoPage();
  host_.MoveWindow(0, 0, width_, height_);
  // The height kept free below the view. FitTodoPage() works out the same value and the two must
  // agree: on a 240 by 320 screen that isn't VGA the view is 294 high.
  const int strip = IsVGAScreen() ? 52 : 26;
  EXPECT_TRUE(view_.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width_,
                             height_ - strip, host_.m_hWnd, nullptr));
  todo_ = std::make_unique<CDlgPageTodo>(&view_, *context_);
  EXPECT_TRUE(todo_->Create(&view_));
  FitTodoPage();
  todo_->ShowWindow(SW_SHOW);
  host_.SetForegroundWindow();
  todo_->SendMessage(WM_SETFOCUS);
  Pump();
  return *todo_;
}

void TodoPageTest::FitTodoPage() {
  const int strip = IsVGAScreen() ? 52 : 26;
  view_.MoveWindow(0, 0, width_, height_ - strip);
  // The page is shorter than its view by the height of its toolbar.
  todo_->MoveWindow(0, 0, width_, height_ - strip - todo_->GetToolbarHeight());
  todo_->PlaceStrip();
  Pump();
}

// Does nothing harmful when no page was made, so setup paths may call it freely. The page's window
// goes before view_, its parent, and before the object that wraps it.
void TodoPageTest::DestroyTodoPage() {
  if (todo_) {
    if (todo_->GetSafeHwnd() != nullptr) todo_->DestroyWindow();
    todo_.reset();
  }
  if (view_.GetSafeHwnd() != nullptr) view_.DestroyWindow();
  Pump();
}

HTREEITEM TodoPageTest::TodoRowOf(LPCTSTR caption) const {
  HTREEITEM found = nullptr;
  todo_->WalkTree([&](HTREEITEM entry, int) {
    CTodoItem* task = todo_->GetEntryTask(entry);
    // The first match is kept: when a recurring task and its completed copy share a caption, the
    // row met first is returned. Rows without a task are passed over, and null means no row
    // matched.
    if (found == nullptr && task != nullptr && task->GetCaption() == caption) found = entry;
    return FALSE;
  });
  return found;
}

void TodoPageTest::SelectTodo(LPCTSTR caption) {
  HTREEITEM row = TodoRowOf(caption);
  ASSERT_NE(row, nullptr) << "no row for the task";
  todo_->GetTree().SelectItem(row);
  Pump();
}

void TodoPageTest::UndoLast() {
  todo_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
  Pump();
}

void TodoPageTest::SetDueDateInPlace(const COleDateTime& day) {
  todo_->SendMessage(WM_COMMAND, ID_TODO_SET_DUE_DATE);
  Pump();
  CMyDateTimeCtrl& picker = todo_->GetDueDateEditor();
  ASSERT_TRUE(picker.IsWindowVisible());
  picker.SetTime(day);
  // The notifications a user's choice would cause are sent by hand, first the change and then the
  // closing of the calendar. The header can live on the stack because SendMessage returns only
  // once it is handled.
  for (UINT code : {static_cast<UINT>(DTN_DATETIMECHANGE), static_cast<UINT>(DTN_CLOSEUP)}) {
    NMHDR header{picker.m_hWnd, static_cast<UINT_PTR>(picker.GetDlgCtrlID()), code};
    todo_->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    Pump();
  }
}

void TodoPageTest::RedoLast() {
  todo_->SendMessage(WM_COMMAND, ID_EDIT_REDO);
  Pump();
}

// Reads all tasks from the file into a separate tree, so the result shows what was saved and not
// what tree_ holds. The caller owns a clone, which outlives the next call's replacement of
// storedTree_; null means the file has no such task.
std::unique_ptr<CTodoItem> TodoPageTest::Stored(LONG id) {
  storedTree_ = std::make_unique<CTodoTree>();
  storedTree_->SetAutoDelete(TRUE);
  EXPECT_EQ(store_.GetTodoItemList(storedTree_.get()), S_OK);
  CTodoItem* task = storedTree_->FindItem(nullptr, id);
  return task != nullptr ? std::unique_ptr<CTodoItem>(task->CloneEx(FALSE, TRUE, TRUE)) : nullptr;
}

// Asks the file and not starred_; -1 means that the task has no place there.
LONG TodoPageTest::StoredPosition(LONG id) {
  CTodoViewIndexItems entries;
  EXPECT_EQ(store_.GetViewIndexes(1, &entries), S_OK);
  const CTodoViewIndexItem* entry = entries.Find(id);
  return entry != nullptr ? entry->GetItemIndex() : -1;
}

CRecordingCmdUI TodoPageTest::TodoUpdate(UINT command) {
  CRecordingCmdUI state;
  state.m_nID = command;
  // TRUE disables a command that has no handler, so such a command is recorded as disabled.
  state.DoUpdate(todo_.get(), TRUE);
  return state;
}

}  // namespace vorbel::test
