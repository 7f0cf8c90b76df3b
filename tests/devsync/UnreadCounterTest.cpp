// The library beside a main program that cannot read its open file's version
// counter: the program refuses the stamp requests with an answer of their own
// (NOTIFY_E_COUNTER_UNREAD). The library does not wait as beside a job: it
// asks nothing again, ends its work on the file at once, says why in its log
// and passes the refusal up.
#include "devsync/AppHelper.h"
#include "platform/base/Utf.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/devsync/FakeMainProgram.h"
#include "tests/support/LogFileLines.h"

#include <algorithm>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

const std::string kLow = std::to_string(MSG_GET_TIMESTAMP);
const std::string kHigh = std::to_string(MSG_GET_TIMESTAMP_HI);
const std::string kSet = std::to_string(MSG_SET_TIMESTAMP);
const std::string kStart = std::to_string(MSG_SYNC_START);
const std::string kEnd = std::to_string(MSG_SYNC_END);
const std::string kUnread = "U";

class UnreadCounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = TempDir() / "Device.vbd";
    devicePath_ = PlatformPathOfHost(device_);
    MakeDataFile(device_, {u"Buy milk"});
  }

  // A copy of the library with its log on, for a mapping of the device file.
  void MapWithTheLogOn() {
    library_ = TempDir() / "libDevVBQSync.so";
    std::filesystem::copy_file(DEVSYNC_LIBRARY_PATH, library_);
    WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
    vorbel::test::SwitchLogOn(u"SyncLogEnabled");
    ASSERT_NO_FATAL_FAILURE(SwitchMappingLogOn(1));
  }

  // Whether a line of the library's log holds the text.
  bool Logged(const std::string& text) const {
    const std::vector<std::string> lines = vorbel::test::LogFileLines(library_.string() + ".log");
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

  std::filesystem::path device_, library_;
  std::u16string devicePath_;
};

const std::string kWhy = platform::Utf16ToUtf8(CVBQAppHelper::kCounterUnreadText);

// The new stamp: asked once, not again as beside a job; its caller hears why.
TEST_F(UnreadCounterTest, ANewStampTheProgramCannotTakeInIsAskedOnceAndTheRefusalPassedUp) {
  FakeMainProgram program({devicePath_});
  program.LoseCounter();
  EXPECT_EQ(CVBQAppHelper::SetFileTimestamp(devicePath_.c_str(), 42), NOTIFY_E_COUNTER_UNREAD);
  EXPECT_EQ(program.StoreRequests(), std::vector<std::string>{kSet + kUnread});
  EXPECT_TRUE(program.StampsSet().empty());
  program.LoseCounter(false);
  EXPECT_EQ(CVBQAppHelper::SetFileTimestamp(devicePath_.c_str(), 42), S_FALSE) << "taken, with no answer";
  ASSERT_EQ(program.StampsSet().size(), 1u);
  EXPECT_EQ(program.StampsSet()[0].stamp, 42);
}

// The service's scan of the file: not called back (a call back would hear
// the same), the file neither changed nor gone, and the log says why.
TEST_F(UnreadCounterTest, AScanOfAFileWhoseCounterTheProgramCannotReadEndsAtOnceAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(MapWithTheLogOn());
  FakeMainProgram program({devicePath_});
  program.TellStamp(CurrentVersion(device_));
  program.LoseCounter();
  auto notified = RunHost({"notify", device_.string(), "1", "1", "5"}, nullptr, library_.string());
  EXPECT_EQ(notified["callbacks"], "0");
  EXPECT_EQ(notified["notify"], "0");
  EXPECT_EQ(notified["notify.changed"], "0");
  EXPECT_EQ(notified["notify.deleted"], "0");
  EXPECT_EQ(program.StoreRequests(), (std::vector<std::string>{kLow + kUnread, kHigh + kUnread}));
  EXPECT_TRUE(Logged("The file is left out of this sync: " + kWhy));
}

// A download that the desktop confirms once the program has lost the
// counter: the new stamp is asked once, and the log says it was not taken
// in and why.
TEST_F(UnreadCounterTest, ADownloadsNewStampThatTheProgramCannotTakeInIsLoggedWithWhy) {
  ASSERT_NO_FATAL_FAILURE(MapWithTheLogOn());
  FakeMainProgram program({devicePath_});
  program.TellStamp(CurrentVersion(device_));
  program.LoseCounterAfterTaking(MSG_SYNC_END);
  const std::filesystem::path stream = TempDir() / "stream.bin";
  auto down = RunHost({"download", device_.string(), stream.string(), "1"}, nullptr, library_.string());
  EXPECT_EQ(down["get"], "0x00140001");
  EXPECT_EQ(down["confirm"], "0");
  const std::vector<std::string> heard = program.StoreRequests();
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(heard.end() - 3, heard.end()),
            (std::vector<std::string>{kStart, kEnd, kSet + kUnread}));
  EXPECT_TRUE(program.StampsSet().empty());
  EXPECT_TRUE(Logged("The VBQ did not take the new timestamp in: " + kWhy));
}

}  // namespace
