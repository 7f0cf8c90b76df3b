// The SQLite store against what can go wrong with a data file: a writer
// killed in the middle of saving, a full disk, a truncated or garbage file,
// a file of the desktop edition, a read-only file. Each gives a clear error
// and leaves the data that was there.
#include "model/TodoItem.h"
#include "platform/system/Event.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Process.h"
#include "platform/system/Wait.h"
#include "tests/storage/ChildProcess.h"
#include "tests/storage/SqliteTestFile.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using vorbel::test::PlatformPathOfHost;
using vorbel::test::RawDb;
using vorbel::test::ReadBytes;
using vorbel::test::SqliteFileTest;
using vorbel::test::TakeText;
using vorbel::test::TempDir;
using vorbel::test::WriteBytes;

class SqliteBadInputTest : public SqliteFileTest {
 protected:
  // A file with `count` top-level tasks "task <n>" and a note.
  void MakeFile(int count) {
    CSQLiteDataProvider store;
    CreateAndOpen(store);
    ASSERT_EQ(store.BeginTransaction(), S_OK);
    for (int n = 0; n < count; ++n) {
      CTodoItem task;
      task.SetCaption((u"task " + platform::Utf8ToUtf16(std::to_string(n))).c_str());
      task.SetItemIndex(n);
      ASSERT_EQ(store.SaveTodoItem(&task, FALSE), S_OK);
    }
    ASSERT_EQ(store.CommitTransaction(), S_OK);
    ASSERT_EQ(store.SetPropertyInt(u"MARK", 42, FALSE), S_OK);
    store.Close();
  }
  // Opens the file with the structure check and loads every task.
  void ExpectEarlierDataIntact(int count) {
    CSQLiteDataProvider store;
    ASSERT_EQ(store.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK) << platform::Utf16ToUtf8(TakeText(store.GetLastErrorText()));
    CTodoItemList tasks;
    ASSERT_EQ(store.LoadTodoItems(&tasks), S_OK);
    int earlier = 0;
    for (CTodoItem* task : tasks) {
      if (task->GetCaption().Left(5) == CString(u"task ")) ++earlier;
      delete task;
    }
    EXPECT_EQ(earlier, count);
    EXPECT_EQ(store.GetPropertyInt(u"MARK", 0), 42);
    store.Close();
    RawDb raw(HostFile());
    EXPECT_EQ(raw.Value("pragma integrity_check"), "ok");
  }
};

TEST_F(SqliteBadInputTest, AWriterKilledInTheMiddleOfSavingLeavesTheEarlierData) {
  for (const char16_t* mode : {u"txn", u"auto"}) {
    std::filesystem::remove(HostFile());
    MakeFile(300);
    std::u16string name = std::u16string(u"sqlite_child_") + mode;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, (name + u".ready").c_str());
    ASSERT_NE(ready, nullptr);
    PROCESS_INFORMATION child =
        StartChild(SQLITE_CHILD_PATH, u"save-until-killed " + Quoted(m_path) + u" " + name + u" " + mode);
    ASSERT_EQ(WaitForSingleObject(ready, 120000), WAIT_OBJECT_0);
    CloseHandle(ready);
    ASSERT_TRUE(TerminateProcess(child.hProcess, 9));
    FinishChild(child, 120000);

    ExpectEarlierDataIntact(300);
    RawDb raw(HostFile());
    int childRows = std::stoi(raw.Value("select count(*) from TodoItems where Caption like 'child task %'"));
    if (std::u16string(mode) == u"txn") {
      EXPECT_EQ(childRows, 0);  // never committed
    } else {
      EXPECT_GT(childRows, 200);  // each save committed by itself
    }
  }
}

TEST_F(SqliteBadInputTest, AFullDiskFailsTheSaveClearlyAndKeepsTheFile) {
  MakeFile(200);
  std::filesystem::path result = TempDir() / "fill.txt";
  PROCESS_INFORMATION child =
      StartChild(SQLITE_CHILD_PATH, u"fill " + Quoted(m_path) + u" 200000 " + Quoted(PlatformPathOfHost(result)));
  ASSERT_EQ(FinishChild(child, 120000), 0u);  // a save failed
  std::string line = ReadBytes(result);
  // Disk full or a write error, as an HRESULT of the store, with its text.
  EXPECT_TRUE(line.rfind("0x802d000d ", 0) == 0 || line.rfind("0x802d000a ", 0) == 0) << line;
  EXPECT_NE(line.find("Error saving the task item to the database."), std::string::npos) << "[" << line << "]";
  ExpectEarlierDataIntact(200);
}

// A disk too full for the engine to open the file: the open says the disk
// is full, and the engine's shared-memory file it could not fill is gone.
TEST_F(SqliteBadInputTest, OpeningOnAFullDiskSaysSoAndLeavesNoStrayFile) {
  MakeFile(50);
  const std::filesystem::path folder = TempDir() / "full";
  const std::filesystem::path result = TempDir() / "full.txt";
  PROCESS_INFORMATION child =
      StartChild(SQLITE_CHILD_PATH, u"open-full " + Quoted(m_path) + u" " + Quoted(PlatformPathOfHost(folder)) + u" " +
                                        Quoted(PlatformPathOfHost(result)));
  const DWORD code = FinishChild(child, 120000);
  if (code == 77) GTEST_SKIP() << "SKIPPED LOUDLY: no mount namespace for a small file system here";
  ASSERT_EQ(code, 0u);
  const std::string text = ReadBytes(result);
  EXPECT_EQ(text.rfind("0x802d000d Error connecting to the database `", 0), 0u) << text;
  EXPECT_NE(text.find("Reason: The disk is full"), std::string::npos) << text;
  // Only the data file and the filler: no shared-memory file, no log.
  EXPECT_NE(text.find("\nfiles: Work.vbd("), std::string::npos) << text;
  EXPECT_EQ(text.find("-shm"), std::string::npos) << text;
  EXPECT_EQ(text.find("-wal"), std::string::npos) << text;
}

// A failed open removes only a shared-memory file nobody uses: not the one
// that another store of the same process has just made and not yet grown
// (the engine could not grow it: the child's files are held small).
TEST_F(SqliteBadInputTest, AFailedOpenKeepsTheSharedMemoryOfAStoreOfTheSameProcess) {
  MakeFile(20);
  const std::filesystem::path result = TempDir() / "beside.txt";
  PROCESS_INFORMATION child =
      StartChild(SQLITE_CHILD_PATH, u"open-beside " + Quoted(m_path) + u" " + Quoted(PlatformPathOfHost(result)));
  ASSERT_EQ(FinishChild(child, 120000), 0u);
  std::istringstream text(ReadBytes(result));
  unsigned long long made = 0;
  std::string code;
  int kept = -1;
  text >> made >> code >> kept;
  ASSERT_LE(made, 3u) << "the first store's shared memory grew: " << text.str();
  EXPECT_NE(code, "0x00000000") << "the second open went through";
  EXPECT_EQ(kept, 1) << "the first store's shared memory was removed";
}

TEST_F(SqliteBadInputTest, GarbageTruncatedAndDesktopFilesGiveAClearErrorAndStayAsTheyWere) {
  MakeFile(2000);
  std::string good = ReadBytes(HostFile());
  ASSERT_GT(good.size(), 64u * 1024);
  std::string garbage(good.size(), '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", garbage},
      {"header only", good.substr(0, 100)},
      {"truncated to a page", good.substr(0, 4096)},
      {"truncated in the middle", good.substr(0, good.size() / 2)},
      {"desktop edition", "VorbelDataFile" + garbage.substr(14)},
  };
  for (const auto& c : cases) {
    WriteBytes(HostFile(), c.bytes);
    CSQLiteDataProvider store;
    HRESULT hr = store.Open(Path(), nullptr, nullptr, 0, TRUE);
    HRESULT loaded = S_OK;
    if (hr == S_OK) {
      CTodoItemList tasks;
      loaded = store.LoadTodoItems(&tasks);
      for (CTodoItem* task : tasks) delete task;
      EXPECT_NE(loaded, S_OK) << c.name;
      EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error obtaininng the task list.") << c.name;
      store.Close();
    } else {
      EXPECT_EQ(hr & 0xFFFF0000, 0x802D0000) << c.name;
      EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error connecting to the database `" + m_path + u"'.") << c.name;
      EXPECT_FALSE(store.IsOpen());
    }
    EXPECT_EQ(ReadBytes(HostFile()), c.bytes) << c.name;
  }
  EXPECT_TRUE(CDataProvider::IsDesktopVBQFile(SysAllocString(m_path.c_str())));
}

TEST_F(SqliteBadInputTest, AReadOnlyFileLoadsButRefusesEverySave) {
  MakeFile(10);
  ASSERT_TRUE(SetFileAttributes(Path(), FILE_ATTRIBUTE_READONLY));
  std::string before = ReadBytes(HostFile());
  {
    CSQLiteDataProvider store;
    ASSERT_EQ(store.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
    CTodoItemList tasks;
    ASSERT_EQ(store.LoadTodoItems(&tasks), S_OK);
    EXPECT_EQ(tasks.size(), 10u);
    for (CTodoItem* task : tasks) delete task;
    CTodoItem task;
    task.SetCaption(u"new");
    EXPECT_EQ(store.SaveTodoItem(&task, FALSE), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_READONLY));
    EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error saving the task item to the database.");
    EXPECT_EQ(store.SetPropertyInt(u"MARK", 1, FALSE), CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_READONLY));
    store.Close();
  }
  EXPECT_EQ(ReadBytes(HostFile()), before);

  // An older file that needs its upgrade cannot be opened read-only.
  std::filesystem::path old = TempDir() / "old.vbd";
  {
    std::ifstream in(std::string(STORAGE_FIXTURES_DIR) + "/old_schema.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    RawDb raw(old);
    raw.Exec(sql.str());
  }
  std::u16string oldPath = PlatformPathOfHost(old);
  ASSERT_TRUE(SetFileAttributes(oldPath.c_str(), FILE_ATTRIBUTE_READONLY));
  std::string oldBytes = ReadBytes(old);
  CSQLiteDataProvider store;
  EXPECT_EQ(store.Open(oldPath.c_str(), nullptr, nullptr, 0, TRUE),
            CSQLiteDataProvider::SQLiteResultToHResult(SQLITE_READONLY));
  EXPECT_EQ(TakeText(store.GetLastErrorText()), u"Error connecting to the database `" + oldPath + u"'.");
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(ReadBytes(old), oldBytes);
}

}  // namespace
