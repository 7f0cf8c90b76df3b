// The to-do list page's context selector: its place in the menu bar or below
// the list as the screen turns, its chosen entry shown whole, and its entries
// as the contexts change on the contexts page, by its undo and redo, and
// elsewhere (an import, Context Properties).
#include "tests/ui/TodoPageTestSupport.h"

#include "platform/gui/VirtualKeys.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "storage/CommonHelpers.h"
#include "tests/ui/TextsFit.h"
#include "ui/pages/DlgPagePlaces.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vorbel::test {
namespace {

class TodoPageSelectorTest : public TodoPageTest {
 protected:
  CComboBox& Selector() { return *todo_->GetContextSelector(); }
  // Where the selector reaches across the bar, how tall it is (the bar
  // centres its windows in its height when it lays itself out again) and
  // how wide its list opens.
  struct Extent {
    LONG left, right, height, list;
    bool operator==(const Extent&) const = default;
    friend void PrintTo(const Extent& e, std::ostream* os) {
      *os << "x " << e.left << ".." << e.right << ", " << e.height << " high, list " << e.list << " wide";
    }
  };
  Extent SelectorExtent() {
    CRect rc;
    Selector().GetWindowRect(&rc);
    return {rc.left, rc.right, rc.Height(), Selector().GetDroppedWidth()};
  }
  // The selector's contexts, as listed after its three fixed entries.
  std::vector<std::u16string> Listed() {
    std::vector<std::u16string> captions;
    for (int i = 3; i < Selector().GetCount(); ++i) {
      CString text;
      Selector().GetLBText(i, text);
      captions.emplace_back(static_cast<LPCTSTR>(text));
    }
    return captions;
  }
  // The contexts page beside the to-do page in the view, hidden.
  CDlgPagePlaces& MakeContextsPage() {
    contexts_ = std::make_unique<CDlgPagePlaces>(&view_, *context_);
    EXPECT_TRUE(contexts_->Create(&view_));
    contexts_->MoveWindow(0, 0, width_, height_ - (IsVGAScreen() ? 52 : 26));
    contexts_->FillContextList();
    return *contexts_;
  }
  // The view's switch from one page to the other.
  void Show(CWnd& page) {
    CWnd& other = &page == todo_.get() ? static_cast<CWnd&>(*contexts_) : static_cast<CWnd&>(*todo_);
    other.SendMessage(WM_CANCELMODE);
    other.ShowWindow(SW_HIDE);
    page.ShowWindow(SW_SHOW);
    page.SendMessage(WM_SETFOCUS);
    Pump();
  }
  void ContextsCommand(UINT id) {
    contexts_->SendMessage(WM_COMMAND, id);
    Pump();
  }
  // Types the caption of the contexts list's row being edited, then Enter.
  void TypeContextCaption(const char16_t* text) {
    auto edit = reinterpret_cast<HWND>(contexts_->GetList().SendMessage(LVM_GETEDITCONTROL));
    ASSERT_NE(edit, nullptr) << "no caption is being edited";
    ::SetWindowText(edit, text);
    ::SendMessage(edit, WM_KEYDOWN, VK_RETURN, 1);
    Pump();
  }
  void TearDown() override {
    if (contexts_ && contexts_->GetSafeHwnd() != nullptr) contexts_->DestroyWindow();
    contexts_.reset();
    TodoPageTest::TearDown();
  }

  std::unique_ptr<CDlgPagePlaces> contexts_;

  void ToggleToolbar() {
    todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_STRIP);
    FitTodoPage();
  }
};

// Turned from landscape to portrait at run time, the selector has the place
// and size it has on a portrait start (below the list there, the menu bar
// being too narrow for it): within the screen, its arrow showing; also after
// the additional toolbar came and went; and back in landscape, in the menu
// bar again, clear of the input panel's button.
TEST_F(TodoPageSelectorTest, TheSelectorFitsTheScreenAfterItTurns) {
  auto fresh = [&](int width, int height) {
    StartScreen(width, height);
    UseFile();
    Context(u"Office");
    MakeTodoPage();
    const Extent extent = SelectorExtent();
    DestroyTodoPage();
    return extent;
  };
  const Extent portrait = fresh(240, 320);
  const Extent landscape = fresh(320, 240);
  EXPECT_LE(portrait.right, 240);
  EXPECT_LE(landscape.right, 320);

  StartScreen(320, 240);
  UseFile();
  Context(u"Office");
  MakeTodoPage();
  ASSERT_EQ(SelectorExtent(), landscape);
  Turn(ID_ORIENTATION_PORTRAIT);
  ASSERT_EQ(width_, 240);
  EXPECT_EQ(SelectorExtent(), portrait) << "turned to portrait";
  for (const char* step : {"toolbar shown", "toolbar hidden"}) {
    SCOPED_TRACE(step);
    ToggleToolbar();
    EXPECT_EQ(SelectorExtent(), portrait);
  }
  Turn(ID_ORIENTATION_RIGHT);
  ASSERT_EQ(width_, 320);
  EXPECT_EQ(SelectorExtent(), landscape) << "turned back to landscape";
}

// With several contexts chosen, the selector shows "(multiple)..." whole on
// every screen, with the additional toolbar hidden and shown. In portrait
// the menu bar, beside the input panel's button as in the program, leaves
// it too little room: the page shows it below the list, clear of the list,
// and it goes into the bar (keeping its entries and choice) when the screen
// turns to landscape, and out of it again when it turns back.
TEST_F(TodoPageSelectorTest, SeveralChosenContextsShowWholeOnEveryScreen) {
  struct SipButton {
    SipButton() { platform::shell::ShowSipButton(true); }
    ~SipButton() { platform::shell::ResetInputPanel(); }
  };
  const auto expectShownWhole = [&](const char* where) {
    SCOPED_TRACE(where);
    CString shown;
    Selector().GetWindowText(shown);
    EXPECT_EQ(std::u16string(shown.GetString()), u"(multiple)...");
    ui_test::ExpectTextsFit(host_.m_hWnd);
    CRect selector, tree;
    Selector().GetWindowRect(&selector);
    todo_->GetTree().GetWindowRect(&tree);
    EXPECT_LE(selector.right, width_) << "the selector runs off the screen";
    EXPECT_FALSE(CRect().IntersectRect(&selector, &tree)) << "the list covers the selector";
  };
  const auto inBar = [&] { return Selector().GetParent() != todo_.get(); };
  for (const ScreenSize screen : {ScreenSize{240, 320}, ScreenSize{320, 240}, ScreenSize{480, 640}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    StartScreen(screen.width, screen.height);
    const SipButton sip;
    UseFile();
    const CPlaceItem* office = Context(u"Office");
    const CPlaceItem* home = Context(u"Home");
    context_->GetDatabaseConfig()->GetTodoSelPlaces()->Add(office->GetID());
    context_->GetDatabaseConfig()->GetTodoSelPlaces()->Add(home->GetID());
    context_->GetDatabaseConfig()->SetTodoSelectedPlaceID(MULTIPLE_CONTEXTS_ID);
    MakeTodoPage();
    EXPECT_EQ(inBar(), screen.width > screen.height) << "where the selector is";
    expectShownWhole("toolbar hidden");
    ToggleToolbar();
    expectShownWhole("toolbar shown");
    ToggleToolbar();
    if (screen.width == 240) {
      Turn(ID_ORIENTATION_RIGHT);
      EXPECT_TRUE(inBar()) << "in landscape";
      expectShownWhole("turned to landscape");
      Turn(ID_ORIENTATION_PORTRAIT);
      EXPECT_FALSE(inBar()) << "back in portrait";
      expectShownWhole("turned back to portrait");
    }
    DestroyTodoPage();
  }
}

// In portrait the menu bar has no room for the selector: the page shows it
// in a row of its own below the list, visible, whole and uncovered, on a
// portrait start and after the screen turned to portrait, with and without
// the margins around the list.
TEST_F(TodoPageSelectorTest, InPortraitTheSelectorRowIsShownBelowTheList) {
  const auto expectShownBelowTheList = [&](const char* where) {
    SCOPED_TRACE(where);
    HWND selector = Selector().GetSafeHwnd();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(::GetParent(selector), todo_->GetSafeHwnd()) << "not in the page's own row";
    EXPECT_TRUE(::IsWindowVisible(selector)) << "the selector is hidden";
    CRect row, page, tree;
    ::GetWindowRect(selector, &row);
    todo_->GetClientRect(&page);
    ::MapWindowPoints(todo_->GetSafeHwnd(), nullptr, reinterpret_cast<LPPOINT>(&page), 2);
    todo_->GetTree().GetWindowRect(&tree);
    EXPECT_GT(row.Height(), 0);
    EXPECT_GE(row.top, tree.bottom) << "not below the list";
    EXPECT_GE(row.left, page.left);
    EXPECT_LE(row.right, page.right);
    EXPECT_LE(row.bottom, page.bottom) << "cut by the page's bottom";
    HWND atCentre = ::WindowFromPoint(row.CenterPoint());
    EXPECT_TRUE(atCentre == selector || ::IsChild(selector, atCentre)) << "something covers the selector";
  };
  const BOOL margins = context_->GetSettings().m_bUseMargins;
  for (const BOOL useMargins : {TRUE, FALSE}) {
    SCOPED_TRACE(useMargins ? "with margins" : "without margins");
    StartScreen(240, 320);
    UseFile();
    context_->GetSettings().m_bUseMargins = useMargins;
    Context(u"Office");
    MakeTodoPage();
    expectShownBelowTheList("portrait start");
    DestroyTodoPage();

    StartScreen(320, 240);
    UseFile();
    context_->GetSettings().m_bUseMargins = useMargins;
    MakeTodoPage();
    ASSERT_NE(Selector().GetParent(), todo_.get()) << "in the menu bar in landscape";
    Turn(ID_ORIENTATION_PORTRAIT);
    expectShownBelowTheList("turned to portrait");
    DestroyTodoPage();
  }
  context_->GetSettings().m_bUseMargins = margins;
}

using Captions = std::vector<std::u16string>;

// A context made, renamed or deleted on the contexts page, and each of them
// undone and redone there, shows in the selector when the to-do list is
// shown next.
TEST_F(TodoPageSelectorTest, ContextChangesAndTheirUndoReachTheSelector) {
  Context(u"Office");
  MakeTodoPage();
  MakeContextsPage();
  ASSERT_EQ(Listed(), Captions{u"Office"});
  auto undo = [&] {
    ContextsCommand(ID_EDIT_UNDO);
    Show(*todo_);
    return Listed();
  };
  auto redo = [&] {
    Show(*contexts_);
    ContextsCommand(ID_EDIT_REDO);
    Show(*todo_);
    return Listed();
  };

  Show(*contexts_);
  ContextsCommand(ID_CONTEXTS_NEW);
  TypeContextCaption(u"Garage");
  Show(*todo_);
  EXPECT_EQ(Listed(), (Captions{u"Garage", u"Office"})) << "made";
  Show(*contexts_);
  EXPECT_EQ(undo(), Captions{u"Office"}) << "its making undone";
  EXPECT_EQ(redo(), (Captions{u"Garage", u"Office"})) << "and redone";
  // Undone and redone on the to-do page itself, with the context chosen there.
  ASSERT_TRUE(todo_->SelectContextEntry(places_->FindByCaption(u"Garage", 0)->GetID()));
  todo_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TODO_CONTEXTS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Selector().m_hWnd));
  todo_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
  Pump();
  EXPECT_EQ(Listed(), Captions{u"Office"}) << "undone on the to-do page";
  EXPECT_EQ(todo_->GetSelectedPlaceID(), 0);
  todo_->SendMessage(WM_COMMAND, ID_EDIT_REDO);
  Pump();
  EXPECT_EQ(Listed(), (Captions{u"Garage", u"Office"})) << "redone on the to-do page";

  Show(*contexts_);
  contexts_->SendMessage(WM_SELECT_ITEM, static_cast<WPARAM>(places_->FindByCaption(u"Garage", 0)->GetID()));
  ContextsCommand(ID_CONTEXTS_TB_EDIT);
  TypeContextCaption(u"Workshop");
  Show(*todo_);
  EXPECT_EQ(Listed(), (Captions{u"Office", u"Workshop"})) << "renamed";
  Show(*contexts_);
  EXPECT_EQ(undo(), (Captions{u"Garage", u"Office"})) << "its renaming undone";
  EXPECT_EQ(redo(), (Captions{u"Office", u"Workshop"})) << "and redone";

  Show(*contexts_);
  contexts_->SendMessage(WM_SELECT_ITEM, static_cast<WPARAM>(places_->FindByCaption(u"Office", 0)->GetID()));
  autoAnswer_.emplace([](const platform::DialogQuestion&) -> std::optional<platform::DialogAnswer> {
    return platform::DialogAnswer{IDYES, {}, 0};  // "Are you sure you want to delete the context?"
  });
  ContextsCommand(ID_CONTEXTS_DELETE);
  Show(*todo_);
  EXPECT_EQ(Listed(), Captions{u"Workshop"}) << "deleted";
  Show(*contexts_);
  EXPECT_EQ(undo(), (Captions{u"Office", u"Workshop"})) << "its deletion undone";
  EXPECT_EQ(redo(), Captions{u"Workshop"}) << "and redone";
}

// Contexts that change without the contexts page knowing (an import saves
// its contexts and reloads the whole list; Context Properties renames a
// context or hides it from the to-do list) show in the selector when the
// to-do list is shown next.
TEST_F(TodoPageSelectorTest, ContextsChangedElsewhereReachTheSelector) {
  Context(u"Office");
  MakeTodoPage();
  MakeContextsPage();
  ASSERT_EQ(Listed(), Captions{u"Office"});
  ASSERT_FALSE(context_->GetTodoContextsChanged());

  CPlaceItem imported;
  imported.SetCaption(u"Garage");
  ASSERT_EQ(imported.GenerateUID(), S_OK);
  ASSERT_EQ(store_.SavePlace(&imported), S_OK);
  places_->RemoveAll();
  ASSERT_EQ(store_.GetPlaceList(places_), S_OK);
  Show(*contexts_);
  Show(*todo_);
  EXPECT_EQ(Listed(), (Captions{u"Garage", u"Office"})) << "imported";

  Show(*contexts_);
  places_->FindByCaption(u"Garage", 0)->SetCaption(u"Workshop");
  places_->FindByCaption(u"Office", 0)->SetHideFromTodo(TRUE);
  Show(*todo_);
  EXPECT_EQ(Listed(), Captions{u"Workshop"}) << "renamed and hidden";
}

}  // namespace
}  // namespace vorbel::test
