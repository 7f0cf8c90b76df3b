// vbqutil asked to end (SIGTERM, as the desktop asks every program at a
// logout) while it applies a dataset that adds a task: whatever the moment,
// its answer (exit code and response, read as the device sync library reads
// them) says "applied" exactly when the file holds the task, so that the
// desktop neither sends again what was applied nor takes for applied what was
// not. The moments run from before the work (the library being loaded)
// through its writes to the data file, the utility held before one write in
// three by the slow card library, to past the last one. And asked to end
// while another process holds the data file's lock, it stops waiting, answers
// the apply's failure itself and changes nothing.
#include "devsync/UtilFiles.h"
#include "exchange/DiffExtractor.h"
#include "platform/gui/EndRequest.h"
#include "storage/DataProvider.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/support/LogFileLines.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Wait.h"
#include "tests/tools/util/UtilityRun.h"

#include <csignal>
#include <cstdio>

namespace {

using devsync_test::LoadBytes;
using devsync_test::StoreBytes;
using vorbel::test::TempDir;
using vorbel::test::WaitUntil;
using util_test::FinishUtility;
using util_test::StartUtility;
using util_test::WriteRequest;
namespace fs = std::filesystem;

constexpr const char16_t* kDesktopTask = u"From the desktop";

// Long enough for whatever the utility began to end by itself, within the end's own bound.
constexpr DWORD kUtilityEndDeadlineMs =
    static_cast<DWORD>(std::chrono::milliseconds(platform::gui::kEndGrace).count()) + 30000;

// What a run of the utility answered.
struct UtilityAnswer {
  DWORD exitCode = 0;
  std::vector<CString> response;

  // As the library takes it: a failing exit code is the answer; else (the
  // crash code counting as none) the response's HRESULT, where the request
  // left in the file, a path on its first line, is no answer at all.
  bool Applied() const {
    const HRESULT exit = exitCode == EXCEPTION_ACCESS_VIOLATION ? S_OK : static_cast<HRESULT>(exitCode);
    LONGLONG result = 0;
    return SUCCEEDED(exit) && !response.empty() && ParseUtilNumber(response.front(), &result) &&
           SUCCEEDED(static_cast<HRESULT>(result));
  }
  std::string Text() const {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(exitCode));
    return std::string("exit code ") + code + ", response line 1 `" +
           (response.empty() ? std::string() : platform::Utf16ToUtf8(response.front().GetString())) + "`";
  }
};

class UtilityEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devsync_test::SetInstallDir(fs::path(DEVSYNC_LIBRARY_PATH).parent_path());
    vorbel::test::SwitchLogOn(u"VBQUtilLogEnabled");
    devsync_test::MakeDataFile(device_, {u"On the device"});
    deviceBytes_ = LoadBytes(device_);
    const fs::path desktop = TempDir() / "Desktop.vbd";
    devsync_test::MakeDataFile(desktop, {kDesktopTask});
    CDiffExtractor extractor(Platform(desktop).c_str(), Platform(dataset_).c_str(), nullptr);
    LONGLONG highest = 0;
    ASSERT_TRUE(extractor.GetModified(0, &highest, nullptr, TRUE, 0));
  }

  static std::u16string Platform(const fs::path& path) { return platform::PlatformPath(path); }

  // Starts the apply of the dataset to the device's file as it first was;
  // with `heldAtWrite`, its writes to the data file are held before that one.
  bool Start(int heldAtWrite, PROCESS_INFORMATION* process) {
    StoreBytes(device_, deviceBytes_);
    fs::remove(log_);
    fs::remove(held_);
    WriteRequest(request_, {Platform(device_), Platform(DEVSYNC_LIBRARY_PATH), Platform(request_), u"0",
                            Platform(dataset_), u"1"});
    const char* asan = std::getenv("ASAN_OPTIONS");
    const vorbel::test::ScopedEnv preload("LD_PRELOAD", std::string(SLOW_CARD_SHIM));
    const vorbel::test::ScopedEnv asanOptions(
        "ASAN_OPTIONS", (asan != nullptr ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0");
    const vorbel::test::ScopedEnv holdAt("VORBEL_SLOW_CARD_HOLD_AT", std::to_string(heldAtWrite));
    const vorbel::test::ScopedEnv held("VORBEL_SLOW_CARD_HELD", held_.string());
    return StartUtility(u"applyfilemodifications \"" + Platform(request_) + u"\"", process);
  }

  UtilityAnswer Finish(PROCESS_INFORMATION* process) {
    UtilityAnswer answer;
    answer.exitCode = FinishUtility(process, kUtilityEndDeadlineMs);
    HRESULT unread = S_OK;
    ReadUtilLines(Platform(request_).c_str(), &answer.response, &unread);
    return answer;
  }

  static bool Ended(const PROCESS_INFORMATION& process) {
    return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
  }

  bool LogSays(const char* text) const {
    for (const std::string& line : vorbel::test::LogFileLines(log_)) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  bool FileHoldsTheTask() const {
    const std::string task = platform::Utf16ToUtf8(kDesktopTask) + "|";
    for (const std::string& row : devsync_test::Tasks(device_)) {
      if (row.rfind(task, 0) == 0) return true;
    }
    return false;
  }

  const fs::path device_ = TempDir() / "Device.vbd";
  const fs::path dataset_ = TempDir() / "upload.csv";
  const fs::path request_ = TempDir() / "VBQ1.tmp";
  const fs::path log_ = TempDir() / "VBQUtil.log";
  const fs::path held_ = TempDir() / "held";
  std::string deviceBytes_;
};

TEST_F(UtilityEndTest, AnApplyIsAnsweredAsTheFileHoldsItWheneverTheEndComes) {
  // Every third write: the moments fall before, within and after the commit
  // of the task (some twenty writes, then about ten of the run's end).
  constexpr int kEvery = 3;
  int applied = 0, notApplied = 0;
  for (int write = 0;; write += write == 0 ? 1 : kEvery) {
    ASSERT_LT(write, 500) << "the apply keeps writing";
    const std::string moment =
        write == 0 ? "as it loads the library" : "held before its write " + std::to_string(write) + " to the file";
    SCOPED_TRACE("SIGTERM " + moment);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(Start(write, &process));
    if (write == 0) {
      ASSERT_TRUE(
          WaitUntil("the library being loaded", [&] { return LogSays("Loading the lib...") || Ended(process); }));
    } else {
      ASSERT_TRUE(WaitUntil("the write held", [&] { return fs::exists(held_) || Ended(process); }));
      if (!fs::exists(held_)) {
        // Past its last write: the run went through with no end asked for.
        const UtilityAnswer answer = Finish(&process);
        EXPECT_TRUE(answer.Applied()) << answer.Text();
        EXPECT_TRUE(FileHoldsTheTask());
        break;
      }
    }
    if (!Ended(process)) ASSERT_EQ(kill(static_cast<pid_t>(process.dwProcessId), SIGTERM), 0);
    fs::remove(held_);
    const UtilityAnswer answer = Finish(&process);
    EXPECT_EQ(FileHoldsTheTask(), answer.Applied()) << answer.Text();
    // A write comes after the data file's lock was taken: the work had begun.
    if (write > 0) EXPECT_TRUE(FileHoldsTheTask()) << "a begun apply runs to its end";
    (answer.Applied() ? applied : notApplied) += 1;
  }
  std::printf("Asked to end at %d moments, the utility applied the dataset at %d.\n", applied + notApplied, applied);
}

TEST_F(UtilityEndTest, AnEndWhileAnotherProcessHoldsTheLockStopsTheWaitAndChangesNothing) {
  HANDLE lock = nullptr;
  ASSERT_TRUE(CDataProvider::TryAcquireLock(1, Platform(device_).c_str(), &lock));
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(Start(0, &process));
  // Logged as the worker is called: it waits for the lock from here on.
  EXPECT_TRUE(WaitUntil("the apply begun", [&] { return LogSays("Applying...") || Ended(process); }));
  if (!Ended(process)) ASSERT_EQ(kill(static_cast<pid_t>(process.dwProcessId), SIGTERM), 0);
  const UtilityAnswer answer = Finish(&process);
  CDataProvider::ReleaseLock(lock);
  // The apply's own failure: not a process killed (0xC0000005), nor one that
  // still waited at the end's bound (1).
  EXPECT_EQ(answer.exitCode, static_cast<DWORD>(E_FAIL)) << answer.Text();
  ASSERT_FALSE(answer.response.empty());
  EXPECT_EQ(answer.response.front(), u"-2147467259");
  EXPECT_FALSE(answer.Applied());
  EXPECT_EQ(LoadBytes(device_), deviceBytes_);
}

}  // namespace
