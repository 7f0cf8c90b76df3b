// The outline page over a real data file: tasks are saved to the file as
// they are added (with their contexts), the page's commands are sent as a
// menu would send them, a store of its own reads the file back, and
// CheckResult's boxes are kept as the page's errors. Two fixtures:
//   OutlineFileTest       a SQLite file whose saves (and commits) can be made
//                         to fail; after each step the tree in memory is
//                         compared with the file; the page's and the storage
//                         core's boxes are answered and kept, and modal
//                         dialogs the page opens are driven by steps posted
//                         before the command.
//   OutlineStoreFileTest  a new file of one store (the test's parameter),
//                         made with its contexts and lent to the context
//                         with an empty tree and context list.
#pragma once

#include "app/AppMessages.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/UndoManager.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Path.h"
#include "storage/MessageBoxHost.h"
#include "tests/app/ScenarioFile.h"
#include "tests/storage/RefusingCommitStore.h"
#include "tests/stores/StoreKinds.h"
#include "tests/ui/OutlinePageTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vorbel::test {

// What both fixtures share; the file's store is the fixture's own.
class OutlineFileFixture : public OutlinePageTest, public IMessageBoxHost {
 protected:
  // The store the file is open in, lent to the context; null: none.
  virtual CDataProvider* FileStore() = 0;
  // A new store of the file's kind, not open.
  virtual std::unique_ptr<CDataProvider> NewStore() const = 0;

  void TearDown() override {
    CloseFile();
    OutlinePageTest::TearDown();
  }
  void CloseFile() {
    DestroyPage();
    if (context_) context_->SetDataProvider(nullptr);
    if (CDataProvider* store = FileStore()) store->Close();
  }

  // IMessageBoxHost: CheckResult's boxes.
  int ShowMessageBox(LPCTSTR text, LPCTSTR, UINT) override {
    errors_.emplace_back(text != nullptr ? text : u"");
    return IDOK;
  }

  // A task saved to the file, last among its siblings (ItemIndex steps of
  // 1000 leave room for the ones placed between), expanded, linked to these
  // contexts of the context's list.
  CTodoItem* Stored(LPCTSTR caption, CTodoItem* parent = nullptr, std::initializer_list<LPCTSTR> contexts = {}) {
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
    CDataProvider* store = FileStore();
    for (LPCTSTR context : contexts) {
      auto* link = new CTodoItemPlace();
      link->SetTodoItemID(task->GetID());
      link->SetPlaceID(context_->GetPlaces()->FindByCaption(context, 0)->GetID());
      EXPECT_EQ(store->SaveTodoItemPlace(link), S_OK) << Text(store->GetLastErrorText());
      task->AddPlace(link);
    }
    return task;
  }
  // `task` depends on `predecessor`, in the file and in memory.
  void Depend(CTodoItem* task, const CTodoItem* predecessor) {
    CDataProvider* store = FileStore();
    auto* link = new CTodoLink();
    link->SetTodoItemID(task->GetID());
    link->SetLinkedItemID(predecessor->GetID());
    EXPECT_EQ(store->SaveTodoPredecessor(link), S_OK) << Text(store->GetLastErrorText());
    task->AddPredecessor(link);
  }
  void Save(CTodoItem* task) {
    CDataProvider* store = FileStore();
    LONGLONG version = 0;
    ASSERT_EQ(store->GetNextVersion(&version), S_OK);
    task->SetVer(version);
    ASSERT_EQ(store->SaveTodoItem(task, TRUE), S_OK) << Text(store->GetLastErrorText());
  }

  void Command(UINT id) {
    page_->SendMessage(WM_COMMAND, id);
    Pump();
  }

  // A store of its own on the file, open; null when it cannot open it.
  std::unique_ptr<CDataProvider> Reader() const {
    std::unique_ptr<CDataProvider> reader = NewStore();
    if (reader->Open(path_.c_str(), u"", u"", -1, FALSE) != S_OK) return nullptr;
    return reader;
  }
  // What `describe` makes of the tasks and contexts that a store of its own
  // reads from the file.
  using Lines = std::vector<std::string>;
  Lines ReadBack(const std::function<Lines(CTodoTree&, CPlaceItems&, CDataProvider&)>& describe) const {
    std::unique_ptr<CDataProvider> reader = Reader();
    if (reader == nullptr) return {"<cannot open>"};
    CTodoTree tree;
    CPlaceItems places;
    if (reader->GetTodoItemList(&tree) != S_OK || reader->GetPlaceList(&places) != S_OK) return {"<cannot load>"};
    Lines lines = describe(tree, places, *reader);
    reader->Close();
    return lines;
  }

  std::u16string path_;
  std::vector<std::u16string> errors_;  // CheckResult's messages
  CScopedMessageBoxHost boxHostInstalled_{this};
};

// A store whose saves and next commit can be made to fail.
class COutlineStore : public CCommitRefusingStore<CFaultyStore> {
 public:
  COutlineStore() { refusal = kInjected; }
};

using ui_test::CStepWindow;

class OutlineFileTest : public OutlineFileFixture {
 protected:
  CDataProvider* FileStore() override { return &store_; }
  std::unique_ptr<CDataProvider> NewStore() const override { return std::make_unique<CSQLiteDataProvider>(); }

  void SetUp() override {
    OutlineFileFixture::SetUp();
    AttachFile();
  }
  void TearDown() override {
    if (steps_.GetSafeHwnd() != nullptr) steps_.DestroyWindow();
    OutlineFileFixture::TearDown();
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
      path_ = platform::PlatformPath(TempDir() / "Outline.vbd");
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

  void AddNote(CTodoItem* task, LPCTSTR text) {
    CNoteItem note;
    note.SetNote(text);
    ASSERT_EQ(store_.SaveNote(&note), S_OK);
    task->SetNoteID(note.GetID());
    Save(task);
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

  std::string FileSnapshot() const { return FileText(false); }
  // The same without the version stamps and the change times (an undo or
  // redo writes with new stamps; a move's undo keeps the time of the move).
  std::string FileState() const { return FileText(true); }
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

  COutlineStore store_;
  CRecordingNotifier notifier_;
  CScopedReminderNotifier notifierInstalled_{&notifier_};
  CStepWindow steps_;
  bool opened_ = false;
  std::vector<std::u16string> boxes_;  // the page's questions and messages
  int yesNoAnswer_ = IDYES;
  int okAnswer_ = IDOK;

 private:
  std::string FileText(bool withoutStamps) const {
    return ReadBack([withoutStamps](CTodoTree& tree, CPlaceItems&, CDataProvider&) -> Lines {
             if (withoutStamps) {
               tree.TraversePreOrder(
                   [](CTodoTree*, CTodoItem* item, int, void*) -> DWORD {
                     item->SetVer(0);
                     item->SetLastModifiedNull();
                     return 0;
                   },
                   nullptr, nullptr);
             }
             return {Snapshot(&tree)};
           })
        .front();
  }
};

class OutlineStoreFileTest : public OutlineFileFixture, public ::testing::WithParamInterface<StoreKind> {
 protected:
  CDataProvider* FileStore() override { return store_.get(); }
  std::unique_ptr<CDataProvider> NewStore() const override { return std::unique_ptr<CDataProvider>(GetParam().make()); }

  void CloseFile() {
    OutlineFileFixture::CloseFile();
    store_.reset();
  }
  // A new file named `name` with these contexts, lent to the context.
  void CreateFile(const std::string& name, std::initializer_list<LPCTSTR> contexts) {
    CloseFile();
    path_ = platform::PlatformPath(TempDir() / (name + GetParam().extension));
    store_ = NewStore();
    ASSERT_EQ(store_->CreateDatabase(path_.c_str(), u"", u""), S_OK) << Text(store_->GetLastErrorText());
    ASSERT_EQ(store_->Open(path_.c_str(), u"", u"", -1, TRUE), S_OK) << Text(store_->GetLastErrorText());
    context_->LendDataProvider(store_.get());
    context_->SetPlaceItems(std::make_unique<CPlaceItems>());
    tree_ = new CTodoTree();
    context_->SetTodoTree(std::unique_ptr<CTodoTree>(tree_));
    for (LPCTSTR caption : contexts) {
      auto* place = new CPlaceItem();
      place->SetCaption(caption);
      ASSERT_EQ(place->GenerateUID(), S_OK);
      ASSERT_EQ(store_->SavePlace(place), S_OK) << Text(store_->GetLastErrorText());
      context_->GetPlaces()->Add(place);
    }
  }

  std::unique_ptr<CDataProvider> store_;
};

// A suite a store, so that the stores run side by side.
inline std::string StoreSuiteName(const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; }

#define VORBEL_STORE_FILE_SUITES(Fixture)                                                     \
  INSTANTIATE_TEST_SUITE_P(SQLite, Fixture, ::testing::Values(kStores[0]), StoreSuiteName);   \
  INSTANTIATE_TEST_SUITE_P(AdoCe31, Fixture, ::testing::Values(kStores[1]), StoreSuiteName);  \
  INSTANTIATE_TEST_SUITE_P(AdoCe30, Fixture, ::testing::Values(kStores[2]), StoreSuiteName);  \
  INSTANTIATE_TEST_SUITE_P(SqlCe, Fixture, ::testing::Values(kStores[3]), StoreSuiteName);    \
  static_assert(std::size(kStores) == 4, "a suite for every store")

}  // namespace vorbel::test
