// The data-file lock: one named mutex per data file. Holding an open handle
// to the mutex is holding the lock (the mutex is never owned): the process
// that creates the name first has it, every other creator sees
// ERROR_ALREADY_EXISTS, gives its handle back and tries again a second later.
// The mutex's object file lives in the user's run folder and disappears with
// the last handle, also when its holder dies, so a crashed holder frees the lock.
#include "storage/DataProvider.h"

#include "platform/base/ProcessHook.h"
#include "platform/system/Mutex.h"
#include "platform/system/Thread.h"
#include "storage/ExitRequest.h"
#include "storage/MainLog.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<BOOL> g_bExitRequested{FALSE};

// Handles are logged as their low 32 bits.
unsigned HandleBits(HANDLE handle) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace

CString CDataProvider::GetLockName(LPCTSTR path) {
  CString name(path);
  name.Replace(u'\\', u'_');
  name.Replace(u' ', u'_');
  return name;
}

void CDataProvider::ExitRequested() { g_bExitRequested.store(TRUE); }

BOOL CDataProvider::IsExitRequested() { return g_bExitRequested.load(); }

BOOL ExchangeExitRequested(BOOL requested) { return g_bExitRequested.exchange(requested); }

namespace {
const platform::ProcessHookListing kExitRequestListing{"the exit request",
                                                       [] { return platform::NumberReading(g_bExitRequested.load()); }};
}  // namespace

BOOL CDataProvider::TryAcquireLock(int nTries, LPCTSTR path, HANDLE* phLock) {
  CLog* log = GetLog();
  log->Enter(u"CDataProvider::TryAcquireLock(%i)", nTries);
  if (phLock == nullptr) {
    log->Leave(u"CDataProvider::TryAcquireLock() = %i", 0);
    return FALSE;
  }
  log->Write(u"Locking `%s'", path != nullptr ? path : u"");
  *phLock = nullptr;
  if (path == nullptr || path[0] == 0) {
    // An empty name would make an unnamed mutex: a lock that excludes nobody.
    log->Leave(u"CDataProvider::TryAcquireLock() = %i", 0);
    return FALSE;
  }
  CString name = GetLockName(path);
  for (int i = 0; i < nTries; ++i) {
    if (IsExitRequested()) break;
    HANDLE handle = CreateMutex(nullptr, FALSE, name);
    DWORD error = GetLastError();
    HRESULT hr = static_cast<LONG>(error) > 0 ? static_cast<HRESULT>(0x80070000u | (error & 0xFFFF))
                                              : static_cast<HRESULT>(error);
    log->Write(u"Lock handle: 0x%.8x, err: %i (hr: 0x%.8x)", HandleBits(handle), error, hr);
    if (handle != nullptr && error != ERROR_ALREADY_EXISTS) {
      log->Write(u"Lock acquired, exiting");
      log->Leave(u"CDataProvider::TryAcquireLock() = %i", 1);
      *phLock = handle;
      return TRUE;
    }
    if (handle != nullptr) {
      log->Write(u"Lock NOT acquired, because another app has done so, releasing");
      CloseHandle(handle);
    }
    Sleep(1000);
  }
  *phLock = nullptr;
  log->Leave(u"CDataProvider::TryAcquireLock() = %i", 0);
  return FALSE;
}

void CDataProvider::ReleaseLock(HANDLE hLock) {
  CLog* log = GetLog();
  log->Enter(u"CDataProvider::ReleaseLock()");
  if (hLock != nullptr) {
    log->Write(u"Releasing lock 0x%.8x", HandleBits(hLock));
    CloseHandle(hLock);
    log->Write(u"Lock released");
  }
  log->Leave(u"CDataProvider::ReleaseLock()");
}
