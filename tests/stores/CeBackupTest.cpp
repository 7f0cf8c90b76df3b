// The Windows CE database stores: properties, copy, reopen, backup, restore
// and the engine report.
#include "tests/stores/CeStoreTest.h"

#include "storage/ProgressMessages.h"

#include <fstream>
#include <iterator>

namespace {

using vorbel::test::CeStoreTest;
using vorbel::test::DocumentsDir;
using vorbel::test::LogCapture;
using vorbel::test::TakeText;
using vorbel::test::TempDir;

using vorbel::test::ReadBytes;

// Each test drives the fixture's m_store through one operation and then reads the outcome back
// through the same store, mostly as SQL rows or properties. Tests that inspect a copy first swap
// the store opened on it into m_store. Copy progress takes a side path: RecordPost appends to the
// global g_posted, which CeCopyTest empties before each test. Backup tests also look at
// DocumentsDir, where the backup and the temporary files appear. The suites are parameterised by
// provider identity, so the same expectations hold for both ADOCE versions.
std::vector<std::pair<UINT, WPARAM>> g_posted;
// Keeps one value per message, because the useful number sits in wParam for some messages and in
// lParam for others. The window handle is ignored and TRUE reports a successful post.
BOOL RecordPost(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PROGRESS_SETTEXT) {
    AcceptProgressText(wParam);
    g_posted.emplace_back(message, static_cast<WPARAM>(lParam));
  } else if (message == WM_PROGRESS_SETRANGE) {
    g_posted.emplace_back(message, static_cast<WPARAM>(lParam));  // the high end
  } else {
    g_posted.emplace_back(message, wParam);
  }
  return TRUE;
}

TEST_P(CeStoreTest, PropertiesAreOneTextRowPerName) {
  CreateAndOpen();
  EXPECT_EQ(Property(u"Colour"), "<missing>");
  ASSERT_EQ(m_store->SetSysProperty(u"Colour", SysAllocString(u"blue")), S_OK);
  // The same name in other capitals must overwrite the first row, not add a second one; the single
  // row below keeps the first spelling with the new value.
  ASSERT_EQ(m_store->SetSysProperty(u"COLOUR", SysAllocString(u"red")), S_OK);
  EXPECT_EQ(Property(u"colour"), "red");
  EXPECT_EQ(Rows(u"select PropName, PropValue from VorbelSys where PropName = 'Colour'"),
            std::vector<std::string>{"'Colour'|'red'"});
  // Names and values are values, whatever they hold.
  ASSERT_EQ(m_store->SetSysProperty(u"it's", SysAllocString(u"x' or '1'='1")), S_OK);
  EXPECT_EQ(Property(u"it's"), "x' or '1'='1");
  EXPECT_EQ(Property(u"Colour"), "red");
  // A value too long for the column is refused, not cut.
  EXPECT_EQ(m_store->SetSysProperty(u"Long", SysAllocString(std::u16string(256, u'x').c_str())), DB_E_DATAOVERFLOW);
  // "red" is no number, so the caller's default of 7 comes back.
  EXPECT_EQ(m_store->GetPropertyInt(u"Colour", 7), 7);
  m_store->Close();
  // A store that was open and then closed answers with an error, whereas one that was never opened
  // answers S_FALSE, as the next test shows.
  EXPECT_EQ(m_store->SetSysProperty(u"Colour", SysAllocString(u"green")), ADO_E_OBJECTCLOSED);
}

TEST_P(CeStoreTest, WithoutAConnectionNothingIsWrittenOrDumped) {
  EXPECT_EQ(m_store->SetSysProperty(u"Colour", SysAllocString(u"blue")), S_FALSE);
  EXPECT_EQ(m_store->DumpSysProperties(), S_FALSE);
  CreateAndOpen();
  EXPECT_EQ(m_store->DumpSysProperties(), S_FALSE);  // the log is off
  LogCapture log;
  ASSERT_TRUE(log.Works());
  // Dumping needs both an open connection and a working log, so the same call that gave S_FALSE
  // above gives S_OK once the capture is in place.
  ASSERT_EQ(m_store->SetSysProperty(u"Colour", SysAllocString(u"blue")), S_OK);
  EXPECT_EQ(m_store->DumpSysProperties(), S_OK);
  auto lines = vorbel::test::LinesFrom(log.Lines(), u"name: `Colour`");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], u"name: `Colour`\t\tvalue: `blue`");
}

class CeCopyTest : public CeStoreTest {
 protected:
  void SetUp() override {
    CeStoreTest::SetUp();
    // g_posted outlives a single test, so what an earlier one recorded would otherwise spoil the
    // message counts.
    g_posted.clear();
  }

  // Installs RecordPost for the lifetime of the fixture object, so posts from the store land in
  // g_posted and not in a window.
  CScopedProgressPoster poster_{&RecordPost};
};

TEST_P(CeCopyTest, ACopyHasEveryRowAndPostsItsProgress) {
  CreateAndOpen();
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID, Caption, Ver, VerHi) values (7, 'seven', 3, 0)"), S_OK);
  ASSERT_EQ(Run(u"insert into Notes (NoteID, SequenceNo) values (2, 0)"), S_OK);
  ASSERT_EQ(m_store->SetSysProperty(u"Colour", SysAllocString(u"blue")), S_OK);
  // The value names no real window; RecordPost never looks at it.
  m_store->SetProgressWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x10)));
  std::u16string copy = platform::PlatformPath(TempDir() / "Copy.vbd");
  ASSERT_EQ(m_store->CopyDatabase(copy.c_str(), u"", u""), S_OK) << ErrorText();
  EXPECT_TRUE(m_store->IsOpen());
  // 12 tables and the catalog: positions 1 to 14 over 0 to 13.
  std::vector<WPARAM> positions;
  // Stays -1 when no range message arrives, which the check for 13 then catches.
  LONG high = -1;
  for (const auto& [message, value] : g_posted) {
    if (message == WM_PROGRESS_SETPOS) positions.push_back(value);
    if (message == WM_PROGRESS_SETRANGE) high = static_cast<LONG>(value);
  }
  EXPECT_EQ(high, 13);
  // One starting position of 0 plus the steps 1 to 14 make 15; the last step goes one past the
  // range's high end of 13.
  ASSERT_EQ(positions.size(), 15u);
  EXPECT_EQ(positions.front(), 0u);
  EXPECT_EQ(positions.back(), 14u);

  auto target = vorbel::test::MakeCeStore(GetParam());
  ASSERT_EQ(target->Open(copy.c_str(), u"", u"", -1, TRUE), S_OK);
  // Rows and Property read through m_store, so after the swap they query the copy. The source
  // store lives on in target until the test ends.
  std::swap(m_store, target);
  EXPECT_EQ(Rows(u"select TodoItemID, Caption, Ver from TodoItems"), std::vector<std::string>{"7|'seven'|3"});
  EXPECT_EQ(Rows(u"select NoteID from Notes"), std::vector<std::string>{"2"});
  EXPECT_EQ(Property(u"Colour"), "blue");
}

TEST_P(CeCopyTest, TheSyncTableTravelsAndColumnsGoByName) {
  // An upgraded file: the legacy columns stand between UID and Ver.
  const char16_t kOldTodoItems[] =
      u"create table TodoItems (TodoItemID INTEGER, Caption VARCHAR(255), UID Varchar(38), Modified1 Datetime, "
      u"Modified2 Datetime, Ver INTEGER, VerHi INTEGER)";
  MakeVolume(Path(), {u"create table VorbelSys (PropName Varchar(50), PropValue Varchar(255))", kOldTodoItems,
                      u"insert into TodoItems (TodoItemID, UID, Modified1, Ver) values (1, 'u', 99, 42)",
                      u"create table InetSync (Server VARCHAR(255), FileUID VARCHAR(50), FileName VARCHAR(50), "
                      u"FileDescription TEXT, LastSentTSHi INTEGER, LastSentTSLo INTEGER, LastRecvTSHi INTEGER, "
                      u"LastRecvTSLo INTEGER, LastSyncDate DATETIME, LastDirection INTEGER, LastConflRes INTEGER)",
                      u"insert into InetSync (Server, FileUID) values ('s', 'f')",
                      u"create table MSLocal (a INTEGER)"});
  ASSERT_EQ(m_store->OpenWithoutCheck(Path(), u"", u"", -1, FALSE), S_OK);
  std::u16string copy = platform::PlatformPath(TempDir() / "Copy.vbd");
  ASSERT_EQ(m_store->CopyDatabase(copy.c_str(), u"", u""), S_OK) << ErrorText();
  auto target = vorbel::test::MakeCeStore(GetParam());
  ASSERT_EQ(target->OpenWithoutCheck(copy.c_str(), u"", u"", -1, FALSE), S_OK);
  std::swap(m_store, target);
  // Copying by position would let a legacy value such as the 99 in Modified1 slide into a version
  // column. Matched by name, Ver keeps 42, and VerHi, which the insert never set, stays NULL.
  EXPECT_EQ(Rows(u"select TodoItemID, UID, Ver, VerHi from TodoItems"), std::vector<std::string>{"1|'u'|42|NULL"});
  EXPECT_EQ(Rows(u"select Server, FileUID from InetSync"), std::vector<std::string>{"'s'|'f'"});
  EXPECT_EQ(Rows(u"select * from MSysTables where TableName = \"MSLocal\"").size(), 0u);  // skipped
}

TEST_P(CeCopyTest, ATableTheNewFileCannotHoldEndsTheCopy) {
  CreateAndOpen();
  // Being in lower case, the name is not skipped as MSLocal was above, so the copy tries to move a
  // table that the new file lacks.
  ASSERT_EQ(Run(u"create table msLocal (a INTEGER)"), S_OK);  // only "MS" in capitals is the engine's
  std::u16string copy = platform::PlatformPath(TempDir() / "Copy.vbd");
  EXPECT_EQ(m_store->CopyDatabase(copy.c_str(), u"", u""), DB_E_NOTABLE);
  EXPECT_EQ(ErrorText(), "Error copying the database.");
  // A copy onto an existing file is refused before anything is written.
  EXPECT_EQ(m_store->CopyDatabase(copy.c_str(), u"", u""), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
}

TEST_P(CeStoreTest, ReopenOpensTheSameFileAgain) {
  EXPECT_EQ(m_store->Reopen(TRUE), S_FALSE);
  CreateAndOpen();
  ASSERT_EQ(Run(u"insert into TodoItems (TodoItemID) values (30)"), S_OK);
  // With the stored maximum gone, a reload has to find the highest ID in the table itself.
  ASSERT_EQ(Run(u"delete from VorbelSys where PropName = 'MAXTODOITEMID'"), S_OK);
  // A fast reopen keeps the counters; a full one loads them again.
  EXPECT_EQ(m_store->Reopen(TRUE), S_OK);
  EXPECT_TRUE(m_store->IsOpen());
  // The row with ID 30 went in by plain SQL, past the counter in memory, so the counter still
  // hands out 1. After the full reopen the answer is 31, one above that row.
  EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), 1);
  EXPECT_EQ(m_store->Reopen(FALSE), S_OK);
  EXPECT_EQ(m_store->GetNextID(CCeDataProvider::kTodoItemCounter), 31);
  m_store->Close();
  EXPECT_EQ(m_store->Reopen(FALSE), S_FALSE);
}

class CeBackupTest : public CeStoreTest {
 protected:
  std::filesystem::path BackupFile() const { return DocumentsDir() / "Work.vbbackup"; }
  // Writes by SQL with a chosen ID, so the store's note counter is not involved. A failed
  // ASSERT_EQ leaves only this helper, not the calling test.
  void SaveNote(LONG id) {
    CeStatement statement(u"insert into Notes (NoteID) values (");
    statement << id << u")";
    ASSERT_EQ(m_store->ExecuteNonQuery(statement), S_OK);
  }
  std::vector<std::string> Notes() { return Rows(u"select NoteID from Notes order by NoteID"); }
  // Matches ".tmp" anywhere in the file name, so numbered or suffixed variants count too. The
  // iterator throws when the folder is missing, so call this only while DocumentsDir exists.
  std::vector<std::filesystem::path> LeftOvers() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(DocumentsDir())) {
      if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }
};

TEST_P(CeBackupTest, BackupReplacesAnOlderOneAndTheStoreGoesOn) {
  CreateAndOpen();
  SaveNote(1);
  ASSERT_EQ(m_store->Backup(), S_OK);
  SaveNote(2);
  ASSERT_EQ(m_store->Backup(), S_OK);
  EXPECT_TRUE(m_store->IsOpen());
  SaveNote(3);
  ASSERT_EQ(m_store->Restore(), S_OK);
  // Note 2 shows that the second backup replaced the first, and the missing note 3 shows that the
  // restore really went back to it.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(LeftOvers().empty());
  // A closed store is opened again after its backup.
  m_store->Close();
  ASSERT_EQ(m_store->Backup(), S_OK);
  EXPECT_TRUE(m_store->IsOpen());
}

TEST_P(CeBackupTest, ABackupThatIsNoVolumePutsTheFileBack) {
  CreateAndOpen();
  SaveNote(1);
  {
    // The inner block closes the stream, so the text is on disk before Restore reads it.
    std::ofstream out(BackupFile(), std::ios::binary);
    out << "not a volume";
  }
  EXPECT_TRUE(FAILED(m_store->Restore()));
  EXPECT_TRUE(m_store->IsOpen());
  EXPECT_EQ(Notes(), std::vector<std::string>{"1"});
  EXPECT_TRUE(LeftOvers().empty());
  // Without any backup the file stays as it is, too.
  std::filesystem::remove(BackupFile());
  EXPECT_TRUE(FAILED(m_store->Restore()));
  EXPECT_EQ(Notes(), std::vector<std::string>{"1"});
}

TEST_P(CeBackupTest, ALeftOverTemporaryFileIsNeverDestroyed) {
  CreateAndOpen();
  SaveNote(1);
  ASSERT_EQ(m_store->Backup(), S_OK);
  // Occupies a temporary name next to the backup, so Restore has to work without overwriting or
  // deleting what is there.
  std::filesystem::path leftover = DocumentsDir() / "Work.vbbackup.tmp";
  {
    std::ofstream out(leftover, std::ios::binary);
    out << "the only copy of older data";
  }
  ASSERT_EQ(m_store->Restore(), S_OK);
  EXPECT_EQ(ReadBytes(leftover), "the only copy of older data");
  // Exactly this one file may remain: Restore's own temporary files must be gone, the older one
  // must not.
  EXPECT_EQ(LeftOvers(), std::vector<std::filesystem::path>{leftover});
}

TEST_P(CeBackupTest, RestoreStopsWhenTheDataFileCannotBeMovedAside) {
  CreateAndOpen();
  SaveNote(1);
  ASSERT_EQ(m_store->Backup(), S_OK);
  SaveNote(2);
  // The backup's folder is gone, so the data file has nowhere to go.
  std::filesystem::remove_all(DocumentsDir());
  EXPECT_EQ(m_store->Restore(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(m_store->IsOpen());
  // Note 2 was saved after the backup, so its presence proves that the data file was not replaced.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"1", "2"}));
}

TEST_P(CeBackupTest, ChangesOfAnotherConnectionStopBackupAndRestore) {
  CreateAndOpen();
  SaveNote(1);
  auto other = vorbel::test::MakeCeStore(GetParam());
  ASSERT_EQ(other->Open(Path(), u"", u"", -1, FALSE), S_OK);
  ASSERT_EQ(other->ExecuteNonQuery(CeStatement(u"insert into Notes (NoteID) values (5)")), S_OK);
  // The other store is still open with its change made, so Backup refuses, and it must do so
  // before a backup file appears.
  EXPECT_EQ(m_store->Backup(), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(std::filesystem::exists(BackupFile()));
  other.reset();
  EXPECT_EQ(m_store->Backup(), S_OK);
  // Note 5 came from the other connection and is visible here, so its change reached the shared
  // data file.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"1", "5"}));
}

TEST_P(CeStoreTest, TheEngineIsPartOfTheProgram) {
  EXPECT_EQ(m_store->RegisterEngineComponents(), S_OK);
  std::u16string report = TakeText(m_store->GetEngineVersionInfo());
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix.
  EXPECT_EQ(report.rfind(u"Module: ", 0), 0u);
  EXPECT_NE(report.find(u"Windows CE database over SQLite"), std::u16string::npos);
  EXPECT_NE(report.find(m_store->GetProviderName()), std::u16string::npos);
}

// A derived fixture does not inherit the instantiation of CeStoreTest, so each new suite needs its
// own. The identity pointers reach the tests through GetParam, which MakeCeStore uses to build a
// second store of the same kind.
INSTANTIATE_TEST_SUITE_P(BothAdoCeVersions, CeCopyTest,
                         ::testing::Values(&CADOCE31DataProvider::kIdentity, &CCDBDataProvider::kIdentity));
INSTANTIATE_TEST_SUITE_P(BothAdoCeVersions, CeBackupTest,
                         ::testing::Values(&CADOCE31DataProvider::kIdentity, &CCDBDataProvider::kIdentity));

}  // namespace
