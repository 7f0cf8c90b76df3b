// The library beside a running main program: a data file that `vorbel` has
// open is answered from the program's memory through its notify window, and
// a download brackets its read with the sync start and end the program
// waits out.
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "tests/devsync/DevSyncFixture.h"

#include <cstring>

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

}  // namespace
