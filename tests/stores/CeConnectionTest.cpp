// The Windows CE database stores: opening, closing and the connection they
// share with others.
#include "tests/stores/CeStoreTest.h"

#include "platform/data/AdoObjects.h"
#include "platform/data/CeVolume.h"
#include "storage/SQLiteDataProvider.h"
#include "stores/CeValues.h"

#include <fstream>

namespace {

using vorbel::test::CeStoreTest;
using vorbel::test::LogCapture;
using vorbel::test::TakeText;
using vorbel::test::TempDir;

// Win32 code 183 becomes 0x800700B7, whose top bit is set, so FAILED() holds for it.
const HRESULT kAlreadyExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);

TEST_P(CeStoreTest, TheStoreKnowsItsEngine) {
  // The parameter is the address of an identity object, so the engines are told apart by pointer,
  // not by content.
  EXPECT_EQ(std::u16string(m_store->GetProviderName()),
            GetParam() == &CADOCE31DataProvider::kIdentity ? u"cdb31" : u"cdb30");
  EXPECT_EQ(m_store->GetOpenOptions(), -1);
  EXPECT_FALSE(m_store->IsOpen());
  EXPECT_EQ(m_store->GetConnection(), nullptr);
}

// Covers a path with no file and a file that exists but is no volume; both must fail with the same
// text and leave the store as it was before the first open.
TEST_P(CeStoreTest, OpeningWhatIsNoVolumeFailsAndNamesTheFile) {
  std::filesystem::path plain = TempDir() / "Plain.vbd";
  {
    std::ofstream out(plain, std::ios::binary);
    // The stream writes the 15 characters without their terminator; the first of the 200 zero
    // bytes then completes the 16-byte SQLite header.
    out << "SQLite format 3" << std::string(200, '\0');
  }
  const std::u16string paths[] = {platform::PlatformPath(TempDir() / "Missing.vbd"), platform::PlatformPath(plain)};
  for (const std::u16string& path : paths) {
    EXPECT_TRUE(FAILED(m_store->Open(path.c_str(), u"", u"", -1, TRUE)));
    // No half-opened connection object may remain, so the second path starts from the same state
    // as the first.
    EXPECT_EQ(m_store->GetConnection(), nullptr);
    EXPECT_FALSE(m_store->IsOpen());
    EXPECT_EQ(ErrorText(), "Error connecting to the database `" + platform::Utf16ToUtf8(path) + "'.");
  }
}

TEST_P(CeStoreTest, OnlyTheAdoCe30StoreMountsAndTriesOnceMoreAfterAlreadyExists) {
  ASSERT_EQ(m_store->CreateDatabase(Path(), u"", u""), S_OK);
  // The expectation follows the identity's own flag, so both engines run the same lines with
  // different results.
  bool retries = GetParam()->reopenAfterMount;
  vorbel::test::ScopedStoreEngines engines;  // the volume mount test
  {
    // One failure is armed. The retrying store uses it up on its first attempt and succeeds on the
    // second; the other store returns it at once. Remaining() is therefore 0 for both, and only
    // the result tells them apart.
    platform::data::ScopedConnectionOpenFailure failure(kAlreadyExists, 1);
    HRESULT hr = m_store->Open(Path(), u"", u"", -1, TRUE);
    EXPECT_EQ(hr, retries ? S_OK : kAlreadyExists);
    EXPECT_EQ(failure.Remaining(), 0);
  }
  // The retrying store is open by now and must be closed before the next open; for the other one
  // this close does nothing.
  m_store->Close();
  if (retries) {
    // A second failure is reported like any other.
    platform::data::ScopedConnectionOpenFailure failure(kAlreadyExists, 2);
    EXPECT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), kAlreadyExists);
    // Both armed failures are used up, one by the first attempt and one by the retry, and the
    // second is what the caller gets.
    EXPECT_EQ(failure.Remaining(), 0);
    EXPECT_EQ(ErrorText(), "Error connecting to the database `" + platform::Utf16ToUtf8(m_path) + "'.");
  }
  // Other failures are not tried again.
  platform::data::ScopedConnectionOpenFailure other(E_FAIL, 2);
  // Two failures are armed so that a wrong retry would show: one attempt leaves 1, a second would
  // leave 0.
  EXPECT_EQ(m_store->Open(Path(), u"", u"", -1, TRUE), E_FAIL);
  EXPECT_EQ(other.Remaining(), 1);
}

TEST_P(CeStoreTest, AFailingStructureCheckClosesTheStore) {
  // Only a TodoItems table: the structure check and the counters cannot work on it.
  MakeVolume(Path(), {u"create table TodoItems (TodoItemID INTEGER)"});
  LogCapture log;
  ASSERT_TRUE(log.Works());
  EXPECT_TRUE(FAILED(m_store->Open(Path(), u"", u"", -1, TRUE)));
  EXPECT_FALSE(m_store->IsOpen());
  EXPECT_EQ(ErrorText(), "Error connecting to the database `" + platform::Utf16ToUtf8(m_path) + "'.");
  bool logged = false;
  // rfind with position 0 matches only at the start of the line; the error code after 0x is left
  // open because the test does not fix its value.
  for (const std::u16string& line : log.Lines()) logged |= line.rfind(u"ERROR: CheckDBStructure() failed: 0x", 0) == 0;
  EXPECT_TRUE(logged);
  // Without the check its counters still cannot be had: an open that asks
  // for them fails as well, one that does not opens the file.
  EXPECT_TRUE(FAILED(m_store->OpenWithoutCheck(Path(), u"", u"", -1, TRUE)));
  EXPECT_FALSE(m_store->IsOpen());
  EXPECT_EQ(ErrorText(), "Error connecting to the database `" + platform::Utf16ToUtf8(m_path) + "'.");
  EXPECT_EQ(m_store->OpenWithoutCheck(Path(), u"", u"", -1, FALSE), S_OK);
  EXPECT_TRUE(m_store->IsOpen());
  EXPECT_EQ(std::u16string(m_store->GetFilePath()), m_path);
}

TEST_P(CeStoreTest, CloseKeepsTheConnectionObjectAndClearsTheErrorText) {
  CreateAndOpen();
  // Kept only to compare addresses; the test takes no reference of its own.
  void* connection = m_store->GetConnection();
  m_store->SetLastErrorText(0, u"something");
  EXPECT_EQ(m_store->Close(), S_OK);
  EXPECT_FALSE(m_store->IsOpen());
  EXPECT_EQ(m_store->GetConnection(), connection);
  EXPECT_EQ(ErrorText(), "");
  // Closing a store that is already closed must still wipe the error text, so a stale message is
  // set first.
  m_store->SetLastErrorText(0, u"something");
  EXPECT_EQ(m_store->Close(), S_OK);  // not open: nothing to do
  EXPECT_EQ(ErrorText(), "");
  EXPECT_EQ(m_store->Open(Path(), u"", u"", -1, FALSE), S_OK);
  EXPECT_EQ(m_store->GetConnection(), connection);  // the same object, opened again
}

TEST_P(CeStoreTest, ExecuteScalarOfNoRowSucceedsEmpty) {
  CreateAndOpen();
  // The 5 and the -1 are values the call has to overwrite; without them an untouched output could
  // pass for a result.
  AdoVariant value = AdoVariant::I4(5);
  LONG rows = -1;
  EXPECT_EQ(m_store->ExecuteScalar(CeStatement(u"select NoteID from Notes where NoteID = 3"), value.Out(), &rows), S_OK);
  EXPECT_EQ(value.vt(), VT_EMPTY);
  EXPECT_EQ(rows, 0);
  // A missing row is a success with an empty value, whereas a statement that cannot run is an
  // error.
  EXPECT_TRUE(FAILED(m_store->ExecuteScalar(CeStatement(u"select Something from Nowhere"), value.Out(), &rows)));
}

TEST_P(CeStoreTest, AStoreThatDoesNotOwnItsConnectionLeavesItOpen) {
  CreateAndOpen();
  auto* connection = static_cast<ADOConnection*>(m_store->GetConnection());
  // The extra reference keeps the object valid for the calls made after the store is gone.
  connection->AddRef();
  m_store->SetReleaseConnection(FALSE);
  m_store.reset();
  // Starts as the opposite of the expected state, so a call that wrote nothing would fail the
  // test.
  LONG state = adStateClosed;
  EXPECT_EQ(connection->get_State(&state), S_OK);
  EXPECT_EQ(state, adStateOpen);
  // The test stands for the owner the store was borrowing from.
  connection->Close();
  // Two references are left: the one added above and the one the store gave up without releasing.
  // Dropping only one would leak the connection.
  connection->Release();
  connection->Release();
}

TEST_P(CeStoreTest, AReleasedConnectionThatOthersHoldIsClosedNotDestroyed) {
  CreateAndOpen();
  auto* connection = static_cast<ADOConnection*>(m_store->GetConnection());
  connection->AddRef();  // as a recordset or a sync provider would
  // Here the store still owns its connection, so its destructor closes it and drops its own
  // reference. Only the test's reference remains, hence the single Release below.
  m_store.reset();
  LONG state = adStateOpen;
  EXPECT_EQ(connection->get_State(&state), S_OK);
  EXPECT_EQ(state, adStateClosed);
  connection->Release();
}

TEST(CeValuesTest, VersionsSplitIntoTwoWordsAndComeBackWhole) {
  // The values sit on the edges of the split: a full low word, a low word with its top bit set,
  // the same with a high word of 1, and the largest positive version.
  const LONGLONG versions[] = {0, 1, 0xFFFFFFFFLL, 0x80000000LL, 0x180000000LL, 0x7FFFFFFFFFFFFFFFLL};
  for (LONGLONG version : versions) {
    EXPECT_EQ(CeValues::Version(CeValues::LowWord(version).get(), CeValues::HighWord(version).get()), version);
  }
  // The low word is a signed LONG but must be joined as unsigned: -1 with a high word of 0 gives
  // 4294967295. Extending the sign would give -1 instead.
  EXPECT_EQ(CeValues::Version(AdoVariant::I4(-1).get(), AdoVariant::I4(0).get()), 4294967295LL);
  // Rows without a version hold NULL in both words and count as version 0.
  EXPECT_EQ(CeValues::Version(AdoVariant::Null().get(), AdoVariant::Null().get()), 0);
  EXPECT_EQ(CeValues::LowWord(0x180000000LL).get().lVal, static_cast<LONG>(0x80000000u));
}

TEST(CeStoreEnginesTest, TheFactoryMakesTheRegisteredStoresAndTellsTheFilesApart) {
  // Must come before the factory calls, which can only make stores whose constructors are
  // registered; its destructor removes them again.
  vorbel::test::ScopedStoreEngines engines;
  std::unique_ptr<CDataProvider> store31(CDataProvider::CreateDataProvider(TRUE, FALSE, FALSE));
  std::unique_ptr<CDataProvider> store30(CDataProvider::CreateDataProvider(FALSE, FALSE, FALSE));
  ASSERT_NE(store31, nullptr);
  ASSERT_NE(store30, nullptr);
  EXPECT_EQ(std::u16string(store31->GetProviderName()), u"cdb31");
  EXPECT_EQ(std::u16string(store30->GetProviderName()), u"cdb30");

  std::u16string volume = platform::PlatformPath(TempDir() / "Volume.vbd");
  std::u16string sqlite = platform::PlatformPath(TempDir() / "Sqlite.vbd");
  ASSERT_EQ(store31->CreateDatabase(volume.c_str(), u"", u""), S_OK);
  CSQLiteDataProvider sqliteStore;
  ASSERT_EQ(sqliteStore.CreateDatabase(sqlite.c_str(), u"", u""), S_OK);
  EXPECT_TRUE(CDataProvider::IsValidCDBFile(SysAllocString(volume.c_str())));
  EXPECT_FALSE(CDataProvider::IsValidSQLiteFile(SysAllocString(volume.c_str())));
  EXPECT_FALSE(CDataProvider::IsValidCDBFile(SysAllocString(sqlite.c_str())));
  // The volume was made by the 3.1 store, yet the 3.0 store accepts it too, as both use the same
  // file format check here.
  EXPECT_TRUE(store30->IsValidFile(volume.c_str()));
  EXPECT_TRUE(CDataProvider::TestMountVolume(volume.c_str()));
  // A volume is no SQLite file, so the SQLite store cannot open it.
  EXPECT_TRUE(FAILED(sqliteStore.Open(volume.c_str(), u"", u"", -1, TRUE)));
}

}  // namespace
