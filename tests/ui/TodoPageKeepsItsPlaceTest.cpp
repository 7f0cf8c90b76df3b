// The to-do list stays where the person left it when a task leaves it (its
// box tapped, Toggle Task, Delete, a due date that starts it later): the rows
// above the one that left stay where they were, those below move up by one,
// and the list scrolls only as far as it must (at its end, down by the row
// that left). The selection goes to the task that took the place. Built again
// with the same tasks (an undo or a redo here or on another page, a change
// another page or program made, the options, the file read again, the page
// shown again), it shows them where they were, also after the screen turned;
// another view, another zoom and another file start at the top.
#include "app/AppMessages.h"
#include "model/NoteItem.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "tests/ui/ShownRowsTestSupport.h"
#include "tests/ui/TaskTreeTestSupport.h"
#include "tests/ui/TodoPageTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vorbel::test {

namespace {

// How a task leaves the list.
enum class Leave { kBoxTapped, kToggleTask, kDelete, kStartsLater };

// Which of the shown rows leaves.
// kCut: the row the bottom edge cuts, which the tree brings up to its edge
// as it is selected; kMiddleOfCut: the middle row once the tree did so.
enum class Row { kMiddle, kTop, kCut, kMiddleOfCut };

const char* Name(Row which) {
  switch (which) {
    case Row::kMiddle: return "the middle row";
    case Row::kTop: return "the top row";
    case Row::kCut: return "the row the bottom edge cut";
    case Row::kMiddleOfCut: return "the middle row, the top row cut";
  }
  return "?";
}

const char* Name(Leave how) {
  switch (how) {
    case Leave::kBoxTapped: return "box tapped";
    case Leave::kToggleTask: return "Toggle Task";
    case Leave::kDelete: return "Delete";
    case Leave::kStartsLater: return "due date set later";
  }
  return "?";
}

// What builds the list again with the same tasks listed.
enum class Rebuild {
  kStarThenUndo,
  kPasteToNotesThenUndo,
  kStarUndoneThenRedone,
  kTurnedThenUndo,
  kUndoOnTheOutline,
  kStarTwiceThenUndoTwiceOnTheOutline,
  kDeletedOnTheOutline,
  kAddedByAnotherProgram,
  kOptions,
  kReadAgain,
  kSyncChangedNothing,
  kShownAgain,
};

struct RebuildCase {
  const char* name;
  Rebuild rebuild;
};

constexpr RebuildCase kRebuilds[] = {
    {"the star tapped, then Edit > Undo", Rebuild::kStarThenUndo},
    {"Edit > Paste to notes, then Edit > Undo", Rebuild::kPasteToNotesThenUndo},
    {"the star tapped, Edit > Undo, then Edit > Redo", Rebuild::kStarUndoneThenRedone},
    {"the screen turned, the star tapped, then Edit > Undo", Rebuild::kTurnedThenUndo},
    {"the star tapped, then Edit > Undo on the outline", Rebuild::kUndoOnTheOutline},
    {"the star tapped twice, then Edit > Undo twice on the outline", Rebuild::kStarTwiceThenUndoTwiceOnTheOutline},
    {"a task above the rows deleted on the outline", Rebuild::kDeletedOnTheOutline},
    {"a task added above the rows by the quick entry", Rebuild::kAddedByAnotherProgram},
    {"the options closed", Rebuild::kOptions},
    {"the file read again", Rebuild::kReadAgain},
    {"a cloud sync that changed nothing", Rebuild::kSyncChangedNothing},
    {"another page shown, then this one again", Rebuild::kShownAgain},
};

class TodoPageKeepsItsPlaceTest : public TodoPageTest {
 protected:
  CMyTreeCtrl& Tree() { return todo_->GetTree(); }

  // The rows from the first shown to the tree's bottom edge.
  std::vector<ShownRow> Shown() { return ShownTreeRows(*todo_, Tree()); }

  // The shown entry at `index` (counted from the first shown).
  HTREEITEM ShownEntry(size_t index) { return ShownTreeRow(Tree(), index); }

  // Tasks "Task 1" .. "Task n", saved.
  void AddTasks(int n) {
    for (int i = 1; i <= n; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      Task(caption);
    }
  }

  void ScrollTo(HTREEITEM first) {
    ASSERT_NE(first, nullptr);
    Tree().SelectSetFirstVisible(first);
    Pump();
    ASSERT_EQ(Tree().GetFirstVisibleItem(), first);
  }

  void ScrollToTheMiddle() {
    const int rows = static_cast<int>(TodoRows().size());
    Tree().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, rows / 2));
    Pump();
    ASSERT_NE(Tree().GetFirstVisibleItem(), Tree().GetRootItem());
  }

  // The task of the shown row `index` leaves the list `how` (a command on
  // it selected); answers its caption.
  std::u16string MakeLeave(size_t index, Leave how) {
    const HTREEITEM entry = ShownEntry(index);
    CTodoItem* task = todo_->GetEntryTask(entry);
    EXPECT_NE(task, nullptr);
    if (task == nullptr) return {};
    const std::u16string caption(task->GetCaption());
    CRect text;
    EXPECT_TRUE(Tree().GetItemRect(entry, &text, TRUE));
    const int box = IsVGAScreen() ? 32 : 16;
    switch (how) {
      case Leave::kBoxTapped:
        ui_test::Tap(ui_test::ScreenPoint(Tree().m_hWnd, text.left - box / 2, text.CenterPoint().y));
        Pump();
        EXPECT_TRUE(task->GetIsComplete()) << "the tap missed the box";
        break;
      case Leave::kToggleTask:
        EXPECT_EQ(todo_->GetSelectedItem(), task);
        todo_->SendMessage(WM_COMMAND, ID_TODO_TOGGLE_TASK);
        Pump();
        EXPECT_TRUE(task->GetIsComplete());
        break;
      case Leave::kDelete: {
        EXPECT_EQ(todo_->GetSelectedItem(), task);
        const LONG id = task->GetID();
        using Answer = std::optional<platform::DialogAnswer>;
        platform::ScopedDialogAutoAnswer yes(
            [](const platform::DialogQuestion&) -> Answer { return platform::DialogAnswer{IDYES, {}, 0}; });
        todo_->SendMessage(WM_COMMAND, ID_TODO_DELETE_TASK);
        Pump();
        EXPECT_EQ(tree_->FindItem(nullptr, id), nullptr) << "not deleted";
        break;
      }
      case Leave::kStartsLater:
        EXPECT_EQ(todo_->GetSelectedItem(), task);
        SetDueDateInPlace(COleDateTime(2024, 5, 25, 0, 0, 0));
        break;
    }
    EXPECT_EQ(TodoRowOf(caption.c_str()), nullptr) << "still listed";
    return caption;
  }


  // What shows after the row `left` of `before` left a list that did not
  // reach its end: the rows above it where they were, those below one up.
  static std::vector<ShownRow> MovedUp(const std::vector<ShownRow>& before, size_t left) {
    return WithoutRows(before, {left});
  }

  // ... and after it left a list shown to its end: the rows below it where
  // they were, those above one row down (the row before them comes in on top,
  // not compared).
  static std::vector<ShownRow> MovedDown(const std::vector<ShownRow>& before, size_t left, int rowHeight) {
    std::vector<ShownRow> after;
    for (size_t i = 0; i < before.size(); ++i) {
      if (i < left) after.push_back({before[i].text, before[i].top + rowHeight});
      if (i > left) after.push_back(before[i]);
    }
    return after;
  }

  void ExpectSelected(const std::u16string& caption) {
    const CTodoItem* task = todo_->GetSelectedItem();
    ASSERT_NE(task, nullptr) << "nothing selected";
    EXPECT_EQ(std::u16string(task->GetCaption()), caption);
  }

  // The page hidden while the outline is shown (the selected task selected
  // there too, as the main view does), `act` done there, and the page shown
  // again with the outline's selection.
  void OnTheOutline(const std::function<void()>& act) {
    const LONG selected = todo_->GetSelectedItem()->GetID();
    todo_->SendMessage(WM_CANCELMODE);
    todo_->ShowWindow(SW_HIDE);
    MakePage();
    ASSERT_TRUE(page_->SelectTaskById(selected));
    Pump();
    act();
    Pump();
    const CTodoItem* chosen = page_->GetSelectedItem();
    ASSERT_NE(chosen, nullptr);
    const LONG id = chosen->GetID();
    DestroyPage();
    ShowAgain();
    todo_->SelectTaskById(id);
    Pump();
  }

  void ShowAgain() {
    todo_->ShowWindow(SW_SHOW);
    todo_->SendMessage(WM_SETFOCUS);
    Pump();
  }

  // A `w` x `h` screen (turned to it, for that case), a new file of 60
  // tasks, the list scrolled to its middle and its second row selected;
  // built again `c`'s way, every row shows the task it showed.
  void CheckBuiltAgain(int w, int h, const RebuildCase& c, bool cut) {
    const bool turned = c.rebuild == Rebuild::kTurnedThenUndo;
    // Turned: started on the same screen the other way round.
    const std::string name = "Built again " + std::to_string(w) + "x" + std::to_string(h) + " " +
                             std::to_string(&c - kRebuilds) + (cut ? " cut" : "");
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(turned ? h : w, turned ? w : h, name));
    AddTasks(60);
    MakeTodoPage();
    if (turned) ASSERT_NO_FATAL_FAILURE(TurnTo(w, h));
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*todo_, Tree(), cut));
    ExpectRowsInPlaceAfter(*todo_, Tree(), [&] { BuildAgain(c.rebuild); });
  }

  // Tools > Screen Orientation > Landscape (right-handed) as the main window
  // follows the turn: it covers the turned screen, lays out its command bars
  // and its view, the page `pageHeight` tall, and only then tells every
  // window of the turn (the page moves its selector into the menu bar then).
  // `laidOut` looks at the page in between.
  void TurnToLandscapeAsTheMainWindowDoes(int pageHeight, const std::function<void()>& laidOut) {
    todo_->SendMessage(WM_COMMAND, ID_ORIENTATION_RIGHT);
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(width_, height_) << "not turned";
    host_.MoveWindow(0, 0, width_, height_);
    for (HWND child = ::GetWindow(host_.m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      TCHAR name[32] = {};
      ::GetClassName(child, name, 32);
      if (CString(name).CompareNoCase(kCommandBarClass) == 0) ::SendMessage(child, TB_AUTOSIZE, 0, 0);
    }
    view_.MoveWindow(0, 0, width_, pageHeight);
    todo_->MoveWindow(0, 0, width_, pageHeight);
    Pump();
    ASSERT_NO_FATAL_FAILURE(laidOut());
    host_.SendMessageToDescendants(WM_SETTINGCHANGE, 0, 0, TRUE, TRUE);
    Pump();
  }

  // Builds the list again `how`, the selected task and the rows unchanged.
  void BuildAgain(Rebuild how) {
    switch (how) {
      case Rebuild::kStarThenUndo:
      case Rebuild::kTurnedThenUndo:
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*todo_, Tree()));
        UndoLast();
        break;
      case Rebuild::kPasteToNotesThenUndo: {
        CTodoItem* task = todo_->GetSelectedItem();
        ASSERT_TRUE(platform::gui::ReplaceClipboardText(u"Ask about the deposit"));
        todo_->SendMessage(WM_COMMAND, ID_TODO_PASTE_TO_NOTES);
        Pump();
        ASSERT_GT(task->GetNoteID(), 0) << "no note pasted";
        UndoLast();
        ASSERT_LE(todo_->GetSelectedItem()->GetNoteID(), 0) << "the note stayed";
        break;
      }
      case Rebuild::kStarUndoneThenRedone: {
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*todo_, Tree()));
        const BOOL tapped = todo_->GetSelectedItem()->GetStarred();
        UndoLast();
        RedoLast();
        ASSERT_EQ(todo_->GetSelectedItem()->GetStarred(), tapped);
        break;
      }
      case Rebuild::kUndoOnTheOutline:
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*todo_, Tree()));
        OnTheOutline([&] { page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO); });
        break;
      case Rebuild::kStarTwiceThenUndoTwiceOnTheOutline:
        // Each undo lets the list's rows go; it builds them once shown.
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*todo_, Tree()));
        ASSERT_NO_FATAL_FAILURE(TapTheSelectedStar(*todo_, Tree()));
        OnTheOutline([&] {
          page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
          Pump();
          page_->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
        });
        break;
      case Rebuild::kDeletedOnTheOutline: {
        // The list's first task, far above the rows shown.
        const CTodoItem* first = todo_->GetEntryTask(Tree().GetRootItem());
        ASSERT_NE(first, nullptr);
        const LONG id = first->GetID();
        OnTheOutline([&] {
          const LONG selected = page_->GetSelectedItem()->GetID();
          ASSERT_TRUE(page_->SelectTaskById(id));
          using Answer = std::optional<platform::DialogAnswer>;
          platform::ScopedDialogAutoAnswer yes(
              [](const platform::DialogQuestion&) -> Answer { return platform::DialogAnswer{IDYES, {}, 0}; });
          page_->SendMessage(WM_COMMAND, ID_OUTLINE_DELETE_TASK);
          Pump();
          ASSERT_EQ(tree_->FindItem(nullptr, id), nullptr) << "not deleted";
          ASSERT_TRUE(page_->SelectTaskById(selected));
        });
        break;
      }
      case Rebuild::kAddedByAnotherProgram: {
        // As the notify window adds it: stored, in the tree, and announced.
        CTodoItem* added = Task(u"Added from the quick entry", nullptr, 200);
        ui_->SendToDescendants(WM_TASK_ADDED, reinterpret_cast<WPARAM>(added), 0);
        Pump();
        bool above = false;
        for (HTREEITEM entry = Tree().GetRootItem(); entry != nullptr && entry != Tree().GetFirstVisibleItem();
             entry = Tree().GetNextVisibleItem(entry))
          above = above || todo_->GetEntryTask(entry) == added;
        ASSERT_TRUE(above) << "not listed above the rows shown";
        break;
      }
      case Rebuild::kOptions:
        // As the main view does once the options are closed.
        ui_->SendToDescendants(WM_APPLY_APPEARANCE, 0, 0);
        todo_->RebindTodoList();
        break;
      case Rebuild::kReadAgain:
        ReadTheFileAgain();
        break;
      case Rebuild::kSyncChangedNothing:
        todo_->PostMessage(WM_DATA_RELOADED);
        break;
      case Rebuild::kShownAgain:
        todo_->SendMessage(WM_CANCELMODE);
        todo_->ShowWindow(SW_HIDE);
        ShowAgain();
        break;
    }
    Pump();
  }
};

}  // namespace

// A long list scrolled to its middle, its bottom edge cutting a row; the
// task of the middle row, of the top row, of the row that was cut and of
// the middle row after it was selected leaves it each way.
TEST_F(TodoPageKeepsItsPlaceTest, RowsAboveATaskThatLeftStayWhereTheyWere) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Keep place " + std::to_string(w) + "x" + std::to_string(h)));
    AddTasks(60);
    MakeTodoPage();
    CRect text;
    ASSERT_NE(CutLastRowInHalf(*todo_, Tree(), &text), nullptr);
    for (Leave how : {Leave::kBoxTapped, Leave::kToggleTask, Leave::kDelete, Leave::kStartsLater}) {
      for (Row which : {Row::kMiddle, Row::kTop, Row::kCut, Row::kMiddleOfCut}) {
        SCOPED_TRACE(std::string(Name(how)) + ", " + Name(which));
        ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddle());
        std::vector<ShownRow> before = Shown();
        ASSERT_GE(before.size(), 5u);
        const bool cut = which == Row::kCut || which == Row::kMiddleOfCut;
        if (cut) {
          Tree().SelectItem(ShownEntry(before.size() - 1));
          Pump();
          before = Shown();
          ASSERT_LT(before.front().top, 0) << "the tree did not bring the row up to its edge";
        }
        const size_t left = which == Row::kTop ? 0 : which == Row::kCut ? before.size() - 1 : (before.size() - 1) / 2;
        if (how != Leave::kBoxTapped) {
          Tree().SelectItem(ShownEntry(left));
          Pump();
          ASSERT_EQ(Shown(), before) << "the selection scrolled";
        }
        MakeLeave(left, how);
        const std::vector<ShownRow> after = Shown();
        const std::vector<ShownRow> expected = MovedUp(before, left);
        ASSERT_GE(after.size(), expected.size());
        EXPECT_EQ(std::vector<ShownRow>(after.begin(), after.begin() + static_cast<long>(expected.size())), expected);
        ASSERT_GT(after.size(), left);
        EXPECT_EQ(after[left].top, before[left].top) << "the row that took its place";
        ExpectSelected(after[left].text);
      }
    }
  }
}

// Subtasks whose order follows how many of their siblings are open (a
// large file's, five under each of many tasks): one of them completed by its
// box, or deleted, sorts the others elsewhere. The rows above it and the
// first one below that stays keep their place (at the list's end, the rows
// below), and the next sibling, which sorted off the screen, neither pulls
// the list after it nor stays selected there: the row shown where the one
// that left showed is selected.
TEST_F(TodoPageKeepsItsPlaceTest, SiblingsThatSortAgainAsATaskLeavesDoNotMoveTheRows) {
  enum class Where { kBelowAnotherTasksSubtask, kBelowItsSiblings, kAtTheEnd };
  const struct {
    const char* name;
    Where where;
    Leave how;
  } cases[] = {{"the first subtask, below another task's last", Where::kBelowAnotherTasksSubtask, Leave::kBoxTapped},
               {"the third subtask, its siblings on top", Where::kBelowItsSiblings, Leave::kBoxTapped},
               {"the first subtask of one near the end, after End", Where::kAtTheEnd, Leave::kBoxTapped},
               {"the first subtask deleted", Where::kBelowAnotherTasksSubtask, Leave::kDelete}};
  constexpr int kParents = 60;
  constexpr int kSubtasks = 5;
  for (const auto& [w, h] : kPlaceScreenSizes) {
    for (const auto& c : cases) {
      const std::string size = std::to_string(w) + "x" + std::to_string(h);
      SCOPED_TRACE(size + ", " + c.name);
      ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Siblings " + size + " " + std::to_string(&c - cases)));
      ASSERT_EQ(store_.BeginTransaction(), S_OK);
      for (int i = 0; i < kParents; ++i) {
        CString caption;
        caption.Format(u"Task %04d", i);
        CTodoItem* parent = Task(caption);
        for (int j = 1; j <= kSubtasks; ++j) {
          caption.Format(u"Task %04d.%02d", i, j);
          Task(caption, parent);
        }
      }
      ASSERT_EQ(store_.CommitTransaction(), S_OK);
      MakeTodoPage();
      const int rowHeight = Tree().GetItemHeight();
      size_t left = 0;
      switch (c.where) {
        case Where::kBelowAnotherTasksSubtask: {
          ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddle());
          const std::vector<ShownRow> shown = Shown();
          for (size_t i = 1; i + 1 < shown.size() && left == 0; ++i)
            if (shown[i].text.ends_with(u".01")) left = i;
          ASSERT_GT(left, 0u) << "no first subtask below the top row";
          Tree().SelectItem(ShownEntry(c.how == Leave::kDelete ? left : left - 1));
          Pump();
          break;
        }
        case Where::kBelowItsSiblings: {
          ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddle());
          HTREEITEM first = Tree().GetFirstVisibleItem();
          while (first != nullptr && !std::u16string(todo_->GetEntryTask(first)->GetCaption()).ends_with(u".01"))
            first = Tree().GetNextVisibleItem(first);
          ASSERT_NO_FATAL_FAILURE(ScrollTo(first));
          left = 2;
          break;
        }
        case Where::kAtTheEnd: {
          Tree().SetFocus();
          Tree().SendMessage(WM_KEYDOWN, VK_END, 0);
          Pump();
          const std::vector<ShownRow> shown = Shown();
          ASSERT_EQ(Tree().GetNextVisibleItem(ShownEntry(shown.size() - 1)), nullptr) << "not at the end";
          for (size_t i = 1; i + 1 < shown.size() && left == 0; ++i)
            if (shown[i].text.ends_with(u".01")) left = i;
          ASSERT_GT(left, 0u) << "no first subtask below the top row";
          break;
        }
      }
      const std::vector<ShownRow> before = Shown();
      ASSERT_GT(before.size(), left + kSubtasks) << "the siblings and the row after them not all shown";
      const std::u16string completed = before[left].text;
      const std::u16string family = completed.substr(0, completed.size() - 2);
      // The first row below the siblings, which does not sort again.
      size_t after = left + 1;
      while (after < before.size() && before[after].text.starts_with(family)) ++after;
      ASSERT_LT(after, before.size());
      // The task's next sibling, which sorts elsewhere as the task leaves.
      LONG nextId = 0;
      const CTodoItem* parent = todo_->GetEntryTask(ShownEntry(left))->GetParent();
      ASSERT_NE(parent, nullptr);
      const std::u16string nextCaption = family + (c.where == Where::kBelowItsSiblings ? u"04" : u"02");
      for (int i = 0; i < parent->GetChildCount(); ++i)
        if (std::u16string(parent->GetChild(i)->GetCaption()) == nextCaption) nextId = parent->GetChild(i)->GetID();
      ASSERT_GT(nextId, 0);
      ASSERT_EQ(MakeLeave(left, c.how), completed);
      const std::vector<ShownRow> now = Shown();
      switch (c.where) {
        case Where::kBelowAnotherTasksSubtask:
          ASSERT_GE(now.size(), left);
          EXPECT_EQ(std::vector<ShownRow>(now.begin(), now.begin() + static_cast<long>(left)),
                    std::vector<ShownRow>(before.begin(), before.begin() + static_cast<long>(left)));
          break;
        case Where::kBelowItsSiblings:
          ASSERT_GT(now.size(), left);
          EXPECT_TRUE(std::ranges::find(now, ShownRow{before[after].text, before[after].top - rowHeight}) != now.end())
              << "the first row that stays, one up";
          break;
        case Where::kAtTheEnd: {
          // The list cannot show past its end: the rows below the siblings
          // stay, those above come down as far as the siblings went.
          EXPECT_EQ(Tree().GetNextVisibleItem(ShownEntry(now.size() - 1)), nullptr) << "no longer at the end";
          const std::vector<ShownRow> below(before.begin() + static_cast<long>(after), before.end());
          ASSERT_GE(now.size(), below.size());
          EXPECT_EQ(std::vector<ShownRow>(now.end() - static_cast<long>(below.size()), now.end()), below);
          break;
        }
      }
      const CTodoItem* next = tree_->FindItem(nullptr, nextId);
      ASSERT_NE(next, nullptr);
      const HTREEITEM selected = Tree().GetSelectedItem();
      ASSERT_NE(todo_->GetEntryTask(selected), nullptr) << "no task selected";
      CRect row, client;
      Tree().GetClientRect(&client);
      ASSERT_TRUE(Tree().GetItemRect(selected, &row, FALSE));
      EXPECT_TRUE(row.top >= 0 && row.bottom <= client.bottom) << "the selection is off the screen";
      EXPECT_EQ(row.top, before[left].top) << "not the row shown where the one that left showed";
      EXPECT_NE(todo_->GetEntryTask(selected), next) << "the next sibling shows: the case tests nothing";
    }
  }
}

// By context, a task listed under two contexts leaves the list: its other
// row above the shown ones goes too, and what shows stays where it was.
TEST_F(TodoPageKeepsItsPlaceTest, ATaskListedTwiceLeavesTheShownRowsAboveItWhereTheyWere) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Twice " + std::to_string(w) + "x" + std::to_string(h)));
    CPlaceItem* home = Context(u"Home");
    CPlaceItem* office = Context(u"Office");
    for (int i = 1; i <= 60; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      CTodoItem* task = Task(caption);
      Link(task, office);
      if (i % 3 == 0) Link(task, home);
    }
    MakeTodoPage();
    todo_->SetView(TODO_VIEW_BY_CONTEXT);
    Pump();
    // The Office rows in the middle of their group at the top.
    HTREEITEM header = Tree().GetRootItem();
    ASSERT_NE(header, nullptr);
    header = Tree().GetNextSiblingItem(header);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(Tree().GetItemText(header), CString(u"Context: Office"));
    HTREEITEM first = Tree().GetChildItem(header);
    for (int i = 0; i < 20 && first != nullptr; ++i) first = Tree().GetNextSiblingItem(first);
    ASSERT_NO_FATAL_FAILURE(ScrollTo(first));
    const std::vector<ShownRow> before = Shown();
    // A shown row below the top one whose task has its other row under Home.
    size_t left = 0;
    for (size_t i = 1; i < before.size() && left == 0; ++i) {
      const CTodoItem* task = todo_->GetEntryTask(ShownEntry(i));
      if (task != nullptr && task->GetPlaceCount() == 2) left = i;
    }
    ASSERT_GT(left, 0u);
    MakeLeave(left, Leave::kBoxTapped);
    const std::vector<ShownRow> after = Shown();
    const std::vector<ShownRow> expected = MovedUp(before, left);
    ASSERT_GE(after.size(), expected.size());
    EXPECT_EQ(std::vector<ShownRow>(after.begin(), after.begin() + static_cast<long>(expected.size())), expected);
    ExpectSelected(before[left + 1].text);
  }
}

// In the Starred view, the star of a task in the middle of the rows is
// tapped off: the task leaves the list as a completed one does.
TEST_F(TodoPageKeepsItsPlaceTest, AStarTakenOffLeavesTheRowsAboveWhereTheyWere) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Starred " + std::to_string(w) + "x" + std::to_string(h)));
    for (int i = 1; i <= 40; ++i) {
      CString caption;
      caption.Format(u"Task %d", i);
      ASSERT_NO_FATAL_FAILURE(Star(Task(caption), i * 100));
    }
    MakeTodoPage();
    todo_->SetView(TODO_VIEW_STARRED);
    Pump();
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddle());
    const std::vector<ShownRow> before = Shown();
    const size_t left = (before.size() - 1) / 2;
    const HTREEITEM entry = ShownEntry(left);
    CTodoItem* task = todo_->GetEntryTask(entry);
    ASSERT_NE(task, nullptr);
    // A tap on the star zone selects the row first.
    Tree().SelectItem(entry);
    Pump();
    todo_->SendMessage(WM_STAR_ICON_TAPPED, reinterpret_cast<WPARAM>(entry));
    Pump();
    ASSERT_FALSE(task->GetStarred());
    EXPECT_EQ(TodoRowOf(task->GetCaption()), nullptr) << "still listed";
    const std::vector<ShownRow> after = Shown();
    const std::vector<ShownRow> expected = MovedUp(before, left);
    ASSERT_GE(after.size(), expected.size());
    EXPECT_EQ(std::vector<ShownRow>(after.begin(), after.begin() + static_cast<long>(expected.size())), expected);
  }
}

// A short list shown to its end (End), the box of a row tapped: the list
// stays at its end, one row further up the list, not back at its top.
TEST_F(TodoPageKeepsItsPlaceTest, AtTheEndOfTheListTheRowsAboveMoveDownByTheOneThatLeft) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    for (bool last : {false, true}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (last ? ", the last row" : ", a middle row"));
      const std::string name = "End " + std::to_string(w) + "x" + std::to_string(h) + (last ? " last" : "");
      ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, name));
      CRect client;
      MakeTodoPage();
      Tree().GetClientRect(&client);
      const int rows = client.Height() / Tree().GetItemHeight();
      DestroyTodoPage();
      AddTasks(rows + 4);
      MakeTodoPage();
      Tree().SetFocus();
      Tree().SendMessage(WM_KEYDOWN, VK_END, 0);
      Pump();
      const std::vector<ShownRow> before = Shown();
      ASSERT_NE(Tree().GetFirstVisibleItem(), Tree().GetRootItem());
      ASSERT_EQ(Tree().GetNextVisibleItem(ShownEntry(before.size() - 1)), nullptr) << "not at the end";
      const size_t left = last ? before.size() - 1 : before.size() / 2;
      MakeLeave(left, Leave::kBoxTapped);
      EXPECT_NE(Tree().GetFirstVisibleItem(), Tree().GetRootItem()) << "back at the top";
      const std::vector<ShownRow> after = Shown();
      const std::vector<ShownRow> expected = MovedDown(before, left, Tree().GetItemHeight());
      ASSERT_EQ(after.size(), expected.size() + 1);
      EXPECT_EQ(std::vector<ShownRow>(after.begin() + 1, after.end()), expected);
      ExpectSelected(last ? before[left - 1].text : before[left + 1].text);
    }
  }
}

// The issue's own steps among them: a long list scrolled to its middle, the
// second row selected; also with the top row cut (the bottom edge cut a row
// that the tree brought up as it was selected). Built again, every row shows
// the task it showed, the selected one under the person's finger.
TEST_F(TodoPageKeepsItsPlaceTest, TheRowsShowWhereTheyWereWhenTheListIsBuiltAgain) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    for (const RebuildCase& c : kRebuilds) {
      for (bool cut : {false, true}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size + ", " + c.name + (cut ? ", top row cut" : ""));
        CheckBuiltAgain(w, h, c, cut);  // a fatal failure ends this case only
      }
    }
  }
}

// The steps in landscape: the list of a large file on a 480 x 640
// screen, its 1,021st task on top and its 10th row selected, turned to
// landscape as the main window turns it. The window lays the page out on the
// turned screen before it tells the windows of the turn: the page lays its
// list out with the selector still below it, which cuts the 10th row, and the
// list brings that row up; then the selector moves into the menu bar and the
// list shows 11 whole rows, as the program's does. The star of the 4th row
// tapped, then Edit > Undo: every row shows where it was, the task of the 4th
// row selected, and a second tap in the same place acts on the same task.
TEST_F(TodoPageKeepsItsPlaceTest, AfterALandscapeTurnAnUndoLeavesEveryRowWhereItWas) {
  // The menu bar beside the input panel's button, as in the program.
  const InputPanelReset panelReset;
  platform::shell::ShowSipButton(true);
  // How much of a landscape page the list leaves, its selector in the bar.
  ASSERT_NO_FATAL_FAILURE(StartWithNewFile(640, 480, "Landscape page"));
  Context(u"Office");
  MakeTodoPage();
  const auto selectorParent = [&] { return ::GetParent(todo_->GetContextSelector()->GetSafeHwnd()); };
  ASSERT_NE(selectorParent(), todo_->GetSafeHwnd()) << "not in the menu bar in landscape";
  CRect page, list;
  todo_->GetClientRect(&page);
  Tree().GetClientRect(&list);
  const int rowHeight = Tree().GetItemHeight();
  const int pageHeight = 11 * rowHeight + page.Height() - list.Height();

  ASSERT_NO_FATAL_FAILURE(StartWithNewFile(480, 640, "Landscape undo"));
  Context(u"Office");
  ASSERT_EQ(store_.BeginTransaction(), S_OK);
  AddTasks(1200);
  ASSERT_EQ(store_.CommitTransaction(), S_OK);
  MakeTodoPage();
  ASSERT_EQ(selectorParent(), todo_->GetSafeHwnd()) << "not below the list in portrait";
  HTREEITEM top = Tree().GetRootItem();
  for (int i = 1; i < 1021 && top != nullptr; ++i) top = Tree().GetNextVisibleItem(top);
  ASSERT_NO_FATAL_FAILURE(ScrollTo(top));
  Tree().SelectItem(ShownEntry(9));
  Pump();
  ASSERT_EQ(Shown().front(), (ShownRow{u"Task 1021", 0}));
  ExpectSelected(u"Task 1030");

  ASSERT_NO_FATAL_FAILURE(TurnToLandscapeAsTheMainWindowDoes(pageHeight, [&] {
    ASSERT_LT(Shown().front().top, 0) << "the list laid out before the turn did not bring the 10th row up";
  }));
  Tree().GetClientRect(&list);
  ASSERT_EQ(list.Height(), 11 * rowHeight);
  ASSERT_EQ(Shown().front().text, u"Task 1021");
  ExpectSelected(u"Task 1030");

  CRect fourth;
  ASSERT_TRUE(Tree().GetItemRect(ShownEntry(3), &fourth, FALSE));
  const CPoint star =
      ui_test::ScreenPoint(Tree().m_hWnd, fourth.right - Tree().GetStarWidth() / 2, fourth.CenterPoint().y);
  const std::vector<ShownRow> before = Shown();
  ui_test::Tap(star);
  Pump();
  CTodoItem* task = todo_->GetSelectedItem();
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(std::u16string(task->GetCaption()), u"Task 1024");
  ASSERT_TRUE(task->GetStarred()) << "the tap missed the star";
  UndoLast();
  ASSERT_FALSE(task->GetStarred()) << "not undone";
  EXPECT_EQ(Shown(), before);
  ExpectSelected(u"Task 1024");
  EXPECT_EQ(Tree().GetSelectedItem(), ShownEntry(3)) << "the selection moved on the screen";
  ui_test::Tap(star);
  Pump();
  EXPECT_TRUE(task->GetStarred()) << "the same tap acted on another task";
}

// Rows let go while the list showed its top row cut (it brought up the row
// its bottom edge cut), built again once the page was laid out at a height
// that cuts no row (as when the screen turned while another page showed):
// the top row cannot show cut, so it shows whole, at most half a row from
// where it was, never a row on.
TEST_F(TodoPageKeepsItsPlaceTest, RowsLetGoAtOneHeightComeBackNearWhereTheyWereAtAnother) {
  for (const auto& [w, h] : kPlaceScreenSizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Another height " + size));
    AddTasks(60);
    MakeTodoPage();
    ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*todo_, Tree(), true));
    const std::vector<ShownRow> before = Shown();
    const int rowHeight = Tree().GetItemHeight();
    const int cut = -before.front().top;
    ASSERT_GT(cut, 0);
    todo_->SendMessage(WM_CLEAR_LIST);
    CRect page, client;
    todo_->GetWindowRect(&page);
    view_.ScreenToClient(&page);
    Tree().GetClientRect(&client);
    todo_->MoveWindow(page.left, page.top, page.Width(), page.Height() - client.Height() % rowHeight);
    Tree().GetClientRect(&client);
    ASSERT_EQ(client.Height() % rowHeight, 0);
    ShowAgain();
    // The nearer of the top row whole and the next whole.
    const int moved = cut <= rowHeight - cut ? cut : cut - rowHeight;
    std::vector<ShownRow> expected;
    for (const ShownRow& row : before)
      if (row.top + moved >= 0 && row.top + moved < client.bottom) expected.push_back({row.text, row.top + moved});
    EXPECT_TRUE(BeginsWith(Shown(), expected));
  }
}

// Another view, another zoom and another file show other rows: from the
// top, the selection then brought into view as far as it must (a task of
// the other file is not selected for the ID it had in the first).
TEST_F(TodoPageKeepsItsPlaceTest, AnotherViewZoomOrFileStartsAtTheTop) {
  enum class Other { kView, kReadAgainInAnotherView, kZoomInOnTheOutline, kZoomOut, kFile };
  const struct {
    const char* name;
    Other other;
  } cases[] = {{"By Context", Other::kView},
               {"the file read again, its settings naming By Context", Other::kReadAgainInAnotherView},
               {"zoomed in on the outline", Other::kZoomInOnTheOutline},
               {"the zoom bar tapped", Other::kZoomOut},
               {"another file opened", Other::kFile}};
  for (const auto& [w, h] : kPlaceScreenSizes) {
    for (const auto& c : cases) {
      const std::string size = std::to_string(w) + "x" + std::to_string(h);
      SCOPED_TRACE(size + ", " + c.name);
      ASSERT_NO_FATAL_FAILURE(StartWithNewFile(w, h, "Other rows " + size + " " + std::to_string(&c - cases)));
      // The project's subtasks are the list, zoomed in on it or not.
      CTodoItem* project = Task(u"Project");
      for (int i = 1; i <= 60; ++i) {
        CString caption;
        caption.Format(u"Task %d", i);
        Task(caption, project);
      }
      if (c.other == Other::kZoomOut) context_->SetZoomItem(project);
      MakeTodoPage();
      if (c.other == Other::kZoomOut) todo_->SendMessage(WM_ZOOM_CHANGED, 1, 0);
      ASSERT_NO_FATAL_FAILURE(ScrollToTheMiddleAndSelect(*todo_, Tree(), false));
      switch (c.other) {
        case Other::kView:
          todo_->SendMessage(WM_COMMAND, ID_TODO_VIEW_BY_CONTEXT);
          break;
        case Other::kReadAgainInAnotherView:
          context_->GetDatabaseConfig()->SetTodoActiveView(TODO_VIEW_BY_CONTEXT);
          ReadTheFileAgain();
          ASSERT_EQ(todo_->GetView(), TODO_VIEW_BY_CONTEXT);
          EXPECT_NE(Tree().GetStyle() & TVS_LINESATROOT, 0u) << "drawn as the Active view";
          break;
        case Other::kZoomInOnTheOutline:
          todo_->SendMessage(WM_CANCELMODE);
          todo_->ShowWindow(SW_HIDE);
          context_->SetZoomItem(project);
          ui_->SendToDescendants(WM_ZOOM_CHANGED, 1, 0);
          ShowAgain();
          break;
        case Other::kZoomOut:
          todo_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TODO_ZOOM_LABEL, STN_CLICKED));
          ASSERT_EQ(context_->GetZoomItem(), nullptr);
          break;
        case Other::kFile:
          ASSERT_NO_FATAL_FAILURE(OpenAnotherFile("Other file " + size, 60));
          break;
      }
      Pump();
      EXPECT_TRUE(ShowsFromTheTop(Tree()));
      if (c.other == Other::kFile) EXPECT_EQ(todo_->GetSelectedItem(), nullptr) << "selected for its ID";
    }
  }
}

}  // namespace vorbel::test
