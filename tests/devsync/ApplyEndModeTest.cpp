// How an apply of the device sync library ends the main program's sync mode:
// with "no reload" only when it went through and changed nothing the program
// holds; with "reload" when it changed a task, a context or their links, and
// when it failed. The counts' rule by itself, and the worker with a notify
// window on the test's own thread (a send to it is a direct call) that keeps
// the modes it is told.
#include "devsync/ApplyCounts.h"
#include "devsync/UtilWorkers.h"
#include "exchange/DiffExtractor.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "tests/devsync/DevSyncFixture.h"
#include "vorbel/NotifyProtocol.h"

#include <cstdlib>
#include <utility>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

TEST(ApplyEndModeTest, AnyCountAboveZeroButRemindersFlagsAndColourCodingsAsksForAReload) {
  const LONG none[kApplyCountCount] = {};
  EXPECT_FALSE(ApplyCountsShowChanges(none));
  LONG ignored[kApplyCountCount] = {};
  for (int index : {5, 7, 8}) ignored[index] = 1000;
  EXPECT_FALSE(ApplyCountsShowChanges(ignored));
  for (int index = 0; index < kApplyCountCount; ++index) {
    LONG counts[kApplyCountCount] = {};
    counts[index] = 1;
    const bool held = index != 5 && index != 7 && index != 8;
    EXPECT_EQ(ApplyCountsShowChanges(counts), held) << "count " << index;
  }
}

// The sync start and end messages a notify window of this thread is sent:
// (code, mode) pairs in order.
class SyncModeWindow {
 public:
  SyncModeWindow() { s_messages.clear(); }

  // The messages since the last call.
  std::vector<std::pair<ULONG_PTR, DWORD>> Take() { return std::exchange(s_messages, {}); }

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // The start names the sync's mark after the file layout.
      if ((data->dwData == MSG_SYNC_START && data->cbData == SYNC_START_MESSAGE_DATA_SIZE) ||
          (data->dwData == MSG_SYNC_END && data->cbData == FILE_MESSAGE_DATA_SIZE)) {
        DWORD mode = 0;
        std::memcpy(&mode, static_cast<const BYTE*>(data->lpData) + FILE_MODE_OFFSET, sizeof(mode));
        s_messages.emplace_back(data->dwData, mode);
        return 1;
      }
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }

  static inline std::vector<std::pair<ULONG_PTR, DWORD>> s_messages;
  NotifyStandIn m_window{&Procedure};
};

TEST(ApplyEndModeTest, TheApplyEndsWithNoReloadOnlyWhenItChangedNothing) {
  const std::filesystem::path device = TempDir() / "Device.vbd";
  const std::filesystem::path desktop = TempDir() / "Desktop.vbd";
  MakeDataFile(device, {u"On the device"});
  MakeDataFile(desktop, {u"From the desktop"});
  const std::u16string devicePath = PlatformPathOfHost(device);
  // The desktop's changes since a stamp, as a dataset file.
  auto changesSince = [&](LONGLONG since, const char* name) {
    const std::filesystem::path dataset = TempDir() / name;
    CDiffExtractor extractor(PlatformPathOfHost(desktop).c_str(), PlatformPathOfHost(dataset).c_str(), nullptr);
    LONGLONG highest = 0;
    EXPECT_TRUE(extractor.GetModified(since, &highest, nullptr, TRUE, 0));
    return PlatformPathOfHost(dataset);
  };
  const std::u16string nothing = changesSince(CurrentVersion(desktop), "nothing.csv");
  const std::u16string task = changesSince(0, "task.csv");
  const std::u16string missing = PlatformPathOfHost(TempDir() / "missing.csv");

  SyncModeWindow window;
  const struct {
    const char* what;
    std::u16string dataset;
    bool applies;
    DWORD endMode;
  } cases[] = {
      {"a dataset without rows", nothing, true, SYNC_APPLY_NO_RELOAD},
      {"a new task", task, true, SYNC_APPLY},
      {"a dataset that is not there", missing, false, SYNC_APPLY},
  };
  for (const auto& c : cases) {
    LPTSTR error = nullptr;
    const HRESULT hr = DoUtilApplyModifications(devicePath.c_str(), c.dataset.c_str(), 0, &error, TRUE);
    std::free(error);
    EXPECT_EQ(SUCCEEDED(hr), c.applies) << c.what;
    const std::vector<std::pair<ULONG_PTR, DWORD>> expected = {{MSG_SYNC_START, SYNC_APPLY}, {MSG_SYNC_END, c.endMode}};
    EXPECT_EQ(window.Take(), expected) << c.what;
  }
  EXPECT_EQ(Tasks(device).size(), 2u);
}

}  // namespace
