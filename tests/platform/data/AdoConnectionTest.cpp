// ADO CE connections: creation by class id, the provider, open and close.
#include "tests/platform/data/AdoTestSupport.h"

#include <fstream>

namespace {

using vorbel::test::TempDir;
using vorbel::test::Text;
using vorbel::test::VolumeTest;

TEST(AdoCeCreateTest, ObjectsAreMadeByTheirClassIdsOnly) {
  AdoPtr<ADOConnection> connection;
  for (REFCLSID clsid : {CLSID_ADOCE31Connection, CLSID_ADOCE30Connection}) {
    EXPECT_EQ(CreateADOConnection(clsid, 5, IID_ADOCEConnection, connection.Out()), S_OK);
    ASSERT_TRUE(connection);
    // The object remembers which of the two ids it was made with.
    EXPECT_TRUE(IsEqualCLSID(connection->ClassId(), clsid));
  }
  EXPECT_EQ(CreateADOConnection(CLSID_ADOCE31Recordset, 5, IID_ADOCEConnection, connection.Out()),
            REGDB_E_CLASSNOTREG);
  // The failed call also empties a pointer that held an object before.
  EXPECT_FALSE(connection);
  EXPECT_EQ(CreateADOConnection(CLSID_ADOCE31Connection, 5, IID_ADOCERecordset, connection.Out()), E_NOINTERFACE);
  AdoPtr<ADORecordset> recordset;
  EXPECT_EQ(CreateADORecordset(CLSID_ADOCE30Recordset, 5, IID_ADOCERecordset, recordset.Out()), S_OK);
  EXPECT_EQ(CreateADORecordset(CLSID_ADOCE30Connection, 5, IID_ADOCERecordset, recordset.Out()),
            REGDB_E_CLASSNOTREG);
}

// Provider names compare without regard to case. A null name is refused like an unknown one.
TEST(AdoCeConnectionTest, OnlyTheCeDatabaseProviderIsKnown) {
  AdoPtr<ADOConnection> connection;
  ASSERT_EQ(CreateADOConnection(CLSID_ADOCE31Connection, 5, IID_ADOCEConnection, connection.Out()), S_OK);
  EXPECT_EQ(connection->put_Provider(Text(u"cedb")), S_OK);
  EXPECT_EQ(connection->put_Provider(Text(u"CEDB")), S_OK);
  EXPECT_EQ(connection->put_Provider(Text(u"Microsoft.SQLSERVER.CE.OLEDB.3.5")), ADO_E_PROVIDERNOTFOUND);
  EXPECT_EQ(connection->put_Provider(nullptr), ADO_E_PROVIDERNOTFOUND);
}

TEST(AdoCeConnectionTest, OpeningWhatIsNoVolumeFails) {
  AdoPtr<ADOConnection> connection;
  ASSERT_EQ(CreateADOConnection(CLSID_ADOCE31Connection, 5, IID_ADOCEConnection, connection.Out()), S_OK);
  std::filesystem::path sqlite = TempDir() / "Plain.vbd";
  {
    // The inner scope closes the file, so its bytes are written before Open reads them. The text
    // and the first zero form SQLite's 16-byte signature, but there is no volume header, so the
    // file counts as a wrong format, not as a damaged volume.
    std::ofstream out(sqlite, std::ios::binary);
    out << "SQLite format 3" << std::string(4096, '\0');
  }
  const struct {
    std::u16string path;
    HRESULT result;
  } cases[] = {
      {platform::PlatformPath(TempDir() / "Missing.vbd"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {platform::PlatformPath(sqlite), HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)},
      {platform::PlatformPath(TempDir()), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {u"", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
  };
  // All cases share one connection. It must stay closed after each failure, or the next Open would
  // answer ADO_E_OBJECTOPEN instead of its own error.
  for (const auto& c : cases) {
    EXPECT_EQ(connection->Open(Text(c.path.c_str()), nullptr, nullptr, -1), c.result)
        << platform::Utf16ToUtf8(c.path);
    LONG state = -1;
    EXPECT_EQ(connection->get_State(&state), S_OK);
    EXPECT_EQ(state, adStateClosed);
  }
}

TEST_F(VolumeTest, ADamagedVolumeIsReportedAsCorrupt) {
  ASSERT_EQ(Run(u"create table T (a INTEGER)"), S_OK);
  // Lets go of the volume before its file is changed from outside.
  m_connection.Reset();
  {
    // Garbage over the database's first page, right behind the volume header.
    std::fstream file(HostFile(), std::ios::binary | std::ios::in | std::ios::out);
    // The header fills the first 4096 bytes and stays intact. The file is therefore still
    // recognised as a volume, and Open answers "corrupt" rather than "bad format".
    file.seekp(4096);
    file << std::string(100, '\x5a');
  }
  AdoPtr<ADOConnection> connection;
  ASSERT_EQ(CreateADOConnection(CLSID_ADOCE31Connection, 5, IID_ADOCEConnection, connection.Out()), S_OK);
  EXPECT_EQ(connection->Open(Text(Path()), nullptr, nullptr, -1), HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
}

TEST_F(VolumeTest, StateFollowsOpenAndCloseAndRecordsetsEndWithTheConnection) {
  LONG state = 0;
  EXPECT_EQ(m_connection->get_State(&state), S_OK);
  EXPECT_EQ(state, adStateOpen);
  // An open connection refuses both a second Open and a change of provider, even to the provider
  // it already accepts.
  EXPECT_EQ(m_connection->Open(Text(Path()), nullptr, nullptr, -1), ADO_E_OBJECTOPEN);
  EXPECT_EQ(m_connection->put_Provider(Text(u"cedb")), ADO_E_OBJECTOPEN);
  ASSERT_EQ(Run(u"create table T (a INTEGER)"), S_OK);
  ASSERT_EQ(Run(u"insert into T (a) values (1)"), S_OK);
  AdoPtr<ADORecordset> recordset = Open(u"select * from T", adLockReadOnly);
  // Closes the connection while the recordset is still open. The recordset object stays usable,
  // but moving and counting answer "closed"; only its own Close still succeeds, so cleanup code
  // may call it in either order.
  EXPECT_EQ(m_connection->Close(), S_OK);
  EXPECT_EQ(m_connection->get_State(&state), S_OK);
  EXPECT_EQ(state, adStateClosed);
  EXPECT_EQ(m_connection->Close(), ADO_E_OBJECTCLOSED);
  LONG count = 0;
  EXPECT_EQ(recordset->MoveNext(), ADO_E_OBJECTCLOSED);
  EXPECT_EQ(recordset->get_RecordCount(&count), ADO_E_OBJECTCLOSED);
  EXPECT_EQ(recordset->Close(), S_OK);
  // The same object opens again.
  EXPECT_EQ(m_connection->Open(Text(Path()), nullptr, nullptr, 0), S_OK);
}

TEST_F(VolumeTest, AnInjectedOpenFailureIsSpentAndThenGone) {
  AdoPtr<ADOConnection> connection;
  ASSERT_EQ(CreateADOConnection(CLSID_ADOCE30Connection, 5, IID_ADOCEConnection, connection.Out()), S_OK);
  {
    // Makes the next Open fail with the given code, once. The count then stands at 0 and the
    // second Open reaches the real volume.
    platform::data::ScopedConnectionOpenFailure failure(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), 1);
    EXPECT_EQ(connection->Open(Text(Path()), nullptr, nullptr, -1), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(failure.Remaining(), 0);
    EXPECT_EQ(connection->Open(Text(Path()), nullptr, nullptr, -1), S_OK);
    connection->Close();
  }
  platform::data::ScopedConnectionOpenFailure outer(E_FAIL, 5);
  {
    // The inner failure ends unused, with its one shot left. The outer one must come back with its
    // own count of 5, neither reduced nor replaced.
    platform::data::ScopedConnectionOpenFailure inner(E_ABORT, 1);
  }
  EXPECT_EQ(outer.Remaining(), 5);
}

TEST_F(VolumeTest, TransactionsKeepOrDropTheirChanges) {
  ASSERT_EQ(Run(u"create table T (a INTEGER)"), S_OK);
  LONG level = 0;
  ASSERT_EQ(m_connection->BeginTrans(&level), S_OK);
  ASSERT_EQ(Run(u"insert into T (a) values (1)"), S_OK);
  // Ends the transaction as well, so that the next BeginTrans can succeed. Row 1 is dropped here,
  // and only the committed row 2 remains.
  ASSERT_EQ(m_connection->RollbackTrans(), S_OK);
  ASSERT_EQ(m_connection->BeginTrans(&level), S_OK);
  ASSERT_EQ(Run(u"insert into T (a) values (2)"), S_OK);
  ASSERT_EQ(m_connection->CommitTrans(), S_OK);
  EXPECT_EQ(Rows(u"select a from T"), std::vector<std::string>({"I4:2"}));
  EXPECT_NE(m_connection->CommitTrans(), S_OK);  // none open
}

TEST_F(VolumeTest, TheCatalogListsTablesInTheOrderTheyWereMade) {
  // Zeta is made before Alpha, so a list sorted by name would fail the check. The catalog lists
  // itself first, and the index adds no row to this list.
  ASSERT_EQ(Run(u"create table Zeta (a INTEGER)"), S_OK);
  ASSERT_EQ(Run(u"create table Alpha (a INTEGER)"), S_OK);
  ASSERT_EQ(Run(u"create index idx_Alpha on Alpha (a)"), S_OK);
  EXPECT_EQ(Rows(u"select TableName from MSysTables"),
            std::vector<std::string>({"BSTR:MSysTables", "BSTR:Zeta", "BSTR:Alpha"}));
  // Text in double quotes is taken as a value, not as a column name, and "alpha" finds Alpha
  // because case does not count.
  EXPECT_EQ(Rows(u"select * from MSysTables where TableName = \"alpha\"").size(), 1u);
  EXPECT_EQ(Rows(u"select * from MSysTables where TableName = \"Beta\"").size(), 0u);
  HRESULT hr = S_OK;
  // The catalog can also be opened by its bare name, like an ordinary table.
  AdoPtr<ADORecordset> table = Open(u"MSysTables", adLockReadOnly, adOpenForwardOnly, adCmdTable, nullptr, &hr);
  EXPECT_EQ(hr, S_OK);
}

}  // namespace
