// The outline page over a real SQLite data file whose saves (and commits)
// can be made to fail: tasks are saved as they are added, the page's
// commands are sent as a menu would send them, and after each step the tree
// in memory is compared with what a second store reads from the file. The
// message boxes of the page and of the storage core are answered and kept;
// modal dialogs the page opens are driven by steps posted before the command.
#pragma once

#include "app/AppMessages.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/UndoManager.h"
#include "platform/gui/controls/MessageBox.h"
#include "storage/MessageBoxHost.h"
#include "tests/app/ScenarioFile.h"
#include "tests/storage/RefusingCommitStore.h"
#include "tests/ui/OutlinePageTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vorbel::test {

// A store whose saves and next commit can be made to fail.
class COutlineStore : public CCommitRefusingStore<CFaultyStore> {
 public:
  COutlineStore() { refusal = kInjected; }
};

using ui_test::CStepWindow;

class OutlineFileTest : public OutlinePageTest, public IMessageBoxHost {
 protected:
  void SetUp() override {
    OutlinePageTest::SetUp();
    AttachFile();
  }
  void TearDown() override {
    if (steps_.GetSafeHwnd() != nullptr) steps_.DestroyWindow();
    DestroyPage();
    if (context_) context_->SetDataProvider(nullptr);
    store_.Close();
    OutlinePageTest::TearDown();
  }
  // The file, the boxes and the steps window for the context of the screen.
  void AttachFile() {
    autoAnswer_.emplace([this](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
      boxes_.push_back(q.text);
      const UINT buttons = q.type & MB_TYPEMASK;
      const int answer = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? yesNoAnswer_ : okAnswer_;
      return platform::DialogAnswer{answer, {}, 0};
    });
    context_->SetPlaceItems(std::make_unique<CPlaceItems>());
    if (path_.empty()) {
      path_ = PlatformPath(TempDir() / "Outline.vbd");
      CSQLiteDataProvider creator;
      ASSERT_EQ(creator.CreateDatabase(path_.c_str(), nullptr, nullptr), S_OK);
    }
    if (!opened_) {
      ASSERT_EQ(store_.Open(path_.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
      opened_ = true;
    }
    context_->LendDataProvider(&store_);
    if (steps_.GetSafeHwnd() == nullptr) {
      ASSERT_TRUE(steps_.CreateEx(0, AfxRegisterWndClass(0), u"Steps", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    }
  }

  // IMessageBoxHost: CheckResult's boxes.
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    errors_.emplace_back(text != nullptr ? text : u"");
    return IDOK;
  }

  // A task saved to the file, last among its siblings (ItemIndex steps of
  // 1000 leave room for the ones placed between).
  CTodoItem* Stored(LPCTSTR caption, CTodoItem* parent = nullptr) {
    auto* task = new CTodoItem(parent);
    task->SetCaption(caption);
    task->SetParentItemID(parent != nullptr ? parent->GetID() : -1);
    const int siblings = parent != nullptr ? parent->GetChildCount() : tree_->GetCount();
    task->SetItemIndex((siblings + 1) * 1000);
    task->SetIsExpanded(TRUE);
    const COleDateTime created(2026, 11, 1, 9, 0, 0);
    task->SetCreatedDate(created);
    task->SetLastModified(created);
    EXPECT_EQ(task->CreateUID(), S_OK);
    Save(task);
    if (parent != nullptr) {
      parent->AddChild(std::unique_ptr<CTodoItem>(task));
    } else {
      tree_->Add(task);
    }
    return task;
  }
  void Save(CTodoItem* task) {
    LONGLONG version = 0;
    ASSERT_EQ(store_.GetNextVersion(&version), S_OK);
    task->SetVer(version);
    ASSERT_EQ(store_.SaveTodoItem(task, TRUE), S_OK);
  }
  void AddNote(CTodoItem* task, LPCTSTR text) {
    CNoteItem note;
    note.SetNote(text);
    ASSERT_EQ(store_.SaveNote(&note), S_OK);
    task->SetNoteID(note.GetID());
    Save(task);
  }

  void Command(UINT id) {
    page_->SendMessage(WM_COMMAND, id);
    Pump();
  }
  void Undo() { Command(ID_EDIT_UNDO); }
  void Redo() { Command(ID_EDIT_REDO); }
  int UndoSteps() const {
    CUndoManager* undo = context_->GetUndoManager();
    return undo != nullptr ? undo->GetCursor() + 1 : 0;
  }
  CTodoItem* Find(LPCTSTR caption) {
    for (CTodoItem* task : AllTasks())
      if (task->GetCaption() == caption) return task;
    return nullptr;
  }

  std::string FileSnapshot() {
    CSQLiteDataProvider reader;
    if (reader.Open(path_.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return "<cannot open>";
    CTodoTree tree;
    if (reader.GetTodoItemList(&tree) != S_OK) return "<cannot load>";
    return Snapshot(&tree);
  }
  // The same without the version stamps and the change times (an undo or
  // redo writes with new stamps; a move's undo keeps the time of the move).
  std::string FileState() {
    CSQLiteDataProvider reader;
    if (reader.Open(path_.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return "<cannot open>";
    CTodoTree tree;
    if (reader.GetTodoItemList(&tree) != S_OK) return "<cannot load>";
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void*) -> DWORD {
          item->SetVer(0);
          item->SetLastModifiedNull();
          return 0;
        },
        nullptr, nullptr);
    return Snapshot(&tree);
  }
  LONGLONG FileRows(const char* table) {
    CSQLiteDataProvider reader;
    if (reader.Open(path_.c_str(), nullptr, nullptr, 0, FALSE) != S_OK) return -1;
    LONGLONG count = -1;
    reader.ExecuteScalar((std::string("select count(*) from ") + table).c_str(), &count);
    return count;
  }
  // The tree in memory is the file's, and the rows show the tree.
  void ExpectInStep(const std::string& where) {
    EXPECT_EQ(Snapshot(tree_), FileSnapshot()) << where;
    std::vector<std::u16string> expected;
    std::function<void(CTodoItem*, int)> visit = [&](CTodoItem* task, int depth) {
      expected.push_back(std::u16string(static_cast<size_t>(depth) * 2, u' ') +
                         static_cast<LPCTSTR>(task->GetCaption()));
      for (int i = 0; i < task->GetChildCount(); ++i) visit(task->GetChild(i), depth + 1);
    };
    for (int i = 0; i < tree_->GetCount(); ++i) visit(tree_->GetAt(i), 0);
    EXPECT_EQ(Rows(), expected) << where;
  }

  static std::u16string PlatformPath(const std::filesystem::path& path) {
    std::u16string text = platform::Utf8ToUtf16(path.string());
    for (char16_t& c : text)
      if (c == u'/') c = u'\\';
    return text;
  }

  COutlineStore store_;
  CRecordingNotifier notifier_;
  CScopedReminderNotifier notifierInstalled_{&notifier_};
  CScopedMessageBoxHost boxHostInstalled_{this};
  CStepWindow steps_;
  std::u16string path_;
  bool opened_ = false;
  std::vector<std::u16string> boxes_;   // the page's questions and messages
  std::vector<std::u16string> errors_;  // CheckResult's messages
  int yesNoAnswer_ = IDYES;
  int okAnswer_ = IDOK;
};

}  // namespace vorbel::test
