/*
 * Runs CDiffExtractor against a scripted provider that notes the calls it gets and keeps property
 * rows in memory, then checks the dataset file, the returned version, the stored rows and the log.
 * The first fixture hands the provider to the extractor, so the tests can script failures and look
 * at its state afterwards. The second gives the extractor only a path; it then has to register the
 * file, take the lock and have a provider built by a registered builder. The tests put their
 * scripted values in place before the run, because GetModified does all its work in one call.
 */
#include "exchange/DiffExtractor.h"

#include "exchange/UsedFiles.h"
#include "platform/base/Bstr.h"
#include "platform/base/OleDateTime.h"
#include "platform/system/Event.h"
#include "platform/system/Process.h"
#include "platform/system/Wait.h"
#include "tests/exchange/DatasetFiles.h"
#include "tests/exchange/ScriptedSyncProvider.h"
#include "tests/storage/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

using exchange_test::HostFile;
using exchange_test::LoadText;

std::u16string PathOf(const char* name) { return platform::PlatformPath(HostFile(name)); }

std::string Narrow(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t Count(const std::u16string& text, const std::u16string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The test framework builds a new fixture for each test, so rows, calls and scripted failures do
// not carry over from one to the next.
class DiffExtractorTest : public ::testing::Test {
 protected:
  CScriptedSyncProvider provider_;
  std::u16string output_ = PathOf("out.csv");

  // The stored value is a whole number of hundred-thousandths of a day, so 4052735416 stands for
  // 40527.35416. A missing row gives 0, and text that is no number makes stoll throw.
  LONGLONG PropertyDate(const char16_t* name) {
    auto it = provider_.rows.find(name);
    return it == provider_.rows.end() ? 0 : std::stoll(Narrow(it->second));
  }
};

TEST_F(DiffExtractorTest, WritesEverySectionInOrderAndCountsThem) {
  provider_.highestVer = 12;
  // The counter is already one past the highest version 12, so this run has nothing to repair.
  provider_.rows[u"NEXTVER"] = u"13";
  provider_.InitCounters();
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  LONGLONG maxVersion = -1;
  // Both outputs start with values the run must replace, so a call that left them alone would be
  // noticed.
  BOOL uids = TRUE;
  for (BOOL utf8 : {TRUE, FALSE}) {
    // The extractor appends to an existing file; without the removal the second pass would put
    // UTF-16 text behind the UTF-8 text of the first.
    std::filesystem::remove(HostFile("out.csv"));
    provider_.calls.clear();
    ASSERT_TRUE(extractor.GetModified(5, &maxVersion, &uids, utf8, 0));
    EXPECT_EQ(maxVersion, 12);
    EXPECT_FALSE(uids);
    // The first pass purges because no purge date is stored yet, and the second may not. Cutting
    // to five drops that call; if fewer had been made, the padding with empty strings would fail
    // the comparison.
    provider_.calls.resize(5);  // a purge may follow
    EXPECT_EQ(provider_.calls,
              (std::vector<std::u16string>{u"places", u"flags", u"todo", u"config", u"starred"}));
    std::u16string text = LoadText(HostFile("out.csv"), utf8);
    std::wregex header(L"^\\[SysVersions\\]\r\nFileVersion,ProgramVersion,Edition\r\n3,\\d+\\.\\d+\\.\\d+\\.\\d+,PPC\r\n"
                       L"\\[Places\\]\r\n");
    // The standard regex classes do not work on char16_t, so the units are widened one by one.
    std::wstring wide(text.begin(), text.end());
    EXPECT_TRUE(std::regex_search(wide, header)) << Narrow(text);
    size_t places = text.find(u"[Places]"), flags = text.find(u"[Flags]"), todo = text.find(u"[TodoItems]"),
           config = text.find(u"[Config]"), starred = text.find(u"[TodoView.ManualOrdering.Starred]");
    // A section not found has the largest possible position and would pass as the last one, so
    // that position is checked by itself. The chain of comparisons then rules it out for the
    // others.
    EXPECT_TRUE(places < flags && flags < todo && todo < config && config < starred && starred != std::u16string::npos);
    // 2 + 1 places, 1 flag, 3 to-dos, 9 settings (no project texts stored).
    EXPECT_EQ(extractor.GetTotalItemCount(), 16);
    // The same extractor runs twice and the numbers are equal in both passes, so its counters must
    // start again with each run.
    EXPECT_EQ(extractor.GetCounter(CSyncDataProvider::kDeletedPlaces), 1);
    EXPECT_EQ(extractor.GetCounter(CSyncDataProvider::kConfig), 9);
    EXPECT_NE(provider_.rows.count(u"LASTSYNCR"), 0u);
  }
}

TEST_F(DiffExtractorTest, TheMaxVersionIsAtLeastTheStampAndTheFilesCurrentVersion) {
  provider_.rows[u"CFGVER"] = u"3";
  provider_.rows[u"NEXTVER"] = u"21";
  provider_.InitCounters();
  provider_.highestVer = 0;
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  LONGLONG maxVersion = 0;
  ASSERT_TRUE(extractor.GetModified(8, &maxVersion, nullptr, TRUE, 0));
  // The result is the largest of the stamp 8, the highest version 0 and the current version, which
  // is one below NEXTVER: 21 - 1 = 20. In the next run the stamp 30 is larger and wins.
  EXPECT_EQ(maxVersion, 20);
  ASSERT_TRUE(extractor.GetModified(30, &maxVersion, nullptr, TRUE, 0));
  EXPECT_EQ(maxVersion, 30);
  // No max pointer: nothing to compare, still a complete run.
  EXPECT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
}

// The repaired counter is raised where the stamps come from, and stored.
TEST_F(DiffExtractorTest, ALaggingVersionCounterIsRepaired) {
  provider_.rows[u"NEXTVER"] = u"5";
  provider_.InitCounters();
  provider_.highestVer = 40;
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  LONGLONG maxVersion = 0;
  ASSERT_TRUE(extractor.GetModified(0, &maxVersion, nullptr, TRUE, 0));
  EXPECT_EQ(maxVersion, 40);
  // The counter goes to one past the highest version, 40 + 1 = 41. Left at 5, it would give the
  // next change a number that a later run starting from 40 would pass over.
  EXPECT_EQ(provider_.rows[u"NEXTVER"], u"41");
  LONGLONG next = 0;
  EXPECT_EQ(provider_.GetNextVersion(&next), S_OK);
  EXPECT_EQ(next, 41);
}

// A counter left behind would stamp the next changes below what was sent:
// the run that could not repair it in the file fails, to be run again. The
// counter in memory, where the stamps come from meanwhile, is raised.
TEST_F(DiffExtractorTest, ACounterThatCannotBeRepairedFailsTheRun) {
  provider_.rows[u"NEXTVER"] = u"5";
  provider_.InitCounters();
  provider_.highestVer = 40;
  // The failure is tied to the row's name, so the sections are still written and just the repair
  // of the counter fails.
  provider_.failures[u"NEXTVER"] = static_cast<HRESULT>(0x802D0008);  // a read-only file
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  LONGLONG maxVersion = 0;
  EXPECT_FALSE(extractor.GetModified(0, &maxVersion, nullptr, TRUE, 0));
  // The version is filled in although the run fails, so a caller has to look at the return value
  // before using it.
  EXPECT_EQ(maxVersion, 40);
  EXPECT_EQ(provider_.rows[u"NEXTVER"], u"5");
  LONGLONG next = 0;
  provider_.GetNextVersion(&next);
  EXPECT_EQ(next, 41);
}

// A counter the file fails to read is not repaired from the one in memory,
// which would lower one another connection moved on: the run fails, to be
// run again, and the file keeps its counter.
TEST_F(DiffExtractorTest, AnUnreadableCounterIsNotRepairedAndFailsTheRun) {
  provider_.rows[u"NEXTVER"] = u"5";
  provider_.InitCounters();
  provider_.highestVer = 40;
  // The row still holds 5, but reading it reports an error. This differs from a missing row, which
  // the tests without a NEXTVER row run with successfully.
  provider_.unreadable.insert(u"NEXTVER");
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  LONGLONG maxVersion = 0;
  EXPECT_FALSE(extractor.GetModified(0, &maxVersion, nullptr, TRUE, 0));
  EXPECT_EQ(maxVersion, 40);
  EXPECT_EQ(provider_.rows[u"NEXTVER"], u"5");
}

TEST_F(DiffExtractorTest, TwoRunsAppendTwoDatasets) {
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  ASSERT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  ASSERT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  std::u16string text = LoadText(HostFile("out.csv"), true);
  EXPECT_EQ(Count(text, u"[SysVersions]"), 2u);
  EXPECT_EQ(Count(text, u"[Config]"), 2u);
  // A mark written at each opening would end up between the two datasets, so the whole text is
  // searched and not just its start.
  EXPECT_EQ(text.find(u"\uFEFF"), std::u16string::npos);
}

TEST_F(DiffExtractorTest, AFailedSectionEndsTheRunBeforeTheBookkeeping) {
  // Failures use the same names that the provider notes in its calls.
  provider_.failures[u"flags"] = static_cast<HRESULT>(0x802D0005);
  vorbel::test::LogCapture capture;
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  LONGLONG maxVersion = 0;
  EXPECT_FALSE(extractor.GetModified(0, &maxVersion, nullptr, TRUE, 0));
  EXPECT_EQ(extractor.GetLastErrorText(), u"scripted failure");
  // The call that fails is noted as well. Nothing after it is asked for, neither the remaining
  // sections nor the purge.
  EXPECT_EQ(provider_.calls, (std::vector<std::u16string>{u"places", u"flags"}));
  // Without these stamps a broken run is not recorded as a finished sync, and the purge remains
  // due for the next one.
  EXPECT_EQ(provider_.rows.count(u"LASTSYNCR"), 0u);
  EXPECT_EQ(provider_.rows.count(u"LASTPURGE"), 0u);
  std::u16string text = LoadText(HostFile("out.csv"), true);
  // What was written before the failure stays in the file, so a failed run leaves a partial
  // dataset behind.
  EXPECT_NE(text.find(u"[SysVersions]"), std::u16string::npos);
  EXPECT_NE(text.find(u"[Places]"), std::u16string::npos);
  EXPECT_EQ(text.find(u"[Flags]"), std::u16string::npos);
  auto lines = capture.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"ERROR: Error obtaining flags 0x802d0005"), lines.end());
}

// Unlike a failure in the flags, one in the last section does not stop the bookkeeping: the purge
// runs and the sync date is stored, yet the result is still FALSE.
TEST_F(DiffExtractorTest, AFailedStarredSectionStillPurgesAndStamps) {
  provider_.failures[u"starred"] = E_FAIL;
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  EXPECT_FALSE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  EXPECT_EQ(provider_.calls,
            (std::vector<std::u16string>{u"places", u"flags", u"todo", u"config", u"starred", u"purge"}));
  EXPECT_NE(provider_.rows.count(u"LASTSYNCR"), 0u);
}

TEST_F(DiffExtractorTest, TombstonesArePurgedAtMostDailyAndOnlyOlderThanNinetyDays) {
  // Taken once before the runs, which read the clock themselves. The tolerance of 0.01 day, about
  // 14 minutes, covers the time between.
  DATE now = COleDateTime::GetCurrentTime();
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  // Never purged: purge now, cut-off 90 days back, LASTPURGE stamped.
  ASSERT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  ASSERT_EQ(std::count(provider_.calls.begin(), provider_.calls.end(), u"purge"), 1);
  EXPECT_NEAR(provider_.purgeCutOff, now - 90.0, 0.01);
  EXPECT_NEAR(PropertyDate(u"LASTPURGE") * 0.00001, now, 0.01);
  // Half a day later: nothing.
  provider_.calls.clear();
  // Moving the stored date back stands in for waiting: 0.5 days is under the daily limit, and 2.0
  // days further down is over it.
  ASSERT_EQ(provider_.SetLastPurgeDate(now - 0.5), S_OK);
  ASSERT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  EXPECT_EQ(std::count(provider_.calls.begin(), provider_.calls.end(), u"purge"), 0);
  // Two days later, a failing purge: LASTPURGE stays.
  provider_.calls.clear();
  ASSERT_EQ(provider_.SetLastPurgeDate(now - 2.0), S_OK);
  // Read after the date was set, so the comparison at the end shows whether the failed purge
  // touched it.
  LONGLONG before = PropertyDate(u"LASTPURGE");
  provider_.purgeResult = E_FAIL;
  // A purge that fails does not fail the run. Since its date stays old, the next run tries again.
  ASSERT_TRUE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  EXPECT_EQ(std::count(provider_.calls.begin(), provider_.calls.end(), u"purge"), 1);
  EXPECT_EQ(PropertyDate(u"LASTPURGE"), before);
}

TEST_F(DiffExtractorTest, MissingUIDsAreReported) {
  provider_.missingUIDs = 2;
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  // Starts as FALSE, so the TRUE below can come only from the run.
  BOOL uids = FALSE;
  ASSERT_TRUE(extractor.GetModified(0, nullptr, &uids, TRUE, 0));
  EXPECT_TRUE(uids);
}

TEST_F(DiffExtractorTest, AnExceptionIsCaughtAndFails) {
  provider_.throwInPlaces = true;
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  EXPECT_FALSE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
}

TEST_F(DiffExtractorTest, AnOutputThatCannotBeOpenedFailsWithTheFileError) {
  // A folder of that name exists, and a folder cannot be opened as a file for writing.
  std::filesystem::create_directories(HostFile("folder"));
  CDiffExtractor extractor(&provider_, PathOf("folder").c_str(), nullptr);
  // Cleared before each call, so a value other than zero afterwards belongs to that call and not
  // to an earlier one.
  SetLastError(0);
  EXPECT_FALSE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  EXPECT_NE(GetLastError(), 0u);
  // The output is opened before the provider is asked for anything, so a bad path costs no
  // database work.
  EXPECT_TRUE(provider_.calls.empty());
  SetLastError(0);
  EXPECT_FALSE(extractor.DumpDatabase());
  EXPECT_NE(GetLastError(), 0u);
}

TEST_F(DiffExtractorTest, DumpAppendsInUtf8) {
  CDiffExtractor extractor(&provider_, output_.c_str(), nullptr);
  ASSERT_TRUE(extractor.DumpDatabase());
  ASSERT_TRUE(extractor.DumpDatabase());
  // The dump takes no encoding, so the file is read as UTF-8. Two sections show that the second
  // dump was added behind the first.
  EXPECT_EQ(Count(LoadText(HostFile("out.csv"), true), u"[Places]"), 2u);
  provider_.failures[u"dump"] = E_FAIL;
  EXPECT_FALSE(extractor.DumpDatabase());
}

// --- the device build: no provider, the file is opened under the lock ---

class CallLoggingUsedFiles : public CUsedFiles {
 public:
  // Both kinds of call go into one list, so their order can be checked along with their paths.
  std::vector<std::u16string> calls;
  BOOL Add(LPCTSTR path) override {
    calls.push_back(u"add " + std::u16string(path));
    return TRUE;
  }
  void RemoveDelayed(LPCTSTR path) override { calls.push_back(u"remove " + std::u16string(path)); }
};

// Builders are plain functions without state of their own, so these globals carry the script in
// and the result out. The tests look just at the number of entries and never follow the pointers.
std::vector<CScriptedSyncProvider*> g_opened;
bool g_failOpen31 = false;

// A template argument gives the two engines separate functions to register, and g_failOpen31
// affects just the one built with true.
template <bool k31>
CSyncDataProvider* BuildScripted(CDataProvider*, BOOL) {
  // The new provider is handed over as a raw pointer; nothing here deletes it.
  auto* provider = new CScriptedSyncProvider;
  provider->openResultFails = k31 && g_failOpen31;
  g_opened.push_back(provider);
  return provider;
}

class DeviceExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Globals outlive a single test, so what the one before left is cleared first.
    g_opened.clear();
    g_failOpen31 = false;
  }
  void TearDown() override {
    // The registrations are static and would stay for the tests that follow; a null builder takes
    // each one out again.
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE31, nullptr);
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE30, nullptr);
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineSQLCe, nullptr);
  }
  std::u16string data_ = PathOf("Work.vbd");
  std::u16string output_ = PathOf("out.csv");
};

TEST_F(DeviceExtractorTest, AnEngineThatIsNotAvailableFailsWithItsReason) {
  // The file has to exist, so that the failure comes from the engine and not from a missing file.
  exchange_test::StoreBytes(HostFile("Work.vbdx"), "x");
  CallLoggingUsedFiles used;
  CDiffExtractor extractor(PathOf("Work.vbdx").c_str(), output_.c_str(), &used);
  SetLastError(0);
  // The expected last error is the whole HRESULT and not the bare system code: ERROR_NOT_SUPPORTED
  // is 50, which becomes 0x80070032.
  EXPECT_FALSE(extractor.GetModified(0, nullptr, nullptr, TRUE, 0));
  // The failure code of the open, as the thread's last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)));
  // The path is handed back even though the open failed; otherwise it would remain registered.
  EXPECT_EQ(used.calls, (std::vector<std::u16string>{u"add " + PathOf("Work.vbdx"), u"remove " + PathOf("Work.vbdx")}));
}

TEST_F(DeviceExtractorTest, OpensTheFileItselfAndFallsBackFromADOCE31) {
  exchange_test::StoreBytes(HostFile("Work.vbd"), std::string(16, '\0'));
  CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE31, BuildScripted<true>);
  CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE30, BuildScripted<false>);
  // Read when the builder runs, so it must be set before GetModified.
  g_failOpen31 = true;
  CDiffExtractor extractor(data_.c_str(), output_.c_str(), nullptr);
  LONGLONG maxVersion = 0;
  ASSERT_TRUE(extractor.GetModified(0, &maxVersion, nullptr, FALSE, 0));
  EXPECT_EQ(g_opened.size(), 2u);  // 3.1 failed to open, 3.0 did the work
  EXPECT_NE(LoadText(HostFile("out.csv"), false).find(u"[TodoItems]"), std::u16string::npos);
  // The lock was let go: it can be taken again at once.
  HANDLE lock = nullptr;
  EXPECT_TRUE(CDataProvider::TryAcquireLock(1, data_.c_str(), &lock));
  // The handle taken for the check has to be released too, or the check itself would keep the file
  // locked.
  CDataProvider::ReleaseLock(lock);
}

TEST_F(DeviceExtractorTest, GivesUpAfterItsTriesWhileAnotherProcessHoldsTheLock) {
  exchange_test::StoreBytes(HostFile("Work.vbd"), std::string(16, '\0'));
  CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE31, BuildScripted<true>);
  // Created before the child starts, so its signal cannot be missed. It is a manual-reset event,
  // which stays set once signalled, and its name is the child's last argument followed by
  // ".ready".
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, u"exchange.holder.ready");
  PROCESS_INFORMATION info = {};
  std::u16string application = vorbel::test::PlatformPathOfHost(LOCK_CHILD_PATH);
  // The path is quoted because it may contain blanks. CreateProcess may write into the command
  // line, so it gets the string's own buffer and not a constant.
  std::u16string line = u"hold-forever \"" + data_ + u"\" exchange.holder";
  ASSERT_TRUE(CreateProcess(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &info));
  // The run may begin only when the child reports ready; earlier, the extractor could get the lock
  // itself and the test would prove nothing.
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);

  vorbel::test::LogCapture capture;
  CallLoggingUsedFiles used;
  CDiffExtractor extractor(data_.c_str(), output_.c_str(), &used);
  extractor.SetLockTries(2);
  // A value other than 0, so the 0 in the LEAVE line of the log shows that the output is cleared
  // even when no lock is obtained.
  LONGLONG maxVersion = 7;
  EXPECT_FALSE(extractor.GetModified(0, &maxVersion, nullptr, TRUE, 0));
  EXPECT_TRUE(g_opened.empty());                                   // the file was never opened
  EXPECT_FALSE(std::filesystem::exists(HostFile("out.csv")));      // nothing written
  EXPECT_EQ(used.calls.size(), 2u);                                // registered, then handed back
  auto lines = capture.Lines();
  // Exactly the two tries it was given.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       u"Lock NOT acquired, because another app has done so, releasing"),
            2);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      u"ERROR: CDiffExtractor::GetModified() unable to acquire the lock on the ADOCE."),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"LEAVE: CDiffExtractor::GetModified(out pMaxVersion: 0) = 0"),
            lines.end());

  // The child never ends by itself. Termination completes after the call returns, so the wait
  // makes sure the process is gone, and its lock with it, before the test ends.
  TerminateProcess(info.hProcess, 1);
  WaitForSingleObject(info.hProcess, 60000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  CloseHandle(ready);
}

}  // namespace
