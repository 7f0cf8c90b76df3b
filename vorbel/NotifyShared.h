// What the notify window's source files share: the main window as the
// framework knows it, the device-sync fields that the sync monitor threads
// share with the window, and the sync-running flag.
//
// Thread rules: SYNC_FIELDS is shared by the main thread and the monitor
// threads (the wait window's handle is atomic; the list of monitors is
// guarded by `lock`). A monitor is told to end by its own manual-reset cancel
// event, never by a message to its window: a set event stays set, so a
// cancel that comes before the monitor has a window, or while the program
// ends (when a send to another thread is no longer awaited), still ends it.
// A monitor knows the main window by its handle only, taken on the main
// thread: that window's object may go while the monitor runs. The helpers
// run on the main thread.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/gui/WinTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One monitor thread as the main thread keeps it: our own handles.
struct SYNC_MONITOR {
  HANDLE hThread = nullptr;
  HANDLE hCancel = nullptr;  // set: the monitor's wait window goes and the monitor ends
};

struct SYNC_FIELDS {
  std::atomic<HWND> hWaitWnd{nullptr};  // the wait window while it is shown
  std::mutex lock;
  std::vector<SYNC_MONITOR> monitors;   // started and not yet waited for
};

// 0/1, changed with atomic exchanges only.
extern std::atomic<LONG> g_syncRunning;
// The mark of the latest sync started (its process id << 32 | its number;
// SyncMarkName), stored before g_syncRunning is set; 0 for a start that
// named none, whose wait follows the library's mutex instead.
extern std::atomic<ULONGLONG> g_syncMark;

namespace notify {

HWND MainWindow();
bool MainWindowExists();
// Waits, handling only messages that other threads send to this one, until
// the time is over or the program is asked to end.
void PumpSentMessages(DWORD milliseconds);

}  // namespace notify

// Sets the cancel event of every monitor started so far.
void CancelMonitors(SYNC_FIELDS& fields);
// Waits until every monitor thread started with these fields has ended.
void WaitForMonitors(const std::shared_ptr<SYNC_FIELDS>& fields);

// Where a monitor thread stands, for tests that hold it there.
enum class SyncMonitorPoint {
  kBegun,      // running; the start not yet signalled, no window yet
  kStarted,    // the start signalled; no wait window yet
  kPublished,  // the wait window made and published; its wait not begun
};
// Called on the monitor thread at each point; may block to hold it there.
using SyncMonitorHold = std::function<void(SyncMonitorPoint, SYNC_FIELDS&)>;
// Installs the hold (tests); answers the one it replaced.
SyncMonitorHold ExchangeSyncMonitorHold(SyncMonitorHold hold);
using ScopedSyncMonitorHold = platform::ScopedHook<&ExchangeSyncMonitorHold>;
