// CVBQSyncMark: the mark of one device sync of this process, the named mutex
// SyncMarkName(process id, number) (vorbel/NotifyProtocol.h), made before the
// sync's start is sent and closed once its end is answered. The start tells
// the main program the process id and the number, and the program's wait for
// the sync lasts while the mark can be found: the library's own mutex is held
// by every process that loads it, the mark only by the sync's process, and
// the kernel drops it with that process, however it ends.
//
// Each mark of a process takes the next number, so that two syncs of one
// process, one after the other, never share a name.
//
// Thread rules: one object per sync, used by the thread that runs it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CVBQSyncMark {
 public:
  CVBQSyncMark() = default;
  ~CVBQSyncMark() { Drop(); }
  CVBQSyncMark(const CVBQSyncMark&) = delete;
  CVBQSyncMark& operator=(const CVBQSyncMark&) = delete;

  // Makes the mark with the process's next number (dropping one held
  // before); false, logged, when it could not be made: the start then goes
  // without it.
  bool Take();
  // Closes the mark; nothing when none is held.
  void Drop();

  bool IsHeld() const { return m_hMutex != nullptr; }
  // Of the mark held; 0 when none is.
  DWORD ProcessId() const { return IsHeld() ? m_processId : 0; }
  DWORD Number() const { return IsHeld() ? m_number : 0; }
  CString Name() const;

 private:
  HANDLE m_hMutex = nullptr;
  DWORD m_processId = 0;
  DWORD m_number = 0;
};
