// A writer killed at any point leaves a volume that opens with every change
// it committed: the killed process is a real one, stopped without warning.
#include "tests/platform/data/AdoTestSupport.h"
#include "tests/support/TestPeer.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using vorbel::test::Text;
using vorbel::test::Var;
using vorbel::test::VolumeTest;

// The peer: adds rows 1, 2, 3, ... each committed on its own, until killed.
TEST(CeCrashPeer, WritesUntilKilled) {
  const char* path = std::getenv("VORBEL_CE_WRITER_VOLUME");
  if (path == nullptr) GTEST_SKIP() << "runs as the peer of a crash test";
  AdoPtr<ADOConnection> connection;
  ASSERT_EQ(CreateADOConnection(CLSID_ADOCE31Connection, 5, IID_ADOCEConnection, connection.Out()), S_OK);
  std::u16string platformPath = platform::Utf8ToUtf16(path);
  ASSERT_EQ(connection->Open(Text(platformPath.c_str()), nullptr, nullptr, -1), S_OK);
  AdoPtr<ADORecordset> recordset;
  ASSERT_EQ(CreateADORecordset(CLSID_ADOCE31Recordset, 5, IID_ADOCERecordset, recordset.Out()), S_OK);
  ASSERT_EQ(recordset->Open(Text(u"select * from Rows where N < 0"), connection.get(), adOpenDynamic,
                            adLockOptimistic, adCmdText),
            S_OK);
  AdoPtr<ADOFields> fields;
  ASSERT_EQ(recordset->get_Fields(fields.Out()), S_OK);
  Var index = vorbel::test::NameValue(u"N");
  AdoPtr<ADOField> field;
  ASSERT_EQ(fields->get_Item(index.v, field.Out()), S_OK);
  for (LONG n = 1;; ++n) {
    ASSERT_EQ(recordset->AddNew(), S_OK);
    Var value = Var::I4(n);
    ASSERT_EQ(field->put_Value(value.v), S_OK);
    ASSERT_EQ(recordset->Update(), S_OK);
  }
}

TEST_F(VolumeTest, AKilledWriterLeavesEveryCommittedChange) {
  ASSERT_EQ(Run(u"create table Rows (N INTEGER)"), S_OK);
  pid_t writer = vorbel::test::StartTestPeer(
      "CeCrashPeer.WritesUntilKilled", {"VORBEL_CE_WRITER_VOLUME=" + platform::Utf16ToUtf8(m_path)});
  ASSERT_GT(writer, 0);
  // Wait until the writer has committed a good number of rows, then kill it
  // in the middle of whatever it is doing.
  LONG seen = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (seen < 200 && std::chrono::steady_clock::now() < deadline) {
    AdoPtr<ADORecordset> count = Open(u"select N from Rows", adLockReadOnly, adOpenForwardOnly);
    count->get_RecordCount(&seen);
    std::this_thread::yield();
  }
  ASSERT_EQ(kill(writer, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(seen, 200);

  m_connection.Reset();
  m_connection = Connect(CLSID_ADOCE30Connection);
  ASSERT_TRUE(m_connection);
  std::vector<std::string> rows = Rows(u"select N from Rows order by N");
  ASSERT_GE(static_cast<LONG>(rows.size()), seen);
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], "I4:" + std::to_string(i + 1));
  // And it takes changes again.
  EXPECT_EQ(Run(u"delete from Rows where N > 10"), S_OK);
  EXPECT_EQ(Rows(u"select N from Rows").size(), 10u);
}

}  // namespace
