// The outline page's copy, paste, drop, indent, outdent and moves on a real
// data file. Each command is checked against the file, undone and redone; a
// failure at each of a command's writes (and at its commit) shows the
// message and leaves the file, the tree and the undo history as they were.
#include "model/ReminderItem.h"
#include "model/TodoItemPlace.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoStep.h"
#include "platform/gui/Clipboard.h"
#include "platform/system/GlobalMemory.h"
#include "resources/include/outline_editing.rh"
#include "tests/ui/OutlineFileTestSupport.h"

#include <gtest/gtest.h>

using namespace vorbel::test;

namespace {

class OutlinePageMovesTest : public OutlineFileTest {
 protected:
  std::u16string ClipboardText() {
    std::u16string text;
    if (!OpenClipboard(page_->m_hWnd)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (auto* chars = static_cast<LPCTSTR>(GlobalLock(data))) {
        text = chars;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return text;
  }
  // Runs `command` with the store failing at its commit, then at each of
  // its writes in turn: every time the message, and nothing changed. The
  // last run, without a failure, is undone, which takes the file back as
  // well. Answers how many writes the command made.
  int ExpectEveryFailureChangesNothing(const std::function<void()>& command, const std::string& what,
                                       bool transaction) {
    const std::string before = FileState();
    const std::vector<std::u16string> rows = Rows();
    const int steps = UndoSteps();
    if (transaction) {
      errors_.clear();
      store_.failCommit = true;
      command();
      EXPECT_FALSE(store_.failCommit) << what << ": no commit";
      store_.failCommit = false;
      EXPECT_EQ(store_.strayRollbacks, 0) << what << ": rolled back again after the refused commit";
      EXPECT_EQ(errors_.size(), 1u) << what << ": commit";
      EXPECT_EQ(FileState(), before) << what << ": commit";
      EXPECT_EQ(Rows(), rows) << what << ": commit";
      ExpectInStep(what + ": commit");
    }
    int writes = 0;
    for (;; ++writes) {
      SCOPED_TRACE(what + ": failing write " + std::to_string(writes));
      errors_.clear();
      store_.FailSave(writes);
      command();
      const bool failed = store_.Failed();
      store_.ResetFailure();
      if (!failed) {
        Undo();
        EXPECT_EQ(FileState(), before);
        EXPECT_EQ(Rows(), rows);
        ExpectInStep(what + ": undone");
        break;
      }
      EXPECT_EQ(errors_.size(), 1u);
      EXPECT_EQ(FileState(), before);
      EXPECT_EQ(Rows(), rows);
      EXPECT_EQ(UndoSteps(), steps);
      ExpectInStep(what);
    }
    return writes;
  }
  // An empty file and tree, the page gone, for a case that builds its own.
  void StartOver() {
    DestroyPage();
    for (CTodoItem* task : AllTasks()) {
      task->SetDeleted(TRUE);
      ASSERT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
    }
    tree_->RemoveAll();
  }
  // The file keeps what memory has, every row is open exactly when its task
  // is, and the rows a person sees are the open tasks' subtrees.
  void ExpectRowsOpenAsTheFileKeepsThem(const std::string& where) {
    ExpectInStep(where);
    std::vector<std::u16string> shown;
    std::function<void(CTodoItem*, int)> visit = [&](CTodoItem* task, int depth) {
      shown.push_back(std::u16string(static_cast<size_t>(depth) * 2, u' ') + static_cast<LPCTSTR>(task->GetCaption()));
      const HTREEITEM row = RowOf(task->GetCaption());
      ASSERT_NE(row, nullptr) << where;
      const bool open = (page_->GetTree().GetItemState(row, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
      EXPECT_EQ(open, task->GetIsExpanded() != FALSE) << where << ": the row of " << Utf8(task->GetCaption());
      if (!task->GetIsExpanded()) return;
      for (int i = 0; i < task->GetChildCount(); ++i) visit(task->GetChild(i), depth + 1);
    };
    for (int i = 0; i < tree_->GetCount(); ++i) visit(tree_->GetAt(i), 0);
    EXPECT_EQ(VisibleRows(), shown) << where;
  }
  static std::string Utf8(const CString& text) { return platform::Utf16ToUtf8(static_cast<LPCTSTR>(text)); }
  void ExpectUndoRedo(const std::string& before, const std::string& where) {
    const std::string after = FileState();
    Undo();
    EXPECT_EQ(FileState(), before) << where << ": undo";
    ExpectInStep(where + ": undo");
    Redo();
    EXPECT_EQ(FileState(), after) << where << ": redo";
    ExpectInStep(where + ": redo");
  }
};

TEST_F(OutlinePageMovesTest, CopyPutsTheCaptionsOnTheClipboardAndPasteCopiesTheSubtree) {
  CTodoItem* trip = Stored(u"Trip");
  CTodoItem* book = Stored(u"Book", trip);
  Stored(u"Train", book);
  AddNote(trip, u"Leave on Friday.");
  auto* reminder = new CReminderItem();
  reminder->SetTodoItemID(book->GetID());
  reminder->SetReminderDateTime(COleDateTime(2024, 5, 20, 9, 0, 0));
  reminder->SetReminderState(REMINDER_STATE_ACTIVE);
  ASSERT_EQ(store_.SaveReminder(reminder), S_OK);
  book->SetReminder(std::unique_ptr<CReminderItem>(reminder));
  Stored(u"Home");
  MakePage();

  Select(u"Trip");
  Command(ID_OUTLINE_COPY_TASK);
  EXPECT_EQ(ClipboardText(), u"Trip\r\n Book\r\n  Train");
  EXPECT_EQ(context_->GetClipboardItem(), Find(u"Trip"));

  const std::string before = FileState();
  // After Home: a second Trip with its subtree, note and reminder.
  Select(u"Home");
  const int writes = ExpectEveryFailureChangesNothing([&] { Command(ID_OUTLINE_PASTE_SIBLING); }, "paste copy", true);
  EXPECT_EQ(writes, 5) << "note, three tasks, the reminder";
  notifier_.changes.clear();
  const int steps = UndoSteps();
  Command(ID_OUTLINE_PASTE_SIBLING);
  ASSERT_EQ(tree_->GetCount(), 3);
  CTodoItem* copy = tree_->GetAt(2);
  EXPECT_EQ(copy->GetCaption(), u"Trip");
  EXPECT_NE(copy->GetID(), trip->GetID());
  EXPECT_GT(copy->GetNoteID(), 0);
  EXPECT_NE(copy->GetNoteID(), trip->GetNoteID());
  ASSERT_EQ(copy->GetChildCount(), 1);
  ASSERT_NE(copy->GetChild(0)->GetReminder(), nullptr);
  ASSERT_EQ(notifier_.changes.size(), 1u) << "the service hears of the copied reminder once it is saved";
  EXPECT_EQ(notifier_.changes[0].kind, REM_CHANGE_ADDED);
  EXPECT_EQ(notifier_.changes[0].itemId, copy->GetChild(0)->GetID());
  EXPECT_EQ(page_->GetSelectedTask(), copy);
  ASSERT_EQ(UndoSteps(), steps + 1);
  CUndoStep* step = context_->GetUndoManager()->GetUndoStep();
  ASSERT_EQ(step->GetActionCount(), 3);
  ExpectInStep("pasted");
  ExpectUndoRedo(before, "paste copy");
}

TEST_F(OutlinePageMovesTest, PasteAsCopyAfterItselfAndTheSamePlaceMessage) {
  Stored(u"A");
  Stored(u"B");
  MakePage();
  Select(u"A");
  Command(ID_OUTLINE_COPY_TASK);
  Select(u"B");
  Command(ID_OUTLINE_PASTE_SIBLING);  // after B: a copy
  ASSERT_EQ(tree_->GetCount(), 3);
  EXPECT_EQ(tree_->GetAt(2)->GetCaption(), u"A");
  ExpectInStep("copy after B");

  const std::string before = FileState();
  Select(u"A");
  context_->SetClipboardItem(tree_->GetAt(1), FALSE);  // B, pasted after A: where it is
  boxes_.clear();
  Command(ID_OUTLINE_PASTE_SIBLING);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], u"It is impossible to copy an item to itself or to one of its child items.");
  EXPECT_EQ(FileState(), before);
}

TEST_F(OutlinePageMovesTest, CutAndPasteMovesTheTaskAndAsksAboutContexts) {
  CTodoItem* work = Stored(u"Work");
  CTodoItem* report = Stored(u"Report", work);
  Stored(u"Figures", report);
  CTodoItem* home = Stored(u"Home");
  // Home is done at home: a different context than the report's none.
  LONG atHome = 0;
  ASSERT_NO_FATAL_FAILURE(LinkNewContext(store_, *context_->GetPlaces(), home, u"At home", &atHome));
  MakePage();
  const std::string before = FileState();

  Select(u"Report");
  Command(ID_OUTLINE_CUT_TASK);
  Select(u"Home");
  yesNoAnswer_ = IDYES;  // take Home's contexts
  ExpectEveryFailureChangesNothing(
      [&] {
        context_->SetClipboardItem(Find(u"Report"), TRUE);
        Select(u"Home");
        Command(ID_OUTLINE_PASTE_CHILD);
      },
      "paste move", true);
  context_->SetClipboardItem(Find(u"Report"), TRUE);
  Select(u"Home");
  boxes_.clear();
  Command(ID_OUTLINE_PASTE_CHILD);
  ASSERT_EQ(boxes_.size(), 1u) << "the contexts question";
  ASSERT_EQ(home->GetChildCount(), 1);
  EXPECT_EQ(home->GetChild(0)->GetCaption(), u"Report");
  EXPECT_EQ(work->GetChildCount(), 0);
  EXPECT_NE(Find(u"Figures")->FindPlace(atHome), nullptr) << "the subtree took Home's context";
  EXPECT_EQ(context_->GetClipboardItem(), nullptr) << "a cut task is pasted once";
  EXPECT_FALSE(Enabled(ID_OUTLINE_PASTE_SIBLING));
  ExpectInStep("moved");
  ExpectUndoRedo(before, "paste move");
}

TEST_F(OutlinePageMovesTest, DropMovesOrCopiesAsTheMenuChose) {
  Stored(u"A");
  Stored(u"B");
  MakePage();
  const std::string before = FileState();
  DROP_ITEM_DATA drop{reinterpret_cast<UINT_PTR>(RowOf(u"A")), reinterpret_cast<UINT_PTR>(RowOf(u"B")), 0, 1};
  page_->SendMessage(WM_DROP_ITEM, reinterpret_cast<WPARAM>(page_->GetTree().m_hWnd), reinterpret_cast<LPARAM>(&drop));
  Pump();
  ASSERT_EQ(tree_->GetCount(), 1);
  EXPECT_EQ(tree_->GetAt(0)->GetChild(0)->GetCaption(), u"A");
  ExpectInStep("dropped as child");
  ExpectUndoRedo(before, "drop");
}

TEST_F(OutlinePageMovesTest, IndentOutdentAndMovesKeepFileAndTreeTogether) {
  CTodoItem* parent = Stored(u"Parent");
  Stored(u"First", parent);
  Stored(u"Second", parent);
  Stored(u"Next");
  Stored(u"Last");
  MakePage();

  // Outdent: right after the old parent, before its next sibling.
  std::string before = FileState();
  Select(u"First");
  ExpectEveryFailureChangesNothing([&] {
        Select(u"First");
        Command(ID_OUTLINE_OUTDENT);
      }, "outdent", false);
  Select(u"First");
  Command(ID_OUTLINE_OUTDENT);
  ASSERT_EQ(tree_->GetCount(), 4);
  EXPECT_EQ(tree_->GetAt(1)->GetCaption(), u"First");
  EXPECT_EQ(page_->GetSelectedTask(), Find(u"First"));
  ExpectInStep("outdent");
  ExpectUndoRedo(before, "outdent");

  // Indent: after the previous sibling's last child.
  before = FileState();
  ExpectEveryFailureChangesNothing([&] {
        Select(u"First");
        Command(ID_OUTLINE_INDENT);
      }, "indent", false);
  Select(u"First");
  Command(ID_OUTLINE_INDENT);
  ASSERT_EQ(parent->GetChildCount(), 2);
  EXPECT_EQ(parent->GetChild(1)->GetCaption(), u"First");
  ExpectInStep("indent");
  ExpectUndoRedo(before, "indent");

  // Move up: both tasks in one transaction.
  before = FileState();
  const int writes = ExpectEveryFailureChangesNothing(
      [&] {
        Select(u"Last");
        Command(ID_OUTLINE_MOVE_UP);
      },
      "move up", true);
  EXPECT_EQ(writes, 2) << "the two tasks";
  Select(u"Last");
  Command(ID_OUTLINE_MOVE_UP);
  EXPECT_EQ(tree_->GetAt(1), Find(u"Last"));
  EXPECT_EQ(page_->GetSelectedTask(), Find(u"Last")) << "the selection follows the moved task";
  ExpectInStep("move up");
  ExpectUndoRedo(before, "move up");

  before = FileState();
  Select(u"Parent");
  Command(ID_OUTLINE_MOVE_DOWN);
  EXPECT_EQ(tree_->GetAt(1), parent);
  EXPECT_EQ(page_->GetSelectedTask(), parent);
  EXPECT_EQ(RowOf(u"Second") != nullptr, true) << "the children went with their parent's row";
  ExpectInStep("move down");
  ExpectUndoRedo(before, "move down");
}

// A task placed between two siblings without room between their indexes
// has the siblings after it renumbered and saved first. A failure of one of
// those saves, or of the command's own after them, is reported and leaves
// every index as it was, in the file and in memory, for each command that
// places a task.
TEST_F(OutlinePageMovesTest, AFailedCommandTakesBackTheRenumberingOfTheSiblings) {
  // In alphabetical order, the order the file gives tasks of one index.
  CTodoItem* parent = Stored(u"Groceries");
  Stored(u"First", parent);
  Stored(u"Second", parent);
  CTodoItem* next = Stored(u"Laundry");
  CTodoItem* last = Stored(u"Taxes");
  MakePage();
  // Laundry and Taxes right after Groceries (with `equal`, all three at one
  // index, for a move).
  auto noRoomAfterParent = [&](bool equal) {
    next->SetItemIndex(parent->GetItemIndex() + (equal ? 0 : 1));
    last->SetItemIndex(parent->GetItemIndex() + (equal ? 0 : 2));
    Save(next);
    Save(last);
  };
  struct Case {
    const char* what;
    bool transaction;
    bool equal;
    std::function<void()> command;
  } cases[] = {
      {"outdent", false, false, [&] {
         Select(u"First");
         Command(ID_OUTLINE_OUTDENT);
       }},
      {"paste copy", true, false, [&] {
         context_->SetClipboardItem(Find(u"Second"), FALSE);
         Select(u"Groceries");
         Command(ID_OUTLINE_PASTE_SIBLING);
       }},
      {"paste move", true, false, [&] {
         context_->SetClipboardItem(Find(u"Second"), TRUE);
         Select(u"Groceries");
         Command(ID_OUTLINE_PASTE_SIBLING);
       }},
      {"new task", false, false, [&] {
         Select(u"Groceries");
         Command(ID_OUTLINE_NEW_TASK);
         ASSERT_NE(page_->GetTree().GetEditControl(), nullptr);
         page_->GetTree().GetEditControl()->SetWindowText(u"Garden");
         page_->GetTree().EndEditLabelNow(FALSE);
         Pump();
       }},
      // Laundry moved up over Groceries of the same index goes before it,
      // with Taxes renumbered.
      {"move up", true, true, [&] {
         Select(u"Laundry");
         Command(ID_OUTLINE_MOVE_UP);
       }},
  };
  for (const Case& c : cases) {
    noRoomAfterParent(c.equal);
    const int writes = ExpectEveryFailureChangesNothing(c.command, c.what, c.transaction);
    EXPECT_GT(writes, 1) << c.what << ": the siblings were renumbered";
  }
}

TEST_F(OutlinePageMovesTest, ImportedTasksGetRowsWithoutChangingAnything) {
  CTodoItem* target = Stored(u"Inbox");
  MakePage();
  CTodoTree imported;
  imported.SetAutoDelete(FALSE);
  CTodoItem* a = Stored(u"Imported", target);
  Stored(u"Imported child", a);
  imported.Add(a);
  const std::string before = FileState();
  page_->InsertImportedItems(nullptr, target, &imported);
  EXPECT_EQ(FileState(), before);
  ExpectInStep("imported");
}

}  // namespace

// Pasted into a closed task, as a copy or moved, the task opens to show it;
// the paste undone and redone, the tree stays as it was, the task open, and
// the file remembers it open.
TEST_F(OutlinePageMovesTest, APasteIntoAClosedTaskOpensItAndItsUndoKeepsItOpen) {
  using Rows = std::vector<std::u16string>;
  for (const UINT command : {ID_OUTLINE_COPY_TASK, ID_OUTLINE_CUT_TASK}) {
    SCOPED_TRACE(command == ID_OUTLINE_CUT_TASK ? "cut" : "copy");
    StartOver();
    CTodoItem* home = Stored(u"Home");
    Stored(u"Dishes", home);
    home->SetIsExpanded(FALSE);
    Save(home);
    Stored(u"Trip");
    MakePage();
    ASSERT_EQ(VisibleRows(), (Rows{u"Home", u"Trip"}));
    Select(u"Trip");
    Command(command);
    Select(u"Home");
    Command(ID_OUTLINE_PASTE_CHILD);
    const Rows pasted = command == ID_OUTLINE_CUT_TASK ? Rows{u"Home", u"  Trip", u"  Dishes"}
                                                       : Rows{u"Home", u"  Trip", u"  Dishes", u"Trip"};
    EXPECT_EQ(VisibleRows(), pasted);
    ExpectInStep("pasted");
    Undo();
    EXPECT_EQ(VisibleRows(), (Rows{u"Home", u"  Dishes", u"Trip"})) << "undone";
    Redo();
    EXPECT_EQ(VisibleRows(), pasted) << "redone";
    ExpectInStep("redone");
  }
}

// A task moved up or down past a sibling, one of them open and the other
// closed, with or without subtasks: each row shows its task open or closed
// as the file keeps it, after the move and after its undo and redo. The
// other commands that place a task keep that too.
TEST_F(OutlinePageMovesTest, RowsStayOpenOrClosedAsTheFileKeepsThemWhenTasksMove) {
  struct Case {
    const char* what;
    bool movedOpen, movedHasChild, otherOpen, otherHasChild;
    UINT command;
  } cases[] = {
      {"a closed task up past an open one", false, false, true, true, ID_OUTLINE_MOVE_UP},
      {"a closed task down past an open one", false, false, true, true, ID_OUTLINE_MOVE_DOWN},
      {"an open task up past a closed one", true, true, false, false, ID_OUTLINE_MOVE_UP},
      {"an open task down past a closed one with subtasks", true, true, false, true, ID_OUTLINE_MOVE_DOWN},
      {"a closed task with subtasks up past an open one", false, true, true, true, ID_OUTLINE_MOVE_UP},
      {"an open task indented under a closed one", true, true, false, true, ID_OUTLINE_INDENT},
      {"a closed task cut and pasted after an open one", false, true, true, true, ID_OUTLINE_PASTE_SIBLING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Stored(u"First");
    const bool movedFirst = c.command == ID_OUTLINE_MOVE_DOWN || c.command == ID_OUTLINE_PASTE_SIBLING;
    CTodoItem* moved = nullptr;
    CTodoItem* other = nullptr;
    for (int i = 0; i < 2; ++i) {
      if ((i == 0) == movedFirst) moved = Stored(u"Moved");
      else other = Stored(u"Other");
    }
    Stored(u"Last");
    if (c.movedHasChild) Stored(u"Moved's subtask", moved);
    if (c.otherHasChild) Stored(u"Other's subtask", other);
    moved->SetIsExpanded(c.movedOpen);
    other->SetIsExpanded(c.otherOpen);
    Save(moved);
    Save(other);
    MakePage();
    ExpectRowsOpenAsTheFileKeepsThem("before");
    const std::string before = FileState();
    if (c.command == ID_OUTLINE_PASTE_SIBLING) {
      Select(u"Moved");
      Command(ID_OUTLINE_CUT_TASK);
      Select(u"Other");
    } else {
      Select(u"Moved");
    }
    Command(c.command);
    ASSERT_NE(FileState(), before) << "the task moved";
    EXPECT_EQ(page_->GetSelectedTask(), moved);
    ExpectRowsOpenAsTheFileKeepsThem("moved");
    Undo();
    ExpectRowsOpenAsTheFileKeepsThem("undone");
    Redo();
    ExpectRowsOpenAsTheFileKeepsThem("redone");
  }
}
