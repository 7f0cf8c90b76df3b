// A commit the file refuses, on every store: the engine refusing it (each
// store), and another connection reading the file at the moment, which a
// file kept with a rollback journal answers with "busy" (the SQLite store's
// older files). The transaction ends with the refusal, whatever the engine
// left open; an undo or redo whose commit is refused leaves the file as it
// was and memory with it, read back from the file (the starred order's
// stamps too), and runs whole once the file takes it.
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoActionRenumber.h"
#include "model/UndoManager.h"
#include "tests/model/FakeModelHost.h"
#include "tests/storage/CommitRefusal.h"
#include "tests/stores/StoreFileTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorbel::test::Caption;
using vorbel::test::Text;

constexpr HRESULT kBusy = static_cast<HRESULT>(0x802D0005);  // SQLITE_BUSY


// Every task of a tree as a line of what the file keeps of it, by caption.
std::vector<std::string> DescribeTasks(CTodoTree& tree) {
  std::vector<std::string> lines;
  tree.TraversePreOrder(
      [](CTodoTree*, CTodoItem* task, int, void* context) -> DWORD {
        std::string line = Caption(task) + ": id " + std::to_string(task->GetID()) + ", parent " +
                           std::to_string(task->GetParentItemID()) + ", index " +
                           std::to_string(task->GetItemIndex()) + ", version " + std::to_string(task->GetVer()) +
                           ", uid " + platform::Utf16ToUtf8(task->GetUID().GetString()) + ", note " +
                           std::to_string(task->GetNoteID() > 0 ? task->GetNoteID() : 0) + ", contexts";
        for (int i = 0; i < task->GetPlaceCount(); ++i) line += " " + std::to_string(task->GetPlace(i)->GetPlaceID());
        line += ", predecessors";
        for (int i = 0; i < task->GetPredecessorCount(); ++i)
          line += " " + std::to_string(task->GetPredecessor(i)->GetLinkedItemID());
        if (const CReminderItem* reminder = task->GetReminder())
          line += ", reminder " + std::to_string(reminder->GetID());
        static_cast<std::vector<std::string>*>(context)->push_back(line);
        return 0;
      },
      nullptr, &lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The tasks, then the starred order's entries in order, with their stamps.
std::vector<std::string> Describe(CTodoTree& tree, CTodoViewIndexItems& order) {
  std::vector<std::string> lines = DescribeTasks(tree);
  for (int i = 0; i < order.GetCount(); ++i) {
    const CTodoViewIndexItem* entry = order.GetAt(i);
    const CTodoItem* task = tree.FindItem(nullptr, entry->GetTodoItemID());
    lines.push_back("starred " + (task ? Caption(task) : std::string("<no task>")) + ": index " +
                    std::to_string(entry->GetItemIndex()) + ", version " + std::to_string(entry->GetVer()));
  }
  return lines;
}

class RefusedCommitTest : public vorbel::test::StoreFileTest {
 protected:
  // The open file as the program holds it, with an undo history.
  struct OpenFile {
    explicit OpenFile(CDataProvider* store) {
      host.provider = store;
      host.tree = &tree;
      host.places = &places;
      host.viewIndexes = &order;
      host.undoManager = &undo;
      EXPECT_EQ(store->GetTodoItemList(&tree), S_OK) << Text(store->GetLastErrorText());
      EXPECT_EQ(store->GetPlaceList(&places), S_OK) << Text(store->GetLastErrorText());
      EXPECT_EQ(store->GetViewIndexes(1, &order), S_OK) << Text(store->GetLastErrorText());
      tree.FillViewIndexUIDs(&order);
    }
    CTodoItem* Find(const char* caption) { return vorbel::test::FindTask(tree, caption); }
    CTodoTree tree;
    CPlaceItems places;
    CTodoViewIndexItems order;
    CUndoManager undo;
    CFakeModelHost host;
  };

  LONG AddTask(const char16_t* caption, LONG index, LONG parent = -1) {
    CTodoItem task;
    task.SetCaption(caption);
    task.CreateUID();
    task.SetVer(NextVersion());
    task.SetItemIndex(index);
    task.SetParentItemID(parent);
    return SaveTask(&task);
  }

  // Alpha at 100; Bravo, Charlie and Delta renumbered from 101-103 to make
  // room after it, the renumbering's step in the history (its undo puts
  // them back).
  void Renumbered() {
    AddTask(u"Alpha", 100);
    std::vector<CUndoActionRenumber::Entry> entries;
    const char16_t* names[] = {u"Bravo", u"Charlie", u"Delta"};
    for (int i = 0; i < 3; ++i) {
      const LONG spread = 1000 * (i + 2) + 101;
      entries.push_back({AddTask(names[i], spread), 101 + i, spread});
    }
    m_file = std::make_unique<OpenFile>(m_store.get());
    auto step = std::make_unique<CUndoStep>(UndoMove, UndoSubjectTodoItems);
    step->AddAction(new CUndoActionRenumber(entries));
    m_file->undo.AddStep(step.release());
  }

  // The task starred, at `index` in the order.
  void Star(LONG id, LONG index) {
    CTodoViewIndexItem entry;
    entry.SetViewID(1);
    entry.SetTodoItemID(id);
    entry.SetItemIndex(index);
    entry.SetVer(NextVersion());
    ASSERT_EQ(m_store->SaveViewIndex(&entry), S_OK) << Text(m_store->GetLastErrorText());
  }

  // Home, Alpha and Xray (with its subtask Xray 1, Home, a note, a
  // reminder, and Alpha before it), both starred, Xray deleted: its step in
  // the history.
  void Deleted() {
    CPlaceItem home;
    home.SetCaption(u"Home");
    home.GenerateUID();
    home.SetVer(NextVersion());
    ASSERT_EQ(m_store->SavePlace(&home), S_OK) << Text(m_store->GetLastErrorText());
    const LONG alpha = AddTask(u"Alpha", 100);
    CNoteItem note;
    note.SetNote(u"Call first");
    ASSERT_EQ(m_store->SaveNote(&note), S_OK) << Text(m_store->GetLastErrorText());
    CTodoItem xray;
    xray.SetCaption(u"Xray");
    xray.CreateUID();
    xray.SetVer(NextVersion());
    xray.SetItemIndex(200);
    xray.SetNoteID(note.GetID());
    const LONG xrayId = SaveTask(&xray);
    AddTask(u"Xray 1", 100, xrayId);
    auto* place = new CTodoItemPlace();
    place->SetTodoItemID(xrayId);
    place->SetPlaceID(home.GetID());
    xray.AddPlace(place);
    ASSERT_EQ(m_store->SaveTodoItemPlace(place), S_OK) << Text(m_store->GetLastErrorText());
    auto* before = new CTodoLink();
    before->SetTodoItemID(xrayId);
    before->SetLinkedItemID(alpha);
    xray.AddPredecessor(before);
    ASSERT_EQ(m_store->SaveTodoPredecessor(before), S_OK) << Text(m_store->GetLastErrorText());
    auto reminder = std::make_unique<CReminderItem>();
    reminder->SetTodoItemID(xrayId);
    reminder->SetReminderDateTime(46091.5);
    reminder->SetNextAlertDateTime(46091.5);
    ASSERT_EQ(m_store->SaveReminder(reminder.get()), S_OK) << Text(m_store->GetLastErrorText());
    Star(alpha, 500);
    Star(xrayId, 1000);
    m_file = std::make_unique<OpenFile>(m_store.get());
    auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
    ASSERT_EQ(m_file->tree.DeleteItem(m_file->Find("Xray"), TRUE, step.get()), S_OK)
        << Text(m_store->GetLastErrorText());
    m_file->tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
    m_file->undo.AddStep(step.release());
  }

  HRESULT Undo() { return m_file->undo.Undo(m_store.get(), &m_file->tree, &m_file->places); }
  HRESULT Redo() { return m_file->undo.Redo(m_store.get(), &m_file->tree, &m_file->places); }
  std::vector<std::string> InMemory() { return Describe(m_file->tree, m_file->order); }
  // The file read again, as a reload reads it.
  std::vector<std::string> InFile() {
    CTodoViewIndexItems order;
    EXPECT_EQ(m_store->GetViewIndexes(1, &order), S_OK) << Text(m_store->GetLastErrorText());
    return Describe(*Load(), order);
  }

  // Runs `run` while the file refuses its commit (`refuse` on, then off):
  // it fails, memory and the file stand as before it, the step stays, and
  // once the file takes it, it runs whole.
  void RefusedThenTaken(const std::function<HRESULT()>& run, const std::function<void(bool)>& refuse,
                        HRESULT expected) {
    const std::vector<std::string> start = InFile();
    ASSERT_EQ(InMemory(), start);
    refuse(true);
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt + 1) + " while refused");
      const HRESULT hr = run();
      if (expected != S_OK)
        EXPECT_EQ(hr, expected);
      else
        EXPECT_TRUE(FAILED(hr)) << "reported 0x" << std::hex << hr;
      EXPECT_EQ(InFile(), start);
      EXPECT_EQ(InMemory(), start);
    }
    refuse(false);
    ASSERT_EQ(run(), S_OK) << Text(m_store->GetLastErrorText());
    const std::vector<std::string> done = InFile();
    EXPECT_NE(done, start);
    EXPECT_EQ(InMemory(), done);
  }

  // Both ways, with the commit refused as `refuse` does.
  void UndoAndRedo(const std::function<void(bool)>& refuse, HRESULT expected = S_OK) {
    {
      SCOPED_TRACE("undo");
      RefusedThenTaken([this] { return Undo(); }, refuse, expected);
    }
    {
      SCOPED_TRACE("redo");
      RefusedThenTaken([this] { return Redo(); }, refuse, expected);
    }
  }

  // Only the SQLite store's files can be kept with a rollback journal, under
  // which a reader holds up a commit.
  bool ReadersHoldUpCommits() const { return std::string(GetParam().name) == "SQLite"; }

  // The file kept with a rollback journal, as older files are, open again.
  void WithRollbackJournal() {
    m_file.reset();
    ASSERT_EQ(m_store->Close(), S_OK);
    Raw()->Exec("pragma journal_mode = delete");
    Reopen();
  }

  // Another connection reading the file while `on`.
  std::function<void(bool)> Reader() {
    return [this](bool on) {
      if (!on) {
        m_reader.reset();
        return;
      }
      m_reader = Raw();
      m_reader->Exec("begin");
      m_reader->Rows("select count(*) from sqlite_master");
    };
  }

  // Runs `test` on a new file of each kind of step: the renumbering and
  // the deletion (`prepare` readies the file before the step is made).
  void ForEachStep(const std::function<void()>& prepare, const std::function<void()>& test) {
    const std::pair<const char*, std::function<void()>> steps[] = {{"renumbering", [this] { Renumbered(); }},
                                                                   {"deletion", [this] { Deleted(); }}};
    for (const auto& [name, make] : steps) {
      SCOPED_TRACE(name);
      CreateAndOpen(name);
      prepare();
      make();
      if (HasFatalFailure()) return;
      test();
      m_file.reset();
    }
  }

  std::unique_ptr<OpenFile> m_file;
  std::unique_ptr<vorbel::test::RawDb> m_reader;
};

TEST_P(RefusedCommitTest, AnUndoWhoseCommitTheEngineRefusesStandsNowhereAndRunsWholeLater) {
  std::unique_ptr<vorbel::test::CommitRefusal> refusal;
  ForEachStep(
      [this, &refusal] {
        refusal.reset();  // its end takes the hook away from the next one's connections
        refusal = std::make_unique<vorbel::test::CommitRefusal>();
        Reopen();  // on a connection the refusal reaches
      },
      [this, &refusal] { UndoAndRedo([&refusal](bool on) { refusal->Refuse(on); }); });
}

TEST_P(RefusedCommitTest, AnUndoWhoseCommitAReaderHoldsUpStandsNowhereAndRunsWholeLater) {
  if (!ReadersHoldUpCommits()) GTEST_SKIP() << "its engine keeps a write-ahead log: readers hold nothing up";
  ForEachStep([this] { WithRollbackJournal(); }, [this] { UndoAndRedo(Reader(), kBusy); });
}

// A commit that fails ends its transaction, also where the engine left it
// open: a later change stands by itself, and closing the file does not
// commit what the caller was told failed.
TEST_P(RefusedCommitTest, ARefusedCommitEndsItsTransaction) {
  if (!ReadersHoldUpCommits()) GTEST_SKIP() << "its engine keeps a write-ahead log: readers hold nothing up";
  WithRollbackJournal();
  const LONG id = AddTask(u"Kept", 100);
  CTodoItem task;
  ASSERT_EQ(m_store->GetTodoItem(id, &task, FALSE, FALSE, FALSE, FALSE), S_OK);
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  task.SetCaption(u"Refused");
  SaveTask(&task);
  Reader()(true);
  EXPECT_EQ(m_store->CommitTransaction(), kBusy);
  Reader()(false);
  ASSERT_EQ(m_store->BeginTransaction(), S_OK) << "no transaction left open";
  ASSERT_EQ(m_store->CommitTransaction(), S_OK);
  EXPECT_EQ(m_store->Close(), S_OK);
  Reopen();
  CTodoItem read;
  ASSERT_EQ(m_store->GetTodoItem(id, &read, FALSE, FALSE, FALSE, FALSE), S_OK);
  EXPECT_EQ(Caption(&read), "Kept");
}

INSTANTIATE_TEST_SUITE_P(EveryStore, RefusedCommitTest, ::testing::ValuesIn(vorbel::test::kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
