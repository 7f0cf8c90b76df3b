/*
 * Checks the shared [Config] writer and the two factories of the sync provider against the
 * scripted provider, without a database. The config tests fill `rows`, let the base class write a
 * file and read it back, either as rows or as exact text. The factory tests register constructors
 * that note their arguments in g_built, then compare those notes with the flags or the provider
 * name passed in. Registrations and g_built are shared by the whole process, so the fixture resets
 * both around each test.
 */
#include "exchange/SyncDataProvider.h"

#include "exchange/CsvDataset.h"
#include "platform/base/Bstr.h"
#include "platform/base/Locale.h"
#include "tests/exchange/DatasetFiles.h"
#include "tests/exchange/ScriptedSyncProvider.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using exchange_test::HostFile;
using exchange_test::LoadText;
using exchange_test::OpenForReading;
using exchange_test::OpenForWriting;
using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

// The [Config] section the provider writes for `stamp`, read back as rows.
Rows WriteConfig(CScriptedSyncProvider& provider, LONGLONG stamp, HRESULT* hr, LONGLONG* maxVersion = nullptr) {
  auto path = HostFile("config.csv");
  {
    // The inner scope lets go of the written file before the same path is opened for reading.
    auto file = OpenForWriting(path, true);
    *hr = provider.GetModifiedConfig(file.get(), stamp, maxVersion);
  }
  Rows rows;
  auto file = OpenForReading(path, true);
  CCsvDataset reader(file.get());
  // An empty name means that no section was found, which is how a skipped or failed export looks
  // to the callers.
  if (reader.GetName().IsEmpty()) return rows;
  EXPECT_EQ(reader.GetName(), u"Config");
  while (reader.ReadRecord()) rows.emplace_back(reader.GetString(u"Name"), reader.GetString(u"Value"));
  return rows;
}

TEST(SyncDataProviderTest, NeverSavedSettingsTravelWithTheSettingsOwnDefaults) {
  CScriptedSyncProvider provider;
  // The project prefix and suffix only when stored: the receiver keeps its own.
  const Rows defaults = {{u"SORT_TYPE", u"0"},     {u"COMPUTEDSORTPRIORITY", u"2"}, {u"DDW", u"3.000000000"},
                         {u"SDW", u"2.000000000"}, {u"WDW", u"5.000000000"},        {u"OVERDUEBOOST", u"0"},
                         {u"ENCPROJ", u"0"},       {u"EPTOPLEV", u"0"},             {u"EPPREFIXNOT", u"1"}};
  // No CFGVER is stored, so the settings go out for stamp 100 just as for 0: never stamped counts
  // as changed.
  for (LONGLONG stamp : {0LL, 100LL}) {
    HRESULT hr = E_FAIL;
    EXPECT_EQ(WriteConfig(provider, stamp, &hr), defaults);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(provider.GetCounter(CSyncDataProvider::kConfig), 9);
  }
  // Exactly these lines, in a point locale or not.
  platform::ScopedTestLocale locale(LCID_DE_DE);
  auto path = HostFile("exact.csv");
  {
    auto file = OpenForWriting(path, true);
    ASSERT_EQ(provider.GetModifiedConfig(file.get(), 0, nullptr), S_OK);
  }
  // The German locale writes a decimal comma, which would also split the value into two fields;
  // the expected text keeps 3.000000000 with a point.
  EXPECT_EQ(LoadText(path, true),
            u"[Config]\r\nName,Value\r\nSORT_TYPE,0\r\nCOMPUTEDSORTPRIORITY,2\r\nDDW,3.000000000\r\n"
            u"SDW,2.000000000\r\nWDW,5.000000000\r\nOVERDUEBOOST,0\r\nENCPROJ,0\r\nEPTOPLEV,0\r\n"
            u"EPPREFIXNOT,1\r\n");
}

TEST(SyncDataProviderTest, AStoredProjectTextTravelsEvenWhenEmpty) {
  // Null and empty differ here: a null text is not put in the table and gives no line, while an
  // empty one gives a line with nothing after the comma.
  const struct {
    const char16_t* prefix;  // null: not stored
    const char16_t* suffix;
    const char16_t* lines;   // between EPTOPLEV and EPPREFIXNOT
  } cases[] = {
      {nullptr, nullptr, u""},
      {u"", nullptr, u"EPPREFIX,\r\n"},
      {nullptr, u"] - ", u"EPSUFFIX,] - \r\n"},
      {u"<<", u"", u"EPPREFIX,<<\r\nEPSUFFIX,\r\n"},
  };
  for (const auto& c : cases) {
    CScriptedSyncProvider provider;
    if (c.prefix != nullptr) provider.rows[u"EPPREFIX"] = c.prefix;
    if (c.suffix != nullptr) provider.rows[u"EPSUFFIX"] = c.suffix;
    auto path = HostFile("texts.csv");
    {
      auto file = OpenForWriting(path, true);
      ASSERT_EQ(provider.GetModifiedConfig(file.get(), 0, nullptr), S_OK);
    }
    std::u16string text = LoadText(path, true);
    // The searched text is 12 characters long, 8 for the name, 2 for ",0" and 2 for the line end,
    // so `from` is the start of the next line.
    const size_t from = text.find(u"EPTOPLEV,0\r\n") + 12;
    // The search for EPPREFIXNOT can't stop early at an EPPREFIX line, because a comma follows the
    // name there.
    EXPECT_EQ(text.substr(from, text.find(u"EPPREFIXNOT") - from), c.lines);
  }
}

TEST(SyncDataProviderTest, StoredSettingsAreClampedAndQuoted) {
  CScriptedSyncProvider provider;
  std::u16string longPrefix(2000, u'p');
  // Out-of-range values fall back to the defaults: SORT_TYPE 5 to 0, DDW 7000 to 3 and WDW -5 to
  // 5. SDW 1234 is in range and is written divided by 1000, as 1.234000000. ENCPROJ 7 becomes 1,
  // as any nonzero flag would have to.
  provider.rows = {{u"CFGVER", u"50"},       {u"SORT_TYPE", u"5"},        {u"COMPUTEDSORTPRIORITY", u"1"},
                   {u"DDW", u"7000"},        {u"SDW", u"1234"},           {u"WDW", u"-5"},
                   {u"OVERDUEBOOST", u"1"},  {u"ENCPROJ", u"7"},          {u"EPTOPLEV", u"1"},
                   {u"EPPREFIX", u"a,\"b\""}, {u"EPSUFFIX", longPrefix},   {u"EPPREFIXNOT", u"0"}};
  HRESULT hr = E_FAIL;
  LONGLONG maxVersion = 10;
  Rows rows = WriteConfig(provider, 10, &hr, &maxVersion);
  EXPECT_EQ(hr, S_OK);
  // CFGVER 50 is above the 10 passed in, so the export raises the maximum to it.
  EXPECT_EQ(maxVersion, 50);
  const Rows expected = {{u"SORT_TYPE", u"0"},     {u"COMPUTEDSORTPRIORITY", u"1"}, {u"DDW", u"3.000000000"},
                         {u"SDW", u"1.234000000"}, {u"WDW", u"5.000000000"},        {u"OVERDUEBOOST", u"1"},
                         {u"ENCPROJ", u"1"},       {u"EPTOPLEV", u"1"},             {u"EPPREFIX", u"a,\"b\""},
                         {u"EPSUFFIX", longPrefix}, {u"EPPREFIXNOT", u"0"}};
  EXPECT_EQ(rows, expected);
  std::u16string text = LoadText(HostFile("config.csv"), true);
  // The comma in the text forces quotes around the field, and each inner quote is doubled: a,"b"
  // is stored as "a,""b""".
  EXPECT_NE(text.find(u"EPPREFIX,\"a,\"\"b\"\"\"\r\n"), std::u16string::npos);
}

TEST(SyncDataProviderTest, ConfigIsLeftOutWhenNotNewerThanTheStamp) {
  CScriptedSyncProvider provider;
  provider.rows[u"CFGVER"] = u"40";
  // An equal stamp already counts as seen, so 40 and 41 both skip the section; 39 below brings
  // back its nine rows.
  for (LONGLONG stamp : {40LL, 41LL}) {
    HRESULT hr = E_FAIL;
    LONGLONG maxVersion = stamp;
    EXPECT_TRUE(WriteConfig(provider, stamp, &hr, &maxVersion).empty());
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(provider.GetCounter(CSyncDataProvider::kConfig), 0);
    // A skipped section must leave the caller's maximum as it was.
    EXPECT_EQ(maxVersion, stamp);
  }
  HRESULT hr = E_FAIL;
  EXPECT_EQ(WriteConfig(provider, 39, &hr).size(), 9u);
}

// The settings' stamp that cannot be read is not "never stamped": the
// section fails rather than go out, and count, as changed.
TEST(SyncDataProviderTest, ConfigWhoseStampCannotBeReadFails) {
  CScriptedSyncProvider provider;
  provider.rows[u"CFGVER"] = u"40";
  provider.unreadable.insert(u"CFGVER");
  HRESULT hr = S_OK;
  LONGLONG maxVersion = 41;
  // With a readable CFGVER of 40, stamp 41 would skip the section and return S_OK. E_FAIL
  // therefore shows that the failed read is reported and not taken for unchanged settings.
  EXPECT_TRUE(WriteConfig(provider, 41, &hr, &maxVersion).empty());
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(provider.GetCounter(CSyncDataProvider::kConfig), 0);
}

TEST(SyncDataProviderTest, ConfigWriteErrorsAreFileErrors) {
  CScriptedSyncProvider provider;
  exchange_test::StoreBytes(HostFile("ro.csv"), "x");
  // The file is opened for reading, so it is the write that has to fail.
  auto file = OpenForReading(HostFile("ro.csv"), true);
  HRESULT hr = provider.GetModifiedConfig(file.get(), 0, nullptr);
  EXPECT_TRUE(FAILED(hr));
  // The upper half 0x8007 marks an HRESULT made from a Win32 error code; the lower half, which
  // holds the code itself, is left open.
  EXPECT_EQ(static_cast<DWORD>(hr) & 0xFFFF0000u, 0x80070000u);
}

// Registered constructors, recording what they were asked for.
std::vector<std::pair<int, CDataProvider*>> g_built;

// Notes the engine and the check flag as one number, so Build<2> called with TRUE records 21 and
// with FALSE 20. The new member belongs to the caller, and the tests delete it.
template <int kEngine>
CSyncDataProvider* Build(CDataProvider* store, BOOL bCheck) {
  g_built.emplace_back(kEngine * 10 + (bCheck ? 1 : 0), store);
  auto* member = new CScriptedSyncProvider;
  member->providerName = u"member";
  return member;
}

class SyncFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_built.clear(); }
  void TearDown() override {
    // Registering null empties an engine's slot; without this, constructors from one test would
    // still be there when the next expects none.
    for (int e = 0; e < CSyncDataProvider::kEngineCount; ++e) {
      CSyncDataProvider::RegisterSyncProvider(static_cast<CSyncDataProvider::Engine>(e), nullptr);
    }
  }
  static void RegisterAll() {
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineSQLCe, Build<1>);
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE31, Build<2>);
    CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE30, Build<3>);
  }
};

TEST_F(SyncFactoryTest, UnregisteredEnginesAreNotAvailable) {
  const BOOL choices[][3] = {{FALSE, FALSE, TRUE}, {TRUE, FALSE, FALSE}, {FALSE, FALSE, FALSE}};
  for (const auto& c : choices) {
    // Cleared first so that the error read afterwards must come from this call.
    SetLastError(0);
    EXPECT_EQ(CSyncDataProvider::CreateSyncDataProvider(c[0], c[1], c[2]), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  }
  CScriptedSyncProvider store;
  for (const char16_t* name : {u"mssql", u"cdb31", u"cdb30"}) {
    store.providerName = name;
    SetLastError(0);
    EXPECT_EQ(CSyncDataProvider::CreateFromDataProvider(&store, TRUE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  }
  // A null store gives a null member even though there is no provider name to look at.
  EXPECT_EQ(CSyncDataProvider::CreateFromDataProvider(nullptr, FALSE), nullptr);
}

TEST_F(SyncFactoryTest, TheFlagsAndTypeNamesChooseTheEngine) {
  RegisterAll();
  struct Case {
    BOOL b31, bSQLite, bSQLCe;
    int engine;
  };
  // SQL Server Compact wins over the Windows CE database, 3.1 over 3.0.
  const Case cases[] = {{TRUE, FALSE, TRUE, 1}, {TRUE, FALSE, FALSE, 2}, {FALSE, FALSE, FALSE, 3}};
  for (const Case& c : cases) {
    g_built.clear();
    CSyncDataProvider* member = CSyncDataProvider::CreateSyncDataProvider(c.b31, c.bSQLite, c.bSQLCe);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(g_built.size(), 1u);
    // A trailing 0 and a null store show that this factory passes on neither a check nor a store.
    EXPECT_EQ(g_built[0], std::make_pair(c.engine * 10, static_cast<CDataProvider*>(nullptr)));
    delete member;
  }

  CScriptedSyncProvider store;
  // Distinct values for path, login and password let the checks below tell whether each was handed
  // to the right place in the member.
  store.OpenWithoutCheck(u"\\My Documents\\Work.vbd", u"ann", u"secret", 3, FALSE);
  // Names match in either case, and an unknown one such as "other" falls through to engine 3.
  const std::pair<const char16_t*, int> names[] = {{u"MSSQL", 1}, {u"CDB31", 2}, {u"cdb30", 3}, {u"other", 3}};
  for (const auto& [name, engine] : names) {
    g_built.clear();
    store.providerName = name;
    CSyncDataProvider* member = CSyncDataProvider::CreateFromDataProvider(&store, TRUE);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(g_built[0], std::make_pair(engine * 10 + 1, static_cast<CDataProvider*>(&store)));
    EXPECT_EQ(std::u16string(member->GetFilePath()), u"\\My Documents\\Work.vbd");
    EXPECT_EQ(std::u16string(member->GetLogin()), u"ann");
    EXPECT_EQ(std::u16string(member->GetPassword()), u"secret");
    // The member must keep the store as its source of stamps, which the next test relies on.
    EXPECT_EQ(member->GetVersionSource(), &store);
    delete member;
  }
}

TEST_F(SyncFactoryTest, ABorrowingMemberHandsOutTheStoresStamps) {
  RegisterAll();
  CScriptedSyncProvider store;
  store.providerName = u"mssql";
  store.rows[u"NEXTVER"] = u"7";
  store.OpenWithoutCheck(u"x", u"", u"", -1, TRUE);
  // Loads NEXTVER 7 into the store's counter before a member borrows it.
  store.InitCounters();
  CSyncDataProvider* member = CSyncDataProvider::CreateFromDataProvider(&store, FALSE);
  ASSERT_NE(member, nullptr);
  std::set<LONGLONG> seen;
  // Taking stamps in turn would show two separate counters at once, since both would hand out the
  // same number; with one counter, `b` comes after `a`.
  for (int i = 0; i < 10; ++i) {
    LONGLONG a = 0, b = 0;
    ASSERT_EQ(store.GetNextVersion(&a), S_OK);
    ASSERT_EQ(member->GetNextVersion(&b), S_OK);
    EXPECT_TRUE(seen.insert(a).second);
    EXPECT_TRUE(seen.insert(b).second);
    EXPECT_GT(b, a);
  }
  EXPECT_EQ(member->GetCurrentVersion(), store.GetCurrentVersion());
  // A reload through the member (the table is shared on a real connection) reaches the store's counter.
  store.SetSysProperty(u"NEXTVER", SysAllocString(u"500"));
  // The member has its own empty `rows`, so a next stamp of 500 can only come from the store's
  // table.
  member->LoadNextVersion();
  LONGLONG next = 0;
  store.GetNextVersion(&next);
  EXPECT_EQ(next, 500);
  delete member;
}

}  // namespace
