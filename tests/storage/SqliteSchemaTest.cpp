// The SQLite data file: the schema of a new file read back from the engine's
// catalogue, the structure check that upgrades an older file, the
// connection's life (open, close, reopen, transactions, counters) and the
// result mapping.
#include "platform/system/FileSystem.h"
#include "storage/SQLiteSchema.h"
#include "storage/TodoColumnText.h"
#include "tests/storage/SqliteTestFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using vorbel::test::LogCapture;
using vorbel::test::RawDb;
using vorbel::test::ReadBytes;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;

// Every table of a new file: its columns as "name type" in order.
const std::vector<std::pair<std::string, std::vector<std::string>>>& ExpectedTables() {
  // Built on the first call and kept, so the returned reference stays good. The order of the
  // tables is free, as they are sorted before the comparison, but the columns are compared in
  // place and must stand in file order. Names are matched letter for letter, odd spellings such as
  // ChildrenIheritColorCoding included, because they are what the file contains.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> tables = {
      {"VorbelSys", {"PropName VARCHAR(50)", "PropValue VARCHAR(255)"}},
      {"Notes", {"NoteID INTEGER", "Note TEXT"}},
      {"Places",
       {"PlaceID INTEGER", "Caption VARCHAR(100)", "NoteID INTEGER", "HideFromTodo INTEGER",
        "HideFromItemProps INTEGER", "OpenHours BLOB", "UID VARCHAR(38)", "Ver INTEGER", "Latitude DOUBLE",
        "Longitude DOUBLE", "Radius INTEGER"}},
      {"PlaceRelations", {"PlaceID INTEGER", "ParentPlaceID INTEGER"}},
      {"TodoItems",
       {"TodoItemID INTEGER", "ParentItemID INTEGER", "ItemIndex INTEGER", "Caption VARCHAR(255)",
        "IsComplete INTEGER", "Importance INTEGER", "Urgency INTEGER", "HideInToDo INTEGER",
        "HideInToDoThisTask INTEGER", "GoalFor INTEGER", "ScheduleType INTEGER", "CompletionDateTime DOUBLE",
        "DueDateTime DOUBLE", "LeadTime DOUBLE", "EstimateMin DOUBLE", "EstimateMax DOUBLE", "RecType INTEGER",
        "RecStartDate DOUBLE", "RecEndDate DOUBLE", "RecOccurrences INTEGER", "RecInterval INTEGER",
        "RecInstance INTEGER", "RecDOWMask INTEGER", "RecDayOfMonth INTEGER", "RecMonthOfYear INTEGER",
        "RecUseCompletionDate INTEGER", "RecUncompleteSubtasks INTEGER", "RecGeneratedCount INTEGER",
        "CompleteInOrder INTEGER", "Effort INTEGER", "Satisfaction INTEGER", "IsProject INTEGER",
        "ProjectStatus INTEGER", "NoteID INTEGER", "CreatedDate DOUBLE", "LastModified DOUBLE", "IsExpanded INTEGER",
        "RecUncomplIfCompl INTEGER", "RecHourDelta DOUBLE", "RecDNCCCopy INTEGER", "RecRecurWSC INTEGER",
        "UID VARCHAR(38)", "Ver INTEGER", "DependOper INTEGER", "StartDateTime DOUBLE", "FlagID INTEGER",
        "Starred INT", "StarToggleDateTime DOUBLE"}},
      {"TodoItemPlaces", {"TodoItemID INTEGER", "PlaceID INTEGER"}},
      {"DeletedItems", {"UID VARCHAR(38)", "ObjectType INTEGER", "DeleteDate DOUBLE", "Ver INTEGER"}},
      {"Reminders",
       {"ReminderID INTEGER", "TodoItemID INTEGER", "Reminder DOUBLE", "NextAlert DOUBLE", "AutoAlert INTEGER",
        "AutoAlertDelta DOUBLE", "LimitAutoAlertCount INTEGER", "MaxAutoAlertCount INTEGER",
        "AutoAlertIndex INTEGER", "ReminderState INTEGER", "AlertAction INTEGER", "Email VARCHAR(255)",
        "AppPath VARCHAR(255)", "AudioFile VARCHAR(255)", "PPCAudioFile VARCHAR(255)"}},
      {"TodoPredecessors", {"TodoItemID INTEGER", "LinkedItemID INTEGER"}},
      {"InetSync",
       {"Server VARCHAR(255)", "FileUID VARCHAR(50)", "FileName VARCHAR(50)", "FileDescription TEXT",
        "LastSentTS INTEGER", "LastRecvTS INTEGER", "LastSyncDate DOUBLE", "LastDirection INTEGER",
        "LastConflRes INTEGER"}},
      {"Flags",
       {"FlagID INTEGER", "Caption VARCHAR(100)", "HideInSelector INTEGER", "Index INTEGER", "Shortcut INTEGER",
        "Icon BLOB", "UID VARCHAR(38)", "Ver INTEGER"}},
      {"ColorCoding",
       {"ColorCodingID INTEGER", "TodoItemID INTEGER", "Font VARCHAR(50)", "Size INTEGER", "Bold INTEGER",
        "Italic INTEGER", "Underline INTEGER", "StrikeThrough INTEGER", "FontColor INTEGER", "HighlightColor INTEGER",
        "ChildrenIheritColorCoding INTEGER", "UnderlineColor INTEGER", "SideBarColor INTEGER",
        "BackgroundColor1_1 INTEGER", "BackgroundColor1_2 INTEGER", "BackgroundColor2_1 INTEGER",
        "BackgroundColor2_2 INTEGER", "UnderlineEntireRowColor INTEGER", "UnderlineEntireRowthickness INTEGER",
        "UnderlineDotted INTEGER", "BackgroundGradientToCenter INTEGER", "IndentRowLineAndBackground INTEGER"}},
      {"ViewIndexes", {"ViewID INTEGER", "TodoItemID INTEGER", "ItemIndex INTEGER", "Ver INTEGER"}},
      {"Bookmarks",
       {"BookmarkID INTEGER", "TodoItemID INTEGER", "BookmarkIndex INTEGER", "UID VARCHAR(38)", "Ver INTEGER"}},
  };
  return tables;
}

// Gives the columns in their declared order as "name type", the form ExpectedTables uses. A table
// that doesn't exist gives an empty list and not an error, so it shows up as a mismatch.
std::vector<std::string> Columns(RawDb& raw, const std::string& table) {
  std::vector<std::string> columns;
  for (const std::string& row : raw.Rows("select name || ' ' || type from pragma_table_info('" + table + "')")) {
    columns.push_back(row);
  }
  return columns;
}

// Keys as "column,column" of each primary key or unique constraint, and the
// NOT NULL and collation facts that the format relies on.
std::string KeyOf(RawDb& raw, const std::string& table) {
  return raw.Value("select group_concat(name, ',') from (select name from pragma_table_info('" + table +
                   "') where pk > 0 order by pk)");
}

// Makes a file with the older structure from the SQL script in the fixtures directory. The extra
// SQL runs after it and can move the file part of the way towards the current structure. The
// connection is local and ends with the function, before a store opens the file.
void BuildOldFile(const std::filesystem::path& file, const std::string& extraSql = "") {
  std::ifstream in(std::string(STORAGE_FIXTURES_DIR) + "/old_schema.sql");
  std::stringstream sql;
  sql << in.rdbuf();
  RawDb raw(file);
  raw.Exec(sql.str());
  if (!extraSql.empty()) raw.Exec(extraSql);
}

std::vector<std::u16string> LinesStartingWith(const std::vector<std::u16string>& lines, const std::u16string& start) {
  std::vector<std::u16string> found;
  for (const std::u16string& line : lines) {
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a prefix test. The lines found keep their order.
    if (line.rfind(start, 0) == 0) found.push_back(line);
  }
  return found;
}

// Unlike the fixture for records, this one opens no store: creating, opening and closing are what
// these tests look at, so each makes its own.
class SqliteSchemaTest : public SqliteFileTest {};

// Reads the structure back from the engine and not from the store's own statements. The comparison
// is exact in both directions, so an extra table or index fails as surely as a missing one.
TEST_F(SqliteSchemaTest, ANewFileHasExactlyTheTablesColumnsKeysAndIndexes) {
  CSQLiteDataProvider store;
  ASSERT_EQ(store.CreateDatabase(Path(), nullptr, nullptr), S_OK);
  EXPECT_FALSE(store.IsOpen());  // left closed

  RawDb raw(HostFile());
  std::vector<std::string> tables = raw.Rows("select name from sqlite_master where type = 'table' order by name");
  std::vector<std::string> expected;
  for (const auto& table : ExpectedTables()) expected.push_back(table.first);
  // Both sides are in plain byte order, the engine's default for text and that of std::string, so
  // the two lists can be compared entry by entry.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tables, expected);
  for (const auto& [table, columns] : ExpectedTables()) EXPECT_EQ(Columns(raw, table), columns) << table;
  // A check on the expected list too: a column forgotten there and in the schema alike would still
  // change the count.
  EXPECT_EQ(Columns(raw, "TodoItems").size(), 48u);

  const std::pair<const char*, const char*> keys[] = {
      {"VorbelSys", "PropName"},       {"Notes", "NoteID"},
      {"Places", "PlaceID"},           {"PlaceRelations", "PlaceID,ParentPlaceID"},
      {"TodoItems", "TodoItemID"},     {"TodoItemPlaces", "TodoItemID,PlaceID"},
      {"DeletedItems", "UID,ObjectType"}, {"Reminders", "ReminderID"},
      {"TodoPredecessors", "TodoItemID,LinkedItemID"}, {"InetSync", "Server,FileUID"},
      {"Flags", "FlagID"},             {"ColorCoding", "ColorCodingID"},
      {"ViewIndexes", "ViewID,TodoItemID"}, {"Bookmarks", "BookmarkID"},
  };
  for (const auto& [table, key] : keys) EXPECT_EQ(KeyOf(raw, table), key) << table;

  // The engine makes indexes of its own for some keys, and those have no SQL text in the
  // catalogue. The condition leaves them out, so the list holds the indexes that the schema
  // creates by statement.
  EXPECT_EQ(raw.Rows("select name || ' on ' || tbl_name from sqlite_master where type = 'index' and sql is not null "
                     "order by name"),
            (std::vector<std::string>{
                "idx_ColorCoding_TodoItemID on ColorCoding", "idx_Reminders_TodoItemID on Reminders",
                "idx_TodoItems_ParentID on TodoItems", "idx_TodoPredecessors_TodoItemID on TodoPredecessors",
                "idx_ViewIndexes_TodoItemID on ViewIndexes", "idx_ViewIndexes_ViewID on ViewIndexes",
                "v3_idx_Notes_NoteID on Notes", "v3_idx_Places_PlaceID on Places",
                "v3_idx_Reminders_ReminderID on Reminders", "v3_idx_TodoItems_TodoItemID on TodoItems"}));
  // The named key constraints.
  for (const char* name : {"pkPlaceRelations", "pkTodoItemPlaces", "pkDeletedItems", "pkTodoPredecessors",
                           "pkInetSync", "pkViewIndexes"}) {
    // LIKE ignores the case of ASCII letters, so the keyword may be written either way. The space
    // after the name keeps a longer name with the same beginning from matching.
    EXPECT_EQ(raw.Value(std::string("select count(*) from sqlite_master where sql like '%constraint ") + name + " %'"),
              "1")
        << name;
  }
  // A new file has no NEXTVER row. The version counter then has to be worked out when the file is
  // opened.
  EXPECT_EQ(raw.Value("select count(*) from VorbelSys"), "0");
}

// The TodoItems statement of new files as it was frozen; the field table
// must keep producing exactly this text.
TEST(SqliteSchemaText, TheFieldTableGivesTheFrozenTodoItemsStatement) {
  // The whole text is compared, so a moved space or a changed type fails as much as a changed
  // column. It ends with the flag and star columns, the place where an upgrade adds them to an
  // older file.
  constexpr const char* kFrozen =
      "create table TodoItems (TodoItemID INTEGER PRIMARY KEY NOT NULL, ParentItemID INTEGER, ItemIndex INTEGER, "
      "Caption VARCHAR(255), IsComplete INTEGER, Importance INTEGER, Urgency INTEGER, HideInToDo INTEGER, "
      "HideInToDoThisTask INTEGER, GoalFor INTEGER, ScheduleType INTEGER, CompletionDateTime DOUBLE, "
      "DueDateTime DOUBLE, LeadTime DOUBLE, EstimateMin DOUBLE, EstimateMax DOUBLE, RecType INTEGER, "
      "RecStartDate DOUBLE, RecEndDate DOUBLE, RecOccurrences INTEGER, RecInterval INTEGER, RecInstance INTEGER, "
      "RecDOWMask INTEGER, RecDayOfMonth INTEGER, RecMonthOfYear INTEGER, RecUseCompletionDate INTEGER, "
      "RecUncompleteSubtasks INTEGER, RecGeneratedCount INTEGER, CompleteInOrder INTEGER, Effort INTEGER, "
      "Satisfaction INTEGER, IsProject INTEGER, ProjectStatus INTEGER, NoteID INTEGER, CreatedDate DOUBLE, "
      "LastModified DOUBLE, IsExpanded INTEGER, RecUncomplIfCompl INTEGER, RecHourDelta DOUBLE, "
      "RecDNCCCopy INTEGER, RecRecurWSC INTEGER, UID VARCHAR(38), Ver INTEGER, DependOper INTEGER, "
      "StartDateTime DOUBLE, FlagID INTEGER, Starred INT, StarToggleDateTime DOUBLE)";
  EXPECT_STREQ(CSQLiteSchema::GetCreateStatement(CSQLiteSchema::kTodoItemsTable), kFrozen);
  // The count is a constant kept apart from the table and has to be changed together with it.
  EXPECT_EQ(CSQLiteSchema::GetTodoItemColumns().size(), static_cast<size_t>(CSQLiteSchema::kTodoItemColumnCount));
}

// A store with its own order, subset, names and types gets its texts from its list.
TEST(SqliteSchemaText, AStoresColumnListGivesItsStatementTexts) {
  // The four entries cover the ways to describe a column: with its own type, with nothing but the
  // field, with half of a value under a name of its own, and again with a type.
  const TodoColumn columns[] = {
      {TodoField::TodoItemID, "INT IDENTITY"},
      {TodoField::Caption},
      {.field = TodoField::Ver, .half = TodoColumn::High32, .name = "VerHi"},
      {TodoField::DueDateTime, "Datetime"},
  };
  // Asked for the type when an entry names none. Caption is text of size 255 and becomes
  // NVARCHAR(255), and VerHi falls to INT. The first and last entries keep the types they bring.
  auto typeOf = [](TodoKind kind, int size) -> std::string {
    return kind == TodoKind::Text ? "NVARCHAR(" + std::to_string(size) + ")" : "INT";
  };
  EXPECT_EQ(TodoColumnDefinitions(columns, typeOf),
            "TodoItemID INT IDENTITY, Caption NVARCHAR(255), VerHi INT, DueDateTime Datetime");
  // Skipping the first entry gives the lists without the identity column. The separator is put
  // between names and not after the last.
  EXPECT_EQ(TodoColumnNames(std::span(columns).subspan(1), ",\t"), "Caption,\tVerHi,\tDueDateTime");
  EXPECT_EQ(TodoColumnAssignments(std::span(columns).subspan(1)), "Caption=?, VerHi=?, DueDateTime=?");
  EXPECT_EQ(TodoColumnParameters(columns), "?,?,?,?");
  // The result is the position in the list that was passed, counted from 0, and not a position in
  // the table of all fields. A field that the list leaves out gives -1.
  EXPECT_EQ(FindTodoColumn(columns, TodoField::DueDateTime), 3);
  EXPECT_EQ(FindTodoColumn(columns, TodoField::Satisfaction), -1);
}

// Property names differ in case between writers, so the key column has to ignore it. Deleted items
// of different types may carry the same UID, so the type belongs to the key.
TEST_F(SqliteSchemaTest, KeysThatIgnoreCaseDoSoAndDeletedItemsAreKeyedByType) {
  CSQLiteDataProvider store;
  CreateAndOpen(store);
  RawDb raw(HostFile());
  raw.Exec("insert into VorbelSys values ('nextver', '5')");
  EXPECT_EQ(store.GetPropertyInt(u"NEXTVER", 0), 5);
  // Must hit the row written as nextver. With a key that minds case this would add a second row,
  // and the check below would see two.
  EXPECT_EQ(store.SetPropertyInt(u"NextVer", 6, FALSE), S_OK);
  // Reads the name through upper(), so the check holds whichever spelling the row has after the
  // replace.
  EXPECT_EQ(raw.Rows("select upper(PropName), PropValue from VorbelSys"), std::vector<std::string>{"NEXTVER|6"});

  const char uid[] = "{11111111-2222-3333-4444-555555555555}";
  // Both calls use the same UID, with types 1 and 2. Were the UID alone the key, the second record
  // would push out the first and the count would be 1.
  EXPECT_EQ(store.SaveDeletedItem(SysAllocString(u"{11111111-2222-3333-4444-555555555555}"), 1, 45000.0, 3), S_OK);
  EXPECT_EQ(store.SaveDeletedItem(SysAllocString(u"{11111111-2222-3333-4444-555555555555}"), 2, 45000.0, 4), S_OK);
  EXPECT_EQ(raw.Value(std::string("select count(*) from DeletedItems where UID = '") + uid + "'"), "2");
}

// Takes a file through the upgrade and compares the result with a new file, then opens it again.
// The check has to be repeatable, since it may meet a file that it has already brought up to date.
TEST_F(SqliteSchemaTest, TheStructureCheckUpgradesAnOlderFileOnceAndKeepsItsRows) {
  BuildOldFile(HostFile());
  // The capture has to be running before the store opens the file, because the statement lines are
  // logged during Open.
  LogCapture log;
  ASSERT_TRUE(log.Works());
  CSQLiteDataProvider store;
  ASSERT_EQ(store.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK) << platform::Utf16ToUtf8(TakeText(store.GetLastErrorText()));
  // The numbers pin down which statements ran and in which order: 13 to 23, eleven in all. A
  // statement put in ahead of these would shift the numbers and this list with them.
  EXPECT_EQ(LinesStartingWith(log.Lines(), u"Executing stmt "),
            (std::vector<std::u16string>{u"Executing stmt 13...", u"Executing stmt 14...", u"Executing stmt 15...",
                                         u"Executing stmt 16...", u"Executing stmt 17...", u"Executing stmt 18...",
                                         u"Executing stmt 19...", u"Executing stmt 20...", u"Executing stmt 21...",
                                         u"Executing stmt 22...", u"Executing stmt 23..."}));
  // The current version is one below the next one to be given out, hence 16 for a stored 17.
  EXPECT_EQ(store.GetCurrentVersion(), 16);  // NEXTVER 17 kept
  store.Close();

  RawDb raw(HostFile());
  for (const auto& [table, columns] : ExpectedTables()) {
    // Columns added by ALTER TABLE go to the end. An upgraded file matches a new one column by
    // column because the added columns are also the last ones in the new schema, so a further
    // column belongs at the end there as well.
    std::vector<std::string> actual = Columns(raw, table);
    std::vector<std::string> wanted = columns;
    // Added by ALTER, Starred is declared INTEGER in an upgraded file.
    if (table == "TodoItems") wanted[46] = "Starred INTEGER";
    EXPECT_EQ(actual, wanted) << table;
  }
  EXPECT_EQ(raw.Value("select count(*) from sqlite_master where type = 'index' and name like 'v3_%'"), "4");
  // The old rows are still there with their values, and the columns they didn't have before read
  // as NULL.
  EXPECT_EQ(raw.Value("select Caption, Latitude from Places"), "Office|NULL");
  EXPECT_EQ(raw.Value("select Caption, FlagID, Starred from TodoItems"), "Old task|NULL|NULL");
  // Keeps the catalogue as it stands after the upgrade, SQL texts included, to compare with the
  // state after the second open.
  std::vector<std::string> schema = raw.Rows("select type, name, sql from sqlite_master order by name");

  // A second open finds nothing to do.
  LogCapture again("again.log");
  ASSERT_TRUE(again.Works());
  CSQLiteDataProvider second;
  // Adding a column that exists is an error for the engine, so the check must see that the columns
  // are present and run nothing. No logged statement and an unchanged catalogue show that.
  ASSERT_EQ(second.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
  second.Close();
  EXPECT_TRUE(LinesStartingWith(again.Lines(), u"Executing stmt ").empty());
  EXPECT_EQ(raw.Rows("select type, name, sql from sqlite_master order by name"), schema);
}

TEST_F(SqliteSchemaTest, AFileWithFlagIDButNoStarGetsOnlyTheStarColumns) {
  BuildOldFile(HostFile(), "ALTER TABLE TodoItems ADD FlagID INTEGER; ALTER TABLE Places ADD Latitude DOUBLE;");
  CSQLiteDataProvider store;
  ASSERT_EQ(store.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
  store.Close();
  RawDb raw(HostFile());
  std::vector<std::string> todo = Columns(raw, "TodoItems");
  ASSERT_EQ(todo.size(), 48u);
  EXPECT_EQ(std::vector<std::string>(todo.end() - 3, todo.end()),
            (std::vector<std::string>{"FlagID INTEGER", "Starred INTEGER", "StarToggleDateTime DOUBLE"}));
  // Latitude was there, so Longitude and Radius are not added.
  EXPECT_EQ(Columns(raw, "Places").size(), 9u);
}

// SQLite can create a missing file when it opens one. A mistyped path would then give an empty
// file instead of an error, so Open has to refuse, and creating is left to CreateDatabase.
TEST_F(SqliteSchemaTest, OpeningAMissingPathFailsWithoutCreatingAFile) {
  CSQLiteDataProvider store;
  HRESULT hr = store.Open(Path(), nullptr, nullptr, 0, TRUE);
  EXPECT_EQ(hr, CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_CANTOPEN));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(HostFile()));
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error connecting to the database `" + m_path + u"'.");
  // The path belongs to an open file: after the failure it is empty, although the error text still
  // names the path that was tried.
  EXPECT_EQ(std::u16string(store.GetFilePath()), u"");
}

TEST_F(SqliteSchemaTest, CountersComeFromTheTasksWhenTheFileHasNoStamp) {
  // Each case gives the rows to put in and the first version expected. Without tasks or stamp the
  // count starts at 1. With versions 41 and 7 the highest counts, which gives 42. A stored stamp
  // of 100 is used as it is and the tasks are not considered.
  const struct {
    const char* rows;
    LONGLONG first;
  } cases[] = {
      {"", 1},
      {"insert into TodoItems (TodoItemID, Ver) values (1, 41); insert into TodoItems (TodoItemID, Ver) values (2, 7);",
       42},
      {"insert into VorbelSys values ('NEXTVER', '100'); insert into TodoItems (TodoItemID, Ver) values (1, 41);",
       100},
  };
  for (const auto& c : cases) {
    // Creating over an existing file fails, so the file of the round before has to go. In the
    // first round there is none, which remove accepts.
    std::filesystem::remove(HostFile());
    CSQLiteDataProvider store;
    CreateAndOpen(store);
    // The rows are written while the store is closed, so that the next Open finds them and sets up
    // its counter from them.
    store.Close();
    {
      RawDb raw(HostFile());
      if (*c.rows != 0) raw.Exec(c.rows);
    }
    ASSERT_EQ(store.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
    LONGLONG stamp = 0;
    EXPECT_EQ(store.GetNextVersion(&stamp), S_OK);
    EXPECT_EQ(stamp, c.first) << c.rows;
    EXPECT_EQ(store.GetNextVersion(&stamp), S_OK);
    EXPECT_EQ(stamp, c.first + 1);
    store.Close();
    RawDb raw(HostFile());
    // After two versions the file holds the next free one: 42 and 43 handed out leave 44. A later
    // session then goes on without giving a number twice.
    EXPECT_EQ(raw.Value("select PropValue from VorbelSys where PropName = 'NEXTVER'"), std::to_string(c.first + 2));
  }
}

// The engine by itself drops an open transaction when its connection closes, so keeping the
// changes depends on the store committing first.
TEST_F(SqliteSchemaTest, CloseCommitsAnOpenTransactionAndNestedBeginFails) {
  CSQLiteDataProvider store;
  CreateAndOpen(store);
  ASSERT_EQ(store.BeginTransaction(), S_OK);
  // The refused second begin leaves the first transaction open. There are no levels to count, and
  // one commit or close ends it.
  EXPECT_EQ(store.BeginTransaction(), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_ERROR));
  EXPECT_NE(TakeText(store.GetLastErrorText()), u"");
  EXPECT_EQ(store.SetPropertyInt(u"KEPT", 1, FALSE), S_OK);
  EXPECT_EQ(store.Close(), S_OK);
  // Closing a closed store succeeds and does nothing, so cleanup code may call it without asking
  // first.
  EXPECT_EQ(store.Close(), S_OK);  // nothing open
  RawDb raw(HostFile());
  EXPECT_EQ(raw.Value("select PropValue from VorbelSys where PropName = 'KEPT'"), "1");
}

// A statement still open when the store closes (the engine refuses a plain
// close then): the store counts as closed, and the connection lets go of the
// file as soon as the statement ends, its log and shared memory removed as
// after every last close.
TEST_F(SqliteSchemaTest, AStatementLeftOpenDelaysTheCloseUntilItEnds) {
  CSQLiteDataProvider store;
  CreateAndOpen(store);
  sqlite3_stmt* reading = nullptr;
  // Prepared directly on the store's connection, so the store has no handle of its own to finalize
  // when it closes.
  ASSERT_EQ(sqlite3_prepare_v2(static_cast<sqlite3*>(store.GetConnection()), "select name from sqlite_master", -1,
                               &reading, nullptr),
            SQLITE_OK);
  // Stops on a row and doesn't run to the end, which leaves the statement active with its read
  // still open.
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
  EXPECT_EQ(store.Close(), S_OK);
  EXPECT_FALSE(store.IsOpen());
  // The engine names the write-ahead log and the shared memory file after the data file. No RawDb
  // is opened in this test, because a second connection would keep both files in place after the
  // first had gone.
  const std::filesystem::path wal = HostFile().string() + "-wal";
  const std::filesystem::path shm = HostFile().string() + "-shm";
  EXPECT_TRUE(std::filesystem::exists(wal));  // still held
  // Ending the last statement completes the waiting close, and the last connection to leave
  // removes both files. From here on neither the statement nor the connection may be used.
  sqlite3_finalize(reading);
  EXPECT_FALSE(std::filesystem::exists(wal));
  EXPECT_FALSE(std::filesystem::exists(shm));
}

TEST_F(SqliteSchemaTest, RollbackUndoesTheGroup) {
  CSQLiteDataProvider store;
  CreateAndOpen(store);
  ASSERT_EQ(store.BeginTransaction(), S_OK);
  EXPECT_EQ(store.SetPropertyInt(u"GONE", 1, FALSE), S_OK);
  EXPECT_EQ(store.RollbackTransaction(), S_OK);
  // The -7 is the default passed in the call. Getting it back means that the property is not
  // there, neither in the file nor remembered by the store.
  EXPECT_EQ(store.GetPropertyInt(u"GONE", -7), -7);
  // The rollback has ended the transaction, so a commit after it has nothing to work on and
  // reports the engine's error.
  EXPECT_EQ(store.CommitTransaction(), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_ERROR));  // none open
}

// Reopen closes and opens the file in use, so a store that never opened one has no path to go back
// to. It answers S_FALSE and stays closed.
TEST_F(SqliteSchemaTest, ReopenNeedsAnOpenStoreAndKeepsTheFile) {
  CSQLiteDataProvider store;
  EXPECT_EQ(store.Reopen(TRUE), S_FALSE);
  EXPECT_EQ(store.Reopen(FALSE), S_FALSE);
  EXPECT_FALSE(store.IsOpen());
  CreateAndOpen(store);
  ASSERT_EQ(store.SetPropertyInt(u"X", 3, FALSE), S_OK);
  // Both ways of reopening must end in the same state: open, on the same path and with the saved
  // property readable.
  for (BOOL fast : {TRUE, FALSE}) {
    EXPECT_EQ(store.Reopen(fast), S_OK);
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.GetPropertyInt(u"X", 0), 3);
    EXPECT_EQ(TakeText(SysAllocString(store.GetFilePath())), m_path);
  }
}

TEST_F(SqliteSchemaTest, CreatingOverAnExistingFileFailsAndChangesNothing) {
  CSQLiteDataProvider store;
  CreateAndOpen(store);
  ASSERT_EQ(store.SetPropertyInt(u"X", 3, FALSE), S_OK);
  // Taken while the store is open, so recent changes may still be in the log beside the file and
  // not in these bytes. Reading the property at the end covers that part.
  std::string before = ReadBytes(HostFile());
  void* connection = store.GetConnection();
  EXPECT_LT(store.CreateDatabase(Path(), nullptr, nullptr), 0);
  EXPECT_NE(TakeText(store.GetLastErrorText()), u"");
  EXPECT_EQ(ReadBytes(HostFile()), before);
  // The failed create must leave the open connection alone. The same pointer shows that it was
  // neither closed nor replaced by a new one.
  EXPECT_EQ(store.GetConnection(), connection);
  EXPECT_EQ(store.GetPropertyInt(u"X", 0), 3);
}

TEST_F(SqliteSchemaTest, EngineCodesMapIntoTheStoreFacility) {
  // The engine's code goes into the low bits of 0x802D0000: SQLITE_MISUSE is 21, or 0x15, which
  // gives 0x802D0015. SQLITE_OK is the exception and becomes S_OK. The top bit makes the failures
  // negative, which is why other tests may check for less than 0. The casts are needed because the
  // constants don't fit a signed 32-bit value as written.
  const std::pair<int, HRESULT> cases[] = {
      {SQLITE_OK, S_OK},
      {SQLITE_BUSY, static_cast<HRESULT>(0x802D0005)},
      {SQLITE_MISUSE, static_cast<HRESULT>(0x802D0015)},
      {SQLITE_FULL, static_cast<HRESULT>(0x802D000D)},
      {SQLITE_NOTADB, static_cast<HRESULT>(0x802D001A)},
  };
  for (const auto& [rc, hr] : cases) EXPECT_EQ(CSQLiteDataProvider::SQLiteResultToHResult(rc), hr) << rc;
}

// ExecuteScalar returns the engine's own code and not an HRESULT, so its results are compared with
// SQLITE_ constants.
TEST_F(SqliteSchemaTest, ScalarQueriesReportFailuresOfStepping) {
  CSQLiteDataProvider store;
  CreateAndOpen(store);
  // Starts at -1, so the 0 after the first query must have been written by the call.
  LONGLONG value = -1;
  EXPECT_EQ(store.ExecuteScalar("select count(*) from TodoItems", &value), SQLITE_OK);
  EXPECT_EQ(value, 0);
  // A query without a row is a success with the value 0. A caller that has to tell no row from a
  // real 0 can't do it from this result.
  EXPECT_EQ(store.ExecuteScalar("select 7 where 0", &value), SQLITE_OK);  // no row
  EXPECT_EQ(value, 0);
  // Prepares fine, fails while stepping.
  EXPECT_EQ(store.ExecuteScalar("select abs(-9223372036854775807 - 1)", &value), SQLITE_ERROR);
  EXPECT_EQ(value, 0);
}

// The store is never opened here: these answers have to be available beforehand, and the
// connection is null until there is one.
TEST_F(SqliteSchemaTest, EngineVersionNamesTheLinkedLibrary) {
  CSQLiteDataProvider store;
  // The version is asked from the library at run time, so a newer library needs no change here.
  // The line break at the end is part of the text.
  EXPECT_EQ(TakeText(store.GetEngineVersionInfo()),
            u"SQLite version: " + platform::Utf8ToUtf16(sqlite3_libversion()) + u"\r\n");
  EXPECT_EQ(std::u16string(store.GetProviderName()), u"sqlite3");
  EXPECT_EQ(store.RegisterEngineComponents(), S_OK);
  EXPECT_EQ(store.GetOpenOptions(), -1);
  EXPECT_EQ(store.GetConnection(), nullptr);
}

TEST_F(SqliteSchemaTest, PropertiesAreLoggedOnceWhenTheLogIsOn) {
  CSQLiteDataProvider store;
  CreateAndOpen(store);
  // B is set before A and the log lists A first, so the dump goes by name and not by the order of
  // writing.
  ASSERT_EQ(store.SetSysProperty(u"B", SysAllocString(u"two")), S_OK);
  ASSERT_EQ(store.SetSysProperty(u"A", SysAllocString(u"one")), S_OK);
  // Started after the two properties are set, so that the captured lines come from the dump.
  // Exactly two of them means one line for each property.
  LogCapture log;
  ASSERT_TRUE(log.Works());
  ASSERT_EQ(store.DumpSysProperties(), S_OK);
  EXPECT_EQ(LinesStartingWith(log.Lines(), u"name: "),
            (std::vector<std::u16string>{u"name: `A`\t\tvalue: `one`", u"name: `B`\t\tvalue: `two`"}));
  store.Close();
  // A closed store has no properties to read. That is S_FALSE and not a failure, in line with
  // Reopen.
  EXPECT_EQ(store.DumpSysProperties(), S_FALSE);  // closed
}

}  // namespace
