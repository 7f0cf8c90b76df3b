// CReminderSvcController: installs, starts, stops and uninstalls the reminder
// service, runs its library inside this process for testing, and asks it to
// show its reminder window. The services manager's calls are looked up by
// name in "coredll.dll"; the service library is loaded by full path from the
// install folder only.
//
// All members are static; results are system error codes (0 = success)
// unless said otherwise. The process-wide state (the handle of the last
// start, the library loaded into this process) is guarded by a lock; the
// operations run on the thread of the command that calls them.
#pragma once

#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"
#include "platform/system/Handle.h"

class CReminderSvcController {
 public:
  static DWORD Install();
  static DWORD Uninstall();
  static DWORD Start(BOOL bForceKeep);
  static DWORD Stop();
  static DWORD Direct_Init();
  static DWORD Direct_Deinit();
  // Nonzero when the service answered, 0 on time-out, 5023 when its window
  // does not exist.
  static LRESULT ShowRemindersWindow();

  // Activates the service `name`; the handle, or 0 / -1 with the last error set.
  static HANDLE StartService(LPCTSTR name);
  static BOOL IsOldSystem();
  // The services host window of old systems (started when missing).
  static HWND FindServicesHost();
  static HANDLE ActivateViaServicesHost(LPCTSTR name);
  static HANDLE GetHandleViaServicesHost(LPCTSTR deviceName, LPTSTR buffer);
  static BOOL DeregisterViaServicesHost(HANDLE handle);
  // Deregisters the instance "<prefix><index>:"; TRUE when it did.
  static BOOL StopByDeviceName(LPCTSTR prefix, int index);
  static BOOL DeregisterHandle(HANDLE handle);
};
