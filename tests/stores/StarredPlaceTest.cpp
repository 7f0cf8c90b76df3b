// A task's places in the manual orders (the starred list's) live and go
// with the task in every store. A task that leaves the file (deleted or
// purged through the model, or deleted by a change set) takes the rows of
// its subtree along, and the undo of a delete or a purge puts them back; the
// rows that a crash left behind of tasks that are gone go when the file is
// loaded next, while every row of a task in the file stays. A later task
// given a gone task's ID has no place then: starred, it comes last.
#include "exchange/DBUpdater.h"
#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoManager.h"
#include "platform/system/FileSystem.h"
#include "tests/exchange/DBUpdaterFixture.h"
#include "tests/model/FakeModelHost.h"
#include "tests/stores/CeStoreTest.h"
#include "tests/stores/StoreFileTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using exchange_test::U;
using vorbel::test::Text;
using Places = std::vector<std::string>;

constexpr DATE kLongAgo = 40000.0;  // Xray's completion, before the purge's cutoff
constexpr DATE kCutoff = 45000.0;

using vorbel::test::Caption;

// The open file as the program holds it: its tree and starred order, with
// the model host serving them and an undo history.
struct OpenFile {
  explicit OpenFile(CDataProvider* store) {
    host.provider = store;
    host.tree = &tree;
    host.places = &places;
    host.viewIndexes = &order;
    host.undoManager = &undo;
    EXPECT_EQ(store->GetTodoItemList(&tree), S_OK) << Text(store->GetLastErrorText());
    EXPECT_EQ(store->GetViewIndexes(1, &order), S_OK) << Text(store->GetLastErrorText());
    tree.FillViewIndexUIDs(&order);
  }
  CTodoItem* Find(const char* caption) { return vorbel::test::FindTask(tree, caption); }
  // "caption index" of the starred order, in order.
  Places InMemory() {
    Places places;
    for (int i = 0; i < order.GetCount(); ++i) {
      const CTodoViewIndexItem* entry = order.GetAt(i);
      places.push_back(Caption(tree.FindItem(nullptr, entry->GetTodoItemID())) + " " +
                       std::to_string(entry->GetItemIndex()));
    }
    return places;
  }
  // The starred tasks' captions as the starred view orders them.
  std::vector<std::string> StarredView() {
    std::vector<CTodoItem*> starred;
    tree.TraversePreOrder(
        [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
          if (item->GetStarred()) static_cast<std::vector<CTodoItem*>*>(context)->push_back(item);
          return 0;
        },
        nullptr, &starred);
    std::stable_sort(starred.begin(), starred.end(), [this](CTodoItem* a, CTodoItem* b) {
      return order.Compare(a->GetID(), b->GetID()) < 0;
    });
    std::vector<std::string> captions;
    for (const CTodoItem* task : starred) captions.push_back(Caption(task));
    return captions;
  }

  CTodoTree tree;
  CPlaceItems places;
  CTodoViewIndexItems order;
  CUndoManager undo;
  CFakeModelHost host;
};

class StarredPlaceTest : public vorbel::test::StoreFileTest {
 protected:
  // Alpha and Bravo, then Xray (UID U(3)) with its subtask Xray 1 (the
  // newest tasks), all starred, at 500, 2000, 1000 and 1500; Xray completed
  // long ago.
  void MakeStarredFile(const std::string& name) {
    CreateAndOpen(name);
    m_tasks = 0;
    alpha = AddTask(u"Alpha", 500);
    bravo = AddTask(u"Bravo", 2000);
    xray = AddTask(u"Xray", 1000, 0, kLongAgo);
    xray1 = AddTask(u"Xray 1", 1500, xray);
  }
  // A starred task saved with its place (none for index 0); answers its ID.
  LONG AddTask(const char16_t* caption, LONG index, LONG parent = 0, DATE completed = 0.0) {
    CTodoItem task;
    task.SetCaption(caption);
    task.SetUID(platform::Utf8ToUtf16(U(++m_tasks)).c_str());
    task.SetVer(NextVersion());
    task.SetParentItemID(parent);
    task.SetStarred(TRUE);
    if (completed > 0.0) {
      task.SetIsComplete(TRUE);
      task.SetCompletionDateTime(COleDateTime(completed));
    }
    const LONG id = SaveTask(&task);
    if (index > 0) Place(id, index);
    return id;
  }
  void Place(LONG id, LONG index, LONG view = 1) {
    CTodoViewIndexItem entry;
    entry.SetViewID(view);
    entry.SetTodoItemID(id);
    entry.SetItemIndex(index);
    entry.SetVer(NextVersion());
    ASSERT_EQ(m_store->SaveViewIndex(&entry), S_OK) << Text(m_store->GetLastErrorText());
  }
  // "caption index" of the file's rows of a view, by index, whether their
  // task is there or not.
  Places InFile(LONG view = 1) {
    Places places;
    for (const std::string& row :
         Raw()->Rows("select coalesce(t.Caption, '<no task>') || ' ' || v.ItemIndex from ViewIndexes v left join "
                     "TodoItems t on t.TodoItemID = v.TodoItemID where v.ViewID = " +
                     std::to_string(view) + " order by v.ItemIndex")) {
      places.push_back(row);
    }
    return places;
  }
  void ExpectPlaces(OpenFile& file, const Places& places, const char* where) {
    EXPECT_EQ(file.InMemory(), places) << where;
    EXPECT_EQ(InFile(), places) << where;
  }

  LONG alpha = 0, bravo = 0, xray = 0, xray1 = 0;
  int m_tasks = 0;  // the last UID given
};

// The ways a task leaves the file, each with the undo step it leaves (none:
// the change came from elsewhere, the open file let go, and the program
// loads the file again).
struct Departure {
  const char* what;
  bool undoable;
  HRESULT (*run)(CDataProvider* store, std::unique_ptr<OpenFile>& file);
};

HRESULT DeleteXray(CDataProvider*, std::unique_ptr<OpenFile>& file) {
  auto step = std::make_unique<CUndoStep>(UndoDelete, UndoSubjectTodoItem);
  const HRESULT hr = file->tree.DeleteItem(file->Find("Xray"), TRUE, step.get());
  file->tree.TraversePostOrder(CTodoTree::DeleteIfMarked, nullptr, nullptr);
  if (SUCCEEDED(hr)) file->undo.AddStep(step.release());
  return hr;
}

HRESULT PurgeXray(CDataProvider* store, std::unique_ptr<OpenFile>& file) {
  auto step = std::make_unique<CUndoStep>(UndoPurge, UndoSubjectTodoItems);
  int count = 0;
  const HRESULT hr = CTodoTree::PurgeCompletedItems(&file->tree, nullptr, store, &file->tree, COleDateTime(kCutoff),
                                                    FALSE, &count, step.get());
  if (hr == S_OK) file->undo.AddStep(step.release());
  return hr;
}

// A change set from another copy of the file, applied by the store's sync
// member; it names Xray 1 too (a change set moves the subtasks of a task it
// deletes alone into the inbox).
HRESULT DeleteXrayByChangeSet(CDataProvider* store, std::unique_ptr<OpenFile>& file) {
  file.reset();
  vorbel::test::ScopedStoreEngines engines;
  std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(store, TRUE));
  if (member == nullptr) return E_FAIL;
  const std::filesystem::path dataset = vorbel::test::TempDir() / "in.csv";
  exchange_test::StoreBytes(dataset, std::string(exchange_test::kHeader) + "[TodoItems.Deleted]\r\nTodoItemUID\r\n" +
                                         U(3) + "\r\n" + U(4) + "\r\n");
  CDBUpdater updater(member.get(), platform::PlatformPath(dataset).c_str(), 0, 0, 0, TRUE, nullptr);
  LONGLONG version = 0;
  const BOOL applied = updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, 0, &version, nullptr, nullptr, nullptr);
  return applied ? S_OK : E_FAIL;
}

const Departure kDepartures[] = {
    {"deleted", true, &DeleteXray},
    {"purged", true, &PurgeXray},
    {"deleted by a change set", false, &DeleteXrayByChangeSet},
};

TEST_P(StarredPlaceTest, ATaskThatLeavesTheFileTakesThePlacesOfItsSubtreeAlongAndItsUndoPutsThemBack) {
  const Places all = {"Alpha 500", "Xray 1000", "Xray 1 1500", "Bravo 2000"};
  const Places left = {"Alpha 500", "Bravo 2000"};
  for (const Departure& departure : kDepartures) {
    SCOPED_TRACE(departure.what);
    MakeStarredFile(std::string("Starred ") + departure.what);
    auto file = std::make_unique<OpenFile>(m_store.get());
    ExpectPlaces(*file, all, "before");
    ASSERT_EQ(departure.run(m_store.get(), file), S_OK) << Text(m_store->GetLastErrorText());
    EXPECT_EQ(InFile(), left) << "gone, before a load";
    if (file == nullptr) file = std::make_unique<OpenFile>(m_store.get());
    ASSERT_EQ(file->Find("Xray"), nullptr);
    ExpectPlaces(*file, left, "gone");
    if (departure.undoable) {
      ASSERT_EQ(file->undo.Undo(m_store.get(), &file->tree, &file->places), S_OK);
      ExpectPlaces(*file, all, "undone");
      ASSERT_EQ(file->undo.Redo(m_store.get(), &file->tree, &file->places), S_OK);
      ExpectPlaces(*file, left, "redone");
    }

    // A new task, starred as it comes (from a change set, say), has no
    // place, whichever ID the store gives it.
    const LONG yankee = AddTask(u"Yankee", 0);
    SCOPED_TRACE("Yankee's ID " + std::to_string(yankee) + ", Xray's " + std::to_string(xray));
    file.reset();
    Reopen();
    file = std::make_unique<OpenFile>(m_store.get());
    EXPECT_EQ(file->StarredView(), (std::vector<std::string>{"Alpha", "Bravo", "Yankee"}));
    file.reset();
  }
}

// The rows a crash leaves behind: those of a task that was deleted, while
// the program that deleted it never came to close the file. Written here
// straight into the file, for an ID the store hands out again.
TEST_P(StarredPlaceTest, PlacesThatACrashLeftBehindGoWhenTheFileIsLoadedAndTheLiveOnesStay) {
  const LONG alphaId = AddTask(u"Alpha", 500);
  AddTask(u"Bravo", 1500);
  Place(alphaId, 700, 2);
  ASSERT_EQ(m_store->BeginTransaction(), S_OK);
  const LONG gone = AddTask(u"Ghost", 0);
  ASSERT_TRUE(SUCCEEDED(m_store->RollbackTransaction()));
  ASSERT_EQ(m_store->Close(), S_OK);
  for (LONG view : {1, 2}) {
    Raw()->Exec("insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (" + std::to_string(view) + ", " +
                std::to_string(gone) + ", 1000, 1)");
  }
  const Places live = {"Alpha 500", "Bravo 1500"};
  ASSERT_EQ(InFile(), (Places{"Alpha 500", "<no task> 1000", "Bravo 1500"}));

  // A file that cannot be written keeps them, and loads without them.
  ASSERT_TRUE(SetFileAttributes(m_path.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    vorbel::test::LogCapture log("readonly.log");
    m_store.reset(GetParam().make());
    ASSERT_EQ(m_store->OpenWithoutCheck(m_path.c_str(), u"", u"", -1, TRUE), S_OK);
    OpenFile file(m_store.get());
    EXPECT_EQ(file.InMemory(), live);
    EXPECT_EQ(Text(m_store->GetLastErrorText()), "");
    const std::vector<std::u16string> lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::u16string& line) {
                              return line.find(u"Unable to delete the places of tasks that are gone") !=
                                     std::u16string::npos;
                            }),
              1);
    m_store->Close();
  }
  ASSERT_TRUE(SetFileAttributes(m_path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(InFile().size(), 3u);

  Reopen();
  {
    OpenFile file(m_store.get());
    ExpectPlaces(file, live, "loaded");
    EXPECT_EQ(InFile(2), (Places{"Alpha 700"}));
  }
  // The store gives the ID again, to a task starred as it comes.
  EXPECT_EQ(AddTask(u"Yankee", 0), gone);
  Reopen();
  OpenFile file(m_store.get());
  EXPECT_EQ(file.StarredView(), (std::vector<std::string>{"Alpha", "Bravo", "Yankee"}));
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StarredPlaceTest, ::testing::ValuesIn(vorbel::test::kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
