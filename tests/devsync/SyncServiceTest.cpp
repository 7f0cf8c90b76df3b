// The sync service's less travelled paths through the real library in the
// sync service stand-in: downloads of several packets, the desktop's failure
// report before its confirmation, the call-back request while there are no
// mappings, the timer that asks the main program to reopen its file, and a
// file creation request with a hostile path.
#include "devsync/FolderConfig.h"
#include "devsync/SyncFolder.h"
#include "devsync/SyncGlobals.h"
#include "storage/ExitRequest.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/devsync/FakeMainProgram.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

class SyncServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = TempDir() / "Device.vbd";
    devicePath_ = PlatformPathOfHost(device_);
  }

  LONGLONG RegistryDeviceStamp() {
    HKEY key = nullptr;
    LONGLONG stamp = -1;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VBQ\\Sync\\Mappings\\1", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD size = sizeof(stamp);
      RegQueryValueEx(key, u"DevTS_0", nullptr, nullptr, reinterpret_cast<BYTE*>(&stamp), &size);
      RegCloseKey(key);
    }
    return stamp;
  }

  std::filesystem::path device_;
  std::u16string devicePath_;
};

TEST_F(SyncServiceTest, DownloadsAreCutIntoPacketsOfAtMost4000Bytes) {
  // The header has an odd size and the dataset an even one, so a stream is
  // never 4000 bytes long: 3999 bytes go in one packet, 4001 in two.
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
  std::filesystem::path out = TempDir() / "stream.bin";
  auto download = [&](size_t captionLength) {
    std::filesystem::remove(device_);
    MakeDataFile(device_, {std::u16string(captionLength, u'x')});
    return RunHost({"download", device_.string(), out.string(), "1"});
  };
  download(1);
  const size_t base = LoadBytes(out).size();
  ASSERT_EQ(base % 2, 1u);
  ASSERT_LT(base, 3999u);
  const struct {
    size_t size;
    const char* sizes;
  } cases[] = {{3999, "3999"}, {4001, "4000,1"}, {8001, "4000,4000,1"}, {12345, "4000,4000,4000,345"}};
  for (const auto& expected : cases) {
    auto down = download(1 + (expected.size - base) / 2);
    EXPECT_EQ(down["get"], "0x00140001") << expected.size;
    EXPECT_EQ(down["sizes"], expected.sizes);
    Stream stream;
    const std::string bytes = LoadBytes(out);
    EXPECT_EQ(bytes.size(), expected.size);
    ASSERT_TRUE(ParseStream(bytes, &stream)) << expected.size;
    EXPECT_EQ(stream.stamp, CurrentVersion(device_));
    EXPECT_NE(stream.dataset.find(Utf16Bytes(std::u16string(1 + (expected.size - base) / 2, u'x'))),
              std::string::npos);
  }
}

TEST_F(SyncServiceTest, AConfirmationAfterTheDesktopFailedLeavesTheStampsAsTheyWere) {
  MakeDataFile(device_, {u"Buy milk", u"Call Ann"});
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_, 0, 0, 0, 0}});
  FakeMainProgram program(std::set<std::u16string>{});
  std::filesystem::path out = TempDir() / "stream.bin";

  // The desktop reports its failure (SyncData code 9) before it confirms.
  auto failed = RunHost({"download", device_.string(), out.string(), "1", "desktop-failed", "rescan"});
  EXPECT_EQ(failed["get"], "0x00140001");
  EXPECT_EQ(failed["failed"], "0x00000000");
  EXPECT_EQ(failed["confirm"], "0");
  EXPECT_EQ(failed["rescan.changed"], "1");  // the device stamp did not move
  EXPECT_TRUE(program.StampsSet().empty());
  EXPECT_EQ(RegistryDeviceStamp(), 0);

  // Without the failure the confirmation moves the stamp to what was sent,
  // and the main program hears of it.
  auto confirmed = RunHost({"download", device_.string(), out.string(), "1", "rescan"});
  EXPECT_EQ(confirmed["rescan.changed"], "0");
  std::vector<FakeMainProgram::Stamp> stamps = program.StampsSet();
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(stamps[0].file, devicePath_);
  EXPECT_EQ(stamps[0].stamp, CurrentVersion(device_));
  // Each download read the file between a sync start and end.
  EXPECT_EQ(program.SyncMessages(), (std::vector<ULONG_PTR>{MSG_SYNC_START, MSG_SYNC_END, MSG_SYNC_START,
                                                             MSG_SYNC_END}));
}

TEST_F(SyncServiceTest, WithoutMappingsAChangedFileIsAnsweredWithACallBackRequest) {
  MakeDataFile(device_, {u"Task"});
  // No mappings key at all: each notification asks to be called back.
  auto none = RunHost({"notify", device_.string(), "0x11", "1", "3"});
  EXPECT_EQ(none["notify"], "0");
  EXPECT_EQ(none["notify.flags"], "128");
  EXPECT_EQ(none["callbacks"], "3");

  // Once the desktop wrote them, the same notification is answered.
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
  auto mapped = RunHost({"notify", device_.string(), "0x11", "1", "3"});
  EXPECT_EQ(mapped["callbacks"], "0");
  EXPECT_EQ(mapped["notify"], "1");
  EXPECT_EQ(mapped["notify.changed"], "1");
}

TEST(SyncFolderTest, AProcessAsksToBeCalledBackAtMost100Times) {
  // With the exit requested the folder does not wait a second for the
  // registry before each answer; the count is the same.
  CScopedExitRequest exitRequest(TRUE);
  const BOOL mappingsRead = g_bMappingsRead;
  g_bMappingsRead = FALSE;
  CVBQSyncFolder folder;
  int callBacks = 0;
  for (int i = 0; i < 150; ++i) {
    OBJNOTIFY notify{};
    notify.cbStruct = sizeof(notify);
    std::memcpy(notify.szObjType, u"VBQSync", 16);
    notify.uFlags = ONF_FILE | ONF_CHANGED | (i > 0 ? ONF_CALLING_BACK : 0);
    std::memcpy(notify.oidInfo.infFile.szFileName, u"\\a\\Work.vbd", 24);
    EXPECT_FALSE(folder.ObjectNotify(&notify));
    if (notify.uFlags == ONF_CALL_BACK) ++callBacks;
  }
  EXPECT_EQ(callBacks, 100);
  EXPECT_EQ(folder.GetCallBackCount(), 100u);
  g_bMappingsRead = mappingsRead;
}

TEST_F(SyncServiceTest, TheTimerAsksTheMainProgramToReopenAMappedFileItHasOpen) {
  MakeDataFile(device_, {u"Task"});
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
  FakeMainProgram program({devicePath_});
  // The host starts the object type (and with it the timer) and holds the
  // library until its standard input ends.
  int input[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  vorbel::test::ProcessSpec spec;
  spec.argv = {SYNCHOST_PATH, "hold", DEVSYNC_LIBRARY_PATH, "1"};
  spec.fds = {{input[0], 0}};
  spec.stdoutFile = TempDir() / "hold.out";
  pid_t host = vorbel::test::StartProcess(spec);
  close(input[0]);
  EXPECT_TRUE(vorbel::test::WaitUntil("the first WM_ACTIVESYNC_TIMER post of a 10 s timer",
                                      [&] { return program.TimerPosts() > 0; },
                                      {.every = std::chrono::milliseconds(50)}));
  close(input[1]);
  EXPECT_EQ(vorbel::test::WaitProcess(host), 0);
  const std::string out = LoadBytes(spec.stdoutFile);
  EXPECT_NE(out.find("init=1"), std::string::npos);
  EXPECT_NE(out.find("down=1"), std::string::npos);
}

TEST_F(SyncServiceTest, AFileToCreateWhosePathHoldsAControlCharacterIsRefused) {
  std::filesystem::path folder = TempDir() / "new";
  std::filesystem::create_directories(folder);
  for (const char* name : {"Line\nBreak.vbd", "Tab\tbed.vbd", "Bell\x07.vbd"}) {
    auto created = RunHost({"syncdata", "set", "11", (folder / name).string()});
    EXPECT_EQ(created["syncdata"], "0x80070057") << name;
    EXPECT_TRUE(FolderNames(folder).empty()) << name;
  }
  auto created = RunHost({"syncdata", "set", "11", (folder / "Plain.vbd").string()});
  EXPECT_EQ(created["syncdata"], "0x00000000");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Plain.vbd"});
}

}  // namespace
