// Databases with a password: what is on disk, who can open them, and what a
// crash or a changed byte leaves.
#include "platform/data/CeVolume.h"
#include "platform/data/ContainerCipher.h"
#include "platform/data/SqlCeDatabase.h"
#include "tests/platform/data/SqlCeTestSupport.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using platform::data::SqlCeDatabase;
using platform::data::SqlCeError;
using vorbel::test::SqlCeConnection;
using vorbel::test::SqlCePath;
using vorbel::test::TakeErrorText;

// Must stay plain ASCII without a quote: Shows widens it byte by byte, and InsertMarker puts it
// into SQL unescaped. The journal test also relies on its first word.
constexpr char kMarker[] = "Quarterly report for Mrs Miller";

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the text shows in the file as UTF-8 or as UTF-16.
bool Shows(const std::filesystem::path& file, const std::string& text) {
  // The wide form puts a zero byte after each character, which is UTF-16 little-endian for ASCII
  // only. Other text would be missed in its wide form.
  std::string bytes = FileBytes(file);
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  return bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
}

std::u16string InsertMarker(int n) {
  return u"insert into Notes (Note) values ('" + platform::Utf8ToUtf16(kMarker) + u" " +
         platform::Utf8ToUtf16(std::to_string(n)) + u"')";
}

class SqlCeEncryptionTest : public ::testing::Test {
 protected:
  // Files of these tests derive their keys quickly.
  platform::data::ScopedPasswordCost m_cost{10};

  // Host, Log, CreateWithNotes and CountNotes read m_path at each call, so a test moves on to
  // another file by assigning it.
  void SetUp() override { m_path = SqlCePath("Secret.vbdx"); }
  std::filesystem::path Host() const { return platform::HostPath(m_path); }
  // SQLite names the write-ahead log after the database, with "-wal" appended.
  std::filesystem::path Log() const { return Host().string() + "-wal"; }

  // Creates the file at m_path and fills it. A failed ASSERT leaves only this helper, not the
  // calling test, and then the two log flags may keep their old values.
  void CreateWithNotes(const std::u16string& password, bool encrypt, int notes) {
    SqlCeConnection db;
    ASSERT_EQ(db.Connect(m_path, password, true, encrypt), S_OK) << TakeErrorText();
    ASSERT_EQ(db.Run(u"create table Notes (\t NoteID INT IDENTITY PRIMARY KEY NOT NULL,\t Note NTEXT\t )"), S_OK);
    for (int i = 0; i < notes; ++i) ASSERT_EQ(db.Run(InsertMarker(i).c_str()), S_OK);
    // The log must be looked at before Close, which folds it into the database. This flag is also
    // false when there is no log, so it means something only together with m_logExisted.
    m_logShowedMarker = std::filesystem::exists(Log()) && Shows(Log(), kMarker);
    m_logExisted = std::filesystem::exists(Log());
    db.Close();
  }

  // Opens the file afresh, so a right count shows that the password fits and the pages can be
  // read. It gives -1 when the open fails or the query yields no row; a failed prepare leaves a
  // null statement, which sqlite3_step answers with an error.
  LONG CountNotes(const std::u16string& password) {
    std::shared_ptr<SqlCeDatabase> db;
    SqlCeError error;
    EXPECT_EQ(SqlCeDatabase::Open(m_path.c_str(), password, &db, &error), S_OK)
        << platform::Utf16ToUtf8(error.description);
    if (db == nullptr) return -1;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db->Handle(), "select count(*) from Notes", -1, &statement, nullptr);
    LONG count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    // Finalized before db goes out of scope, since SQLite cannot fully close a connection with a
    // live statement.
    sqlite3_finalize(statement);
    return count;
  }

  std::u16string m_path;
  bool m_logShowedMarker = false;
  bool m_logExisted = false;
};

TEST_F(SqlCeEncryptionTest, AnEncryptedFileAndItsLogHoldNoPlainText) {
  CreateWithNotes(u"tiger", true, 50);
  // Without this, the next check would pass for a log that was never there.
  EXPECT_TRUE(m_logExisted);
  EXPECT_FALSE(m_logShowedMarker);
  EXPECT_FALSE(std::filesystem::exists(Log()));  // folded in at close
  EXPECT_FALSE(Shows(Host(), kMarker));
  // SQLite keeps each table's definition as text and writes its opening keywords in capitals, so
  // the lower-case statement of the helper would show up in this form.
  EXPECT_FALSE(Shows(Host(), "CREATE TABLE"));
  EXPECT_EQ(CountNotes(u"tiger"), 50);

  // The same notes without encryption are there to read.
  m_path = SqlCePath("Plain.vbdx");
  CreateWithNotes(u"", false, 1);
  // Proves that Shows does find the marker in a plain file, which gives the negative checks above
  // their weight.
  EXPECT_TRUE(Shows(Host(), kMarker));
}

// Uses no fixture on purpose: SqlCeEncryptionTest holds a ScopedPasswordCost, and the cost
// expected here is the one used without it.
TEST(SqlCePasswordRecordTest, NewFilesTakeTheFullCost) {
  std::u16string path = SqlCePath("Costly.vbdx");
  {
    // The inner block releases the database before its password record is read from the file.
    std::shared_ptr<SqlCeDatabase> db;
    SqlCeError error;
    ASSERT_EQ(SqlCeDatabase::Create(path.c_str(), u"tiger", true, &db, &error), S_OK);
  }
  platform::data::SqlCePasswordRecord record;
  ASSERT_EQ(platform::data::ReadPasswordRecord(platform::HostPath(path), &record), S_OK);
  EXPECT_TRUE(record.present);
  EXPECT_TRUE(record.encrypted);
  EXPECT_EQ(record.logN, 15);
  EXPECT_EQ(record.r, 8);
  EXPECT_EQ(record.p, 1);
}

TEST_F(SqlCeEncryptionTest, OnlyItsPasswordOpensAFile) {
  CreateWithNotes(u"tiger", true, 1);
  std::shared_ptr<SqlCeDatabase> db;
  SqlCeError error;
  // Differs from the right password only in the case of one letter.
  EXPECT_EQ(SqlCeDatabase::Open(m_path.c_str(), u"Tiger", &db, &error), DB_SEC_E_AUTH_FAILED);
  EXPECT_EQ(error.sqlState, u"28000");
  EXPECT_EQ(SqlCeDatabase::Open(m_path.c_str(), u"", &db, &error), DB_SEC_E_AUTH_FAILED);
  // None of the refused opens may hand out a database.
  EXPECT_EQ(db, nullptr);
  EXPECT_EQ(CountNotes(u"tiger"), 1);

  // A password without encryption still guards the file, which stays readable on disk.
  m_path = SqlCePath("Guarded.vbdx");
  CreateWithNotes(u"tiger", false, 1);
  EXPECT_TRUE(Shows(Host(), kMarker));
  EXPECT_EQ(SqlCeDatabase::Open(m_path.c_str(), u"lion", &db, &error), DB_SEC_E_AUTH_FAILED);
  EXPECT_EQ(CountNotes(u"tiger"), 1);

  // A file without a password opens with any.
  m_path = SqlCePath("Open.vbdx");
  CreateWithNotes(u"", false, 1);
  EXPECT_EQ(CountNotes(u"anything"), 1);

  // Encryption needs a password.
  EXPECT_EQ(SqlCeDatabase::Create(SqlCePath("NoKey.vbdx").c_str(), u"", true, &db, &error), E_INVALIDARG);
  // The refusal must come without leaving a file behind.
  EXPECT_FALSE(std::filesystem::exists(platform::HostPath(SqlCePath("NoKey.vbdx"))));
}

TEST_F(SqlCeEncryptionTest, AChangedByteIsAnErrorNeverOtherData) {
  CreateWithNotes(u"tiger", true, 200);
  // The helper has closed the database by now, so the log is folded in and the size is final.
  auto size = std::filesystem::file_size(Host());
  {
    // Opening for both reading and writing keeps the content; writing alone would truncate the
    // file.
    std::fstream file(Host(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(size - 100));
    char byte = 0;
    file.seekg(static_cast<std::streamoff>(size - 100));
    file.get(byte);
    // The read moved the position on by one, and a file stream needs a seek between reading and
    // writing.
    file.seekp(static_cast<std::streamoff>(size - 100));
    // Flipping one bit changes the byte whatever its value was.
    file.put(static_cast<char>(byte ^ 0x01));
  }
  std::shared_ptr<SqlCeDatabase> db;
  SqlCeError error;
  HRESULT hr = SqlCeDatabase::Open(m_path.c_str(), u"tiger", &db, &error);
  // The damage may be noticed while opening or only once the page is read. Either is fine, as long
  // as the same error comes out.
  if (SUCCEEDED(hr)) {
    sqlite3_stmt* statement = nullptr;
    // Selects the note texts, not a count, so that the pages holding them have to be read.
    sqlite3_prepare_v2(db->Handle(), "select Note from Notes", -1, &statement, nullptr);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    hr = db->Result(rc);
    sqlite3_finalize(statement);
  }
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
}

TEST_F(SqlCeEncryptionTest, ACompactedCopyTakesItsOwnPassword) {
  CreateWithNotes(u"tiger", true, 20);
  std::shared_ptr<SqlCeDatabase> db;
  SqlCeError error;
  ASSERT_EQ(SqlCeDatabase::Open(m_path.c_str(), u"tiger", &db, &error), S_OK);
  std::u16string copy = SqlCePath("Copy.vbdx");
  ASSERT_EQ(db->Compact(copy.c_str(), u"lion", true), S_OK) << platform::Utf16ToUtf8(db->LastError().description);
  // Closes the source, so that the opens below concern only the copy.
  db.reset();
  EXPECT_FALSE(Shows(platform::HostPath(copy), kMarker));
  // CountNotes opens m_path, so it has to point at the copy.
  m_path = copy;
  EXPECT_EQ(SqlCeDatabase::Open(copy.c_str(), u"tiger", &db, &error), DB_SEC_E_AUTH_FAILED);
  EXPECT_EQ(CountNotes(u"lion"), 20);
}

// A writer that dies in the middle: its committed changes stay, the rest goes.
TEST_F(SqlCeEncryptionTest, AWriterThatDiesLeavesItsCommittedChanges) {
  CreateWithNotes(u"tiger", true, 3);
  // No connection is open at this point; SQLite connections must not be carried across a fork, so
  // the child opens its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::shared_ptr<SqlCeDatabase> db;
    SqlCeError error;
    // The child reports through its exit code, which the parent requires to be 0, and leaves by
    // _exit so that no destructor closes the database.
    if (FAILED(SqlCeDatabase::Open(m_path.c_str(), u"tiger", &db, &error))) _exit(2);
    sqlite3* h = db->Handle();
    // With room for only two pages, SQLite has to spill changed pages to the log before the
    // commit. The open transaction thus leaves real traces to be discarded.
    sqlite3_exec(h, "pragma cache_size = 2", nullptr, nullptr, nullptr);
    // Runs outside a transaction, so it is committed at once.
    sqlite3_exec(h, "insert into Notes (Note) values ('committed')", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < 300; ++i) {
      // Each row holds 400 hex digits, about 120,000 characters in all, far more than the cache
      // can keep.
      sqlite3_exec(h, "insert into Notes (Note) values (hex(randomblob(200)))", nullptr, nullptr, nullptr);
    }
    _exit(0);  // no commit, no close
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A clean close would have removed the log, so its presence shows that the writer really stopped
  // midway.
  EXPECT_TRUE(std::filesystem::exists(Log()));
  EXPECT_FALSE(Shows(Log(), "committed"));
  // The 3 notes from the start and the committed one; the 300 of the open transaction are gone.
  EXPECT_EQ(CountNotes(u"tiger"), 4);
}

// The rollback journal (used when a connection asks for it) is encrypted
// and still rolls a dead writer's changes back.
TEST_F(SqlCeEncryptionTest, AHotJournalIsEncryptedAndRollsBack) {
  CreateWithNotes(u"tiger", true, 3);
  std::filesystem::path journal = Host().string() + "-journal";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::shared_ptr<SqlCeDatabase> db;
    SqlCeError error;
    if (FAILED(SqlCeDatabase::Open(m_path.c_str(), u"tiger", &db, &error))) _exit(2);
    sqlite3* h = db->Handle();
    // Leaves write-ahead logging, so that the changes go through a rollback journal. If the switch
    // fails, the test would check nothing, hence the separate exit code.
    if (sqlite3_exec(h, "pragma journal_mode = delete", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
    // The small cache forces changed pages into the database file before any commit, which makes
    // the journal necessary for recovery.
    sqlite3_exec(h, "pragma cache_size = 2", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
    // Changes the original notes, so their old pages, marker included, must be saved in the
    // journal that is searched below.
    sqlite3_exec(h, "update Notes set Note = 'overwritten'", nullptr, nullptr, nullptr);
    for (int i = 0; i < 300; ++i) {
      sqlite3_exec(h, "insert into Notes (Note) values (hex(randomblob(200)))", nullptr, nullptr, nullptr);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Checked before anything opens the database, because the next open rolls back and removes the
  // journal.
  ASSERT_TRUE(std::filesystem::exists(journal));
  EXPECT_FALSE(Shows(journal, kMarker));
  // This open does the rollback: 3 notes remain of the 303 in the unfinished transaction.
  EXPECT_EQ(CountNotes(u"tiger"), 3);
  std::shared_ptr<SqlCeDatabase> db;
  SqlCeError error;
  ASSERT_EQ(SqlCeDatabase::Open(m_path.c_str(), u"tiger", &db, &error), S_OK);
  sqlite3_stmt* statement = nullptr;
  // The count alone would not show whether the update was undone, as it adds no rows. Notes still
  // reading 'overwritten' would not match this pattern.
  sqlite3_prepare_v2(db->Handle(), "select count(*) from Notes where Note like 'Quarterly%'", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 3);
  sqlite3_finalize(statement);
}

}  // namespace
