// The library's log switched on for whole sessions: the sync service
// stand-in loads a copy of the library beside which its log lies, runs a
// download (and, in a second process, a versions request) and ends clean;
// the log holds each session from the store's first line to the closing line
// written as the library unloads.
#include "tests/devsync/DevSyncFixture.h"
#include "tests/support/LogFileLines.h"

namespace {

using namespace devsync_test;
using vorbel::test::LogHoldsInOrder;
using vorbel::test::TempDir;

class SyncLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = TempDir() / "libDevVBQSync.so";
    std::filesystem::copy_file(DEVSYNC_LIBRARY_PATH, library_);
    device_ = TempDir() / "Device.vbd";
    desktop_ = TempDir() / "Desktop.vbd";
  }

  // synchost with the copy of the library; its exit code and answers.
  std::map<std::string, std::string> Run(const std::vector<std::string>& args, int* exitCode) {
    return RunHost(args, exitCode, library_.string(), TempDir() / "synchost.err");
  }

  std::string Errors() { return LoadBytes(TempDir() / "synchost.err"); }

  std::filesystem::path library_, device_, desktop_;
};

TEST_F(SyncLogTest, WholeSessionsWithTheLogOnEndCleanWithTheClosingLine) {
  MakeDataFile(device_, {u"Buy milk"});
  MakeDataFile(desktop_, {});
  WriteMappings(1, {{PlatformPathOfHost(desktop_), PlatformPathOfHost(device_)}});
  // Both switches: the user's, from the library's load, and the mappings'.
  vorbel::test::SwitchLogOn(u"SyncLogEnabled");
  ASSERT_NO_FATAL_FAILURE(SwitchMappingLogOn(1));

  int exitCode = -1;
  auto down = Run({"download", device_.string(), (TempDir() / "stream.bin").string(), "1"}, &exitCode);
  EXPECT_EQ(exitCode, 0) << Errors();
  EXPECT_EQ(down["get"], "0x00140001");
  EXPECT_EQ(down["down"], "1");
  auto versions = Run({"syncdata", "get", "3", "8"}, &exitCode);
  EXPECT_EQ(exitCode, 0) << Errors();
  EXPECT_EQ(versions["syncdata"], "0x00000000");

  // Each process's session, from the store's first line to the closing
  // banner written as the library unloads, in order.
  EXPECT_TRUE(LogHoldsInOrder(
      library_.string() + ".log",
      {"CVBQSyncStore::CVBQSyncStore()", "InitObjType('VBQSync')", "The log enabled value is 1.",
       "The mapping count is 1.", "This is an initial scan", "CVBQSyncObjHandler::Setup(", "GetPacket() = LAST_PACKET",
       "CVBQSyncObjHandler::Reset(", "The data were processed on the desktop computer.", "InitObjType() - going down",
       " finished ==========", "CVBQSyncStore::CVBQSyncStore()", "Code: 3", "CVBQSyncStore::SyncData() = 0x00000000",
       " finished =========="}));
}

}  // namespace
