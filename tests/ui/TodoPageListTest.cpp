// Which tasks the to-do list shows, in which groups and in which order: for
// each view and each choice of the context selector, with contexts that are
// open or closed at the frozen moment (Wednesday 15 May 2024, 10:00), the
// day the list is for, the available time, and the context filter dialog's
// answers.
#include "tests/ui/TodoPageTestSupport.h"

#include "model/TodoListRow.h"
#include "model/TodoPriorityCalculator.h"
#include "platform/base/Utf.h"
#include "resources/include/todo_page.rh"
#include "storage/DatabaseConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorbel::test {
namespace {

using List = std::vector<std::u16string>;

class TodoPageListTest : public TodoPageTest {
 protected:
  CDatabaseConfig& Config() { return *context_->GetDatabaseConfig(); }

  // The selector's entry for an ID, chosen as a tap would.
  void Choose(LONG id) {
    ASSERT_TRUE(todo_->SelectContextEntry(id));
    todo_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TODO_CONTEXTS, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(todo_->GetContextSelector()->m_hWnd));
    Pump();
  }
  CString SelectorText() {
    CComboBox* selector = todo_->GetContextSelector();
    CString text;
    if (selector->GetCurSel() >= 0) selector->GetLBText(selector->GetCurSel(), text);
    return text;
  }
  // The filter dialog's answer: OK with these contexts and rule.
  void DialogAnswers(std::vector<LONG> ids, LONG oper = 1) {
    pageDialogs_.contextFilter = [this, ids, oper](const CPlaceCountMap*) {
      CIntList* chosen = Config().GetTodoSelPlaces();
      chosen->RemoveAll();
      for (LONG id : ids) chosen->Add(id);
      Config().SetTodoSelPlacesOper(oper);
      return static_cast<INT_PTR>(IDOK);
    };
  }

  // Office (weekdays 9-17, open now), Home (evenings, closed now), Phone
  // (always open); one task for each and one for none, one for Office and Home.
  void AddContextFile() {
    const OpenHours officeHours{kWeekdays, 9, 17};
    const OpenHours homeHours{0x7F, 18, 22};
    office_ = Context(u"Office", &officeHours);
    home_ = Context(u"Home", &homeHours);
    phone_ = Context(u"Phone");
    Link(Task(u"at the office", nullptr, 190), office_);
    Link(Task(u"at home", nullptr, 170), home_);
    Link(Task(u"on the phone", nullptr, 150), phone_);
    Task(u"anywhere", nullptr, 130);
    CTodoItem* both = Task(u"office or home", nullptr, 110);
    Link(both, office_);
    Link(both, home_);
  }

  CPlaceItem* office_ = nullptr;
  CPlaceItem* home_ = nullptr;
  CPlaceItem* phone_ = nullptr;
};

// A project with two tasks, two tasks without project, contexts that are
// always open: every view's groups and order.
TEST_F(TodoPageListTest, EachViewGroupsAndOrdersTheSameTasks) {
  CPlaceItem* office = Context(u"Office");
  CPlaceItem* phone = Context(u"Phone");
  CTodoItem* project = Task(u"Project", nullptr, 150);
  project->SetIsProject(TRUE);
  Save(project);
  CTodoItem* a = Task(u"a", project, 200);
  Link(a, office);
  Link(Task(u"b", project, 50), phone);
  Task(u"c", nullptr, 120);
  CTodoItem* d = Task(u"d", nullptr, 100);
  Link(d, office);
  Link(d, phone);
  Star(d, 500);
  Star(a, 1000);
  MakeTodoPage();

  const struct {
    int view;
    List rows;
  } cases[] = {
      {TODO_VIEW_ACTIVE, {u"a", u"b", u"c", u"d"}},
      {TODO_VIEW_BY_CONTEXT,
       {u"#Context: (none)", u"  c", u"#Context: Office", u"  a", u"  d", u"#Context: Phone", u"  b", u"  d"}},
      {TODO_VIEW_NEXT_BY_PROJECT, {u"#Project: (none)", u"  c", u"  d", u"#Project: Project", u"  a"}},
      {TODO_VIEW_BY_PROJECT, {u"#Project: (none)", u"  c", u"  d", u"#Project: Project", u"  a", u"  b"}},
      {TODO_VIEW_STARRED, {u"d", u"a"}},
  };
  for (const auto& c : cases) {
    todo_->SetView(c.view);
    Pump();
    EXPECT_EQ(TodoRows(), c.rows) << "view " << c.view;
    EXPECT_EQ(Config().GetTodoActiveView(), c.view);
  }
  // The starred view lists completed starred tasks too.
  a->SetIsComplete(TRUE);
  todo_->RebindTodoList();
  EXPECT_EQ(TodoRows(), (List{u"d", u"a"}));
  todo_->SetView(TODO_VIEW_ACTIVE);
  EXPECT_EQ(TodoRows(), (List{u"b", u"c", u"d"}));
}

// Projects order their headers by importance, the no-project header first;
// a task under two projects is listed under both, and Next Actions keeps
// the first of each.
TEST_F(TodoPageListTest, ProjectHeadersAndNestedProjects) {
  CTodoItem* outer = Task(u"Outer", nullptr, 80);
  outer->SetIsProject(TRUE);
  Save(outer);
  CTodoItem* inner = Task(u"Inner", outer, 160);
  inner->SetIsProject(TRUE);
  Save(inner);
  Task(u"deep", inner, 100);
  Task(u"shallow", outer, 90);
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_PROJECT);
  EXPECT_EQ(TodoRows(), (List{u"#Project: Inner", u"  deep", u"#Project: Outer", u"  deep", u"  shallow"}));
  todo_->SetView(TODO_VIEW_NEXT_BY_PROJECT);
  EXPECT_EQ(TodoRows(), (List{u"#Project: Inner", u"  deep", u"#Project: Outer", u"  deep"}));
}

// Contexts made on the contexts page are in the selector as soon as the
// page is shown again (the contexts page marks the contexts changed), in
// order, the choice kept; a later one too.
TEST_F(TodoPageListTest, ContextsMadeElsewhereAreInTheSelectorWhenThePageComesBack) {
  AddContextFile();
  MakeTodoPage();
  Choose(phone_->GetID());
  auto entries = [&] {
    std::vector<std::u16string> texts;
    CComboBox* selector = todo_->GetContextSelector();
    for (int i = 0; i < selector->GetCount(); ++i) {
      CString text;
      selector->GetLBText(i, text);
      texts.emplace_back(text.GetString());
    }
    return texts;
  };
  for (const char16_t* made : {u"Garage", u"Car"}) {
    todo_->SendMessage(WM_CANCELMODE);  // another page is shown
    CPlaceItem* context = Context(made);
    context_->SetTodoContextsChanged(TRUE);
    todo_->SendMessage(WM_SETFOCUS);  // back on the to-do page
    Pump();
    const auto shown = entries();
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::u16string(made)), shown.end()) << platform::Utf16ToUtf8(made);
    EXPECT_EQ(SelectorText(), CString(u"Phone"));
    ASSERT_TRUE(todo_->SelectContextEntry(context->GetID()));
    ASSERT_TRUE(todo_->SelectContextEntry(phone_->GetID()));
  }
  EXPECT_EQ(entries(), (std::vector<std::u16string>{u"(all)", u"(none)", u"(multiple)...", u"Car", u"Garage", u"Home",
                                                    u"Office", u"Phone"}));
}

// While a device sync holds the file the page does not rebuild when it gets
// the focus; after it, it does.
TEST_F(TodoPageListTest, ThePageWaitsForADeviceSyncBeforeItRebuilds) {
  AddContextFile();
  MakeTodoPage();
  Choose(0);
  const List before = TodoRows();
  static bool syncing = false;
  syncing = true;
  CAppContext::SyncStateQuery previous = context_->ExchangeSyncStateQuery([]() -> BOOL { return syncing; });
  Task(u"from the desktop", nullptr, 200);
  todo_->SendMessage(WM_SETFOCUS);
  Pump();
  EXPECT_EQ(TodoRows(), before);
  syncing = false;
  todo_->SendMessage(WM_SETFOCUS);
  Pump();
  const List after = TodoRows();
  context_->ExchangeSyncStateQuery(previous);
  EXPECT_NE(std::find(after.begin(), after.end(), u"from the desktop"), after.end());
}

// The selector keeps a font of its own, a copy of the dialog's: the dialog
// deletes its own font when it is given another, and the selector (which may
// sit in the command bar) draws on with its copy of the new one.
TEST_F(TodoPageListTest, TheSelectorKeepsItsOwnCopyOfTheDialogFont) {
  MakeTodoPage();
  CComboBox* selector = todo_->GetContextSelector();
  auto selectorFont = [&] { return reinterpret_cast<HFONT>(selector->SendMessage(WM_GETFONT)); };
  const HFONT dialogFont = reinterpret_cast<HFONT>(todo_->SendMessage(WM_GETFONT));
  ASSERT_NE(dialogFont, nullptr);
  ASSERT_NE(selectorFont(), nullptr);
  EXPECT_NE(selectorFont(), dialogFont) << "a copy, not the dialog's own";
  LOGFONT dialogFace{}, selectorFace{};
  ASSERT_NE(GetObject(dialogFont, sizeof(LOGFONT), &dialogFace), 0);
  ASSERT_NE(GetObject(selectorFont(), sizeof(LOGFONT), &selectorFace), 0);
  EXPECT_EQ(std::u16string(selectorFace.lfFaceName), std::u16string(dialogFace.lfFaceName));
  EXPECT_EQ(selectorFace.lfHeight, dialogFace.lfHeight);

  // Another font for the page: the dialog lets its own go, the selector
  // gets a copy of the new one.
  LOGFONT bold = dialogFace;
  bold.lfWeight = FW_BOLD;
  HFONT given = CreateFontIndirect(&bold);
  todo_->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(given), FALSE);
  LOGFONT now{};
  ASSERT_NE(GetObject(selectorFont(), sizeof(LOGFONT), &now), 0) << "the selector's font is gone";
  EXPECT_EQ(now.lfWeight, FW_BOLD);
  EXPECT_NE(selectorFont(), given);
  selector->ShowDropDown(TRUE);
  Pump();
  selector->ShowDropDown(FALSE);

  // No font for the page: the selector is put on the system font before its
  // copy of the earlier one goes.
  const HFONT copy = selectorFont();
  todo_->SendMessage(WM_SETFONT, 0, FALSE);
  const HFONT none = selectorFont();
  EXPECT_NE(none, copy);
  EXPECT_TRUE(none == nullptr || GetObjectType(none) == OBJ_FONT) << "the selector holds a font that is gone";
  selector->ShowDropDown(TRUE);
  Pump();
  selector->ShowDropDown(FALSE);
  DestroyTodoPage();
  DeleteObject(given);
}

// The selector's choices with closed contexts left out (TODO_INCLCLOSED 0)
// and taken in.
TEST_F(TodoPageListTest, EachSelectorChoiceAtTenOnAWednesday) {
  AddContextFile();
  Config().SetTodoInclClosed(FALSE);
  MakeTodoPage();
  const LONG office = office_->GetID();
  const LONG home = home_->GetID();
  const LONG phone = phone_->GetID();
  const struct {
    const char* name;
    BOOL inclClosed;
    LONG choice;
    std::vector<LONG> chosen;  // "(multiple)...": the dialog's answer
    LONG oper;
    List rows;
  } cases[] = {
      {"(all), closed left out", FALSE, 0, {}, 1, {u"at the office", u"on the phone", u"anywhere", u"office or home"}},
      {"(all), closed in", TRUE, 0, {}, 1,
       {u"at the office", u"at home", u"on the phone", u"anywhere", u"office or home"}},
      {"(none)", FALSE, NO_CONTEXT_ID, {}, 1, {u"anywhere"}},
      {"Office", FALSE, office, {}, 1, {u"at the office", u"office or home"}},
      {"Home while it is closed", FALSE, home, {}, 1, {}},
      {"Home, closed in", TRUE, home, {}, 1, {u"at home", u"office or home"}},
      {"Office or Phone", FALSE, MULTIPLE_CONTEXTS_ID, {office, phone}, 1,
       {u"at the office", u"on the phone", u"office or home"}},
      {"Office, Phone or none", FALSE, MULTIPLE_CONTEXTS_ID, {office, phone, NO_CONTEXT_ID}, 1,
       {u"at the office", u"on the phone", u"anywhere", u"office or home"}},
      {"Office and Home", TRUE, MULTIPLE_CONTEXTS_ID, {office, home}, 0, {u"office or home"}},
  };
  for (const auto& c : cases) {
    Config().SetTodoInclClosed(c.inclClosed);
    if (c.choice == MULTIPLE_CONTEXTS_ID) DialogAnswers(c.chosen, c.oper);
    Choose(c.choice);
    EXPECT_EQ(TodoRows(), c.rows) << c.name;
  }
}

// Grouped by context: every task under each chosen context it has, tasks
// without one under "(none)" only when the choice takes them.
TEST_F(TodoPageListTest, ContextHeadersFollowTheChoice) {
  AddContextFile();
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_CONTEXT);
  Choose(office_->GetID());
  EXPECT_EQ(TodoRows(), (List{u"#Context: Office", u"  at the office", u"  office or home"}));
  Choose(NO_CONTEXT_ID);
  EXPECT_EQ(TodoRows(), (List{u"#Context: (none)", u"  anywhere"}));
  DialogAnswers({home_->GetID(), NO_CONTEXT_ID});
  Choose(MULTIPLE_CONTEXTS_ID);
  EXPECT_EQ(TodoRows(), (List{u"#Context: (none)", u"  anywhere", u"#Context: Home", u"  at home",
                              u"  office or home"}));
  // A task with three contexts is listed three times.
  Choose(0);
  HTREEITEM both = TodoRowOf(u"office or home");
  ASSERT_NE(both, nullptr);
  auto* row = reinterpret_cast<CTodoListRow*>(todo_->GetTree().CTreeCtrl::GetItemData(both));
  EXPECT_EQ(row->GetDisplayHandles().size(), 2u);
}

// The day the list is for: a later weekday lists by that day's open hours,
// an earlier day snaps back to now; hidden, the toolbar counts for nothing.
TEST_F(TodoPageListTest, TheDayAndTheAvailableTime) {
  AddContextFile();
  Config().SetTodoInclClosed(FALSE);
  CTodoItem* quick = Task(u"quick call", nullptr, 100);
  quick->SetEstimateMin(20.0 / 1440);
  Save(quick);
  Link(quick, phone_);
  MakeTodoPage();
  Choose(office_->GetID());
  todo_->GetDatePicker().SetTime(COleDateTime(kToday + 3));  // Saturday
  EXPECT_EQ(TodoRows(), (List{u"at the office", u"office or home"})) << "the toolbar is hidden";
  todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
  todo_->ShowWindow(SW_SHOW);
  todo_->RebindTodoList();
  EXPECT_EQ(TodoRows(), List{}) << "the office is closed on Saturdays";
  todo_->GetDatePicker().SetTime(COleDateTime(kToday + 1));  // Thursday
  todo_->RebindTodoList();
  EXPECT_EQ(TodoRows(), (List{u"at the office", u"office or home"}));
  todo_->GetDatePicker().SetTime(COleDateTime(kToday - 5));
  todo_->RebindTodoList();
  COleDateTime shown;
  todo_->GetDatePicker().GetTime(shown);
  EXPECT_EQ(std::floor(shown.m_dt), kToday) << "an earlier day snaps back to today";

  Choose(phone_->GetID());
  todo_->GetTimeBox().SetWindowText(u"30 min");
  todo_->RebindTodoList();
  EXPECT_EQ(TodoRows(), (List{u"quick call"}));
  CString normalised;
  todo_->GetTimeBox().GetWindowText(normalised);
  EXPECT_EQ(normalised, CString(u"30 minutes"));
  todo_->GetTimeBox().SetWindowText(u"nothing");
  todo_->RebindTodoList();
  EXPECT_EQ(TodoRows(), (List{u"on the phone", u"quick call"}));
  todo_->GetTimeBox().GetWindowText(normalised);
  EXPECT_EQ(normalised, CString(u"<off>"));
}

// The filter dialog: every context and "(none)" is the whole list, however
// many contexts there are; one context is that context; cancel goes back.
TEST_F(TodoPageListTest, TheFilterDialogsAnswers) {
  AddContextFile();
  MakeTodoPage();
  const LONG office = office_->GetID();
  const LONG home = home_->GetID();
  const LONG phone = phone_->GetID();
  const struct {
    const char* name;
    std::vector<LONG> chosen;
    LONG stored;
    const char16_t* shown;
  } cases[] = {
      {"everything", {NO_CONTEXT_ID, phone, home, office}, 0, u"(all)"},
      {"every context, without none", {office, home, phone}, MULTIPLE_CONTEXTS_ID, u"(multiple)..."},
      {"nothing", {}, NO_CONTEXT_ID, u"(none)"},
      {"none alone", {NO_CONTEXT_ID}, NO_CONTEXT_ID, u"(none)"},
      {"one", {phone}, phone, u"Phone"},
      {"two", {phone, office}, MULTIPLE_CONTEXTS_ID, u"(multiple)..."},
  };
  for (const auto& c : cases) {
    Choose(office);
    DialogAnswers(c.chosen);
    Choose(MULTIPLE_CONTEXTS_ID);
    EXPECT_EQ(Config().GetTodoSelectedPlaceID(), c.stored) << c.name;
    EXPECT_EQ(SelectorText(), CString(c.shown)) << c.name;
  }
  // A context added later does not keep "everything" from meaning all.
  Context(u"Garage");
  todo_->RebindPlaces();
  DialogAnswers({NO_CONTEXT_ID, phone, home, office});
  Choose(MULTIPLE_CONTEXTS_ID);
  EXPECT_EQ(Config().GetTodoSelectedPlaceID(), MULTIPLE_CONTEXTS_ID);

  // Cancel: back to the context chosen before, the list as it was.
  Choose(phone);
  const List before = TodoRows();
  pageDialogs_.contextFilter = nullptr;
  Choose(MULTIPLE_CONTEXTS_ID);
  EXPECT_EQ(SelectorText(), CString(u"Phone"));
  EXPECT_EQ(TodoRows(), before);
}

// A strict order: equal rows compare equal both ways and keep the list's
// order; otherwise exactly one goes first.
TEST_F(TodoPageListTest, TheOrderIsStrictAndTiesKeepTheirPlaces) {
  for (LONG sortType : {0, 1}) {
    Config().SetSortType(sortType);
    DestroyTodoPage();
    tree_ = new CTodoTree();
    context_->SetTodoTree(std::unique_ptr<CTodoTree>(tree_));  // the former one goes
    Task(u"first twin", nullptr, 100);
    Task(u"second twin", nullptr, 100);
    Task(u"third twin", nullptr, 100);
    // Overdue as well: both orders rank it first.
    CTodoItem* first = Task(u"important", nullptr, 180);
    TaskBuilder::Due(first, kToday - 1);
    Save(first);
    MakeTodoPage();
    const List rows = TodoRows();
    // The twins keep the order they have in the outline.
    const auto at = [&](const char16_t* caption) { return std::find(rows.begin(), rows.end(), caption) - rows.begin(); };
    EXPECT_LT(at(u"first twin"), at(u"second twin")) << sortType;
    EXPECT_LT(at(u"second twin"), at(u"third twin")) << sortType;
    if (sortType == 0) {
      EXPECT_EQ(rows.front(), u"important");
    }
    auto data = [&](LPCTSTR caption) {
      return static_cast<LPARAM>(todo_->GetTree().CTreeCtrl::GetItemData(TodoRowOf(caption)));
    };
    const LPARAM twin = data(u"first twin");
    const LPARAM other = data(u"second twin");
    const LPARAM important = data(u"important");
    EXPECT_EQ(CDlgPageTodo::CompareRows(twin, other, sortType), 0);
    EXPECT_EQ(CDlgPageTodo::CompareRows(other, twin, sortType), 0);
    EXPECT_EQ(CDlgPageTodo::CompareRows(twin, twin, sortType), 0);
    EXPECT_EQ(CDlgPageTodo::CompareRows(important, twin, sortType), -CDlgPageTodo::CompareRows(twin, important, sortType));
  }
}

// Collapsed headers stay collapsed over rebuilds; the selection too.
TEST_F(TodoPageListTest, CollapsedHeadersAndTheSelectionSurviveARebuild) {
  AddContextFile();
  MakeTodoPage();
  todo_->SetView(TODO_VIEW_BY_CONTEXT);
  SelectTodo(u"on the phone");
  todo_->RebindTodoList();
  Pump();
  ASSERT_NE(todo_->GetSelectedItem(), nullptr);
  EXPECT_EQ(todo_->GetSelectedItem()->GetCaption(), CString(u"on the phone"));
  EXPECT_EQ(Config().GetTodoSelectedItemID(), todo_->GetSelectedItem()->GetID());
  todo_->SendMessage(WM_COMMAND, ID_TODO_COLLAPSE_ALL);
  EXPECT_TRUE(Config().GetCollapsedPlaces()->Contains(home_->GetID()));
  todo_->RebindTodoList();
  Pump();
  HTREEITEM home = todo_->FindHeader(TODOLIST_ROW_PLACE_GROUP, home_->GetID());
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(todo_->GetTree().GetItemState(home, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
  todo_->SendMessage(WM_COMMAND, ID_TODO_EXPAND_ALL);
  EXPECT_FALSE(Config().GetCollapsedPlaces()->Contains(home_->GetID()));
  todo_->RebindTodoList();
  home = todo_->FindHeader(TODOLIST_ROW_PLACE_GROUP, home_->GetID());
  EXPECT_NE(todo_->GetTree().GetItemState(home, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
}

}  // namespace
}  // namespace vorbel::test
