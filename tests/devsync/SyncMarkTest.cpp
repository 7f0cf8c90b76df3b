// The mark of a running sync, as the library takes it: made before the start
// is sent and named in it (the start's block grows by the process id and the
// sync's number), held while the program hears the end, and gone once the
// end is answered or the start refused; every sync of a process has a number
// of its own. The program's notify window is a window of this thread that
// looks for the mark as each request arrives.
#include "devsync/AppHelper.h"
#include "devsync/SyncMark.h"
#include "devsync/UtilWorkers.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "platform/system/ThreadId.h"
#include "storage/ExitRequest.h"
#include "tests/devsync/DevSyncFixture.h"
#include "vorbel/NotifyProtocol.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;

bool MarkFound(DWORD processId, DWORD number) {
  SetLastError(0);
  HANDLE probe = CreateMutex(nullptr, FALSE, SyncMarkName(processId, number));
  const bool found = GetLastError() == ERROR_ALREADY_EXISTS;
  if (probe != nullptr) CloseHandle(probe);
  return found;
}

// A notify window of this thread (a send to it is a direct call): writes down
// each start and end, and whether the latest start's mark is held as it comes.
class MarkWatchingWindow {
 public:
  MarkWatchingWindow() { s_seen.clear(); }

  static inline bool s_refuseStarts = false;
  static inline DWORD s_processId = 0;  // of the latest start
  static inline DWORD s_number = 0;
  static inline std::vector<std::string> s_seen;

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) return DefWindowProc(window, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const auto* bytes = static_cast<const BYTE*>(data->lpData);
    if (data->dwData == MSG_SYNC_START) {
      std::string line = "start " + std::to_string(data->cbData);
      if (data->cbData == SYNC_START_MESSAGE_DATA_SIZE) {
        std::memcpy(&s_processId, bytes + SYNC_START_PROCESS_OFFSET, 4);
        std::memcpy(&s_number, bytes + SYNC_START_NUMBER_OFFSET, 4);
        line += s_processId == GetCurrentProcessId() ? " ours" : " another's";
        line += MarkFound(s_processId, s_number) ? " held" : " not held";
      }
      s_seen.push_back(line);
      return s_refuseStarts ? static_cast<LRESULT>(static_cast<LONG>(NOTIFY_E_JOB_RUNNING)) : 1;
    }
    if (data->dwData == MSG_SYNC_END) {
      s_seen.push_back(std::string("end ") + (MarkFound(s_processId, s_number) ? "held" : "not held"));
      return 1;
    }
    return 0;
  }

  NotifyStandIn m_window{&Procedure};
};

TEST(SyncMarkTest, TheMarkIsHeldFromBeforeTheStartUntilTheEndIsAnswered) {
  const std::filesystem::path device = TempDir() / "Device.vbd";
  MakeDataFile(device, {u"On the device"});
  const std::u16string devicePath = PlatformPathOfHost(device);
  const std::u16string dataset = PlatformPathOfHost(TempDir() / "dataset.csv");
  const std::u16string missing = PlatformPathOfHost(TempDir() / "missing.csv");

  MarkWatchingWindow window;
  const struct {
    const char* what;
    bool refused;  // the program refuses the start (the process asked to end: asked once)
    std::function<void(CVBQSyncMark&)> run;
    std::vector<std::string> seen;
  } cases[] = {
      {"a start and its end", false,
       [&](CVBQSyncMark& mark) {
         EXPECT_EQ(CVBQAppHelper::NotifySyncStart(SYNC_GET, devicePath.c_str(), FALSE, mark), 1);
         EXPECT_TRUE(mark.IsHeld());
         EXPECT_EQ(CVBQAppHelper::NotifySyncEnd(SYNC_GET, devicePath.c_str(), FALSE, mark), 1);
       },
       {"start 536 ours held", "end held"}},
      {"a start the program refuses", true,
       [&](CVBQSyncMark& mark) {
         EXPECT_TRUE(CVBQAppHelper::IsRefused(
             CVBQAppHelper::NotifySyncStart(SYNC_APPLY, devicePath.c_str(), FALSE, mark)));
       },
       {"start 536 ours held"}},
      {"the utility's read of the changes", false,
       [&](CVBQSyncMark&) {
         LONGLONG stamp = 0;
         LPTSTR error = nullptr;
         EXPECT_EQ(DoUtilGetModifications(devicePath.c_str(), dataset.c_str(), 0, &stamp, &error, TRUE), S_OK);
         std::free(error);
       },
       {"start 536 ours held", "end held"}},
      {"the utility's apply that fails", false,
       [&](CVBQSyncMark&) {
         LPTSTR error = nullptr;
         EXPECT_FALSE(SUCCEEDED(DoUtilApplyModifications(devicePath.c_str(), missing.c_str(), 0, &error, TRUE)));
         std::free(error);
       },
       {"start 536 ours held", "end held"}},
  };
  DWORD lastNumber = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MarkWatchingWindow::s_seen.clear();
    MarkWatchingWindow::s_refuseStarts = c.refused;
    {
      const CScopedExitRequest exitRequest(c.refused ? TRUE : FALSE);
      CVBQSyncMark mark;
      c.run(mark);
      // Gone by the end's answer or the refusal, not by the object's end.
      EXPECT_FALSE(mark.IsHeld());
    }
    EXPECT_EQ(MarkWatchingWindow::s_seen, c.seen);
    EXPECT_FALSE(MarkFound(MarkWatchingWindow::s_processId, MarkWatchingWindow::s_number));
    EXPECT_GT(MarkWatchingWindow::s_number, lastNumber) << "a number of an earlier sync again";
    lastNumber = MarkWatchingWindow::s_number;
  }
  MarkWatchingWindow::s_refuseStarts = false;
}

TEST(SyncMarkTest, AMarkIsNamedByItsProcessAndNumberAndGoesWithItsObject) {
  DWORD first = 0;
  {
    CVBQSyncMark mark;
    EXPECT_FALSE(mark.IsHeld());
    EXPECT_EQ(mark.ProcessId(), 0u);
    ASSERT_TRUE(mark.Take());
    first = mark.Number();
    EXPECT_EQ(mark.ProcessId(), GetCurrentProcessId());
    EXPECT_EQ(mark.Name(), CString(("VBQSYNC_RUNNING_" + std::to_string(GetCurrentProcessId()) + "_" +
                                    std::to_string(first)).c_str()));
    EXPECT_TRUE(MarkFound(GetCurrentProcessId(), first));
    CVBQSyncMark second;
    ASSERT_TRUE(second.Take());
    const DWORD secondNumber = second.Number();
    EXPECT_NE(secondNumber, first);
    second.Drop();
    EXPECT_FALSE(MarkFound(GetCurrentProcessId(), secondNumber));
    EXPECT_TRUE(MarkFound(GetCurrentProcessId(), first)) << "the other sync's mark went too";
  }
  EXPECT_FALSE(MarkFound(GetCurrentProcessId(), first));
}

}  // namespace
