// A load that the program's end cuts short (its end hook sets the storage
// core's exit request while the worker reads the tasks, or between two
// lists): the load fails as cancelled, reads no further list and hands back
// nothing, and a reload keeps the lists the program had, tells the pages
// nothing and shows nothing; the file stays as it was.
#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/base/Utf.h"
#include "platform/system/Event.h"
#include "storage/ExitRequest.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

using namespace vorbel::test;

namespace {

// A store whose read of the contexts ends as the program's end comes.
class CEndAfterContextsStore : public CTestStore {
 public:
  HRESULT GetPlaceList(CPlaceItems* places) override {
    const HRESULT hr = CTestStore::GetPlaceList(places);
    ExchangeExitRequested(TRUE);
    return hr;
  }
};

class LoadAtTheEndTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    m_path = DocPath("Work.vbd");
    MakeDataFile(m_path, 3, 2, 2);
    OpenFile(m_path);
    m_ui.sent.clear();
    m_gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // A reminder of no task, which only a load that reads the file to its
    // end deletes.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Host().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int rc = sqlite3_exec(db, "insert into Reminders (ReminderID, TodoItemID) values (50, 777)", nullptr,
                                nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  void TearDown() override {
    SetEvent(m_gate);
    if (m_ender.joinable()) m_ender.join();
    CloseHandle(m_gate);
    DocTest::TearDown();
  }
  std::filesystem::path Host() const { return DocumentsDir() / "Work.vbd"; }
  // Once the store's read of the tasks has begun, the program's end sets the
  // exit request; then the read goes on.
  void EndDuringTheTaskRead(CTestStore& store) {
    store.todoGate = m_gate;
    m_ender = std::thread([this, &store] {
      EXPECT_TRUE(WaitUntil("the read of the tasks", [&] { return store.todoReads.load() > 0; }));
      ExchangeExitRequested(TRUE);
      SetEvent(m_gate);
    });
  }

  std::u16string m_path;
  HANDLE m_gate = nullptr;
  std::thread m_ender;
  CScopedExitRequest m_exitRequest{FALSE};  // put back as it was after the test
};

TEST_F(LoadAtTheEndTest, ALoadCutShortFailsAsCancelledAndHandsBackNothing) {
  CTestStore store;
  ASSERT_EQ(store.Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK);
  EndDuringTheTaskRead(store);
  CTodoTree tree;
  CPlaceItems places;
  CTodoViewIndexItems order;
  EXPECT_EQ(CVorbelDoc::LoadData(&store, &tree, &places, &order), HRESULT_FROM_WIN32(ERROR_CANCELLED));
  EXPECT_EQ(tree.GetCount(), 0);
  EXPECT_EQ(order.GetCount(), 0) << "the load went on after the tasks";
  EXPECT_EQ(ReadColumn(Host(), "select ReminderID from Reminders"), std::vector<std::string>{"50"});
}

TEST_F(LoadAtTheEndTest, AnEndBetweenTheListsReadsNoFurtherList) {
  CEndAfterContextsStore store;
  ASSERT_EQ(store.Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK);
  CTodoTree tree;
  CPlaceItems places;
  CTodoViewIndexItems order;
  EXPECT_EQ(CVorbelDoc::LoadData(&store, &tree, &places, &order), HRESULT_FROM_WIN32(ERROR_CANCELLED));
  EXPECT_EQ(store.todoReads.load(), 0) << "the tasks were read after the end";
  EXPECT_EQ(order.GetCount(), 0);
}

TEST_F(LoadAtTheEndTest, AReloadCutShortKeepsTheListsAndShowsNothing) {
  CTestStore* store = UseTestStore();
  ASSERT_NE(store, nullptr);
  CTodoTree* oldTree = Context().GetTodoTree();
  CPlaceItems* oldPlaces = Context().GetPlaces();
  AddTaskToFile(m_path, u"Not seen");
  EndDuringTheTaskRead(*store);

  m_doc.OnFileRefresh();

  EXPECT_EQ(m_answers.CountBoxes(), 0) << platform::Utf16ToUtf8(m_answers.LastBoxText());
  EXPECT_EQ(Context().GetTodoTree(), oldTree);
  EXPECT_EQ(Context().GetPlaces(), oldPlaces);
  EXPECT_EQ(oldTree->GetCount(), 3);
  EXPECT_TRUE(m_ui.sent.empty());
  EXPECT_FALSE(Context().IsDataBeingLoaded());
  EXPECT_EQ(ReadColumn(Host(), "select ReminderID from Reminders"), std::vector<std::string>{"50"});
  EXPECT_EQ(ReadColumn(Host(), "select count(*) from TodoItems"), std::vector<std::string>{"4"});
}

}  // namespace
