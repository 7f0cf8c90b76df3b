// Copying, backing up and restoring a SQLite data file.
#include "model/NoteItem.h"
#include "platform/system/FileSystem.h"
#include "tests/storage/SqliteTestFile.h"

#include <sys/stat.h>

namespace {

using vorbel::test::DocumentsDir;
using vorbel::test::PlatformPathOfHost;
using vorbel::test::RawDb;
using vorbel::test::ReadBytes;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;
using vorbel::test::TempDir;
using vorbel::test::WriteBytes;

// Runs copy, backup and restore of a store on a real SQLite file and checks both what is left on
// disk and whether the store can go on working. Each test starts with a new data file that is
// already open in the store. The tests act through the store but judge the result through separate
// RawDb connections, raw bytes or a directory listing, so the store's own view of the data is not
// what proves it. In the failure cases the earlier notes must still be in the file and the store
// must be open again.
class SqliteBackupTest : public SqliteFileTest {
 protected:
  void SetUp() override {
    SqliteFileTest::SetUp();
    CreateAndOpen(store);
    backup = DocumentsDir() / "Work.vbbackup";
  }
  // The ASSERT leaves only this helper, not the calling test, which runs on after a failed save.
  // Each call saves a new item, so notes in a new file are numbered 1, 2 and so on.
  void SaveNote(const char16_t* text) {
    CNoteItem note;
    note.SetNote(text);
    ASSERT_EQ(store.SaveNote(&note), S_OK);
  }
  // Joins ID and text, as in "1:first", so one comparison covers both the number and the content
  // of each row.
  std::vector<std::string> Notes() {
    RawDb raw(HostFile());
    return raw.Rows("select NoteID || ':' || Note from Notes order by NoteID");
  }
  // Looks for ".tmp" anywhere in the path, so numbered names such as "Work.vbbackup.tmp7" are
  // found too. The iterator throws when the folder does not exist, so this cannot be called once
  // DocumentsDir() has been removed.
  std::vector<std::filesystem::path> LeftOvers() {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(DocumentsDir())) {
      if (entry.path().string().find(".tmp") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }
  CSQLiteDataProvider store;
  std::filesystem::path backup;
};

TEST_F(SqliteBackupTest, CopyKeepsEveryRowWithItsIDAndEveryProperty) {
  SaveNote(u"one");
  SaveNote(u"two");
  RawDb raw(HostFile());
  // With note 1 deleted, the remaining note has ID 2. A copy that numbered its rows afresh would
  // give it 1. The IDs 40, 8 and 3 serve the same end in the other tables.
  raw.Exec("delete from Notes where NoteID = 1;"
           "insert into TodoItems (TodoItemID, Caption, Ver) values (40, 'task', 3);"
           "insert into Reminders (ReminderID, TodoItemID) values (8, 40);"
           "insert into InetSync (Server, FileUID) values ('s', 'f');"
           "insert into Bookmarks (BookmarkID, TodoItemID, BookmarkIndex) values (3, 40, 1);");
  ASSERT_EQ(store.SetPropertyInt(u"CFGVER", 12, FALSE), S_OK);

  std::filesystem::path target = TempDir() / "Copy of Work.vbd";
  ASSERT_EQ(store.CopyDatabase(PlatformPathOfHost(target).c_str(), nullptr, nullptr), S_OK);
  EXPECT_TRUE(store.IsOpen());
  RawDb copy(target);
  for (const char* table : {"Notes", "TodoItems", "Reminders", "InetSync", "Bookmarks", "VorbelSys"}) {
    // "order by 1" sorts by the first column, so both files list their rows in the same order
    // whatever order they were written in.
    std::string sql = std::string("select * from ") + table + " order by 1";
    EXPECT_EQ(copy.Rows(sql), raw.Rows(sql)) << table;
  }
  EXPECT_EQ(copy.Value("select NoteID from Notes"), "2");
}

TEST_F(SqliteBackupTest, CopyOntoAnExistingFileFailsAndLeavesIt) {
  std::filesystem::path target = TempDir() / "Other.vbd";
  {
    // The scope ends this store before the file's bytes are read for the later comparison.
    CSQLiteDataProvider other;
    ASSERT_EQ(other.CreateDatabase(PlatformPathOfHost(target).c_str(), nullptr, nullptr), S_OK);
  }
  std::string before = ReadBytes(target);
  EXPECT_LT(store.CopyDatabase(PlatformPathOfHost(target).c_str(), nullptr, nullptr), 0);
  EXPECT_NE(TakeText(store.GetLastErrorText()), u"");
  EXPECT_EQ(ReadBytes(target), before);
  EXPECT_TRUE(store.IsOpen());
}

TEST_F(SqliteBackupTest, APathWithQuotesIsAPathNotSQL) {
  SaveNote(u"kept");
  // If the path were pasted into a statement, its quotes would end the string early and the rest
  // would run as SQL.
  std::filesystem::path target = TempDir() / "it's \"mine\"; detach database main; --.vbd";
  ASSERT_EQ(store.CopyDatabase(PlatformPathOfHost(target).c_str(), nullptr, nullptr), S_OK);
  RawDb copy(target);
  EXPECT_EQ(copy.Rows("select Note from Notes"), std::vector<std::string>{"kept"});
}

TEST_F(SqliteBackupTest, ACopyTakesOnlyTheKnownTables) {
  RawDb raw(HostFile());
  // The table's name is itself SQL. A copy that built statements from the names found in the file
  // could drop Notes, so Notes is counted on both sides below.
  raw.Exec("create table \"x; drop table Notes; --\" (a); insert into \"x; drop table Notes; --\" values (1);");
  SaveNote(u"n");
  std::filesystem::path target = TempDir() / "Copy.vbd";
  ASSERT_EQ(store.CopyDatabase(PlatformPathOfHost(target).c_str(), nullptr, nullptr), S_OK);
  RawDb copy(target);
  // The added table would make this 15.
  EXPECT_EQ(copy.Value("select count(*) from sqlite_master where type = 'table'"), "14");
  EXPECT_EQ(copy.Value("select count(*) from Notes"), "1");
  EXPECT_EQ(raw.Value("select count(*) from Notes"), "1");
}

TEST_F(SqliteBackupTest, BackupReplacesAnOlderBackupAndTheStoreGoesOn) {
  // These bytes are no database, so the query on the backup below can succeed only if the old file
  // was really replaced.
  WriteBytes(backup, "an older backup");
  SaveNote(u"first");
  ASSERT_EQ(store.Backup(), S_OK);
  EXPECT_TRUE(store.IsOpen());
  SaveNote(u"after the backup");
  {
    // The scope closes this connection before the restore uses the backup file.
    RawDb copy(backup);
    EXPECT_EQ(copy.Rows("select Note from Notes"), std::vector<std::string>{"first"});
  }
  // And back: the restore brings the file to the backup's state.
  ASSERT_EQ(store.Restore(), S_OK);
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(Notes(), std::vector<std::string>{"1:first"});
  EXPECT_TRUE(LeftOvers().empty());
  // Saving once more shows that the reopened store can write: one restored note and this one make
  // two.
  SaveNote(u"after the restore");
  EXPECT_EQ(Notes().size(), 2u);
}

TEST_F(SqliteBackupTest, BackupOfAClosedStoreCopiesTheFileAndStaysClosed) {
  SaveNote(u"x");
  store.Close();
  ASSERT_EQ(store.Backup(), S_OK);
  // A backup must not leave the store open as a side effect when it was closed before.
  EXPECT_FALSE(store.IsOpen());
  EXPECT_TRUE(std::filesystem::exists(backup));
}

TEST_F(SqliteBackupTest, RestoreWithoutABackupPutsTheFileBack) {
  SaveNote(u"mine");
  HRESULT hr = store.Restore();
  // A Win32 error code wrapped as an HRESULT. The cast is needed because the constant is unsigned
  // while HRESULT is signed.
  EXPECT_EQ(hr, static_cast<HRESULT>(0x80070000 | ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(Notes(), std::vector<std::string>{"1:mine"});
  EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(SqliteBackupTest, RestoreOfAnInvalidBackupPutsTheFileBack) {
  SaveNote(u"mine");
  // Unlike the test before, the backup exists here but lacks the SQLite header, so the restore
  // fails at a later step and has more to undo.
  WriteBytes(backup, std::string(4096, 'x'));
  EXPECT_LT(store.Restore(), 0);
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(Notes(), std::vector<std::string>{"1:mine"});
  EXPECT_TRUE(LeftOvers().empty());
  SaveNote(u"still works");
}

TEST_F(SqliteBackupTest, ALeftOverTemporaryFileIsNeverDestroyed) {
  SaveNote(u"current");
  ASSERT_EQ(store.Backup(), S_OK);
  // This is the first name a restore would want for its temporary file. It is taken, so the
  // restore has to use another.
  std::filesystem::path leftover = DocumentsDir() / "Work.vbbackup.tmp";
  WriteBytes(leftover, "the only copy of older data");
  ASSERT_EQ(store.Restore(), S_OK);
  EXPECT_EQ(ReadBytes(leftover), "the only copy of older data");
  // Exactly the planted file remains: the restore removed its own temporary file and not this one.
  EXPECT_EQ(LeftOvers(), std::vector<std::filesystem::path>{leftover});
}

TEST_F(SqliteBackupTest, RestoreStopsWhenTheDataFileCannotBeMovedAside) {
  SaveNote(u"current");
  ASSERT_EQ(store.Backup(), S_OK);
  SaveNote(u"newer");
  // The backup's folder is gone, so the data file has nowhere to go.
  std::filesystem::remove_all(DocumentsDir());
  // The backup went with the folder, yet the error is "path not found" and not "file not found":
  // moving the data file is the step that stops the restore. The data file lies outside that
  // folder and stays readable.
  EXPECT_EQ(store.Restore(), static_cast<HRESULT>(0x80070000 | ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"1:current", "2:newer"}));
}

TEST_F(SqliteBackupTest, RestoreStopsWhenNoTemporaryNameIsFree) {
  SaveNote(u"current");
  ASSERT_EQ(store.Backup(), S_OK);
  SaveNote(u"newer");
  std::filesystem::create_directory(DocumentsDir() / "Work.vbbackup.tmp");
  // Together with the plain name this blocks 100 names, from ".tmp" to ".tmp99". The restore gives
  // up then and does not overwrite one.
  for (int n = 1; n < 100; ++n) {
    std::filesystem::create_directory(DocumentsDir() / ("Work.vbbackup.tmp" + std::to_string(n)));
  }
  EXPECT_EQ(store.Restore(), static_cast<HRESULT>(0x80070000 | ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(store.IsOpen());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"1:current", "2:newer"}));
}

}  // namespace
