// The database updater's run as a whole: the section finder, [SysVersions],
// the "<Inbox>" bookkeeping, [Config], the starred order and the device
// build, on real SQLite data files.
#include "exchange/DBUpdater.h"

#include "exchange/CsvDataset.h"
#include "exchange/UsedFiles.h"
#include "tests/exchange/DBUpdaterFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using exchange_test::Encoding;
using exchange_test::kHeader;
using exchange_test::U;

// Adds nothing to the shared fixture and just gives these tests a suite of their own.
class DBUpdaterTest : public exchange_test::UpdaterTest {};

// The cases differ from a proper GUID text in one way each: braces missing, one brace missing, a
// character too many, a digit that is not hexadecimal, a wrong separator. The one with quotes also
// has the right 38 characters, so checking the length alone would not refuse it.
TEST(DBUpdaterUID, OnlyWellFormedGuidTextsAreAccepted) {
  struct Case {
    const char16_t* uid;
    BOOL valid;
  } cases[] = {
      {u"{0000000A-0000-4000-8000-00000000000A}", TRUE},
      {u"{abcdef01-2345-6789-abcd-ef0123456789}", TRUE},
      {u"0000000A-0000-4000-8000-00000000000A", FALSE},
      {u"{0000000A-0000-4000-8000-00000000000A", FALSE},
      {u"{0000000A-0000-4000-8000-00000000000A}x", FALSE},
      {u"{0000000G-0000-4000-8000-00000000000A}", FALSE},
      {u"{0000000A_0000-4000-8000-00000000000A}", FALSE},
      {u"{x' or ''='-0000-4000-8000-0000000000}", FALSE},
      {u"", FALSE},
      {nullptr, FALSE},
  };
  for (const Case& c : cases) {
    // The conditional keeps a null pointer out of the conversion when the message is built.
    EXPECT_EQ(CDBUpdater::IsValidUID(c.uid), c.valid) << (c.uid ? platform::Utf16ToUtf8(c.uid) : "null");
  }
}

TEST(DBUpdaterFinder, FindsSectionsInAnyOrderAndCaseAndStopsWhenThereIsNone) {
  auto file = exchange_test::TextFileWith(
      u"junk before\r\n[B]\r\nx\r\n1\r\n[A]\r\ny\r\n2\r\n3\r\n[C]\r\nz\r\n", Encoding::kUtf16Bom);
  // The caller owns the returned dataset, hence the unique_ptr. The search passes "[B]" on its way
  // and matches "[A]" although it was asked for in lower case.
  std::unique_ptr<CCsvDataset> a(CDBUpdater::GetDataset(file.get(), u"a"));
  ASSERT_TRUE(a);
  // The name is given as the file spells it, not as it was asked for.
  EXPECT_EQ(a->GetName(), CString(u"A"));
  ASSERT_TRUE(a->ReadRecord());
  // "y" is the column line of the section, so the first record is "2".
  EXPECT_EQ(CString(a->GetStringAt(0)), CString(u"2"));
  // Behind the current position: found in the second pass.
  std::unique_ptr<CCsvDataset> b(CDBUpdater::GetDataset(file.get(), u"B"));
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->ReadRecord());
  EXPECT_EQ(CString(b->GetStringAt(0)), CString(u"1"));
  // Names are passed without brackets: "[C]" finds nothing although the section exists.
  std::unique_ptr<CCsvDataset> c(CDBUpdater::GetDataset(file.get(), u"[C]"));
  EXPECT_FALSE(c);
  // A missing section has to end the search with null after the second pass instead of going round
  // the file again.
  std::unique_ptr<CCsvDataset> missing(CDBUpdater::GetDataset(file.get(), u"D"));
  EXPECT_FALSE(missing);
  EXPECT_EQ(CDBUpdater::GetDataset(nullptr, u"A"), nullptr);
}

TEST_F(DBUpdaterTest, ADatasetOfOnlyVersionsChangesNothingAndGivesTheStampBack) {
  SetNextVer(40);
  ASSERT_TRUE(Apply(kHeader));
  EXPECT_EQ(Total(), 0);
  // "<Inbox>" was created for the check and removed again with its stamp.
  EXPECT_EQ(Value("select count(*) from TodoItems"), "0");
  // Removing the temporary "<Inbox>" must not leave a tombstone, which would otherwise travel to
  // other files.
  EXPECT_EQ(Value("select count(*) from DeletedItems"), "0");
  EXPECT_EQ(NextVer(), 40);
  // The reported version is the last one used, one below the next: 40 - 1 = 39.
  EXPECT_EQ(version_, 39);
  EXPECT_NE(Value("select PropValue from VorbelSys where PropName = 'LASTSYNCW'"), "<none>");
}

// When the dataset cannot be opened, nothing may be touched: no "<Inbox>", no stamp taken and no
// sync time written.
TEST_F(DBUpdaterTest, AnUnopenableDatasetFailsAndLeavesTheFileAlone) {
  SetNextVer(7);
  EXPECT_FALSE(ApplyFile(platform::PlatformPath(exchange_test::HostFile("missing.csv"))));
  EXPECT_EQ(Total(), 0);
  EXPECT_EQ(NextVer(), 7);
  EXPECT_EQ(Value("select count(*) from TodoItems"), "0");
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'LASTSYNCW'"), "<none>");
}

TEST_F(DBUpdaterTest, ConfigWritesWhatDiffersWithOneStamp) {
  SetNextVer(20);
  Exec("insert or replace into VorbelSys (PropName, PropValue) values ('OVERDUEBOOST', '1'), ('WDW', '5000')");
  // Scaled settings travel as decimals and are stored in thousandths, so 2.5 becomes 2500. The
  // last three rows, a version, an empty name and an unknown name, must be ignored.
  std::string text = std::string(kHeader) +
                     "[Config]\r\nName,Value\r\nSORT_TYPE,1\r\nWDW,0.000000000\r\nDDW,2.500000000\r\n"
                     "SDW,1.001000000\r\nEPPREFIX,\"<a, \"\"b\"\">\"\r\nCFGVER,99\r\n,5\r\nBOGUS,1\r\n";
  ASSERT_TRUE(Apply(text));
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'SORT_TYPE'"), "1");
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'WDW'"), "5000");  // 0 is never applied
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'DDW'"), "2500");
  // 1.001 has no exact binary form, and 1.001 * 1000 comes out just below 1001. Cutting off the
  // fraction would store 1000 and shift the setting with each sync.
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'SDW'"), "1001");  // no drift
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'EPPREFIX'"), "<a, \"b\">");
  // No OVERDUEBOOST row: the stored "on" stays.
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'OVERDUEBOOST'"), "1");
  // SORT_TYPE, DDW, SDW and EPPREFIX changed; WDW with its 0 and the ignored rows do not count.
  EXPECT_EQ(Count(CDBUpdater::kConfigItems), 4);
  // The section's stamp is the run's own 20 and not the 99 that the dataset holds.
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'CFGVER'"), "20");
  EXPECT_EQ(runVersion_, 20);
  EXPECT_EQ(NextVer(), 21);
}

TEST_F(DBUpdaterTest, ConfigSwitchesArriveAsSetAndAnIdenticalSectionWritesNothing) {
  // Each case stores the opposite state first, so the row has to cause a write. Both -1 and 1 mean
  // on and are stored as 1.
  struct Case {
    const char* row;
    const char* stored;
    const char* expected;
  } cases[] = {
      {"OVERDUEBOOST,-1", "0", "1"},
      {"OVERDUEBOOST,1", "0", "1"},
      {"OVERDUEBOOST,0", "1", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Exec(std::string("insert or replace into VorbelSys (PropName, PropValue) values ('OVERDUEBOOST', '") + c.stored +
         "')");
    ASSERT_TRUE(Apply(std::string(kHeader) + "[Config]\r\nName,Value\r\n" + c.row + "\r\n"));
    EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'OVERDUEBOOST'"), c.expected);
    EXPECT_EQ(Count(CDBUpdater::kConfigItems), 1);
  }
  // Read before the next run, which must leave the stamp as it is because both rows agree with the
  // file. SORT_TYPE was not set by this test, and a 0 for it counts as no change.
  std::string cfgver = Value("select PropValue from VorbelSys where PropName = 'CFGVER'");
  ASSERT_TRUE(Apply(std::string(kHeader) + "[Config]\r\nName,Value\r\nOVERDUEBOOST,0\r\nSORT_TYPE,0\r\n"));
  EXPECT_EQ(Count(CDBUpdater::kConfigItems), 0);
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'CFGVER'"), cfgver);
}

TEST_F(DBUpdaterTest, StarredOrderUpdatesKnownItemsOnly) {
  SetNextVer(50);
  Exec("insert into TodoItems (TodoItemID, Caption, UID, Ver) values (1, 'a', '" + U(1) + "', 3), (2, 'b', '" + U(2) +
       "', 3), (3, 'c', '" + U(3) + "', 3)");
  Exec("insert into ViewIndexes (ViewID, TodoItemID, ItemIndex, Ver) values (1, 1, 10, 3), (1, 2, 20, 3)");
  // Task 1 already has 10 and is left alone, task 2 moves from 20 to 5, and task 3 gets a new row.
  // The second row for task 3, the unknown U(9), the malformed UID and the empty one are skipped.
  std::string text = std::string(kHeader) + "[TodoView.ManualOrdering.Starred]\r\nUID,ItemIndex\r\n" + U(1) +
                     ",10\r\n" + U(2) + ",5\r\n" + U(3) + ",7\r\n" + U(3) + ",8\r\n" + U(9) +
                     ",1\r\n{not-a-uid'),(1,1,1,1)--},2\r\n,3\r\n";
  ASSERT_TRUE(Apply(text));
  EXPECT_EQ(Count(CDBUpdater::kViewIndexes), 2);
  // Task 1 keeps stamp 3, which shows that it was not rewritten. Task 3 has 7 and not 8, so the
  // first row for a UID counts.
  EXPECT_EQ(Rows("select TodoItemID, ItemIndex, Ver from ViewIndexes where ViewID = 1 order by TodoItemID"),
            (std::vector<std::string>{"1|10|3", "2|5|50", "3|7|50"}));
}

// Writes down which files the updater registers and releases. Add answers TRUE so that the run
// goes on.
class RecordingUsedFiles : public CUsedFiles {
 public:
  BOOL Add(LPCTSTR path) override {
    added.push_back(path);
    return TRUE;
  }
  void RemoveDelayed(LPCTSTR path) override { removed.push_back(path); }
  std::vector<std::u16string> added, removed;
};

TEST_F(DBUpdaterTest, TheDeviceBuildOpensTheFileUnderItsLock) {
  // The updater opens the data file itself here, so the fixture's connection is closed first.
  store_.Close();
  std::filesystem::path dataset = exchange_test::HostFile("in.csv");
  exchange_test::StoreBytes(dataset, std::string(kHeader) + "[Config]\r\nName,Value\r\nSORT_TYPE,1\r\n");
  std::u16string datasetPath = platform::PlatformPath(dataset);
  RecordingUsedFiles used;
  {
    HANDLE lock = nullptr;
    // Holding the lock makes the first run fail. It is released at the end of the block, before
    // the second run needs it.
    ASSERT_TRUE(CDataProvider::TryAcquireLock(1, Path(), &lock));
    CDBUpdater updater(Path(), datasetPath.c_str(), 1, 0, 0, TRUE, &used);
    // One try is enough to see the refusal and keeps the test from waiting.
    updater.SetLockTries(1);
    // Starts at -1 to show that a failed run still sets its counters to 0. The other outputs are
    // null, which the call accepts.
    LONG config = -1;
    EXPECT_FALSE(updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, &config, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, 2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(config, 0);
    CDataProvider::ReleaseLock(lock);
  }
  CDBUpdater updater(Path(), datasetPath.c_str(), 1, 0, 0, TRUE, &used);
  LONG config = 0;
  LONGLONG version = 0;
  ASSERT_TRUE(updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, &config, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, 0, &version, nullptr, nullptr, nullptr));
  EXPECT_EQ(config, 1);
  EXPECT_EQ(used.added.size(), 2u);
  // What was registered is released again, in the same order.
  EXPECT_EQ(used.removed, used.added);
  // Opened again so that the fixture's queries can read the result.
  ASSERT_EQ(store_.Open(Path(), nullptr, nullptr, 0, TRUE), S_OK);
  EXPECT_EQ(Value("select PropValue from VorbelSys where PropName = 'SORT_TYPE'"), "1");
  EXPECT_EQ(version, updater.GetRunVersion());
}

}  // namespace
