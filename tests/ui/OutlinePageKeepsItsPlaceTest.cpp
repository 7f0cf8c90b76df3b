// The outline page stays where the person left it when it builds its view
// again (Refresh, Task Properties in the goals and projects views, hiding
// completed tasks, a view shown again after its flag was raised or after its
// rows were let go, an undo or a redo here or on the to-do list, the options,
// the file read again) and when rows come and go around the shown ones (a
// task another page deleted, one the quick entry or another program added):
// the rows that stay are under the same screen rows, those below rows that
// left move up, and the selection scrolls only as far as it must. A top row
// cut at one height shows whole at another. Another file's rows start at the
// top.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "storage/SQLiteDataProvider.h"
#include "tests/ui/OutlinePageTestSupport.h"
#include "tests/ui/ShownRowsTestSupport.h"
#include "tests/ui/TodoPageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorbel::test {
namespace {

enum class Action { kRefresh, kProperties, kPropertiesTakeItOut, kHideCompleted, kViewFlag, kRowsReleased };

struct Case {
  const char* name;
  int view;
  Action action;
};

constexpr Case kCases[] = {
    {"Refresh", OUTLINE_VIEW_ALL, Action::kRefresh},
    {"Task Properties in the goals view", OUTLINE_VIEW_GOALS, Action::kProperties},
    {"Task Properties in the projects view", OUTLINE_VIEW_PROJECTS, Action::kProperties},
    {"Task Properties take the goal off", OUTLINE_VIEW_GOALS, Action::kPropertiesTakeItOut},
    {"Task Properties take the project off", OUTLINE_VIEW_PROJECTS, Action::kPropertiesTakeItOut},
    {"Hide All", OUTLINE_VIEW_ALL, Action::kHideCompleted},
    {"the goals view shown again after its flag went up", OUTLINE_VIEW_GOALS, Action::kViewFlag},
    // An undo or a change on another page let every row go; shown again.
    {"the rows let go and shown again", OUTLINE_VIEW_ALL, Action::kRowsReleased},
};

// Task Properties, which changes the task as `edit` says.
class CEditingDialogs : public CPageTestDialogs {
 public:
  std::function<void(CTodoItem*)> edit;
  BOOL ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                          CPlaceItems* places) override {
    if (edit) edit(static_cast<CTodoItem*>(record->pItem));
    return CPageTestDialogs::ShowItemProperties(record, provider, tree, places);
  }
};

class OutlinePageKeepsItsPlaceTest : public OutlinePageTest {
 protected:
  CMyTreeCtrl& Tree() { return page_->GetTree(); }
  std::vector<ShownRow> Shown() { return ShownTreeRows(*page_, Tree()); }

  HTREEITEM ShownEntry(size_t index) { return ShownTreeRow(Tree(), index); }

  // 60 top-level tasks, each a weekly goal and a project in progress, on a
  // page of that screen scrolled to the middle of `view`; with `cut`, the
  // bottom edge cuts a row, and the tree brought it up as it was selected.
  void ShowScrolled(int width, int height, int view, bool cut) {
    StartScreen(width, height);
    dialogsInstalled_.reset();
    dialogs_.context = context_.get();
    dialogs_.edit = nullptr;
    dialogsInstalled_.emplace(&dialogs_);
    tasks_.clear();
    for (int i = 1; i <= 60; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      CTodoItem* task = Add(caption);
      task->SetGoalFor(1);
      task->SetIsProject(TRUE);
      task->SetProjectStatus(1);
      tasks_.push_back(task);
    }
    MakePage();
    page_->SetOutlineViewType(view);
    Pump();
    if (cut) {
      CRect text;
      ASSERT_NE(CutLastRowInHalf(*page_, Tree(), &text), nullptr);
    }
    const int rows = static_cast<int>(VisibleRows().size());
    Tree().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, rows / 2));
    Pump();
    ASSERT_NE(Tree().GetFirstVisibleItem(), Tree().GetRootItem());
    const size_t shown = Shown().size();
    ASSERT_GE(shown, 5u);
    Tree().SelectItem(ShownEntry(cut ? shown - 1 : (shown - 1) / 2));
    Pump();
    if (cut) ASSERT_LT(Shown().front().top, 0) << "the tree did not bring the row up to its edge";
  }

  // The captions of every row the tree shows, on screen or not.
  std::set<std::u16string> Listed() {
    std::set<std::u16string> listed;
    for (HTREEITEM entry = Tree().GetRootItem(); entry != nullptr; entry = Tree().GetNextVisibleItem(entry)) {
      const CTodoItem* task = page_->GetEntryTask(entry);
      listed.insert(task != nullptr ? std::u16string(task->GetCaption()) : std::u16string(Tree().GetItemText(entry)));
    }
    return listed;
  }

  CTodoItem* TaskOf(const std::u16string& caption) {
    for (CTodoItem* task : tasks_)
      if (task->GetCaption() == caption.c_str()) return task;
    return nullptr;
  }

  // The selected row shows whole in the tree.
  void ExpectSelectionShows() {
    const HTREEITEM selected = Tree().GetSelectedItem();
    ASSERT_NE(selected, nullptr) << "nothing selected";
    CRect row, client;
    Tree().GetClientRect(&client);
    ASSERT_TRUE(Tree().GetItemRect(selected, &row, FALSE)) << "the selection is out of sight";
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.bottom, client.bottom);
  }

  CEditingDialogs dialogs_;
  std::vector<CTodoItem*> tasks_;
};

}  // namespace

TEST_F(OutlinePageKeepsItsPlaceTest, TheRowsThatStayShowWhereTheyWereAfterARebuild) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    for (const Case& c : kCases) {
      for (bool cut : {false, true}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", " + c.name + (cut ? ", top row cut" : ""));
        ASSERT_NO_FATAL_FAILURE(ShowScrolled(w, h, c.view, cut));
        const std::vector<ShownRow> before = Shown();
        CTodoItem* selected = page_->GetSelectedItem();
        ASSERT_NE(selected, nullptr);
        const CTodoItem* top = page_->GetEntryTask(Tree().GetFirstVisibleItem());
        switch (c.action) {
          case Action::kRefresh:
            page_->SendMessage(WM_COMMAND, ID_OUTLINE_REFRESH_TREE);
            break;
          case Action::kProperties:
            page_->SendMessage(WM_COMMAND, ID_OUTLINE_TASK_DETAILS);
            break;
          case Action::kPropertiesTakeItOut:
            dialogs_.edit = [view = c.view](CTodoItem* task) {
              if (view == OUTLINE_VIEW_GOALS) task->SetGoalFor(0);
              else task->SetIsProject(FALSE);
            };
            page_->SendMessage(WM_COMMAND, ID_OUTLINE_TASK_DETAILS);
            break;
          case Action::kHideCompleted:
            // Every third task above the screen, among the shown rows and
            // below them is completed; not the first shown, nor the selected.
            for (CTodoItem* task : tasks_) {
              if (task != top && task != selected && task->GetID() % 3 == 0) Complete(task, kTestNow - 1);
            }
            page_->SendMessage(WM_COMMAND, ID_OUTLINE_HIDE_ALL);
            break;
          case Action::kViewFlag:
            context_->SetOutlineViewFlag(OUTLINE_FLAG_FIRST_VIEW, TRUE);
            page_->SendMessage(WM_SETFOCUS);
            break;
          case Action::kRowsReleased:
            page_->SendMessage(WM_CLEAR_LIST);
            ASSERT_EQ(Tree().GetCount(), 0u);
            page_->SendMessage(WM_SETFOCUS);
            break;
        }
        Pump();
        const std::set<std::u16string> listed = Listed();
        std::set<size_t> gone;
        for (size_t i = 0; i < before.size(); ++i)
          if (listed.count(before[i].text) == 0) gone.insert(i);
        if (c.action == Action::kPropertiesTakeItOut || c.action == Action::kHideCompleted) {
          ASSERT_FALSE(gone.empty()) << "no row left";
        } else {
          ASSERT_TRUE(gone.empty());
        }
        EXPECT_TRUE(BeginsWith(Shown(), WithoutRows(before, gone)));
        if (c.action != Action::kPropertiesTakeItOut) {
          EXPECT_EQ(page_->GetSelectedItem(), selected);
          ExpectSelectionShows();
        }
      }
    }
  }
}

// A page not laid out yet (behind another page since the load) has shown
// nothing, though its tree scrolled to a selection it had no room for: rows
// let go there come back from the top, the selection in view.
TEST_F(OutlinePageKeepsItsPlaceTest, RowsLetGoBeforeThePageWasLaidOutComeBackFromTheTop) {
  ASSERT_NO_FATAL_FAILURE(ShowScrolled(480, 640, OUTLINE_VIEW_ALL, false));
  page_->MoveWindow(0, 0, 0, 0);
  Pump();
  const HTREEITEM third = Tree().GetNextVisibleItem(Tree().GetNextVisibleItem(Tree().GetRootItem()));
  ASSERT_NE(third, nullptr);
  Tree().SelectItem(third);
  Pump();
  page_->SendMessage(WM_CLEAR_LIST);
  FitPage();
  page_->SendMessage(WM_SETFOCUS);
  Pump();
  EXPECT_EQ(Tree().GetFirstVisibleItem(), Tree().GetRootItem());
  ExpectSelectionShows();
}

namespace {

// What builds the outline again on a file, with the same tasks listed.
enum class FileAction {
  kStarThenUndo,
  kStarUndoneThenRedone,
  kTurnedThenUndo,
  kUndoOnTheTodoList,
  kStarTwiceThenUndoTwiceOnTheTodoList,
  kDeletedOnTheTodoList,
  kAddedByTheQuickEntry,
  kChangedByAnotherProgram,
  kOptions,
  kReadAgain,
};

struct FileCase {
  const char* name;
  int view;
  FileAction action;
};

constexpr FileCase kFileCases[] = {
    {"the star tapped, then Edit > Undo", OUTLINE_VIEW_ALL, FileAction::kStarThenUndo},
    {"the star tapped, then Edit > Undo, in the goals view", OUTLINE_VIEW_GOALS, FileAction::kStarThenUndo},
    {"the star tapped, Edit > Undo, then Edit > Redo", OUTLINE_VIEW_ALL, FileAction::kStarUndoneThenRedone},
    {"the screen turned, the star tapped, then Edit > Undo", OUTLINE_VIEW_ALL, FileAction::kTurnedThenUndo},
    {"the star tapped, then Edit > Undo on the to-do list", OUTLINE_VIEW_ALL, FileAction::kUndoOnTheTodoList},
    {"the star tapped twice, then Edit > Undo twice on the to-do list", OUTLINE_VIEW_ALL,
     FileAction::kStarTwiceThenUndoTwiceOnTheTodoList},
    {"a task above the rows deleted on the to-do list", OUTLINE_VIEW_ALL, FileAction::kDeletedOnTheTodoList},
    {"a task added above the rows by the quick entry", OUTLINE_VIEW_ALL, FileAction::kAddedByTheQuickEntry},
    {"a task added above the rows by another program, the file read again", OUTLINE_VIEW_ALL,
     FileAction::kChangedByAnotherProgram},
    {"the options closed", OUTLINE_VIEW_ALL, FileAction::kOptions},
    {"the file read again", OUTLINE_VIEW_ALL, FileAction::kReadAgain},
    {"the file read again, in the projects view", OUTLINE_VIEW_PROJECTS, FileAction::kReadAgain},
};

// The outline over a real file (the to-do list's support, its page made when
// a case needs it).
class OutlinePageOnAFileKeepsItsPlaceTest : public TodoPageTest {
 protected:
  CMyTreeCtrl& Tree() { return page_->GetTree(); }

  // 60 top-level tasks, each a weekly goal and a project in progress, saved
  // to a new file, on the outline of a `width` x `height` screen in `view`.
  void ShowOnAFile(int width, int height, int view, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(width, height, name));
    for (int i = 1; i <= 60; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      CTodoItem* task = Task(caption);
      task->SetGoalFor(1);
      task->SetIsProject(TRUE);
      task->SetProjectStatus(1);
      Save(task);
    }
    MakePage();
    page_->SetOutlineViewType(view);
    Pump();
  }

  // A `w` x `h` screen (turned to it, for that case), scrolled to the
  // middle, the second row selected; built again `c`'s way, every row shows
  // the task it showed.
  void CheckBuiltAgain(int w, int h, const FileCase& c, bool cut) {
    const bool turned = c.action == FileAction::kTurnedThenUndo;
    const std::string name = "Outline again " + std::to_string(w) + "x" + std::to_string(h) + " " +
                             std::to_string(&c - kFileCases) + (cut ? " cut" : "");
    ASSERT_NO_FATAL_FAILURE(ShowOnAFile(turned ? h : w, turned ? w : h, c.view, name));
    if (turned) ASSERT_NO_FATAL_FAILURE(TurnTo(w, h));
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*page_, Tree(), cut));
    ExpectRowsInPlaceAfter(*page_, Tree(), [&] { Act(c.action); });
  }

  void Act(FileAction action) {
    switch (action) {
      case FileAction::kStarThenUndo:
      case FileAction::kTurnedThenUndo:
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*page_, Tree()));
        page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
        break;
      case FileAction::kStarUndoneThenRedone:
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*page_, Tree()));
        page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
        Pump();
        page_->SendMessage(WM_COMMAND, ID_EDIT_REDO);
        break;
      case FileAction::kUndoOnTheTodoList:
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*page_, Tree()));
        ASSERT_NO_FATAL_FAILURE(OnTheTodoList([&] { UndoLast(); }));
        break;
      case FileAction::kStarTwiceThenUndoTwiceOnTheTodoList:
        // Each undo lets the outline's rows go; it builds them once shown.
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*page_, Tree()));
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*page_, Tree()));
        ASSERT_NO_FATAL_FAILURE(OnTheTodoList([&] {
          UndoLast();
          UndoLast();
        }));
        break;
      case FileAction::kDeletedOnTheTodoList: {
        // The outline's first task, far above the rows shown.
        const CTodoItem* first = page_->GetEntryTask(Tree().GetRootItem());
        ASSERT_NE(first, nullptr);
        const LONG id = first->GetID();
        const LONG selected = page_->GetSelectedItem()->GetID();
        ASSERT_NO_FATAL_FAILURE(OnTheTodoList([&] {
          ASSERT_TRUE(todo_->SelectTaskById(id));
          using Answer = std::optional<platform::DialogAnswer>;
          platform::ScopedDialogAutoAnswer yes(
              [](const platform::DialogQuestion&) -> Answer { return platform::DialogAnswer{IDYES, {}, 0}; });
          todo_->SendMessage(WM_COMMAND, ID_TODO_DELETE_TASK);
          Pump();
          ASSERT_EQ(tree_->FindItem(nullptr, id), nullptr) << "not deleted";
          ASSERT_TRUE(todo_->SelectTaskById(selected));
        }));
        break;
      }
      case FileAction::kAddedByTheQuickEntry: {
        // As the notify window adds it: stored under the first task, in the
        // tree, and announced.
        CTodoItem* first = page_->GetEntryTask(Tree().GetRootItem());
        ASSERT_NE(first, nullptr);
        CTodoItem* added = Task(u"Added from the quick entry", first);
        ui_->SendToDescendants(WM_TASK_ADDED, reinterpret_cast<WPARAM>(added), 0);
        Pump();
        ASSERT_TRUE(ListedAboveTheShownRows(added));
        break;
      }
      case FileAction::kChangedByAnotherProgram: {
        // Another program stores a task before every other, and the file is
        // read again as at the end of a device sync.
        CSQLiteDataProvider other;
        ASSERT_EQ(other.Open(FilePath().c_str(), u"", u"", 0, FALSE), S_OK);
        CTodoItem task(nullptr);
        task.SetCaption(u"Added by another program");
        task.SetItemIndex(50);
        task.SetParentItemID(-1);
        ASSERT_EQ(task.CreateUID(), S_OK);
        LONGLONG version = 0;
        ASSERT_EQ(other.GetNextVersion(&version), S_OK);
        task.SetVer(version);
        ASSERT_EQ(other.SaveTodoItem(&task, TRUE), S_OK);
        ASSERT_EQ(other.Close(), S_OK);
        ReadTheFileAgain();
        ASSERT_TRUE(ListedAboveTheShownRows(tree_->FindItem(nullptr, task.GetID())));
        break;
      }
      case FileAction::kOptions:
        // As the main view does once the options are closed.
        ui_->SendToDescendants(WM_APPLY_APPEARANCE, 0, 0);
        break;
      case FileAction::kReadAgain:
        ReadTheFileAgain();
        break;
    }
    Pump();
  }

  // The to-do list shown with the outline's selection, as the main view
  // shows it, `act` done there, and the outline shown again with the to-do
  // list's selection.
  void OnTheTodoList(const std::function<void()>& act) {
    const LONG selected = page_->GetSelectedItem()->GetID();
    page_->SendMessage(WM_CANCELMODE);
    page_->ShowWindow(SW_HIDE);
    MakeTodoPage();
    todo_->SelectTaskById(selected);
    Pump();
    act();
    const CTodoItem* chosen = todo_->GetSelectedItem();
    ASSERT_NE(chosen, nullptr);
    const LONG id = chosen->GetID();
    DestroyTodoPage();
    page_->ShowWindow(SW_SHOW);
    page_->SendMessage(WM_SETFOCUS);
    page_->SelectTaskById(id);
  }

  // The task has a row above the first shown.
  ::testing::AssertionResult ListedAboveTheShownRows(const CTodoItem* task) {
    if (task == nullptr) return ::testing::AssertionFailure() << "not in the tree";
    for (HTREEITEM entry = Tree().GetRootItem(); entry != nullptr && entry != Tree().GetFirstVisibleItem();
         entry = Tree().GetNextVisibleItem(entry)) {
      if (page_->GetEntryTask(entry) == task) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not listed above the rows shown";
  }
};

}  // namespace

// Scrolled to the middle, the second row selected, the top row cut or not.
TEST_F(OutlinePageOnAFileKeepsItsPlaceTest, TheRowsShowWhereTheyWereWhenTheOutlineIsBuiltAgain) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    for (const FileCase& c : kFileCases) {
      for (bool cut : {false, true}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", " + c.name + (cut ? ", top row cut" : ""));
        CheckBuiltAgain(w, h, c, cut);  // a fatal failure ends this case only
      }
    }
  }
}

// Rows come above the shown ones or go from there while the top row is the
// selected one: it stays on top, every row where it was.
TEST_F(OutlinePageOnAFileKeepsItsPlaceTest, RowsComingAndGoingAboveLeaveASelectedTopRowWhereItWas) {
  for (const FileAction action : {FileAction::kAddedByTheQuickEntry, FileAction::kDeletedOnTheTodoList}) {
    const bool added = action == FileAction::kAddedByTheQuickEntry;
    SCOPED_TRACE(added ? "added" : "deleted");
    ASSERT_NO_FATAL_FAILURE(ShowOnAFile(480, 640, OUTLINE_VIEW_ALL, added ? "Top added" : "Top deleted"));
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*page_, Tree(), false));
    Tree().SelectItem(Tree().GetFirstVisibleItem());
    Pump();
    const std::vector<ShownRow> before = ShownTreeRows(*page_, Tree());
    const CTodoItem* selected = page_->GetSelectedItem();
    ASSERT_NO_FATAL_FAILURE(Act(action));
    EXPECT_EQ(ShownTreeRows(*page_, Tree()), before);
    EXPECT_EQ(page_->GetSelectedItem(), selected);
  }
}

// The input panel up: the row its top edge cuts is selected and the tree
// brings it up, cutting the top row; the panel down: the tree, laid out at
// its whole height, shows its top row whole (no row ends at its bottom edge
// now). The star tapped and Edit > Undo: every row where it was.
TEST_F(OutlinePageOnAFileKeepsItsPlaceTest, ATopRowCutAboveTheInputPanelShowsWholeOnceItIsDown) {
  const InputPanelReset panelReset;
  for (const auto& [w, h] : kPlaceScreenSizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    ASSERT_NO_FATAL_FAILURE(ShowOnAFile(w, h, OUTLINE_VIEW_ALL, "Panel " + size));
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*page_, Tree(), false));
    const int rowHeight = Tree().GetItemHeight();
    ShowInputPanel(host_, true);
    CRect client;
    Tree().GetClientRect(&client);
    std::vector<ShownRow> shown = ShownTreeRows(*page_, Tree());
    ASSERT_GT(shown.back().top + rowHeight, client.bottom) << "no row cut by the panel";
    Tree().SelectItem(ShownTreeRow(Tree(), shown.size() - 1));
    Pump();
    shown = ShownTreeRows(*page_, Tree());
    ASSERT_LT(shown.front().top, 0) << "the tree did not bring the row up to the panel";
    ShowInputPanel(host_, false);
    Tree().GetClientRect(&client);
    ASSERT_NE((client.Height() - shown.front().top) % rowHeight, 0) << "the row at the bottom edge ends there";
    const std::vector<ShownRow> before = ShownTreeRows(*page_, Tree());
    EXPECT_EQ(before.front().top, 0) << "the top row stays cut for a height the tree no longer has";
    const CTodoItem* selected = page_->GetSelectedItem();
    ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*page_, Tree()));
    page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    Pump();
    EXPECT_EQ(ShownTreeRows(*page_, Tree()), before);
    EXPECT_EQ(page_->GetSelectedItem(), selected);
  }
}

// Rows let go as one file closed are built from another file's tasks: they
// start at the top, and no row is selected for the ID its task had in the
// first file.
TEST_F(OutlinePageOnAFileKeepsItsPlaceTest, AnotherFilesRowsStartAtTheTop) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    ASSERT_NO_FATAL_FAILURE(ShowOnAFile(w, h, OUTLINE_VIEW_ALL, "One file " + size));
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*page_, Tree(), false));
    ASSERT_NO_FATAL_FAILURE(OpenAnotherFile("Another file " + size, 60));
    // The main view's rebuild of the outline at a file opened.
    page_->RebindOutline();
    Pump();
    const CTodoItem* first = page_->GetEntryTask(Tree().GetRootItem());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetCaption(), CString(u"Other 1"));
    EXPECT_EQ(Tree().GetFirstVisibleItem(), Tree().GetRootItem());
    EXPECT_EQ(Tree().GetSelectedItem(), nullptr);
  }
}

// The file read again whose settings name another view (stored elsewhere):
// that view's rows, from the top.
TEST_F(OutlinePageOnAFileKeepsItsPlaceTest, TheFileReadAgainInAnotherViewStartsAtTheTop) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    ASSERT_NO_FATAL_FAILURE(ShowOnAFile(w, h, OUTLINE_VIEW_ALL, "Another view " + size));
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*page_, Tree(), false));
    context_->GetDatabaseConfig()->SetOutlineActiveView(OUTLINE_VIEW_GOALS);
    ReadTheFileAgain();
    ASSERT_EQ(page_->GetOutlineViewType(), OUTLINE_VIEW_GOALS);
    EXPECT_TRUE(ShowsFromTheTop(Tree()));
  }
}

}  // namespace vorbel::test
