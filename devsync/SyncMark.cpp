/*
 * Numbers the syncs of this process and holds a named mutex for the current one, so that the name
 * exists while the handle is open.
 */
#include "devsync/SyncMark.h"

#include "devsync/SyncGlobals.h"
#include "platform/system/Handle.h"
#include "platform/system/Mutex.h"
#include "platform/system/ThreadId.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyProtocol.h"

#include <atomic>

namespace {

// Atomic, so that two threads taking marks at once get different numbers; the first is 1.
std::atomic<DWORD> g_lastNumber{0};

}  // namespace

bool CVBQSyncMark::Take() {
  Drop();
  const DWORD processId = GetCurrentProcessId();
  DWORD number = ++g_lastNumber;
  if (number == 0) number = ++g_lastNumber;  // after a wrap: 0 is no number
  const CString name = SyncMarkName(processId, number);
  HANDLE mutex = CreateMutex(nullptr, FALSE, name);
  if (mutex == nullptr) {
    GetSyncLog()->Error(u"The sync's mark %s could not be made, error = %i; the start goes without it.",
                        name.GetString(), (int)GetLastError());
    return false;
  }
  // The members are set only once the mutex exists, so a failed Take leaves nothing held.
  m_hMutex = mutex;
  m_processId = processId;
  m_number = number;
  return true;
}

void CVBQSyncMark::Drop() {
  if (m_hMutex == nullptr) return;
  CloseHandle(m_hMutex);
  m_hMutex = nullptr;
}

CString CVBQSyncMark::Name() const { return IsHeld() ? SyncMarkName(m_processId, m_number) : CString(); }
