// What the to-do list page's tests share, on top of the outline page's
// support: a real SQLite file behind the application context (tasks,
// contexts with open hours, context links and the starred order saved to
// it as the test adds them; a store whose coming saves can be made to
// fail), the page made in a stand-in of the main view (the additional
// toolbar's strip goes to that view's bottom, as in the program), the list
// read back as text, and the file's own view of a task. The clock is frozen
// on Wednesday 15 May 2024, 10:00.
#pragma once

#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoViewIndexItems.h"
#include "platform/shell/CommandBar.h"
#include "storage/MessageBoxHost.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/storage/RefusingCommitStore.h"
#include "tests/ui/OutlinePageTestSupport.h"
#include "tests/ui/StarredOrderTestSupport.h"
#include "ui/pages/DlgPageTodo.h"

#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {

// A SQLite store whose coming saves can be made to fail: the nth coming
// save of the kind fails (1 the next one, 0 none); so can the next commit.
class CTodoTestStore : public CCommitRefusingStore<CSQLiteDataProvider> {
 public:
  int failTaskSaveAt = 0;
  int failViewIndexSaveAt = 0;
  HRESULT SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) override {
    if (failTaskSaveAt > 0 && --failTaskSaveAt == 0) return E_FAIL;
    return CSQLiteDataProvider::SaveTodoItem(item, bAddToDeleted);
  }
  HRESULT SaveViewIndex(CTodoViewIndexItem* entry) override {
    if (failViewIndexSaveAt > 0 && --failViewIndexSaveAt == 0) return E_FAIL;
    return CSQLiteDataProvider::SaveViewIndex(entry);
  }
};

// The texts of the storage core's message boxes (CheckResult), answered OK.
class CTodoTestBoxes : public IMessageBoxHost {
 public:
  std::vector<std::u16string> texts;
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    texts.emplace_back(text != nullptr ? text : u"");
    return IDOK;
  }
};

// Open hours of a context: the weekdays (bit 0 Sunday .. bit 6 Saturday)
// and the hours [from, to) it is open on them.
struct OpenHours {
  int days;
  int from;
  int to;
};
constexpr int kWeekdays = 0x3E;  // Monday to Friday
constexpr int kWeekend = 0x41;

class TodoPageTest : public OutlinePageTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // After StartScreen: the file and its lists are the context's again.
  void UseFile();
  // Starts again on a screen of that size with a new, empty file `name`.vbd
  // (blanks made underscores) and a new tree.
  void StartWithNewFile(int width, int height, std::string name);
  std::u16string FilePath() const;
  // A new, empty file `name`.vbd (blanks made underscores), open in the store
  // and the context.
  void CreateFile(std::string name);

  // A task saved to the file under `parent`, last among its siblings.
  CTodoItem* Task(LPCTSTR caption, CTodoItem* parent = nullptr, LONG importance = 100);
  void Save(CTodoItem* task);
  // A context saved to the file, open at all times or at `hours`.
  CPlaceItem* Context(LPCTSTR caption, const OpenHours* hours = nullptr);
  void Link(CTodoItem* task, const CPlaceItem* context);
  // A task due today at 9:00 that recurs daily, saved.
  CTodoItem* DailyTask(LPCTSTR caption);
  // Starred, with its place in the starred order saved.
  void Star(CTodoItem* task, LONG itemIndex);
  // A household and office file of about thirty tasks in several projects
  // and contexts (the pictures' file).
  void AddSampleFile();

  CDlgPageTodo& MakeTodoPage();
  // Lays the page out as the main view does: above the menu bar strip and,
  // when it shows, the additional toolbar's strip.
  void FitTodoPage();
  void DestroyTodoPage();
  // Tools > Screen Orientation on the to-do page (else the outline); the
  // test's window then does what the main window does when the screen
  // turns: it covers the new screen, lays out the command bars along its
  // bottom and tells every window in it.
  void Turn(UINT command);
  // Turned to a `width` x `height` screen from the other way round.
  void TurnTo(int width, int height);
  // The file read again as the pages see it (OutlinePageTest's).
  void ReadTheFileAgain();
  // Another file, `name`.vbd with `tasks` tasks "Other 1".."Other n", opened
  // as the pages see it: every window lets go of the tasks and, with the
  // new file's lists in the context, the main view shows its page again.
  void OpenAnotherFile(const std::string& name, int tasks);
  std::vector<std::u16string> TodoRows() const { return TreeRows(*todo_, todo_->GetTree(), false); }
  HTREEITEM TodoRowOf(LPCTSTR caption) const;
  void SelectTodo(LPCTSTR caption);
  // Edit > Set Task Due Date, that day picked in its calendar.
  void SetDueDateInPlace(const COleDateTime& day);
  // Edit > Undo and Redo on the page.
  void UndoLast();
  void RedoLast();
  // The task as the file keeps it (null when the file has none).
  std::unique_ptr<CTodoItem> Stored(LONG id);
  // The file's starred order: ItemIndex of the task's entry (-1 without one).
  LONG StoredPosition(LONG id);
  // The starred order in memory, and in the file read again.
  StarredOrder MemoryOrder() { return StarredOrderLines(*context_->GetViewIndexItems(), *tree_); }
  StarredOrder FileOrder() const { return StarredOrderInFile(FilePath()); }
  CRecordingCmdUI TodoUpdate(UINT command);
  CUndoManager* Undo() const { return context_->GetUndoManager(); }

  std::string file_ = "Todo.vbd";  // in the temporary folder
  CTodoTestStore store_;
  CTodoTestBoxes boxes_;  // the storage core's message boxes
  CScopedMessageBoxHost boxesInstalled_{&boxes_};
  CWnd view_;  // the main view's stand-in
  CPlaceItems* places_ = nullptr;  // owned by the context
  CTodoViewIndexItems* starred_ = nullptr;  // owned by the context
  std::unique_ptr<CDlgPageTodo> todo_;
  std::unique_ptr<CTodoTree> storedTree_;  // what Stored read last
};

}  // namespace vorbel::test
