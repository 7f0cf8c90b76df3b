// The library beside a running main program: a data file that `vorbel` has
// open is answered from the program's memory through its notify window, and
// a download brackets its read with the sync start and end the program
// waits out; a download whose process is killed in the middle leaves no
// wait behind, though another process keeps the library loaded.
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "storage/DataProvider.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/support/Wait.h"
#include "vorbel/NotifyProtocol.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

constexpr UINT kIsDataLoaded = 0x52D;  // WM_IS_DATA_LOADED

class MainProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = TempDir() / "Device.vbd";
    devicePath_ = PlatformPathOfHost(device_);
    MakeDataFile(device_, {u"Buy milk", u"Call Ann"});
  }
  void TearDown() override {
    if (process_.hProcess != nullptr) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hProcess);
      if (process_.hThread != nullptr) CloseHandle(process_.hThread);
    }
  }

  // Starts vorbel headless on the device file and waits until it has loaded it.
  void StartProgram() {
    setenv("VORBEL_SCREEN", "offscreen", 1);
    std::u16string program = PlatformPathOfHost(VORBEL_PROGRAM);
    std::u16string line = u"\"" + devicePath_ + u"\"";
    const BOOL started =
        CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process_);
    unsetenv("VORBEL_SCREEN");
    ASSERT_TRUE(started);
    HWND notify = nullptr;
    for (int waited = 0; waited < 60000 && notify == nullptr; waited += 50) {
      notify = FindWindow(u"VBQ_Notify_Class", nullptr);
      if (notify == nullptr) Sleep(50);
    }
    ASSERT_NE(notify, nullptr);
    DWORD_PTR loading = 1;
    for (int waited = 0; waited < 60000 && loading != 0; waited += 50) {
      loading = 0;
      SendMessageTimeout(notify, kIsDataLoaded, 0, 0, SMTO_NORMAL, 10000, &loading);
      if (loading != 0) Sleep(50);
    }
    ASSERT_EQ(loading, 0u);
  }

  bool ProgramRuns() {
    DWORD code = 0;
    return GetExitCodeProcess(process_.hProcess, &code) && code == STILL_ACTIVE;
  }

  std::filesystem::path device_;
  std::u16string devicePath_;
  PROCESS_INFORMATION process_{};
};

TEST_F(MainProgramTest, ChangeTestIsAnsweredByTheProgramWithoutTheUtility) {
  StartProgram();
  // No utility where the library would look for it: only the program can answer.
  std::filesystem::create_directories(TempDir() / "windows");
  setenv("VORBEL_WINDOWS", (TempDir() / "windows").c_str(), 1);
  std::filesystem::path in = TempDir() / "rapi.in";
  std::filesystem::path out = TempDir() / "rapi.out";
  StoreBytes(in, RapiBuffer().U32(1).U64(0).Text(devicePath_).bytes);
  auto result = RunHost({"rapi", "GetHasModifications", in.string(), out.string()});
  unsetenv("VORBEL_WINDOWS");
  ASSERT_EQ(result["output"], "24");  // no error text
  std::ifstream file(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 24u);
  DWORD changed = 0, hr = 1;
  LONGLONG current = 0;
  std::memcpy(&changed, bytes.data() + 4, 4);
  std::memcpy(&current, bytes.data() + 8, 8);
  std::memcpy(&hr, bytes.data() + 16, 4);
  EXPECT_EQ(changed, 1u);
  EXPECT_EQ(current, CurrentVersion(device_));
  EXPECT_EQ(hr, 0u);
}

TEST_F(MainProgramTest, DownloadWhileTheProgramHasTheFileOpen) {
  StartProgram();
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
  std::filesystem::path stream = TempDir() / "stream.bin";
  auto down = RunHost({"download", device_.string(), stream.string(), "1"});
  EXPECT_EQ(down["notify"], "1");
  EXPECT_EQ(down["notify.changed"], "1");
  EXPECT_EQ(down["get"], "0x00140001");
  EXPECT_EQ(down["reset"], "0x00000000");
  std::ifstream file(stream, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto contains = [&](const std::u16string& needle) {
    std::string raw(reinterpret_cast<const char*>(needle.data()), needle.size() * 2);
    return bytes.find(raw) != std::string::npos;
  };
  EXPECT_TRUE(contains(u"Buy milk"));
  EXPECT_TRUE(contains(u"Call Ann"));
  // The program took the sync start and end and goes on with its file.
  EXPECT_TRUE(ProgramRuns());
  HWND notify = FindWindow(u"VBQ_Notify_Class", nullptr);
  ASSERT_NE(notify, nullptr);
  DWORD_PTR loading = 1;
  EXPECT_NE(SendMessageTimeout(notify, kIsDataLoaded, 0, 0, SMTO_NORMAL, 10000, &loading), 0);
  EXPECT_EQ(Tasks(device_).size(), 2u);
}

// The download is held after its start (the test has the data file's
// lock, which its read waits for) while `synchost hold` keeps the library
// loaded, as the device's RAPI server does; then its process is killed. The
// program's wait goes (its refusal of the root items beside the wait ends)
// and it reads the file again: a task written meanwhile is in its tree.
TEST_F(MainProgramTest, TheWaitEndsWhenTheDownloadsProcessIsKilledWhileAnotherHasTheLibrary) {
  StartProgram();
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
  int holdInput[2];
  ASSERT_EQ(pipe2(holdInput, O_CLOEXEC), 0);
  vorbel::test::ProcessSpec hold;
  hold.argv = {SYNCHOST_PATH, "hold", DEVSYNC_LIBRARY_PATH};
  hold.fds = {{holdInput[0], 0}};
  hold.stdoutFile = TempDir() / "hold.out";
  const pid_t holder = vorbel::test::StartProcess(hold);
  close(holdInput[0]);
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(vorbel::test::WaitUntil("the library loaded by the holder",
                                      [&] { return LoadBytes(hold.stdoutFile).find("loaded=1") != std::string::npos; }));

  HANDLE lock = nullptr;
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, devicePath_.c_str(), &lock));
  vorbel::test::ProcessSpec download;
  download.argv = {SYNCHOST_PATH, "download", DEVSYNC_LIBRARY_PATH, device_.string(), (TempDir() / "stream.bin").string(),
                   "1"};
  const pid_t downloader = vorbel::test::StartProcess(download);
  ASSERT_GT(downloader, 0);

  HWND notify = FindWindow(u"VBQ_Notify_Class", nullptr);
  ASSERT_NE(notify, nullptr);
  const std::filesystem::path answer = TempDir() / "roots.txt";
  auto askRoots = [&] {
    std::vector<BYTE> block(GETROOTITEMS_MESSAGE_DATA_SIZE);
    const DWORD version = 1;
    std::memcpy(block.data(), &version, 4);
    const std::u16string answerPath = PlatformPathOfHost(answer);
    std::memcpy(block.data() + NOTIFY_FILE_OFFSET, devicePath_.c_str(), (devicePath_.size() + 1) * 2);
    std::memcpy(block.data() + GETROOTITEMS_ANSWER_OFFSET, answerPath.c_str(), (answerPath.size() + 1) * 2);
    COPYDATASTRUCT data{LP_GETROOTITEMS_MESSAGE_DATA, static_cast<DWORD>(block.size()), block.data()};
    DWORD_PTR reply = 0;
    if (SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 10000, &reply) == 0)
      return LONG{-1};
    return static_cast<LONG>(reply);
  };
  const LONG refused = static_cast<LONG>(NOTIFY_E_JOB_RUNNING);
  // The start taken: the download's mark is held and the program waits.
  const vorbel::test::WaitOptions options{.deadline = std::chrono::seconds(60), .every = std::chrono::milliseconds(50)};
  ASSERT_TRUE(vorbel::test::WaitUntil("the download's start taken", [&] { return askRoots() == refused; }, options));
  // The download's process is the one that holds its mark.
  SetLastError(0);
  HANDLE probe = CreateMutex(nullptr, FALSE, SyncMarkName(static_cast<DWORD>(downloader), 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  if (probe != nullptr) CloseHandle(probe);

  AddTasks(device_, {u"Written during the sync"});
  ASSERT_EQ(kill(downloader, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(downloader, &status, 0), downloader);
  CDataProvider::ReleaseLock(lock);

  EXPECT_TRUE(vorbel::test::WaitUntil("the wait gone", [&] { return askRoots() == 1; }, options));
  const std::u16string written = u"Written during the sync";
  const std::string raw(reinterpret_cast<const char*>(written.data()), written.size() * 2);
  EXPECT_TRUE(vorbel::test::WaitUntil("the file read again", [&] {
    return askRoots() == 1 && LoadBytes(answer).find(raw) != std::string::npos;
  }, options)) << LoadBytes(answer);
  EXPECT_TRUE(ProgramRuns());

  close(holdInput[1]);
  EXPECT_EQ(vorbel::test::WaitProcess(holder), 0);
}

}  // namespace
