// The outline page stays where the person left it when it builds its view
// again (Refresh, Task Properties in the goals and projects views, hiding
// completed tasks, a view shown again after its flag was raised or after its
// rows were let go, an undo or a redo here or on the to-do list, the file
// read again): the rows that stay are under the same screen rows, those
// below rows that left move up, and the selection scrolls only as far as it
// must. Another file's rows start at the top.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "resources/include/outline_page.rh"
#include "tests/ui/OutlinePageTestSupport.h"
#include "tests/ui/ShownRowsTestSupport.h"
#include "tests/ui/TodoPageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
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
enum class FileAction { kStarThenUndo, kStarUndoneThenRedone, kTurnedThenUndo, kUndoOnTheTodoList, kReadAgain };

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
      case FileAction::kUndoOnTheTodoList: {
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*page_, Tree()));
        // The to-do list shown with the outline's selection, as the main
        // view shows it; the undo there; the outline shown again.
        const LONG selected = page_->GetSelectedItem()->GetID();
        page_->SendMessage(WM_CANCELMODE);
        page_->ShowWindow(SW_HIDE);
        MakeTodoPage();
        todo_->SelectTaskById(selected);
        Pump();
        UndoLast();
        const LONG chosen = todo_->GetSelectedItem()->GetID();
        DestroyTodoPage();
        page_->ShowWindow(SW_SHOW);
        page_->SendMessage(WM_SETFOCUS);
        page_->SelectTaskById(chosen);
        break;
      }
      case FileAction::kReadAgain:
        ReadTheFileAgain();
        break;
    }
    Pump();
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
