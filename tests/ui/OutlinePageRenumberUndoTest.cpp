// Undo and redo of the outline page's commands that place a task between
// siblings whose indexes leave no room, so that the siblings after it are
// renumbered: the undo gives them their old indexes back and the redo
// renumbers them again, so that the page, the tree in memory and the file
// read again show the order that stood, one command after the other.
#include "model/RecurrencePattern.h"
#include "resources/include/outline_editing.rh"
#include "tests/ui/OutlineFileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

using RowList = std::vector<std::u16string>;

class OutlinePageRenumberUndoTest : public OutlineFileTest {
 protected:
  // Starts again with no task in the file, the tree or the undo history.
  void StartEmpty() {
    DestroyPage();
    for (CTodoItem* task : AllTasks()) {
      if (task->GetParent() != nullptr) continue;
      task->SetDeleted(TRUE);
      ASSERT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
    }
    tree_->RemoveAll();
    context_->SetClipboardItem(nullptr, FALSE);
    if (CUndoManager* undo = context_->GetUndoManager()) undo->Clear();
  }
  // A stored task at that index.
  CTodoItem* At(LPCTSTR caption, LONG index, CTodoItem* parent = nullptr) {
    CTodoItem* task = Stored(caption, parent);
    task->SetItemIndex(index);
    Save(task);
    return task;
  }
  // Stored siblings with the indexes `first`, `first + step`, ...
  std::vector<CTodoItem*> Siblings(std::initializer_list<LPCTSTR> captions, LONG first, LONG step = 1,
                                   CTodoItem* parent = nullptr) {
    std::vector<CTodoItem*> tasks;
    for (LPCTSTR caption : captions) {
      tasks.push_back(At(caption, first, parent));
      first += step;
    }
    return tasks;
  }
  void SelectAndCommand(LPCTSTR caption, UINT command) {
    Select(caption);
    Command(command);
  }
  // The new task's command on the task `at`, its caption typed.
  void NewTask(LPCTSTR at, UINT command, LPCTSTR caption) {
    SelectAndCommand(at, command);
    CEdit* edit = page_->GetTree().GetEditControl();
    ASSERT_NE(edit, nullptr) << "no caption edit";
    edit->SetWindowText(caption);
    page_->GetTree().EndEditLabelNow(FALSE);
    Pump();
  }
  void Paste(LPCTSTR source, BOOL cut, LPCTSTR target, UINT command) {
    context_->SetClipboardItem(Find(source), cut);
    Select(target);
    Command(command);
  }
  // Undo, then redo, of the command that changed the file from `before`
  // (with those rows) to what it holds now.
  void ExpectUndoRedo(const std::string& before, const RowList& rowsBefore, const std::string& where) {
    const std::string after = FileState();
    const RowList rowsAfter = Rows();
    Undo();
    EXPECT_EQ(FileState(), before) << where << ": undo";
    EXPECT_EQ(Rows(), rowsBefore) << where << ": undo";
    ExpectInStep(where + ": undo");
    Redo();
    EXPECT_EQ(FileState(), after) << where << ": redo";
    EXPECT_EQ(Rows(), rowsAfter) << where << ": redo";
    ExpectInStep(where + ": redo");
  }
};

// Alpha, Bravo, Charlie and Xray at 100 to 103: Xray cut and pasted after
// Alpha renumbers Bravo and Charlie; the paste undone, the four stand as
// they stood, on the page, in memory and in the file.
TEST_F(OutlinePageRenumberUndoTest, APasteUndoneGivesTheSiblingsTheirIndexesBack) {
  const std::vector<CTodoItem*> tasks = Siblings({u"Alpha", u"Bravo", u"Charlie", u"Xray"}, 100);
  CTodoItem* alpha = tasks[0];
  CTodoItem* bravo = tasks[1];
  MakePage();
  const std::string before = FileState();
  const RowList rows = Rows();
  ASSERT_EQ(rows, (RowList{u"Alpha", u"Bravo", u"Charlie", u"Xray"}));

  Paste(u"Xray", TRUE, u"Alpha", ID_OUTLINE_PASTE_SIBLING);
  EXPECT_EQ(Rows(), (RowList{u"Alpha", u"Xray", u"Bravo", u"Charlie"}));
  EXPECT_GT(bravo->GetItemIndex(), 101) << "renumbered";
  ExpectInStep("pasted");

  Undo();
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(alpha->GetItemIndex(), 100);
  EXPECT_EQ(bravo->GetItemIndex(), 101);
  EXPECT_EQ(FileState(), before);
  ExpectInStep("undone");
  Redo();
  EXPECT_EQ(Rows(), (RowList{u"Alpha", u"Xray", u"Bravo", u"Charlie"}));
  ExpectInStep("redone");
}

// Every command that places a task among its siblings, with the siblings
// packed so that it must renumber them (the indent puts the task last,
// where there is always room).
TEST_F(OutlinePageRenumberUndoTest, EveryCommandThatRenumbersIsUndoneAndRedoneWithItsSiblings) {
  struct Case {
    const char* what;
    // Builds the tasks; answers the caption of a sibling that the command
    // must renumber (null for none).
    std::function<LPCTSTR()> build;
    std::function<void()> command;
  };
  const auto packed = [&] {
    Siblings({u"Alpha", u"Bravo", u"Charlie", u"Xray"}, 100);
    return u"Bravo";
  };
  // Tasks of one index stand in the order of their captions; the one moved
  // gets an index of its own and the ones after it are renumbered.
  const auto tied = [&] {
    Siblings({u"Alpha", u"Bravo", u"Charlie", u"Delta"}, 100, 0);
    return u"Charlie";
  };
  const Case cases[] = {
      {"paste move", packed, [&] { Paste(u"Xray", TRUE, u"Alpha", ID_OUTLINE_PASTE_SIBLING); }},
      {"paste copy", packed, [&] { Paste(u"Xray", FALSE, u"Alpha", ID_OUTLINE_PASTE_SIBLING); }},
      {"paste move as the first child",
       [&] {
         Siblings({u"Dishes", u"Laundry"}, 1, 1, At(u"Home", 100));
         At(u"Xray", 200);
         return u"Dishes";
       },
       [&] { Paste(u"Xray", TRUE, u"Home", ID_OUTLINE_PASTE_CHILD); }},
      {"outdent",
       [&] {
         Siblings({u"Milk", u"Bread"}, 1000, 1000, At(u"Groceries", 100));
         Siblings({u"Laundry", u"Taxes"}, 101);
         return u"Laundry";
       },
       [&] { SelectAndCommand(u"Milk", ID_OUTLINE_OUTDENT); }},
      {"indent",
       [&] {
         At(u"Milk", 1, At(u"Groceries", 100));
         Siblings({u"Laundry", u"Taxes"}, 101);
         return nullptr;
       },
       [&] { SelectAndCommand(u"Laundry", ID_OUTLINE_INDENT); }},
      {"move up", tied, [&] { SelectAndCommand(u"Bravo", ID_OUTLINE_MOVE_UP); }},
      {"move down", tied, [&] { SelectAndCommand(u"Alpha", ID_OUTLINE_MOVE_DOWN); }},
      {"new task",
       [&] {
         Siblings({u"Alpha", u"Bravo", u"Charlie"}, 100);
         return u"Bravo";
       },
       [&] { NewTask(u"Alpha", ID_OUTLINE_NEW_TASK, u"Garden"); }},
      {"new subtask",
       [&] {
         Siblings({u"Dishes", u"Laundry"}, 1, 1, At(u"Home", 100));
         return u"Dishes";
       },
       [&] { NewTask(u"Home", ID_OUTLINE_NEW_SUBTASK, u"Feed the cat"); }},
      {"completion of a recurring task",
       [&] {
         CTodoItem* daily = At(u"Daily", 100);
         const DATE due = COleDateTime(2026, 12, 20, 9, 0, 0).m_dt;
         daily->SetDueDateTime(COleDateTime(due));
         TaskBuilder::Daily(daily, due);
         Save(daily);
         Siblings({u"Next", u"Last"}, 101);
         return u"Next";
       },
       [&] { SelectAndCommand(u"Daily", ID_OUTLINE_TOGGLE_TASK); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartEmpty();
    const LPCTSTR witness = c.build();
    MakePage();
    const std::string before = FileState();
    const RowList rows = Rows();
    const LONG witnessIndex = witness != nullptr ? Find(witness)->GetItemIndex() : 0;
    errors_.clear();
    c.command();
    EXPECT_TRUE(errors_.empty());
    ASSERT_NE(FileState(), before) << "the command did nothing";
    if (witness != nullptr) EXPECT_NE(Find(witness)->GetItemIndex(), witnessIndex) << "renumbered";
    ExpectInStep(std::string(c.what) + ": done");
    ExpectUndoRedo(before, rows, c.what);
  }
}

// Tasks cut from the end and pasted after the first one after the other,
// until the seventh paste renumbers the siblings; undone one by one, each
// undo gives back the order that stood before its paste.
TEST_F(OutlinePageRenumberUndoTest, PastesUndoneOneByOneGoBackThroughTheOrdersThatStood) {
  At(u"Top", 100);
  const char16_t* captions[] = {u"Task A", u"Task B", u"Task C", u"Task D",
                                u"Task E", u"Task F", u"Task G", u"Task H"};
  LONG index = 200;
  for (const char16_t* caption : captions) {
    At(caption, index);
    index += 100;
  }
  MakePage();
  std::vector<std::string> files{FileState()};
  std::vector<RowList> rows{Rows()};
  for (int paste = 1; paste <= 8; ++paste) {
    const std::u16string last = rows.back().back();
    // The indexes of the tasks that stay, sorted.
    const auto othersIndexes = [&] {
      std::vector<LONG> indexes;
      for (CTodoItem* task : AllTasks())
        if (task->GetCaption() != last.c_str()) indexes.push_back(task->GetItemIndex());
      std::sort(indexes.begin(), indexes.end());
      return indexes;
    };
    const std::vector<LONG> others = othersIndexes();
    Paste(last.c_str(), TRUE, u"Top", ID_OUTLINE_PASTE_SIBLING);
    ASSERT_EQ(Rows()[1], last) << "paste " << paste;
    const std::vector<LONG> othersNow = othersIndexes();
    EXPECT_EQ(others != othersNow, paste == 7) << "paste " << paste << ": only the seventh renumbers";
    ExpectInStep("paste " + std::to_string(paste));
    files.push_back(FileState());
    rows.push_back(Rows());
  }
  for (int paste = 8; paste >= 1; --paste) {
    SCOPED_TRACE("undo of paste " + std::to_string(paste));
    Undo();
    EXPECT_EQ(Rows(), rows[paste - 1]);
    EXPECT_EQ(FileState(), files[paste - 1]);
    ExpectInStep("undone");
  }
  for (int paste = 1; paste <= 8; ++paste) {
    SCOPED_TRACE("redo of paste " + std::to_string(paste));
    Redo();
    EXPECT_EQ(Rows(), rows[paste]);
    EXPECT_EQ(FileState(), files[paste]);
    ExpectInStep("redone");
  }
}

// The undo and the redo of commands that renumbered, with the file refusing
// each of their saves in turn (the put-back of the renumbering included):
// the failure is said, and the page, memory and the file read again show
// the order that stood before the run, not a part of it; the run then works.
TEST_F(OutlinePageRenumberUndoTest, AnUndoOrRedoRefusedAtAnySaveLeavesTheOrderThatStood) {
  struct Case {
    const char* what;
    std::function<void()> build;
    std::function<void()> command;
  };
  const auto packed = [&] { Siblings({u"Alpha", u"Bravo", u"Charlie", u"Xray"}, 100); };
  const Case cases[] = {
      {"paste move", packed, [&] { Paste(u"Xray", TRUE, u"Alpha", ID_OUTLINE_PASTE_SIBLING); }},
      {"paste copy", packed, [&] { Paste(u"Xray", FALSE, u"Alpha", ID_OUTLINE_PASTE_SIBLING); }},
      {"move down", [&] { Siblings({u"Alpha", u"Bravo", u"Charlie", u"Delta"}, 100, 0); },
       [&] { SelectAndCommand(u"Alpha", ID_OUTLINE_MOVE_DOWN); }},
      {"new task", [&] { Siblings({u"Alpha", u"Bravo", u"Charlie"}, 100); },
       [&] { NewTask(u"Alpha", ID_OUTLINE_NEW_TASK, u"Garden"); }},
  };
  for (const Case& c : cases) {
    for (const bool redo : {false, true}) {
      int refused = 0;
      for (int failing = 0;; ++failing) {
        const std::string where =
            std::string(c.what) + (redo ? ": redo" : ": undo") + ", save " + std::to_string(failing) + " refused";
        SCOPED_TRACE(where);
        StartEmpty();
        c.build();
        MakePage();
        const std::string before = FileState();
        const RowList rowsBefore = Rows();
        c.command();
        const std::string after = FileState();
        const RowList rowsAfter = Rows();
        ASSERT_NE(after, before) << "the command did nothing";
        if (redo) Undo();
        errors_.clear();
        store_.FailSave(failing);
        redo ? Redo() : Undo();
        const bool failed = store_.Failed();
        store_.ResetFailure();
        if (!failed) {
          EXPECT_EQ(FileState(), redo ? after : before);
          EXPECT_EQ(Rows(), redo ? rowsAfter : rowsBefore);
          EXPECT_TRUE(errors_.empty());
          break;
        }
        ++refused;
        EXPECT_EQ(errors_.size(), 1u) << "the failure is said";
        EXPECT_EQ(FileState(), redo ? before : after);
        EXPECT_EQ(Rows(), redo ? rowsBefore : rowsAfter);
        ExpectInStep(where);
        redo ? Redo() : Undo();
        EXPECT_EQ(FileState(), redo ? after : before) << "run again";
        EXPECT_EQ(Rows(), redo ? rowsAfter : rowsBefore) << "run again";
        ExpectInStep(where + ", run again");
      }
      EXPECT_GE(refused, 3) << c.what << (redo ? ": redo" : ": undo");
    }
  }
}

}  // namespace
