/*
 * Keeps the paths in use and gives a delayed removal a short-lived thread of its own. m_lock
 * guards the paths, m_delayLock guards the stop flag and the count of pending removals, and no
 * method holds both at once. Shutdown raises the flag, which wakes the waiting threads, and
 * returns when the count is zero; the destructor relies on this before it deletes the lock.
 */
#include "devsync/UsedFileList.h"
#include "devsync/SyncGlobals.h"

#include "platform/system/Handle.h"
#include "platform/system/Thread.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Allocated by RemoveDelayed and owned by the thread once that has started; the path is a copy, so
// the caller's text may go away.
struct DelayedRemoval {
  CUsedFileList* list;
  CString path;
};

}  // namespace

DWORD CUsedFileList::RemoveUsedFileThreadProc(LPVOID parameter) {
  std::unique_ptr<DelayedRemoval> removal(static_cast<DelayedRemoval*>(parameter));
  CUsedFileList* list = removal->list;
  {
    std::unique_lock<std::mutex> guard(list->m_delayLock);
    // The predicate keeps the wait going when another thread's notify_all or a spurious wake-up
    // comes; only the delay or m_bStopping ends it.
    list->m_delayChanged.wait_for(guard, std::chrono::milliseconds(kRemoveDelay), [list] { return list->m_bStopping; });
  }
  list->Remove(removal->path);
  // Counted down after Remove and notified under the lock: once Shutdown sees zero, the list may
  // be destroyed.
  std::lock_guard<std::mutex> guard(list->m_delayLock);
  --list->m_nPending;
  list->m_delayChanged.notify_all();
  return 0;
}

CUsedFileList::CUsedFileList() { InitializeCriticalSection(&m_lock); }

CUsedFileList::~CUsedFileList() {
  Shutdown();
  DeleteCriticalSection(&m_lock);
}

BOOL CUsedFileList::Add(LPCTSTR path) {
  if (path == nullptr) return FALSE;
  EnterCriticalSection(&m_lock);
  bool listed = std::find(m_paths.begin(), m_paths.end(), CString(path)) != m_paths.end();
  if (!listed) m_paths.emplace_back(path);
  LeaveCriticalSection(&m_lock);
  if (listed) return FALSE;
  GetSyncLog()->Write(u"CUsedFiles::Add('%s')", path);
  return TRUE;
}

void CUsedFileList::Remove(LPCTSTR path) {
  if (path == nullptr) return;
  EnterCriticalSection(&m_lock);
  auto it = std::find(m_paths.begin(), m_paths.end(), CString(path));
  bool found = it != m_paths.end();
  if (found) m_paths.erase(it);
  LeaveCriticalSection(&m_lock);
  if (found) GetSyncLog()->Write(u"CUsedFiles::Remove('%s')", path);
}

BOOL CUsedFileList::Find(LPCTSTR path) {
  if (path == nullptr) return FALSE;
  EnterCriticalSection(&m_lock);
  bool found = std::find(m_paths.begin(), m_paths.end(), CString(path)) != m_paths.end();
  LeaveCriticalSection(&m_lock);
  return found;
}

void CUsedFileList::RemoveDelayed(LPCTSTR path) {
  if (path == nullptr) return;
  bool stopping;
  {
    std::lock_guard<std::mutex> guard(m_delayLock);
    stopping = m_bStopping;
    // Counted before the thread exists, so that a Shutdown coming in between waits for it.
    if (!stopping) ++m_nPending;
  }
  if (stopping) {
    Remove(path);
    return;
  }
  auto* removal = new DelayedRemoval{this, CString(path)};
  HANDLE thread = CreateThread(nullptr, 0, RemoveUsedFileThreadProc, removal, 0, nullptr);
  if (thread != nullptr) {
    CloseHandle(thread);
    return;
  }
  // Without a thread the path is removed at once, and the count taken above is given back, or
  // Shutdown would wait forever.
  Remove(removal->path);
  delete removal;
  std::lock_guard<std::mutex> guard(m_delayLock);
  --m_nPending;
  m_delayChanged.notify_all();
}

void CUsedFileList::Shutdown() {
  std::unique_lock<std::mutex> guard(m_delayLock);
  m_bStopping = true;
  m_delayChanged.notify_all();
  m_delayChanged.wait(guard, [this] { return m_nPending == 0; });
}
