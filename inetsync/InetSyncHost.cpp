/*
 * Keeps the process-wide host pointer in an atomic and supplies the base-class behaviour for a
 * host that does not override the session or progress methods.
 */
#include "inetsync/InetSyncHost.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<IInetSyncHost*> g_host{nullptr};

const platform::ProcessHookListing kSyncHostListing{"the internet sync host",
                                            [] { return platform::PointerReading(GetInetSyncHost()); }};

// The session of a host that does not keep it: this process only.
std::mutex g_sessionMutex;
CString g_session;

}  // namespace

IInetSyncHost* GetInetSyncHost() { return g_host.load(); }

void SetInetSyncHost(IInetSyncHost* host) { g_host.store(host); }

IInetSyncHost* ExchangeInetSyncHost(IInetSyncHost* host) { return g_host.exchange(host); }

CString IInetSyncHost::GetActiveSessionID() {
  std::lock_guard<std::mutex> lock(g_sessionMutex);
  return g_session;
}

void IInetSyncHost::SetActiveSessionID(LPCTSTR id) {
  std::lock_guard<std::mutex> lock(g_sessionMutex);
  // Null is stored as an empty string, which ends the remembered session.
  g_session = id != nullptr ? id : u"";
}

BOOL IInetSyncHost::RunBehindProgress(unsigned (*proc)(void*), void* param, LPCTSTR, HWND* window) {
  if (window != nullptr) *window = nullptr;
  try {
    std::thread worker(proc, param);
    // Waiting here makes the call synchronous, so `param` may point to the caller's locals.
    worker.join();
  } catch (const std::system_error&) {
    return FALSE;
  }
  return TRUE;
}
