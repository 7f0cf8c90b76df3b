// The SQLite sync provider and the difference extractor on real data files:
// rows are put in with known version stamps, exported, and the dataset read
// back with the dataset reader.
#include "exchange/SyncSQLiteDataProvider.h"

#include "exchange/CsvDataset.h"
#include "exchange/DiffExtractor.h"
#include "model/TodoItem.h"
#include "model/UIDMap.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Printf.h"
#include "storage/SQLiteStatement.h"
#include "tests/exchange/DatasetFiles.h"
#include "tests/storage/SqliteTestFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using exchange_test::LoadText;
using vorbel::test::RawDb;

std::string Utf8Of(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

std::filesystem::path OutFile() { return exchange_test::HostFile("out.csv"); }

// A section of a dataset as rows of column -> text (absent fields left out).
struct SectionRows {
  // Tells a section that has a column line but no rows from one that isn't in the file, since
  // looking up an unknown name in the map creates an empty entry.
  bool present = false;
  std::vector<std::u16string> columns;
  std::vector<std::map<std::u16string, std::u16string>> rows;
};

// Every section of the dataset file by name; a name met twice keeps the first.
std::map<std::u16string, SectionRows> ReadDataset(const std::filesystem::path& path, bool utf8) {
  std::map<std::u16string, SectionRows> sections;
  auto file = exchange_test::OpenForReading(path, utf8);
  // The limit keeps a reader that never reports an empty name from looping forever.
  for (int guard = 0; guard < 100; ++guard) {
    CCsvDataset reader(file.get());
    if (reader.GetName().IsEmpty()) break;
    SectionRows& s = sections[reader.GetName().str()];
    if (s.present) {
      // The rows of a repeated section still have to be read through, because the next reader goes
      // on from the file's current position.
      while (reader.ReadRecord()) {
      }
      continue;
    }
    s.present = true;
    for (int i = 0; i < reader.GetColumnCount(); ++i) s.columns.push_back(reader.GetColumnName(i));
    while (reader.ReadRecord()) {
      std::map<std::u16string, std::u16string> row;
      // Bounded by both counts: a short row lacks its last columns in the map, so comparing the
      // row's size with the column count reveals missing fields.
      for (int i = 0; i < reader.GetFieldCount() && i < reader.GetColumnCount(); ++i) {
        row[reader.GetColumnName(i)] = reader.GetStringAt(i);
      }
      s.rows.push_back(row);
    }
    EXPECT_EQ(reader.GetError(), S_OK);
  }
  return sections;
}

// The marker keeps one value for each row, so positions still match, and tells a missing field
// from an empty one.
std::vector<std::u16string> Column(const SectionRows& s, const std::u16string& name) {
  std::vector<std::u16string> values;
  for (const auto& row : s.rows) {
    auto it = row.find(name);
    values.push_back(it != row.end() ? it->second : u"<absent>");
  }
  return values;
}

const char* const kUid1 = "{11111111-1111-1111-1111-111111111111}";
const char* const kUid2 = "{22222222-2222-2222-2222-222222222222}";
const char* const kUid3 = "{33333333-3333-3333-3333-333333333333}";

const char16_t* const kU1 = u"{11111111-1111-1111-1111-111111111111}";
const char16_t* const kU2 = u"{22222222-2222-2222-2222-222222222222}";
const char16_t* const kU3 = u"{33333333-3333-3333-3333-333333333333}";

// Opens a real store on a new file and a member that borrows its connection. Tests change data
// through the store and export through the member.
class SyncSQLiteTest : public vorbel::test::SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store_);
    member_.reset(CSyncDataProvider::CreateFromDataProvider(&store_, TRUE));
    ASSERT_NE(member_, nullptr);
  }
  void TearDown() override {
    // The member uses the store's connection, so it goes before the store is closed.
    member_.reset();
    store_.Close();
  }

  // ASSERT_EQ returns from this helper only; after a failed statement the calling test still runs
  // on.
  void Exec(const std::string& sql) { ASSERT_EQ(store_.ExecuteNonQuery(sql.c_str()), SQLITE_OK) << sql; }
  std::string Value(const std::string& sql) {
    CSQLiteStatement s;
    EXPECT_EQ(store_.PrepareStatement(sql.c_str(), &s), SQLITE_OK) << sql;
    if (s.Step() != SQLITE_ROW) return "<none>";
    const unsigned char* text = sqlite3_column_text(s.Get(), 0);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
  }

  // Contexts, flags, to-do items and their sub-records with known stamps.
  void PutSampleRows() {
    Exec("insert into Notes (NoteID, Note) values (1, 'Home, sweet \"home\"'), (2, 'line1' || char(10) || 'line2')");
    // Builds a blob literal of 168 hex digits, which is 84 bytes. Index 2 is the first digit after
    // the opening quote, so the blob starts with F0.
    std::string hours = "x'" + std::string(168, '0') + "'";
    hours[2] = 'F';
    // Stamps 5, 15 and 20 put one context below the stamp of 10 used in the tests and two above
    // it. The note of context 2 is -1 and that of context 3 is null, two ways of having none.
    Exec("insert into Places (PlaceID, Caption, NoteID, HideFromTodo, HideFromItemProps, OpenHours, UID, Ver, "
         "Latitude, Longitude, Radius) values "
         "(1, 'Home', 1, 0, 0, " + hours + ", '" + kUid1 + "', 5, 1.5, -2.25, 100), "
         "(2, 'Office', -1, 1, 0, null, '" + kUid2 + "', 15, -999.0, -999.0, -1), "
         "(3, 'Shop', null, 0, 1, null, '" + kUid3 + "', 20, null, null, null)");
    // The three relations form a ring, so each context is once the child and once the parent.
    Exec("insert into PlaceRelations (PlaceID, ParentPlaceID) values (1, 2), (2, 3), (3, 1)");
    Exec(std::string("insert into Flags (FlagID, Caption, HideInSelector, \"Index\", Shortcut, Icon, UID, Ver) "
                     "values (1, 'Red', 0, 0, 0, null, '") + kUid1 + "', 3), (2, 'Blue, dark', 1, 1, 66, x'00FF10', '" +
         kUid2 + "', 12)");
    // Stamps 4, 11, 14 and 16 leave just the first item out of an export after 10. Item 4 has an
    // empty UID, which the export must fill in. The flags cover a real one, 0 and -1.
    Exec(std::string("insert into TodoItems (TodoItemID, ParentItemID, ItemIndex, Caption, IsComplete, "
                     "CompletionDateTime, DueDateTime, NoteID, CreatedDate, UID, Ver, FlagID, Starred) values ") +
         "(1, null, 0, 'Parent', 0, 0.0, 0.0, -1, 40527.5, '" + kUid1 + "', 4, 0, 0), " +
         "(2, 1, 0, 'Child, with \"quotes\"', 1, 40527.354166666664, 0.0, 2, 40527.5, '" + kUid2 + "', 11, 1, 1), " +
         "(3, null, 1, 'Other', 0, 0.0, 40600.25, -1, 40527.5, '" + kUid3 + "', 14, -1, 0), " +
         "(4, 3, 0, 'No UID', 0, 0.0, 0.0, -1, 40527.5, '', 16, 0, 0)");
    Exec("insert into Reminders (ReminderID, TodoItemID, Reminder, NextAlert, AutoAlert, AutoAlertDelta, "
         "LimitAutoAlertCount, MaxAutoAlertCount, AutoAlertIndex, ReminderState, AlertAction, Email, AppPath, "
         "AudioFile, PPCAudioFile) values (1, 2, 40528.5, 40528.5, 1, 0.25, 0, 3, 0, 1, 1, 'a@b.c', '', '', '')");
    Exec("insert into ColorCoding (ColorCodingID, TodoItemID, Font, Size, Bold, StrikeThrough) "
         "values (1, 2, 'Tahoma, bold', 9, 1, 0)");
    // Place 9 doesn't exist, so the last link has nothing to point to.
    Exec("insert into TodoItemPlaces (TodoItemID, PlaceID) values (2, 1), (1, 2), (3, 9)");
    Exec("insert into TodoPredecessors (TodoItemID, LinkedItemID) values (3, 1), (1, 3)");
    // Object type 1 ends up among the deleted to-do items, 2 among the places and 3 among the
    // flags. {D1} has stamp 8 and so stays out of an export after 10.
    Exec(std::string("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ") +
         "('{D1}', 1, 40000, 8), ('{D2}', 1, 40000, 13), ('{D3}', 2, 40000, 17), ('{D4}', 3, 40000, 18)");
    // The starred section takes its rows from view 1; the row of view 2 has a high stamp, so only
    // its view can keep it out.
    Exec("insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (1, 2, 7, 19), (1, 1, 8, 2), "
         "(2, 3, 9, 19)");
    Exec("insert or replace into VorbelSys (PropName, PropValue) values ('CFGVER', '9'), ('NEXTVER', '30')");
    // Purged yesterday: the tombstones above stay for the next run.
    ASSERT_EQ(store_.SetLastPurgeDate(static_cast<DATE>(COleDateTime::GetCurrentTime()) - 0.5), S_OK);
    // The counter row was written with plain SQL, so the store has to read it again before it
    // hands out stamps.
    store_.LoadNextVersion();
  }

  BOOL Extract(LONGLONG stamp, LONGLONG* maxVersion, BOOL* uids, BOOL utf8 = TRUE) {
    // Each call gets its own extractor over the shared member, so a second export in a test
    // depends on what is in the database and not on the previous extractor.
    CDiffExtractor extractor(member_.get(), output_.c_str(), nullptr);
    BOOL ok = extractor.GetModified(stamp, maxVersion, uids, utf8, 0);
    total_ = extractor.GetTotalItemCount();
    return ok;
  }

  CSQLiteDataProvider store_;
  std::unique_ptr<CSyncDataProvider> member_;
  std::u16string output_ = platform::PlatformPath(OutFile());
  LONG total_ = 0;
};

TEST_F(SyncSQLiteTest, ChangesAfterAStampAreExactlyTheChangedRecords) {
  PutSampleRows();
  // Both runs use the same database, so the second sees what the first has changed, namely the UID
  // given to item 4.
  for (BOOL utf8 : {TRUE, FALSE}) {
    SCOPED_TRACE(utf8);
    std::filesystem::remove(OutFile());
    LONGLONG maxVersion = 0;
    BOOL uids = FALSE;
    ASSERT_TRUE(Extract(10, &maxVersion, &uids, utf8));
    auto d = ReadDataset(OutFile(), utf8);

    EXPECT_EQ(Column(d[u"SysVersions"], u"FileVersion"), std::vector<std::u16string>{u"3"});
    EXPECT_EQ(Column(d[u"SysVersions"], u"Edition"), std::vector<std::u16string>{u"PPC"});

    // Contexts 2 and 3; the relation into context 1 (not exported) stays home.
    EXPECT_EQ(Column(d[u"Places"], u"PlaceID"), (std::vector<std::u16string>{u"2", u"3"}));
    // A stored -999 is written as a number with six decimals, while a null coordinate becomes an
    // empty field.
    EXPECT_EQ(Column(d[u"Places"], u"Latitude"), (std::vector<std::u16string>{u"-999.000000", u""}));
    EXPECT_EQ(Column(d[u"Places"], u"Note"), (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(d[u"Places"].columns.back(), u"Note");
    // The parent decides whether a relation goes out: 1 to 2 is written although context 1 itself
    // is unchanged, and 3 to 1 is not.
    EXPECT_EQ(Column(d[u"PlaceRelations"], u"PlaceUID"), (std::vector<std::u16string>{kU1, kU2}));
    EXPECT_EQ(Column(d[u"PlaceRelations"], u"ParentPlaceUID"), (std::vector<std::u16string>{kU2, kU3}));
    EXPECT_EQ(Column(d[u"Places.Deleted"], u"PlaceUID"), std::vector<std::u16string>{u"{D3}"});

    EXPECT_EQ(Column(d[u"Flags"], u"Caption"), std::vector<std::u16string>{u"Blue, dark"});
    EXPECT_EQ(Column(d[u"Flags"], u"Icon"), std::vector<std::u16string>{u"FF00EF"});  // complemented
    EXPECT_EQ(Column(d[u"Flags.Deleted"], u"FlagUID"), std::vector<std::u16string>{u"{D4}"});

    // To-do items 2, 3 and 4; 4 was given a UID on the way.
    const SectionRows& todo = d[u"TodoItems"];
    EXPECT_EQ(Column(todo, u"TodoItemID"), (std::vector<std::u16string>{u"2", u"3", u"4"}));
    std::string newUid = Value("select UID from TodoItems where TodoItemID = 4");
    // A UID has 36 characters and two braces, 38 in all.
    EXPECT_EQ(newUid.size(), 38u);
    EXPECT_EQ(Column(todo, u"UID")[2], platform::Utf8ToUtf16(newUid));
    EXPECT_EQ(uids, utf8);  // the second run finds the UID in place
    // The parent of item 2 has stamp 4 and isn't exported, yet its UID is still looked up and
    // written.
    EXPECT_EQ(Column(todo, u"ParentUID"),
              (std::vector<std::u16string>{kU1, u"", u"{33333333-3333-3333-3333-333333333333}"}));
    EXPECT_EQ(Column(todo, u"Caption")[0], u"Child, with \"quotes\"");
    EXPECT_EQ(Column(todo, u"Note")[0], u"line1\nline2");
    // Flag 1 is below the stamp as well, but the item still names it. Flag numbers -1 and 0 both
    // give an empty field.
    EXPECT_EQ(Column(todo, u"FlagUID"), (std::vector<std::u16string>{kU1, u"", u""}));
    // The day number 40527.354166664 is 15 December 2010 at 08:30, as 0.354166 of a day is 8.5
    // hours. A zero date stays a plain number.
    EXPECT_EQ(Column(todo, u"CompletionDateTime"),
              (std::vector<std::u16string>{u"2010-12-15T08:30:00", u"0.000000000", u"0.000000000"}));
    EXPECT_EQ(Column(todo, u"DueDateTime")[1], u"2011-02-26T06:00:00");
    // Reminder times stay day numbers in the same row where completion and due dates are written
    // as date text.
    EXPECT_EQ(Column(todo, u"Reminder"), (std::vector<std::u16string>{u"40528.500000000", u"", u""}));
    EXPECT_EQ(Column(todo, u"AutoAlertDelta")[0], u"0.250000000");
    EXPECT_EQ(Column(todo, u"Email")[0], u"a@b.c");
    EXPECT_EQ(Column(todo, u"ccUseCustomColorCoding"), (std::vector<std::u16string>{u"1", u"0", u"0"}));
    EXPECT_EQ(Column(todo, u"ccFont"), (std::vector<std::u16string>{u"Tahoma, bold", u"", u""}));
    // Every row has as many fields as the column line has names.
    for (const auto& row : todo.rows) EXPECT_EQ(row.size(), todo.columns.size());
    EXPECT_EQ(todo.columns.back(), u"PPCAudioFile");

    // The item decides here: 2 has changed, so its link goes out although context 1 hasn't. The
    // link of item 1 stays back because of its stamp, and that of item 3 because place 9 is
    // missing.
    EXPECT_EQ(Column(d[u"TodoItemPlaces"], u"TodoItemUID"), std::vector<std::u16string>{kU2});
    EXPECT_EQ(Column(d[u"TodoItemPlaces"], u"PlaceUID"), std::vector<std::u16string>{kU1});
    // The dependent task decides in the same way: 3 on 1 is written since 3 has changed, and 1 on
    // 3 is not.
    EXPECT_EQ(Column(d[u"TodoItems.Dependency"], u"TaskUID"),
              std::vector<std::u16string>{u"{33333333-3333-3333-3333-333333333333}"});
    EXPECT_EQ(Column(d[u"TodoItems.Dependency"], u"DependencyUID"), std::vector<std::u16string>{kU1});
    EXPECT_EQ(Column(d[u"TodoItems.Deleted"], u"TodoItemUID"), std::vector<std::u16string>{u"{D2}"});

    EXPECT_FALSE(d[u"Config"].present);  // CFGVER 9 is not newer than 10
    EXPECT_EQ(Column(d[u"TodoView.ManualOrdering.Starred"], u"UID"), std::vector<std::u16string>{kU2});
    EXPECT_EQ(Column(d[u"TodoView.ManualOrdering.Starred"], u"ItemIndex"), std::vector<std::u16string>{u"7"});

    // The file's counter (NEXTVER 30) is above every record.
    EXPECT_EQ(maxVersion, 29);
    // 2 + 1 + 2 contexts, 1 + 1 flags, 3 + 1 + 1 + 1 to-dos, 1 starred.
    EXPECT_EQ(total_, 14);
  }
}

TEST_F(SyncSQLiteTest, ASavedTaskCarriesTheLeadTimeOfItsTwoDates) {
  constexpr DATE kDue = 46374.5;  // 2026-12-18 12:00
  // Marks a date the case leaves unset; it is never passed to the task.
  constexpr DATE kNone = -1.0;
  const struct {
    const char16_t* uid;
    DATE due, start;
    const char16_t* lead;  // the LeadTime field
  } cases[] = {
      {kU1, kDue, kNone, u""},  // not the whole due date
      {kU2, kDue, kDue - 2.25, u"2.250000000"},
      {kU3, kNone, kDue, u""},
  };
  for (const auto& c : cases) {
    CTodoItem task;
    task.SetUID(c.uid);
    if (c.due != kNone) task.SetDueDateTime(COleDateTime(c.due));
    if (c.start != kNone) task.SetStartDateTime(COleDateTime(c.start));
    LONGLONG version = 0;
    // Without a stamp above 0 the tasks wouldn't count as changed in the export below.
    ASSERT_EQ(store_.GetNextVersion(&version), S_OK);
    task.SetVer(version);
    ASSERT_EQ(store_.SaveTodoItem(&task, FALSE), S_OK);
  }
  LONGLONG maxVersion = 0;
  BOOL uids = FALSE;
  ASSERT_TRUE(Extract(0, &maxVersion, &uids));
  const SectionRows todos = ReadDataset(OutFile(), true)[u"TodoItems"];
  ASSERT_EQ(todos.rows.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.uid));
    // Found by UID, so the test doesn't depend on the order of the rows.
    auto row = std::find_if(todos.rows.begin(), todos.rows.end(), [&](const auto& r) { return r.at(u"UID") == c.uid; });
    ASSERT_NE(row, todos.rows.end());
    // The lead time is due minus start in days, 2.25 in the second case, and stays empty when
    // either date is missing.
    EXPECT_EQ(row->at(u"LeadTime"), c.lead);
  }
}

TEST_F(SyncSQLiteTest, AWholeFileExportListsEveryRecordWithAStamp) {
  PutSampleRows();
  LONGLONG maxVersion = 0;
  ASSERT_TRUE(Extract(0, &maxVersion, nullptr));
  auto d = ReadDataset(OutFile(), true);
  EXPECT_EQ(d[u"Places"].rows.size(), 3u);
  EXPECT_EQ(Column(d[u"Places"], u"Note")[0], u"Home, sweet \"home\"");
  EXPECT_EQ(Column(d[u"Places"], u"Latitude")[0], u"1.500000");
  EXPECT_EQ(Column(d[u"Places"], u"OpenHours")[0].substr(0, 4), u"0FFF");  // complemented
  // Complementing works digit by digit, F000 to 0FFF, and so keeps the length of 168.
  EXPECT_EQ(Column(d[u"Places"], u"OpenHours")[0].size(), 168u);
  EXPECT_EQ(d[u"PlaceRelations"].rows.size(), 3u);
  EXPECT_EQ(d[u"Flags"].rows.size(), 2u);
  EXPECT_EQ(d[u"TodoItems"].rows.size(), 4u);
  EXPECT_EQ(d[u"TodoItemPlaces"].rows.size(), 2u);  // the link to a missing context is left out
  EXPECT_EQ(d[u"TodoItems.Dependency"].rows.size(), 2u);
  // {D1} and {D2}; the other two tombstones belong to places and flags.
  EXPECT_EQ(d[u"TodoItems.Deleted"].rows.size(), 2u);
  EXPECT_EQ(d[u"Config"].rows.size(), 9u);  // no project texts stored
  // Both rows of view 1 are above stamp 0, and the row of view 2 is still left out.
  EXPECT_EQ(d[u"TodoView.ManualOrdering.Starred"].rows.size(), 2u);
}

TEST_F(SyncSQLiteTest, AnExportWithoutChangesWritesTheAlwaysPresentSections) {
  PutSampleRows();
  LONGLONG maxVersion = 0;
  ASSERT_TRUE(Extract(100, &maxVersion, nullptr));
  // The counter gives 29 here, but the reported maximum must not fall below the stamp the caller
  // passed in.
  EXPECT_EQ(maxVersion, 100);
  EXPECT_EQ(total_, 0);
  std::u16string text = LoadText(OutFile(), true);
  // One unbroken text checks three things at once: the order of the sections, the column names,
  // and that no row stands between one section and the next.
  size_t places = text.find(u"[Places]\r\nPlaceID,Caption,NoteID,HideFromTodo,HideFromItemProps,OpenHours,UID,Ver,"
                            u"Latitude,Longitude,Radius,Note\r\n[Places.Deleted]\r\nPlaceUID\r\n[Flags]\r\n"
                            u"FlagID,Caption,HideInSelector,Index,Shortcut,Icon,UID,Ver\r\n[Flags.Deleted]\r\n"
                            u"FlagUID\r\n[TodoItems]\r\nTodoItemID,ParentItemID,");
  EXPECT_NE(places, std::u16string::npos) << Utf8Of(text);
  EXPECT_NE(text.find(u",ParentUID,Note,FlagUID,Reminder,NextAlert,"), std::u16string::npos);
  EXPECT_NE(text.find(u"PPCAudioFile\r\n[TodoItems.Deleted]\r\nTodoItemUID\r\n"
                      u"[TodoView.ManualOrdering.Starred]\r\nUID,ItemIndex\r\n"),
            std::u16string::npos);
  // These sections are left out altogether when they have nothing to say, unlike the ones above,
  // which keep their column lines.
  for (const char16_t* absent : {u"[PlaceRelations]", u"[TodoItemPlaces]", u"[TodoItems.Dependency]", u"[Config]"}) {
    EXPECT_EQ(text.find(absent), std::u16string::npos) << Utf8Of(absent);
  }
}

TEST_F(SyncSQLiteTest, AnItemWithoutReminderHasTwelveCommasForItsThirteenFields) {
  Exec("insert into TodoItems (TodoItemID, ParentItemID, Caption, UID, Ver, NoteID, FlagID) "
       "values (1, null, 'x', '{A}', 5, -1, 0)");
  ASSERT_TRUE(Extract(0, nullptr, nullptr));
  std::u16string text = LoadText(OutFile(), true);
  // Looks for a line that begins with the item's ID 1, so the column line can't match.
  size_t row = text.find(u"\r\n1,");
  ASSERT_NE(row, std::u16string::npos);
  // The 2 skips the line break that was part of the match; the line then ends before the next
  // break.
  std::u16string line = text.substr(row + 2, text.find(u"\r\n", row + 2) - row - 2);
  // ccUseCustomColorCoding 0 and 20 empty colour fields, empty ParentUID,
  // Note and FlagUID, then twelve commas for the thirteen reminder fields.
  EXPECT_TRUE(line.ends_with(u"0" + std::u16string(20 + 3 + 1 + 12, u','))) << Utf8Of(line);
  auto d = ReadDataset(OutFile(), true);
  const SectionRows& todo = d[u"TodoItems"];
  ASSERT_EQ(todo.rows.size(), 1u);
  // The 36 commas after the 0 make 36 empty fields, 20 for colours, 3 for the looked-up texts and
  // 13 for the reminder. One comma fewer would leave the row a field short of its columns.
  EXPECT_EQ(todo.rows[0].size(), todo.columns.size());
}

TEST_F(SyncSQLiteTest, TheDumpListsEveryTableAndEveryRow) {
  PutSampleRows();
  CDiffExtractor extractor(member_.get(), output_.c_str(), nullptr);
  ASSERT_TRUE(extractor.DumpDatabase());
  std::u16string text = LoadText(OutFile(), true);
  EXPECT_EQ(text.find(u"[SysVersions]"), std::u16string::npos);
  const char16_t* order[] = {u"[Places]",       u"[PlaceRelations]", u"[TodoItems]", u"[TodoItemPlaces]",
                             u"[DeletedItems]", u"[Settings]",       u"[Reminders]", u"[Flags]",
                             u"[ColorCoding]",  u"[ViewIndexes]",    u"[InetSync]"};
  size_t at = 0;
  for (const char16_t* section : order) {
    // Starting from the previous match makes this a check of the order too: a section that comes
    // too early in the file isn't found.
    size_t found = text.find(section, at);
    EXPECT_NE(found, std::u16string::npos) << Utf8Of(section);
    at = found;
  }
  auto d = ReadDataset(OutFile(), true);
  EXPECT_EQ(d[u"Places"].rows.size(), 3u);
  EXPECT_EQ(d[u"TodoItems"].rows.size(), 4u);
  EXPECT_EQ(d[u"TodoItemPlaces"].rows.size(), 3u);  // IDs as the store has them, no filtering
  EXPECT_EQ(d[u"DeletedItems"].rows.size(), 4u);
  EXPECT_EQ(d[u"Reminders"].rows.size(), 1u);
  EXPECT_EQ(d[u"ViewIndexes"].rows.size(), 3u);
  // Nothing was put into this table, so its section shows that the dump names empty tables as
  // well.
  EXPECT_TRUE(d[u"InetSync"].present);
  // The dump keeps dates as day numbers, where the export writes some of them as date text.
  EXPECT_EQ(Column(d[u"DeletedItems"], u"DeleteDate")[0], u"40000.000000000");
  EXPECT_EQ(Column(d[u"TodoItems"], u"CreatedDate")[0], u"40527.500000000");  // dates as numbers
  // Icons are complemented here just as in the export: 00FF10 becomes FF00EF.
  EXPECT_EQ(Column(d[u"Flags"], u"Icon")[1], u"FF00EF");
  EXPECT_EQ(d[u"Settings"].columns, (std::vector<std::u16string>{u"PropName", u"PropValue"}));
}

TEST_F(SyncSQLiteTest, TheExtractorRepairsALowVersionCounterAndPurgesOldTombstones) {
  PutSampleRows();
  DATE now = COleDateTime::GetCurrentTime();
  std::string old, recent;
  // The dates go into the SQL text as plain day numbers, one 100 days back and one 10 days back.
  platform::FormatAppend(old, "%.6f", now - 100.0);
  platform::FormatAppend(recent, "%.6f", now - 10.0);
  Exec("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('{OLD}', 1, " + old +
       ", 1), ('{NEW}', 1, " + recent + ", 1)");
  // Puts the counter below stamps already in use, the highest being 20, so that without a repair
  // the next stamps would repeat old ones.
  Exec("update VorbelSys set PropValue = '5' where PropName = 'NEXTVER'");
  // PutSampleRows recorded a recent purge; without removing it the extractor would leave the old
  // tombstones alone.
  Exec("delete from VorbelSys where PropName = 'LASTPURGE'");
  store_.LoadNextVersion();

  LONGLONG maxVersion = 0;
  ASSERT_TRUE(Extract(0, &maxVersion, nullptr));
  // The repaired counter is 21, one above the highest record, and the maximum is again one less
  // than that.
  EXPECT_EQ(maxVersion, 20);
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'NEXTVER'"), "21");
  // The store that shares the connection hands out a stamp above every record.
  LONGLONG next = 0;
  ASSERT_EQ(store_.GetNextVersion(&next), S_OK);
  EXPECT_EQ(next, 21);

  // The cut-off lies between the two ages: the tombstone of 100 days is gone and the one of 10
  // days stays.
  EXPECT_EQ(Value("select count(*) from DeletedItems where UID = '{OLD}'"), "0");
  EXPECT_EQ(Value("select count(*) from DeletedItems where UID = '{NEW}'"), "1");
  EXPECT_EQ(Value("select count(*) from DeletedItems"), "1");  // the 40000 ones were older too
  EXPECT_NE(Value("select PropValue from VorbelSys where PropName = 'LASTPURGE'"), "<none>");
  EXPECT_NE(Value("select PropValue from VorbelSys where PropName = 'LASTSYNCR'"), "<none>");

  // Within a day nothing more is purged.
  Exec("insert into DeletedItems (UID, ObjectType, DeleteDate, Ver) values ('{OLD2}', 1, " + old + ", 1)");
  // The first run has just stored a purge date, so this one skips the purge and the equally old
  // {OLD2} survives.
  ASSERT_TRUE(Extract(0, &maxVersion, nullptr));
  EXPECT_EQ(Value("select count(*) from DeletedItems where UID = '{OLD2}'"), "1");
}

TEST_F(SyncSQLiteTest, StampsNeverRepeatAcrossTheStoreAndItsSyncProvider) {
  // Null, 0 and -5 are three ways to have no parent, so a move from parent 0 has to pick up items
  // 1, 2 and 3.
  Exec("insert into TodoItems (TodoItemID, ParentItemID, Caption, UID, Ver) values "
       "(1, null, 'a', '{A}', 1), (2, 0, 'b', '{B}', 1), (3, -5, 'c', '{C}', 1), (4, 1, 'd', '{D}', 1)");
  store_.InitCounters();
  std::set<LONGLONG> seen;
  // Inserting into the set fails for a number that is already there, so a stamp handed out twice
  // shows up at once, whichever provider gave it.
  auto take = [&](CDataProvider* p) {
    LONGLONG v = 0;
    EXPECT_EQ(p->GetNextVersion(&v), S_OK);
    EXPECT_TRUE(seen.insert(v).second) << "stamp " << v << " handed out twice";
  };
  for (int i = 0; i < 5; ++i) {
    take(&store_);
    take(member_.get());
    // Moving children takes a stamp of its own through the member.
    auto* sync = member_.get();
    // Even rounds move the top-level items under 99 and odd rounds move them back with -1, so each
    // round finds children to move and has to take a stamp.
    ASSERT_EQ(sync->MoveChildTodoItems(i % 2 == 0 ? 0 : 99, i % 2 == 0 ? 99 : -1), S_OK);
    // The moved items carry the newest stamp, so the highest one in the table is the one this move
    // took.
    LONGLONG moved = std::stoll(Value("select max(Ver) from TodoItems"));
    EXPECT_TRUE(seen.insert(moved).second) << "stamp " << moved << " handed out twice";
  }
  // The stored counter matches what both hand out next.
  LONGLONG next = 0;
  store_.GetNextVersion(&next);
  // No stamp may be skipped or lost between the two: the next is one above the highest seen, and
  // taking it leaves the stored counter one higher again.
  EXPECT_EQ(next, *seen.rbegin() + 1);
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'NEXTVER'"), std::to_string(next + 1));
}

TEST_F(SyncSQLiteTest, MovingChildrenCountingAndEmptiness) {
  Exec("insert into TodoItems (TodoItemID, ParentItemID, Caption, UID, Ver) values "
       "(1, null, 'a', '{A}', 1), (2, 0, 'b', '{B}', 1), (3, -5, 'c', '{C}', 1), (4, 1, 'd', '{D}', 1), "
       "(5, 7, 'e', '{E}', 9)");
  store_.InitCounters();
  auto* sync = member_.get();
  // The answer comes back as a number in the HRESULT, 1 for empty and 0 for not, and both pass as
  // success; callers have to compare the value. Item 1 is not empty because item 4 is its child.
  EXPECT_EQ(sync->IsTodoItemEmpty(4), 1);
  EXPECT_EQ(sync->IsTodoItemEmpty(1), 0);
  ASSERT_EQ(sync->MoveChildTodoItems(0, 7), S_OK);
  // Items 1, 2 and 3 join item 5, which was under 7 from the start.
  EXPECT_EQ(Value("select count(*) from TodoItems where ParentItemID = 7"), "4");
  // One move takes one stamp and puts it on all the items it moves.
  EXPECT_EQ(Value("select count(distinct Ver) from TodoItems where TodoItemID in (1, 2, 3)"), "1");
  EXPECT_EQ(sync->MoveChildTodoItems(42, 1), S_OK);  // no children: nothing happens
  LONG todo = -1, places = -1, flags = -1, views = -1, deleted = -1;
  ASSERT_EQ(sync->GetModifiedCount(8, &todo, &places, &flags, &views, &deleted), S_OK);
  // Item 5 with stamp 9 and the three moved items with their new stamp are above 8; item 4 still
  // has 1.
  EXPECT_EQ(todo, 4);
  EXPECT_EQ(places, 0);
  // Each count may be null when the caller doesn't want it.
  EXPECT_EQ(sync->GetModifiedCount(0, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);

  CUIDMap uids;
  ASSERT_EQ(sync->GetTodoItemUIDs(&uids), S_OK);
  EXPECT_EQ(uids.GetCount(), 5);
  // The UID was stored as {C}, so the lookup ignores case.
  EXPECT_EQ(uids.GetID(u"{c}"), 3);
  CIntList reminders;
  ASSERT_EQ(sync->GetTodoItemIDsWithReminders(&reminders), S_OK);
  EXPECT_EQ(reminders.GetCount(), 0);
}

TEST_F(SyncSQLiteTest, TheDeviceBuildOpensTheFileItselfUnderTheLock) {
  PutSampleRows();
  member_.reset();
  // Member and store are gone before the extractor starts, so it has to open the file from its
  // path alone.
  store_.Close();
  CDiffExtractor extractor(Path(), output_.c_str(), nullptr);
  LONGLONG maxVersion = 0;
  ASSERT_TRUE(extractor.GetModified(10, &maxVersion, nullptr, TRUE, 0));
  EXPECT_EQ(maxVersion, 29);
  auto d = ReadDataset(OutFile(), true);
  EXPECT_EQ(d[u"TodoItems"].rows.size(), 3u);
  HANDLE lock = nullptr;
  // The extractor is still in scope here, so the lock must have been released by GetModified and
  // not by the destructor.
  EXPECT_TRUE(CDataProvider::TryAcquireLock(1, Path(), &lock));
  CDataProvider::ReleaseLock(lock);
}

TEST_F(SyncSQLiteTest, AFreshMemberWithoutConnectionOpensLikeAStore) {
  PutSampleRows();
  // The second flag asks for SQLite. This member has no store behind it, so it opens its own
  // connection, while `store_` still has the same file open.
  CSyncDataProvider* own = CSyncDataProvider::CreateSyncDataProvider(FALSE, TRUE, FALSE);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->OpenWithoutCheck(Path(), u"", u"", -1, TRUE), S_OK);
  LONG todo = 0;
  EXPECT_EQ(own->GetModifiedCount(10, &todo, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Items 2, 3 and 4, with stamps 11, 14 and 16.
  EXPECT_EQ(todo, 3);
  own->Close();
  delete own;
  // The shared connection is still usable after the borrowing member is gone.
  member_.reset();
  EXPECT_EQ(Value("select count(*) from TodoItems"), "4");
}

TEST_F(SyncSQLiteTest, UpperCaseTypeNamesStillBuildTheSQLiteMember) {
  // A real SQLite store in all but its reported type name, so the name comparison is what this
  // test checks.
  class Shouting : public CSQLiteDataProvider {
   public:
    LPCTSTR GetProviderName() override { return u"SQLITE3"; }
  };
  Shouting store;
  ASSERT_EQ(store.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
  std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(&store, FALSE));
  ASSERT_NE(member, nullptr);
  // The factory returns the base type; the cast shows which class it really built.
  EXPECT_NE(dynamic_cast<CSyncSQLiteDataProvider*>(member.get()), nullptr);
  // Released before the store closes, for the member borrows its connection.
  member.reset();
  store.Close();
}

}  // namespace
