// The sync provider of SQL Server Compact files on real .vbdx files: the
// contexts with their notes and relations, the starred view order and the
// dump, and a context note that travels into a SQLite file and stays there.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "platform/base/Utf.h"
#include "platform/data/ContainerVfs.h"
#include "platform/data/SqlCeFile.h"
#include "platform/system/File.h"
#include "platform/system/Path.h"
#include "storage/SQLiteDataProvider.h"
#include "storage/TextFile.h"
#include "stores/MSSQLDataProvider.h"
#include "stores/SyncMSSQLDataProvider.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/stores/CeStoreTest.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sqlce_sync_test {
namespace {

using vorbel::test::TempDir;

// The contexts' UIDs.
const std::string kHome = "{6A1F0E2C-0001-4000-8000-000000000001}";
const std::string kCar = "{6A1F0E2C-0002-4000-8000-000000000002}";
const std::string kOffice = "{6A1F0E2C-0003-4000-8000-000000000003}";
const std::string kGone = "{6A1F0E2C-0004-4000-8000-000000000004}";

std::string Utf8(const CBstr& text) { return platform::Utf16ToUtf8(text.Text()); }

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One section of a dataset: its column names and its rows by column name.
struct Section {
  std::vector<std::string> columns;
  std::vector<std::map<std::string, std::string>> rows;
};

// Every section of a UTF-8 dataset file, by name.
std::map<std::string, Section> ReadSections(const std::filesystem::path& file) {
  std::map<std::string, Section> sections;
  std::u16string path = platform::PlatformPath(file);
  CTextFile text(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  text.SetUTF8(TRUE);
  for (;;) {
    CCsvDataset dataset(&text);
    if (dataset.GetName().IsEmpty()) break;
    Section& section = sections[platform::Utf16ToUtf8(dataset.GetName().GetString())];
    for (int i = 0; i < dataset.GetColumnCount(); ++i) {
      section.columns.push_back(platform::Utf16ToUtf8(dataset.GetColumnName(i)));
    }
    while (dataset.ReadRecord()) {
      std::map<std::string, std::string>& row = section.rows.emplace_back();
      for (int i = 0; i < dataset.GetColumnCount(); ++i) {
        LPCTSTR value = dataset.GetStringAt(i);
        row[section.columns[static_cast<size_t>(i)]] = value != nullptr ? platform::Utf16ToUtf8(value) : "";
      }
    }
  }
  return sections;
}

class SyncMSSQLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = platform::PlatformPath(TempDir() / "Work.vbdx");
    ASSERT_EQ(m_store.CreateDatabase(m_path.c_str(), u"", u""), S_OK) << Utf8(m_store.GetLastErrorText());
    ASSERT_EQ(m_store.Open(m_path.c_str(), u"", u"", -1, TRUE), S_OK) << Utf8(m_store.GetLastErrorText());
    m_member = std::make_unique<CSyncMSSQLDataProvider>(static_cast<IDBCreateCommand*>(m_store.GetConnection()), TRUE);
    m_member->SetVersionSource(&m_store);
  }
  void TearDown() override { m_member.reset(); }

  HRESULT Run(const char16_t* statement) { return m_store.ExecuteNonQuery(statement); }
  HRESULT Run(const std::string& statement) { return Run(platform::Utf8ToUtf16(statement).c_str()); }

  // What one of the member's writers puts into a new file.
  template <typename Write>
  std::filesystem::path Write(const char* name, Write write) {
    std::filesystem::path host = TempDir() / name;
    CTextFile file(platform::PlatformPath(host).c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(file.IsOpen());
    file.SetUTF8(TRUE);
    EXPECT_EQ(write(&file), S_OK) << Utf8(m_member->GetLastErrorText());
    return host;
  }
  std::filesystem::path Places(LONGLONG stamp, LONGLONG* max) {
    return Write("places.csv", [&](CTextFile* file) {
      LONG missing = -1;
      HRESULT hr = m_member->GetModifiedPlaces(file, stamp, max, &missing);
      EXPECT_EQ(missing, 0);
      return hr;
    });
  }

  // Three contexts with stamps 5, 6 and 7: Home (a note with a comma, a quote
  // and a line break) includes Car (no note); Office has a note of its own.
  void AddContexts() {
    ASSERT_EQ(Run(u"insert into Notes (Note) values ('Desk, \"quiet\"\r\nby the window')"), S_OK);
    ASSERT_EQ(Run(u"insert into Notes (Note) values ('Second floor')"), S_OK);
    ASSERT_EQ(Run("insert into Places (Caption, NoteID, UID, Ver) values ('Home', 1, '" + kHome + "', 5)"), S_OK);
    ASSERT_EQ(Run("insert into Places (Caption, UID, Ver) values ('Car', '" + kCar + "', 6)"), S_OK);
    ASSERT_EQ(Run("insert into Places (Caption, NoteID, UID, Ver) values ('Office', 2, '" + kOffice + "', 7)"), S_OK);
    ASSERT_EQ(Run(u"insert into PlaceRelations (PlaceID, ParentPlaceID) values (2, 1)"), S_OK);
  }

  std::u16string m_path;
  CMSSQLDataProvider m_store;
  std::unique_ptr<CSyncMSSQLDataProvider> m_member;
};

TEST_F(SyncMSSQLTest, EveryExportedContextCarriesItsOwnNote) {
  AddContexts();
  // From every stamp, each context above it goes out with its note, the
  // first one included and whatever the highest stamp so far.
  const struct {
    LONGLONG stamp;
    std::vector<std::string> contexts;  // "UID=note"
  } cases[] = {
      {0, {kHome + "=Desk, \"quiet\"\r\nby the window", kCar + "=", kOffice + "=Second floor"}},
      {5, {kCar + "=", kOffice + "=Second floor"}},
      {6, {kOffice + "=Second floor"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    LONGLONG max = c.stamp;
    auto sections = ReadSections(Places(c.stamp, &max));
    EXPECT_EQ(max, 7);
    const Section& places = sections["Places"];
    ASSERT_FALSE(places.columns.empty());
    EXPECT_EQ(places.columns.back(), "Note");
    std::vector<std::string> contexts;
    for (const auto& row : places.rows) contexts.push_back(row.at("UID") + "=" + row.at("Note"));
    EXPECT_EQ(contexts, c.contexts);
    EXPECT_EQ(m_member->GetCounter(CSyncDataProvider::kPlaces), static_cast<LONG>(c.contexts.size()));
  }
}

TEST_F(SyncMSSQLTest, ARelationTravelsWithItsIncludingContext) {
  AddContexts();
  // Home (stamp 5) includes Car: the relation goes out with Home.
  auto sections = ReadSections(Places(0, nullptr));
  ASSERT_EQ(sections.count("PlaceRelations"), 1u);
  EXPECT_EQ(sections["PlaceRelations"].columns, (std::vector<std::string>{"PlaceUID", "ParentPlaceUID"}));
  ASSERT_EQ(sections["PlaceRelations"].rows.size(), 1u);
  EXPECT_EQ(sections["PlaceRelations"].rows[0].at("PlaceUID"), kCar);
  EXPECT_EQ(sections["PlaceRelations"].rows[0].at("ParentPlaceUID"), kHome);
  EXPECT_EQ(m_member->GetCounter(CSyncDataProvider::kPlaceRelations), 1);

  // Without Home the section is there but holds no row; a changed Car alone
  // does not carry the relation either.
  std::string text = FileText(Places(5, nullptr));
  EXPECT_NE(text.find("[PlaceRelations]\r\nPlaceUID,ParentPlaceUID\r\n"), std::string::npos) << text;
  EXPECT_EQ(ReadSections(TempDir() / "places.csv")["PlaceRelations"].rows.size(), 0u);
  EXPECT_EQ(m_member->GetCounter(CSyncDataProvider::kPlaceRelations), 0);

  // No context newer than the stamp: no [Places], but the tombstones still go.
  ASSERT_EQ(Run("insert into DeletedItems (UID, ObjectType, Ver) values ('" + kGone + "', 2, 9)"), S_OK);
  sections = ReadSections(Places(8, nullptr));
  EXPECT_EQ(sections.count("Places"), 0u);
  ASSERT_EQ(sections["Places.Deleted"].rows.size(), 1u);
  EXPECT_EQ(sections["Places.Deleted"].rows[0].at("PlaceUID"), kGone);
  EXPECT_EQ(m_member->GetCounter(CSyncDataProvider::kDeletedPlaces), 1);
}

// A UID map read for the pairs ([PlaceRelations], [TodoItemPlaces],
// [TodoItems.Dependency]) that the engine refuses fails the change set: the
// pairs are not written from what the map would have held. The refusal is
// the column the map reads, renamed beside the store.
TEST_F(SyncMSSQLTest, AUIDMapThatCannotBeReadFailsTheChangeSet) {
  AddContexts();
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver) values ('a', '{T-A}', 3)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver) values ('b', '{T-B}', 4)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItemPlaces (TodoItemID, PlaceID) values (1, 1)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoPredecessors (TodoItemID, LinkedItemID) values (2, 1)"), S_OK);
  vorbel::test::RawDb raw(platform::HostPath(m_path),
                          platform::data::ContainerVfsName(platform::data::SqlCeFileFormat()));
  const struct {
    const char* what;
    const char* table;  // whose UID column is refused
    bool places;        // GetModifiedPlaces, else GetModifiedTodoItems
    LONGLONG stamp;     // 10 is above every row: no rows before the map is read
    const char* pairs;  // the section the map was for
  } cases[] = {
      {"context UIDs for the relations", "Places", true, 10, "[PlaceRelations]"},
      {"context UIDs for the tasks' contexts", "Places", false, 0, "[TodoItemPlaces]"},
      {"task UIDs for the dependencies, no task changed", "TodoItems", false, 10, "[TodoItems.Dependency]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    raw.Exec(std::string("alter table ") + c.table + " rename column UID to RefusedUID");
    const std::filesystem::path host = TempDir() / "refused.csv";
    HRESULT hr = S_OK;
    {
      CTextFile file(platform::PlatformPath(host).c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
      file.SetUTF8(TRUE);
      LONGLONG max = 0;
      LONG missing = 0;
      hr = c.places ? m_member->GetModifiedPlaces(&file, c.stamp, &max, &missing)
                    : m_member->GetModifiedTodoItems(&file, c.stamp, &max, &missing);
    }
    raw.Exec(std::string("alter table ") + c.table + " rename column RefusedUID to UID");
    EXPECT_TRUE(FAILED(hr)) << "reported 0x" << std::hex << hr;
    EXPECT_EQ(FileText(host).find(c.pairs), std::string::npos) << FileText(host);
  }
}

TEST_F(SyncMSSQLTest, TheStarredOrderCarriesUIDPositionAndStamp) {
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver) values ('a', '{T-A}', 3)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver) values ('b', '{T-B}', 4)"), S_OK);
  ASSERT_EQ(Run(u"insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (1, 1, 200, 11)"), S_OK);
  ASSERT_EQ(Run(u"insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (1, 2, 100, 12)"), S_OK);
  ASSERT_EQ(Run(u"insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (2, 2, 300, 13)"), S_OK);
  auto starred = [&](LONGLONG stamp, LONGLONG* max) {
    return Write("starred.csv", [&](CTextFile* file) {
      return m_member->GetModifiedTodoViewIndexes(file, 1, u"[TodoView.ManualOrdering.Starred]", stamp, max);
    });
  };
  LONGLONG max = 0;
  EXPECT_EQ(FileText(starred(0, &max)),
            "[TodoView.ManualOrdering.Starred]\r\nUID,ItemIndex,Ver\r\n{T-A},200,11\r\n{T-B},100,12\r\n");
  EXPECT_EQ(max, 12);  // the other view's entry does not count
  EXPECT_EQ(m_member->GetCounter(CSyncDataProvider::kViewIndexes), 2);
  max = 20;
  EXPECT_EQ(FileText(starred(11, &max)), "[TodoView.ManualOrdering.Starred]\r\nUID,ItemIndex,Ver\r\n{T-B},100,12\r\n");
  EXPECT_EQ(max, 20);
  EXPECT_EQ(FileText(starred(12, nullptr)), "");
  EXPECT_EQ(m_member->GetCounter(CSyncDataProvider::kViewIndexes), 0);
}

TEST_F(SyncMSSQLTest, TheDumpWritesEveryTableThatHasRows) {
  AddContexts();
  CPlaceItem hours;
  hours.SetCaption(u"Hours");
  BYTE bitmap[OPEN_HOURS_BYTES] = {0x00, 0xFF, 0x10};
  hours.SetOpenHours(bitmap);
  ASSERT_EQ(m_store.SavePlace(&hours), S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver, RecStartDate) values ('a, b', '{T-A}', 3, '2010-01-01')"),
            S_OK);
  ASSERT_EQ(Run(u"insert into TodoItems (Caption, UID, Ver) values ('b', '{T-B}', 4)"), S_OK);
  ASSERT_EQ(Run(u"insert into TodoPredecessors (TodoItemID, LinkedItemID) values (2, 1)"), S_OK);
  ASSERT_EQ(m_store.SetPropertyString(u"EPPREFIX", SysAllocString(u"<<")), S_OK);
  ASSERT_EQ(Run(u"insert into InetSync (Server, FileUID, FileDescription, LastSentTS) "
                u"values ('host/vbq', '{F}', 'My \"work\", mostly', 8)"),
            S_OK);
  std::string text = FileText(Write("dump.csv", [&](CTextFile* file) { return m_member->DumpDatabase(file); }));
  auto sections = ReadSections(TempDir() / "dump.csv");
  // In the dump's order, and only the tables with rows.
  std::vector<size_t> at;
  for (const char* name :
       {"[Places]", "[PlaceRelations]", "[TodoItems]", "[TodoItems.Dependency]", "[Settings]", "[InetSync]"}) {
    at.push_back(text.find(std::string(name) + "\r\n"));
    EXPECT_NE(at.back(), std::string::npos) << name;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << text;
  for (const char* name :
       {"TodoItemPlaces", "DeletedItems", "Reminders", "Flags", "ColorCoding", "ViewIndexes", "Notes"}) {
    EXPECT_EQ(sections.count(name), 0u) << name;
  }
  // The store's own columns, IDs as stored, no added column.
  EXPECT_EQ(sections["Places"].columns.front(), "PlaceID");
  EXPECT_EQ(sections["Places"].columns.back(), "Radius");
  ASSERT_EQ(sections["Places"].rows.size(), 4u);
  EXPECT_EQ(sections["Places"].rows[0].at("NoteID"), "1");
  // Bytes complemented, long texts quoted; dates as this member writes them
  // everywhere but in the number-date columns of a change set.
  EXPECT_EQ(sections["Places"].rows[3].at("OpenHours"), "FF00EF" + std::string(2 * (OPEN_HOURS_BYTES - 3), 'F'));
  EXPECT_EQ(sections["TodoItems"].rows[0].at("RecStartDate"), "2010-01-01T00:00:00");
  EXPECT_EQ(sections["Settings"].rows.back().at("PropValue"), "<<");
  EXPECT_EQ(sections["TodoItems"].rows[0].at("Caption"), "a, b");
  EXPECT_EQ(sections["TodoItems.Dependency"].rows[0].at("LinkedItemID"), "1");
  EXPECT_EQ(sections["InetSync"].rows[0].at("FileDescription"), "My \"work\", mostly");
  EXPECT_EQ(sections["InetSync"].rows[0].at("LastSentTS"), "8");
  EXPECT_NE(text.find(",\"My \"\"work\"\", mostly\","), std::string::npos) << text;
}

// --- a context note carried into a SQLite file ---

std::unique_ptr<CPlaceItem> FindPlace(CDataProvider& store, const std::string& uid) {
  CPlaceItems places;
  EXPECT_EQ(store.GetPlaceList(&places), S_OK);
  for (int i = 0; i < places.GetCount(); ++i) {
    if (places.GetAt(i)->GetUID().ToUtf8() == uid) {
      return std::unique_ptr<CPlaceItem>(static_cast<CPlaceItem*>(places.GetAt(i)->Clone()));
    }
  }
  return nullptr;
}

std::string NoteOf(CDataProvider& store, const CPlaceItem& place) {
  if (place.GetNoteID() <= 0) return "<none>";
  CNoteItem note;
  if (store.GetNote(place.GetNoteID(), &note) != S_OK) return "<missing>";
  return platform::Utf16ToUtf8(note.GetNote().GetString());
}

TEST_F(SyncMSSQLTest, AContextNoteArrivesAndStaysThroughLaterChangeSets) {
  vorbel::test::ScopedStoreEngines engines;
  std::u16string sqlitePath = platform::PlatformPath(TempDir() / "Home.vbd");
  CSQLiteDataProvider sqlite;
  ASSERT_EQ(sqlite.CreateDatabase(sqlitePath.c_str(), u"", u""), S_OK);
  ASSERT_EQ(sqlite.Open(sqlitePath.c_str(), u"", u"", -1, TRUE), S_OK);
  std::unique_ptr<CSyncDataProvider> receiver(CSyncDataProvider::CreateFromDataProvider(&sqlite, TRUE));
  ASSERT_NE(receiver, nullptr);
  LONGLONG sent = 0;
  auto carry = [&](const char* name) {
    std::u16string dataset = platform::PlatformPath(TempDir() / name);
    {
      CDiffExtractor extractor(m_member.get(), dataset.c_str(), nullptr);
      BOOL assigned = FALSE;
      ASSERT_TRUE(extractor.GetModified(sent, &sent, &assigned, TRUE, 0));
    }
    CDBUpdater updater(receiver.get(), dataset.c_str(), 0, 0, 0, TRUE, nullptr);
    LONGLONG version = 0;
    ASSERT_TRUE(updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, 0, &version, nullptr, nullptr, nullptr));
  };

  // The only context, and so the first row of its section.
  ASSERT_EQ(Run(u"insert into Notes (Note) values ('Bring the keys')"), S_OK);
  ASSERT_EQ(Run("insert into Places (Caption, NoteID, UID, Ver) values ('Home', 1, '" + kHome + "', 5)"), S_OK);
  carry("first.csv");
  auto home = FindPlace(sqlite, kHome);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(NoteOf(sqlite, *home), "Bring the keys");

  // Renamed on the compact file: the next change set brings the name and
  // keeps the note where it is.
  ASSERT_EQ(Run(u"update Places set Caption = 'At home', Ver = 9 where PlaceID = 1"), S_OK);
  carry("second.csv");
  home = FindPlace(sqlite, kHome);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(std::u16string(home->GetCaption().GetString()), u"At home");
  EXPECT_EQ(NoteOf(sqlite, *home), "Bring the keys");
  receiver.reset();
  sqlite.Close();
}

}  // namespace
}  // namespace sqlce_sync_test
