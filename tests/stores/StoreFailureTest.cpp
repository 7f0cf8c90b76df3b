// Every store's saves failed in turn: for each save, and for each table the
// save writes, a run in which the engine refuses every write to that table.
// A save whose write is refused reports a failure with an error text and
// leaves the file exactly as it was: nothing half-applied, no failure
// reported as success.
//
// Which tables a save writes is learnt first, from a run that succeeds; the
// file is then put back as it was. The refusal is a trigger in the engine's
// SQLite database, reached beside the store (inside the container of the
// emulated engines), which also copies the database and puts it back.
#include "model/BookmarkItem.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItem.h"
#include "model/InetSyncItems.h"
#include "model/NoteItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "platform/data/ContainerVfs.h"
#include "platform/system/Path.h"
#include "stores/StoreEngines.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/stores/CeStoreTest.h"
#include "tests/stores/StoreKinds.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace store_failure {

using vorbel::test::FullTask;
using vorbel::test::RawDb;
using vorbel::test::StoreKind;
using vorbel::test::Text;

// Every row of every table of the store, each table's rows sorted.
using FileRows = std::map<std::string, std::vector<std::string>>;

FileRows ReadRows(RawDb& raw) { return vorbel::test::AllRows(raw); }

// A copy of the whole database in memory, to put back after a save that
// went through. Only this thread uses the copy, so it has no lock of its own:
// a copy there and back again then takes no two connection locks in both
// orders.
class DatabaseCopy {
 public:
  explicit DatabaseCopy(sqlite3* source) {
    EXPECT_EQ(sqlite3_open_v2(":memory:", &m_copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr),
              SQLITE_OK);
    Copy(source, m_copy);
  }
  ~DatabaseCopy() { sqlite3_close(m_copy); }
  DatabaseCopy(const DatabaseCopy&) = delete;
  DatabaseCopy& operator=(const DatabaseCopy&) = delete;

  void PutBack(sqlite3* target) { Copy(m_copy, target); }

 private:
  static void Copy(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    ASSERT_NE(backup, nullptr) << sqlite3_errmsg(to);
    EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE) << sqlite3_errmsg(to);
    EXPECT_EQ(sqlite3_backup_finish(backup), SQLITE_OK) << sqlite3_errmsg(to);
  }

  sqlite3* m_copy = nullptr;
};

// The tables whose rows differ between the two.
std::vector<std::string> ChangedTables(const FileRows& before, const FileRows& after) {
  std::vector<std::string> tables;
  for (const auto& [table, rows] : after) {
    auto found = before.find(table);
    if (found == before.end() || found->second != rows) tables.push_back(table);
  }
  return tables;
}

// What the populated file holds, for the saves to work on.
struct Stored {
  LONG parent = 0;  // with a note; its children: child (context, reminder, colour) and second
  LONG child = 0;
  LONG second = 0;  // follows child
  LONG note = 0;
  LONG home = 0;  // with a note, a relation under town and child's assignment
  LONG town = 0;
  LONG shop = 0;  // no relation, no assignment
  LONG reminder = 0;
  LONG colour = 0;
};

class StoreFailureTest : public ::testing::TestWithParam<StoreKind> {
 public:
  CDataProvider& Store() { return *m_store; }
  const Stored& Ids() const { return m_ids; }
  LONGLONG NextVersion() {
    LONGLONG version = 0;
    EXPECT_TRUE(SUCCEEDED(m_store->GetNextVersion(&version)));
    return version;
  }

 protected:
  void SetUp() override {
    m_path = platform::PlatformPath(vorbel::test::TempDir() / (std::string("Work") + GetParam().extension));
    m_store.reset(GetParam().make());
    ASSERT_EQ(m_store->CreateDatabase(m_path.c_str(), u"", u""), S_OK) << Text(m_store->GetLastErrorText());
    ASSERT_EQ(m_store->Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK) << Text(m_store->GetLastErrorText());
    if (!GetParam().syncTable) {
      // The internet sync table comes with the sync providers' structure check.
      vorbel::test::ScopedStoreEngines engines;
      std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(m_store.get(), TRUE));
      ASSERT_NE(member, nullptr);
    }
    Populate();
    m_raw = std::make_unique<RawDb>(platform::HostPath(m_path),
                                    GetParam().container ? platform::data::ContainerVfsName(GetParam().container())
                                                         : nullptr);
  }
  void TearDown() override {
    m_raw.reset();
    m_store.reset();
  }

  void Populate();
  LONG SavePlace(const char16_t* caption, LONG noteID = 0);

  // The engine refuses every write to the table while the object lives.
  class Refusal {
   public:
    Refusal(RawDb& raw, const std::string& table) : m_raw(raw) {
      for (const char* event : {"insert", "update", "delete"}) {
        m_raw.Exec(std::string("create trigger refuse_") + event + " before " + event + " on \"" + table +
                   "\" begin select raise(abort, 'refused'); end");
      }
    }
    ~Refusal() {
      for (const char* event : {"insert", "update", "delete"}) m_raw.Exec(std::string("drop trigger refuse_") + event);
    }
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;

   private:
    RawDb& m_raw;
  };

  std::u16string m_path;
  std::unique_ptr<CDataProvider> m_store;
  std::unique_ptr<RawDb> m_raw;
  Stored m_ids;
};

LONG StoreFailureTest::SavePlace(const char16_t* caption, LONG noteID) {
  CPlaceItem place;
  place.SetCaption(caption);
  place.SetUID((std::u16string(u"{P-") + caption + u"}").c_str());
  place.SetNoteID(noteID);
  place.SetVer(NextVersion());
  EXPECT_EQ(m_store->SavePlace(&place), S_OK) << Text(m_store->GetLastErrorText());
  return place.GetID();
}

void StoreFailureTest::Populate() {
  CNoteItem parentNote;
  parentNote.SetNote(u"the parent's note");
  ASSERT_EQ(m_store->SaveNote(&parentNote), S_OK);
  m_ids.note = parentNote.GetID();
  auto parent = FullTask(u"Parent", NextVersion());
  parent->SetNoteID(m_ids.note);
  ASSERT_EQ(m_store->SaveTodoItem(parent.get(), TRUE), S_OK);
  m_ids.parent = parent->GetID();
  auto child = FullTask(u"Child", NextVersion());
  child->SetParentItemID(m_ids.parent);
  ASSERT_EQ(m_store->SaveTodoItem(child.get(), TRUE), S_OK);
  m_ids.child = child->GetID();
  auto second = FullTask(u"Second", NextVersion());
  second->SetParentItemID(m_ids.parent);
  ASSERT_EQ(m_store->SaveTodoItem(second.get(), TRUE), S_OK);
  m_ids.second = second->GetID();

  CNoteItem placeNote;
  placeNote.SetNote(u"the context's note");
  ASSERT_EQ(m_store->SaveNote(&placeNote), S_OK);
  m_ids.home = SavePlace(u"Home", placeNote.GetID());
  m_ids.town = SavePlace(u"Town");
  m_ids.shop = SavePlace(u"Shop");
  CPlaceRelationItem relation;
  relation.SetPlaceID(m_ids.home);
  relation.SetParentPlaceID(m_ids.town);
  ASSERT_EQ(m_store->SavePlaceRelation(&relation), S_OK);
  CTodoItemPlace assignment;
  assignment.SetTodoItemID(m_ids.child);
  assignment.SetPlaceID(m_ids.home);
  ASSERT_EQ(m_store->SaveTodoItemPlace(&assignment), S_OK);
  CTodoLink link;
  link.SetTodoItemID(m_ids.second);
  link.SetLinkedItemID(m_ids.child);
  ASSERT_EQ(m_store->SaveTodoPredecessor(&link), S_OK);
  CReminderItem reminder;
  reminder.SetTodoItemID(m_ids.child);
  reminder.SetReminderDateTime(40620.5);
  ASSERT_EQ(m_store->SaveReminder(&reminder), S_OK);
  m_ids.reminder = reminder.GetID();
  CColorCodingItem colour;
  colour.SetTodoItemID(m_ids.child);
  colour.SetFontColor(0x0000FF);
  ASSERT_EQ(m_store->SaveColorCoding(&colour), S_OK);
  m_ids.colour = colour.GetID();
  CTodoViewIndexItem entry;
  entry.SetViewID(1);
  entry.SetTodoItemID(m_ids.second);
  entry.SetItemIndex(3);
  entry.SetVer(NextVersion());
  ASSERT_EQ(m_store->SaveViewIndex(&entry), S_OK);
  CTodoViewIndexItem orphan;  // of a task that is gone: purged
  orphan.SetViewID(1);
  orphan.SetTodoItemID(m_ids.second + 100);
  orphan.SetVer(NextVersion());
  ASSERT_EQ(m_store->SaveViewIndex(&orphan), S_OK);
  ASSERT_EQ(m_store->SaveDeletedItem(SysAllocString(u"{OLD-TOMBSTONE}"), 1, 100.0, NextVersion()), S_OK);
  ASSERT_EQ(m_store->SaveDeletedItem(SysAllocString(u"{KEPT-TOMBSTONE}"), 1, 45000.0, NextVersion()), S_OK);
}

// The version stamp of what the saves write: taken beforehand, as callers
// take it, so that only the save itself writes.
constexpr LONGLONG kVersion = 5000;

// One save on the populated file. A save of a record says what failed in
// words (the last error text); upkeep (the expanded state, purges, a
// property) reports its code alone. `applies` leaves stores out whose schema
// has no table for the save.
struct SaveCase {
  const char* what;
  HRESULT (*run)(StoreFailureTest& t);
  bool says = true;
  bool (*applies)(const StoreKind& store) = nullptr;
};

std::unique_ptr<CTodoItem> Loaded(StoreFailureTest& t, LONG id) {
  auto task = std::make_unique<CTodoItem>();
  EXPECT_EQ(t.Store().GetTodoItem(id, task.get(), TRUE, TRUE, TRUE, TRUE), S_OK);
  return task;
}

std::unique_ptr<CPlaceItem> LoadedPlace(StoreFailureTest& t, LONG id) {
  CPlaceItems places;
  EXPECT_EQ(t.Store().GetPlaceList(&places), S_OK);
  auto place = std::make_unique<CPlaceItem>();
  for (int i = 0; i < places.GetCount(); ++i) {
    if (places.GetAt(i)->GetID() == id) places.GetAt(i)->CopyTo(place.get());
  }
  return place;
}

const SaveCase kSaves[] = {
    {"a new task",
     [](StoreFailureTest& t) {
       auto task = FullTask(u"New", kVersion);
       task->SetParentItemID(t.Ids().parent);
       return t.Store().SaveTodoItem(task.get(), TRUE);
     }},
    {"a changed task",
     [](StoreFailureTest& t) {
       auto task = Loaded(t, t.Ids().child);
       task->SetCaption(u"Changed");
       task->SetVer(kVersion);
       return t.Store().SaveTodoItem(task.get(), TRUE);
     }},
    {"a task deleted with its subtree, its rows and tombstones",
     [](StoreFailureTest& t) {
       CTodoTree tree;
       EXPECT_EQ(t.Store().GetTodoItemList(&tree), S_OK);
       CTodoItem* parent = tree.FindItem(nullptr, t.Ids().parent);
       if (parent == nullptr) return E_UNEXPECTED;
       parent->SetDeleted(TRUE);
       return t.Store().SaveTodoItem(parent, TRUE);
     }},
    {"the expanded state", [](StoreFailureTest& t) { return t.Store().SaveIsExpanded(t.Ids().child, FALSE); },
     false},
    {"a task's new context",
     [](StoreFailureTest& t) {
       CTodoItemPlace assignment;
       assignment.SetTodoItemID(t.Ids().second);
       assignment.SetPlaceID(t.Ids().shop);
       return t.Store().SaveTodoItemPlace(&assignment);
     }},
    {"a task's context taken off",
     [](StoreFailureTest& t) {
       CTodoItemPlace assignment;
       assignment.SetTodoItemID(t.Ids().child);
       assignment.SetPlaceID(t.Ids().home);
       assignment.SetDeleted(TRUE);
       return t.Store().SaveTodoItemPlace(&assignment);
     }},
    {"a new predecessor",
     [](StoreFailureTest& t) {
       CTodoLink link;
       link.SetTodoItemID(t.Ids().child);
       link.SetLinkedItemID(t.Ids().parent);
       return t.Store().SaveTodoPredecessor(&link);
     }},
    {"a predecessor taken off",
     [](StoreFailureTest& t) {
       CTodoLink link;
       link.SetTodoItemID(t.Ids().second);
       link.SetLinkedItemID(t.Ids().child);
       link.SetDeleted(TRUE);
       return t.Store().SaveTodoPredecessor(&link);
     }},
    {"a new note",
     [](StoreFailureTest& t) {
       CNoteItem note;
       note.SetNote(u"new note");
       return t.Store().SaveNote(&note);
     }},
    {"a changed note",
     [](StoreFailureTest& t) {
       CNoteItem note;
       EXPECT_EQ(t.Store().GetNote(t.Ids().note, &note), S_OK);
       note.SetNote(u"changed note");
       return t.Store().SaveNote(&note);
     }},
    {"a deleted note",
     [](StoreFailureTest& t) {
       CNoteItem note;
       EXPECT_EQ(t.Store().GetNote(t.Ids().note, &note), S_OK);
       note.SetDeleted(TRUE);
       return t.Store().SaveNote(&note);
     }},
    {"a new context",
     [](StoreFailureTest& t) {
       CPlaceItem place;
       place.SetCaption(u"Garden");
       place.SetVer(kVersion);
       return t.Store().SavePlace(&place);
     }},
    {"a changed context",
     [](StoreFailureTest& t) {
       auto place = LoadedPlace(t, t.Ids().town);
       place->SetCaption(u"City");
       place->SetVer(kVersion);
       return t.Store().SavePlace(place.get());
     }},
    {"a context deleted with its note, relations and assignments",
     [](StoreFailureTest& t) {
       auto place = LoadedPlace(t, t.Ids().home);
       place->SetDeleted(TRUE);
       return t.Store().SavePlace(place.get());
     }},
    {"a context relation",
     [](StoreFailureTest& t) {
       CPlaceRelationItem relation;
       relation.SetPlaceID(t.Ids().shop);
       relation.SetParentPlaceID(t.Ids().town);
       return t.Store().SavePlaceRelation(&relation);
     }},
    {"a new reminder",
     [](StoreFailureTest& t) {
       CReminderItem reminder;
       reminder.SetTodoItemID(t.Ids().second);
       reminder.SetReminderDateTime(40700.25);
       return t.Store().SaveReminder(&reminder);
     }},
    {"a changed reminder",
     [](StoreFailureTest& t) {
       CReminderItem reminder;
       EXPECT_EQ(t.Store().GetReminder(t.Ids().reminder, &reminder), S_OK);
       reminder.SetReminderDateTime(40800.0);
       return t.Store().SaveReminder(&reminder);
     }},
    {"a new colour coding",
     [](StoreFailureTest& t) {
       CColorCodingItem colour;
       colour.SetTodoItemID(t.Ids().second);
       colour.SetBold(1);
       return t.Store().SaveColorCoding(&colour);
     }},
    {"a changed colour coding",
     [](StoreFailureTest& t) {
       CColorCodingItem colour;
       EXPECT_EQ(t.Store().GetColorCoding(t.Ids().colour, &colour), S_OK);
       colour.SetFontColor(0x00FF00);
       return t.Store().SaveColorCoding(&colour);
     }},
    {"a new flag",
     [](StoreFailureTest& t) {
       CFlagItem flag;
       flag.SetCaption(u"Red");
       const BYTE icon[] = {1, 2, 3, 4};
       flag.SetIcon(icon, sizeof icon);
       flag.SetVer(kVersion);
       return t.Store().SaveFlag(&flag);
     }},
    {"a new bookmark",
     [](StoreFailureTest& t) {
       CBookmarkItem bookmark;
       bookmark.SetTodoItemID(t.Ids().child);
       bookmark.SetVer(kVersion);
       return t.Store().SaveBookmark(&bookmark);
     },
     true, [](const StoreKind& store) { return store.bookmarks; }},
    {"a view index",
     [](StoreFailureTest& t) {
       CTodoViewIndexItem entry;
       entry.SetViewID(1);
       entry.SetTodoItemID(t.Ids().child);
       entry.SetItemIndex(4);
       entry.SetVer(kVersion);
       return t.Store().SaveViewIndex(&entry);
     }},
    {"the view indexes of tasks that are gone purged", [](StoreFailureTest& t) { return t.Store().PurgeViewIndexes(); },
     false},
    {"a tombstone",
     [](StoreFailureTest& t) {
       return t.Store().SaveDeletedItem(SysAllocString(u"{NEW-TOMBSTONE}"), 1, 45001.0, kVersion);
     }},
    {"a tombstone taken back",
     [](StoreFailureTest& t) { return t.Store().RemoveDeletedItem(SysAllocString(u"{KEPT-TOMBSTONE}")); }, false},
    {"old tombstones purged", [](StoreFailureTest& t) { return t.Store().PurgeDeletedItems(40000.0); }, false},
    {"a property", [](StoreFailureTest& t) { return t.Store().SetPropertyInt(u"SORT_TYPE", 2, FALSE); }, false},
    {"an internet sync pairing",
     [](StoreFailureTest& t) {
       CInetSyncItem item;
       item.SetServer(SysAllocString(u"https://sync.example/"));
       item.SetFileUID(SysAllocString(u"{FILE}"));
       item.SetFileName(SysAllocString(u"Work"));
       item.SetLastRecvTS(7);
       return t.Store().SaveInetSyncItem(&item);
     }},
};

TEST_P(StoreFailureTest, ASaveWhoseWriteIsRefusedFailsAndChangesNothing) {
  for (const SaveCase& save : kSaves) {
    if (save.applies != nullptr && !save.applies(GetParam())) continue;
    SCOPED_TRACE(save.what);
    // Which tables the save writes.
    const FileRows before = ReadRows(*m_raw);
    DatabaseCopy copy(m_raw->db());
    HRESULT hr = save.run(*this);
    ASSERT_TRUE(SUCCEEDED(hr)) << "0x" << std::hex << hr << " " << Text(m_store->GetLastErrorText());
    const std::vector<std::string> tables = ChangedTables(before, ReadRows(*m_raw));
    ASSERT_FALSE(tables.empty()) << "the save wrote nothing";
    copy.PutBack(m_raw->db());
    ASSERT_EQ(ReadRows(*m_raw), before);
    // Each of them refused in turn.
    for (const std::string& table : tables) {
      SCOPED_TRACE("the engine refuses to write " + table);
      {
        Refusal refusal(*m_raw, table);
        m_store->ClearLastErrorText();
        hr = save.run(*this);
        EXPECT_TRUE(FAILED(hr)) << "reported 0x" << std::hex << hr;
        if (save.says) EXPECT_NE(Text(m_store->GetLastErrorText()), "") << "no words for the failure";
      }
      const std::vector<std::string> changed = ChangedTables(before, ReadRows(*m_raw));
      EXPECT_EQ(changed, std::vector<std::string>{}) << "written all the same";
      if (!changed.empty()) copy.PutBack(m_raw->db());  // the next run starts from the same rows
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, StoreFailureTest, ::testing::ValuesIn(vorbel::test::kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace store_failure
