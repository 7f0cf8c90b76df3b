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
  void NewTask(UINT command, LPCTSTR caption) {
    Command(command);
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
  CTodoItem* alpha = At(u"Alpha", 100);
  CTodoItem* bravo = At(u"Bravo", 101);
  At(u"Charlie", 102);
  At(u"Xray", 103);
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
  } cases[] = {
      {"paste move",
       [&] {
         At(u"Alpha", 100);
         At(u"Bravo", 101);
         At(u"Charlie", 102);
         At(u"Xray", 103);
         return u"Bravo";
       },
       [&] { Paste(u"Xray", TRUE, u"Alpha", ID_OUTLINE_PASTE_SIBLING); }},
      {"paste copy",
       [&] {
         At(u"Alpha", 100);
         At(u"Bravo", 101);
         At(u"Charlie", 102);
         At(u"Xray", 103);
         return u"Bravo";
       },
       [&] { Paste(u"Xray", FALSE, u"Alpha", ID_OUTLINE_PASTE_SIBLING); }},
      {"paste move as the first child",
       [&] {
         CTodoItem* home = At(u"Home", 100);
         At(u"Dishes", 1, home);
         At(u"Laundry", 2, home);
         At(u"Xray", 200);
         return u"Dishes";
       },
       [&] { Paste(u"Xray", TRUE, u"Home", ID_OUTLINE_PASTE_CHILD); }},
      {"outdent",
       [&] {
         CTodoItem* groceries = At(u"Groceries", 100);
         At(u"Milk", 1000, groceries);
         At(u"Bread", 2000, groceries);
         At(u"Laundry", 101);
         At(u"Taxes", 102);
         return u"Laundry";
       },
       [&] {
         Select(u"Milk");
         Command(ID_OUTLINE_OUTDENT);
       }},
      {"indent",
       [&] {
         CTodoItem* groceries = At(u"Groceries", 100);
         At(u"Milk", 1, groceries);
         At(u"Laundry", 101);
         At(u"Taxes", 102);
         return nullptr;
       },
       [&] {
         Select(u"Laundry");
         Command(ID_OUTLINE_INDENT);
       }},
      // Tasks of one index stand in the order of their captions; the one
      // moved gets an index of its own and the ones after it are renumbered.
      {"move up",
       [&] {
         At(u"Alpha", 100);
         At(u"Bravo", 100);
         At(u"Charlie", 100);
         At(u"Delta", 100);
         return u"Charlie";
       },
       [&] {
         Select(u"Bravo");
         Command(ID_OUTLINE_MOVE_UP);
       }},
      {"move down",
       [&] {
         At(u"Alpha", 100);
         At(u"Bravo", 100);
         At(u"Charlie", 100);
         At(u"Delta", 100);
         return u"Charlie";
       },
       [&] {
         Select(u"Alpha");
         Command(ID_OUTLINE_MOVE_DOWN);
       }},
      {"new task",
       [&] {
         At(u"Alpha", 100);
         At(u"Bravo", 101);
         At(u"Charlie", 102);
         return u"Bravo";
       },
       [&] {
         Select(u"Alpha");
         NewTask(ID_OUTLINE_NEW_TASK, u"Garden");
       }},
      {"new subtask",
       [&] {
         CTodoItem* home = At(u"Home", 100);
         At(u"Dishes", 1, home);
         At(u"Laundry", 2, home);
         return u"Dishes";
       },
       [&] {
         Select(u"Home");
         NewTask(ID_OUTLINE_NEW_SUBTASK, u"Feed the cat");
       }},
      {"completion of a recurring task",
       [&] {
         CTodoItem* daily = At(u"Daily", 100);
         const DATE due = COleDateTime(2026, 12, 20, 9, 0, 0).m_dt;
         daily->SetDueDateTime(COleDateTime(due));
         TaskBuilder::Daily(daily, due);
         Save(daily);
         At(u"Next", 101);
         At(u"Last", 102);
         return u"Next";
       },
       [&] {
         Select(u"Daily");
         Command(ID_OUTLINE_TOGGLE_TASK);
       }},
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
    std::vector<LONG> others;
    for (CTodoItem* task : AllTasks())
      if (task->GetCaption() != last.c_str()) others.push_back(task->GetItemIndex());
    Paste(last.c_str(), TRUE, u"Top", ID_OUTLINE_PASTE_SIBLING);
    ASSERT_EQ(Rows()[1], last) << "paste " << paste;
    std::vector<LONG> othersNow;
    for (CTodoItem* task : AllTasks())
      if (task->GetCaption() != last.c_str()) othersNow.push_back(task->GetItemIndex());
    std::sort(others.begin(), others.end());
    std::sort(othersNow.begin(), othersNow.end());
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

}  // namespace
