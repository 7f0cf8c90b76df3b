// Whole sync sessions through the real library in the sync service
// stand-in: the device file's changes go to the desktop in a download
// stream, the desktop's changes come back in an upload, and both files end
// with the same tasks. The test plays the desktop with the exchange code.
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "tests/devsync/DevSyncFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

class SyncSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folder names that read as escapes ("\\r", "\\n") when a path is not
    // written as the dataset writers write texts.
    std::filesystem::create_directories(TempDir() / "rooms" / "notes");
    device_ = TempDir() / "rooms" / "notes" / "Device.vbd";
    desktop_ = TempDir() / "rooms" / "Desktop.vbd";
    devicePath_ = PlatformPathOfHost(device_);
    desktopPath_ = PlatformPathOfHost(desktop_);
  }

  // The desktop applies a downloaded dataset to its file.
  void ApplyOnDesktop(const std::string& dataset) {
    std::filesystem::path file = TempDir() / "download.csv";
    StoreBytes(file, dataset);
    CDBUpdater updater(desktopPath_.c_str(), PlatformPathOfHost(file).c_str(), 0, 0, 0, FALSE, nullptr);
    updater.SetLockTries(5);
    ASSERT_TRUE(updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  }

  // The desktop's changes since `since` as an upload stream for the device file.
  std::string UploadStream(LONGLONG since, LONGLONG deviceStamp) {
    std::filesystem::path file = TempDir() / "desktop-changes.csv";
    std::filesystem::remove(file);
    CDiffExtractor extractor(desktopPath_.c_str(), PlatformPathOfHost(file).c_str(), nullptr);
    extractor.SetLockTries(5);
    LONGLONG highest = since;
    BOOL reload = FALSE;
    EXPECT_TRUE(extractor.GetModified(since, &highest, &reload, FALSE, 0));
    return Utf16Bytes(MappingsTable(desktopPath_, devicePath_, since, deviceStamp)) + LoadBytes(file);
  }

  std::filesystem::path device_, desktop_;
  std::u16string devicePath_, desktopPath_;
};

TEST_F(SyncSessionTest, DeviceAndDesktopEndWithTheSameTasksAfterChangesOnBothSides) {
  MakeDataFile(device_, {u"Buy milk", u"Call Ann"});
  MakeDataFile(desktop_, {});
  WriteMappings(1, {{desktopPath_, devicePath_}});

  // Device to desktop: the initial scan finds the file changed, the stream
  // carries both tasks, and the stamp is the file's current version.
  std::filesystem::path streamFile = TempDir() / "stream.bin";
  auto down = RunHost({"download", device_.string(), streamFile.string(), "1"});
  EXPECT_EQ(down["init"], "1");
  EXPECT_EQ(down["notify"], "1");
  EXPECT_EQ(down["notify.changed"], "1");
  EXPECT_EQ(down["notify.deleted"], "0");
  EXPECT_EQ(down["setup"], "0x00000000");
  EXPECT_EQ(down["get"], "0x00140001");
  EXPECT_EQ(down["reset"], "0x00000000");
  EXPECT_EQ(down["down"], "1");
  Stream stream;
  ASSERT_TRUE(ParseStream(LoadBytes(streamFile), &stream));
  EXPECT_EQ(stream.name, devicePath_);
  EXPECT_EQ(stream.stamp, CurrentVersion(device_));
  ApplyOnDesktop(stream.dataset);
  EXPECT_EQ(Tasks(desktop_), Tasks(device_));

  // The desktop adds a task and uploads its changes.
  LONGLONG desktopSince = CurrentVersion(desktop_);
  AddTasks(desktop_, {u"Water plants"});
  StoreBytes(streamFile, UploadStream(desktopSince, stream.stamp));
  auto up = RunHost({"upload", streamFile.string(), "1"});
  EXPECT_EQ(up["setup"], "0x00000000");
  EXPECT_EQ(up["set"], "0x00000000");
  EXPECT_EQ(up["reset"], "0x00000000");
  EXPECT_EQ(Tasks(device_), Tasks(desktop_));
  EXPECT_EQ(Tasks(device_).size(), 3u);
}

TEST_F(SyncSessionTest, UploadWithoutMappingsOrTargetIsRefusedAndChangesNothing) {
  MakeDataFile(device_, {u"Keep me"});
  MakeDataFile(desktop_, {u"Not for the device"});
  const std::vector<std::string> before = Tasks(device_);
  std::filesystem::path streamFile = TempDir() / "stream.bin";

  // A dataset whose first section is not the mappings table.
  StoreBytes(streamFile, Utf16Bytes(u"[TodoItems]\r\nUID,Caption\r\n"));
  auto up = RunHost({"upload", streamFile.string(), "1"});
  EXPECT_EQ(up["set"], "0x80140100");

  // A mappings table without a current row, and one whose current row names
  // a file that is not a data file.
  const std::pair<std::u16string, const char16_t*> rows[] = {{devicePath_, u",0,0,0,0,0"},
                                                             {u"\\etc\\passwd", u",0,0,0,0,1"}};
  for (const auto& [device, values] : rows) {
    std::u16string text = u"[mappings]\r\nDesktop,Device,Direction,Conflict,DesktopMinTimestamp,"
                          u"DeviceMinTimestamp,IsCurrent\r\n";
    AppendQuotedValue(text, desktopPath_.c_str());
    text += u",";
    AppendQuotedValue(text, device.c_str());
    text += values;
    text += u"\r\n";
    StoreBytes(streamFile, Utf16Bytes(text));
    up = RunHost({"upload", streamFile.string(), "1"});
    EXPECT_EQ(up["set"], "0x80140100");
  }
  EXPECT_EQ(Tasks(device_), before);
}

TEST_F(SyncSessionTest, CleanFileInTheInitialScanAndUnmappedFiles) {
  MakeDataFile(device_, {u"Task"});
  WriteMappings(1, {{desktopPath_, devicePath_, 0, 0, 0, CurrentVersion(device_)}});
  auto clean = RunHost({"notify", device_.string(), "1", "1"});
  EXPECT_EQ(clean["notify"], "1");
  EXPECT_EQ(clean["notify.changed"], "0");
  EXPECT_EQ(clean["notify.deleted"], "1");

  // Desktop-to-device mappings never report changes; nor do unmapped files.
  WriteMappings(1, {{desktopPath_, devicePath_, 1, 0, 0, 0}});
  EXPECT_EQ(RunHost({"notify", device_.string(), "0x11", "1"})["notify.changed"], "0");
  std::filesystem::path other = TempDir() / "Other.VBD";
  MakeDataFile(other, {u"x"});
  auto unmapped = RunHost({"notify", other.string(), "1", "1"});
  EXPECT_EQ(unmapped["notify"], "0");
  EXPECT_EQ(unmapped["notify.changed"], "0");
}

TEST_F(SyncSessionTest, TwoHostsShareOneSyncMutexWhileTheyHoldTheLibrary) {
  auto start = [] {
    vorbel::test::ProcessSpec spec;
    spec.argv = {SYNCHOST_PATH, "hold", DEVSYNC_LIBRARY_PATH};
    return spec;
  };
  // The hosts wait on their standard input; closing it ends them.
  int pipeA[2], pipeB[2];
  ASSERT_EQ(pipe2(pipeA, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(pipeB, O_CLOEXEC), 0);
  auto specA = start();
  specA.fds = {{pipeA[0], 0}};
  specA.stdoutFile = TempDir() / "a.out";
  auto specB = start();
  specB.fds = {{pipeB[0], 0}};
  specB.stdoutFile = TempDir() / "b.out";
  pid_t a = vorbel::test::StartProcess(specA);
  pid_t b = vorbel::test::StartProcess(specB);
  close(pipeA[0]);
  close(pipeB[0]);
  auto loaded = [](const std::filesystem::path& out) {
    std::ifstream in(out);
    std::string line;
    return std::getline(in, line) && line == "loaded=1";
  };
  for (int i = 0; i < 3000 && !(loaded(specA.stdoutFile) && loaded(specB.stdoutFile)); ++i) usleep(10000);
  ASSERT_TRUE(loaded(specA.stdoutFile) && loaded(specB.stdoutFile));
  HANDLE mutex = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(mutex);
  close(pipeA[1]);
  EXPECT_EQ(vorbel::test::WaitProcess(a), 0);
  mutex = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // the other host still holds it
  CloseHandle(mutex);
  close(pipeB[1]);
  EXPECT_EQ(vorbel::test::WaitProcess(b), 0);
  mutex = CreateMutex(nullptr, FALSE, u"VBQSYNC_MUTEX");
  EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(mutex);
}

}  // namespace
