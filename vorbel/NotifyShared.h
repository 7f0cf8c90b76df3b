// What the notify window's source files share: the main window as the
// framework knows it, the device-sync fields that the sync monitor thread
// shares with the window, and the sync-running flag.
//
// Thread rules: SYNC_FIELDS is shared by the main thread and one monitor
// thread (the wait window's handle is atomic; the rest is written before the
// thread runs). The helpers run on the main thread.
#pragma once

#include "platform/gui/WinTypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CWnd;

struct SYNC_FIELDS {
  std::atomic<HWND> hWaitWnd{nullptr};  // the wait window while it is shown
  HANDLE hStartEvent = nullptr;         // only while the monitor starts
  CWnd* pMainWnd = nullptr;             // the main window when the sync started
  std::mutex lock;
  std::vector<HANDLE> monitors;         // our handles of the monitor threads started
};

// 0/1, changed with atomic exchanges only.
extern std::atomic<LONG> g_syncRunning;

namespace notify {

HWND MainWindow();
bool MainWindowExists();
// Waits, handling only messages that other threads send to this one.
void PumpSentMessages(DWORD milliseconds);

}  // namespace notify

// Waits until every monitor thread started with these fields has ended.
void WaitForMonitors(const std::shared_ptr<SYNC_FIELDS>& fields);
