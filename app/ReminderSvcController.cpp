/*
 * Controls a service through the registry, through functions of coredll.dll or, on systems before
 * major version 4, through messages to a host window. Install writes the values that describe the
 * service; Start activates it by name and keeps the handle; Stop goes by device name first and
 * falls back on that handle. Failures travel in the thread's last error, so several helpers save
 * it before logging or freeing a library and set it again afterwards. Direct_Init and
 * Direct_Deinit work apart from this and belong in pairs, as the library stays loaded between
 * them.
 */
#include "app/ReminderSvcController.h"

#include "app/ReminderNotifications.h"
#include "platform/base/HResult.h"
#include "platform/base/Printf.h"
#include "platform/com/ComInit.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/ServicesManager.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "storage/MainLog.h"

#include <mutex>
#include <string>

namespace {

constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_STATE = 5023;
constexpr LPCTSTR kServicesKey = u"Services";
constexpr LPCTSTR kServiceKey = u"Services\\VBQRem";
// Has to equal the last part of kServiceKey, since activation looks the service up by this name
// under the Services key.
constexpr LPCTSTR kServiceName = u"VBQRem";
// Install stores this prefix and Stop builds device names from it, so a change here affects the
// stopping of services registered under the old one.
constexpr LPCTSTR kServicePrefix = u"VBQ";
constexpr LPCTSTR kServiceLibrary = u"VBQRemindSvc.dll";
constexpr UINT kActivateTimeoutMs = 10000;
constexpr ULONG_PTR kHostActivate = 1;
constexpr ULONG_PTR kHostDeregister = 4;
constexpr ULONG_PTR kHostGetHandle = 6;

using ActivateServiceProc = HANDLE (*)(LPCWSTR, DWORD);
using GetServiceHandleProc = HANDLE (*)(LPCWSTR, LPWSTR, DWORD*);
using DeregisterServiceProc = BOOL (*)(HANDLE);
using ServiceEntryProc = DWORD (*)(DWORD);

// Not recursive: code that holds it must not call, on the same thread, a method that takes it
// again.
std::mutex g_lock;
HANDLE g_startHandle = nullptr;  // of the last successful start
HMODULE g_library = nullptr;     // the service library loaded into this process

// Win32 calls report a failed handle as either of these two values, so both are ruled out.
bool IsValidHandle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

LONG WriteText(HKEY key, LPCTSTR name, LPCTSTR text) {
  // The registry counts bytes, and the terminator belongs to the string: "VBQ" gives (3 + 1) * 2 =
  // 8.
  const DWORD size = static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

LONG WriteDword(HKEY key, LPCTSTR name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// "coredll.dll" and one of its functions; null (library freed) when missing.
FARPROC LoadCoreFunction(LPCSTR name, HMODULE* core) {
  platform::RegisterServicesManager();
  GetLog()->Write(u"Loading coredll...");
  *core = LoadLibrary(u"coredll.dll");
  if (*core == nullptr) {
    GetLog()->Error(u"Error loading library, code = %i", GetLastError());
    return nullptr;
  }
  FARPROC proc = GetProcAddress(*core, name);
  if (proc == nullptr) {
    GetLog()->Error(u"Error getting address, code = %i", GetLastError());
    FreeLibrary(*core);
    *core = nullptr;
  }
  // On success the caller owns *core and has to free it, but not before its last call through the
  // returned pointer.
  return proc;
}

// WM_COPYDATA to the old systems' services host; 0 when it is not there.
LRESULT SendToServicesHost(ULONG_PTR code, void* block, DWORD size) {
  HWND host = CReminderSvcController::FindServicesHost();
  if (host == nullptr) return 0;
  // SendMessage returns only after the receiver has handled the message, so a block on the
  // caller's stack lives long enough.
  COPYDATASTRUCT data = {code, size, block};
  return SendMessage(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

}  // namespace

// Creating a key that exists just opens it, so a second Install writes the same values over the
// old ones. The first failing write skips the rest and is the code returned; the values written
// before it stay.
DWORD CReminderSvcController::Install() {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kServiceKey, 0, nullptr, 0, 0, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return static_cast<DWORD>(result);
  if (result == ERROR_SUCCESS) result = WriteText(key, u"Dll", kServiceLibrary);
  if (result == ERROR_SUCCESS) result = WriteText(key, u"Prefix", kServicePrefix);
  if (result == ERROR_SUCCESS) result = WriteDword(key, u"Order", 9);
  if (result == ERROR_SUCCESS) result = WriteDword(key, u"Keep", 1);
  if (result == ERROR_SUCCESS) result = WriteDword(key, u"Index", 0);
  if (result == ERROR_SUCCESS) result = WriteDword(key, u"Context", 0);
  if (result == ERROR_SUCCESS) result = WriteText(key, u"DisplayName", u"VBQ Reminders Service");
  if (result == ERROR_SUCCESS) result = WriteText(key, u"Description", u"VBQ Reminders Service");
  RegCloseKey(key);
  return static_cast<DWORD>(result);
}

DWORD CReminderSvcController::Uninstall() {
  HKEY key = nullptr;
  // RegDeleteKey names a child of an open key, so the parent is opened here and not the service's
  // own key.
  LONG result = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServicesKey, 0, 0, &key);
  if (result != ERROR_SUCCESS) return static_cast<DWORD>(result);
  RegDeleteKey(key, u"VBQRem");
  RegCloseKey(key);
  return static_cast<DWORD>(result);
}

// With bForceKeep set and a stored Keep of 0, the value is raised to 1 for the activation and put
// back to 0 afterwards, whether or not a valid handle came back. A missing Keep, or one of another
// type, is left alone.
DWORD CReminderSvcController::Start(BOOL bForceKeep) {
  try {
    GetLog()->Write(u"Calling start service routine...");
    bool restoreKeep = false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServiceKey, 0, 0, &key) == ERROR_SUCCESS) {
      DWORD keep = 1;
      DWORD type = 0;
      DWORD size = sizeof(keep);
      if (RegQueryValueEx(key, u"Keep", nullptr, &type, reinterpret_cast<BYTE*>(&keep), &size) == ERROR_SUCCESS &&
          type == REG_DWORD && keep == 0 && bForceKeep) {
        // Set only when the write worked, so the later step has nothing to put back otherwise.
        restoreKeep = WriteDword(key, u"Keep", 1) == ERROR_SUCCESS;
      }
      RegCloseKey(key);
    }
    DWORD result = ERROR_SUCCESS;
    HANDLE handle = StartService(kServiceName);
    if (!IsValidHandle(handle)) {
      // Read before the log call, which could change the last error.
      result = GetLastError();
      GetLog()->Error(u"Start service returned NULL, dwResult = %i.", result);
    } else {
      std::lock_guard<std::mutex> guard(g_lock);
      g_startHandle = handle;
    }
    if (restoreKeep && RegOpenKeyEx(HKEY_LOCAL_MACHINE, kServiceKey, 0, 0, &key) == ERROR_SUCCESS) {
      WriteDword(key, u"Keep", 0);
      RegCloseKey(key);
    }
    return result;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

HANDLE CReminderSvcController::StartService(LPCTSTR name) {
  GetLog()->Enter(u"CReminderSvcController::StartService(%s)", name);
  HANDLE handle = nullptr;
  if (IsOldSystem()) {
    GetLog()->Write(u"Going to start ppc2002 service...");
    handle = ActivateViaServicesHost(name);
  } else {
    HMODULE core = nullptr;
    auto activate = reinterpret_cast<ActivateServiceProc>(LoadCoreFunction("ActivateService", &core));
    if (activate != nullptr) {
      GetLog()->Write(u"Executing ActivateService()...");
      handle = activate(name, 0);
      // FreeLibrary can overwrite the last error, which Start reports when the handle is invalid.
      const DWORD error = GetLastError();
      FreeLibrary(core);
      SetLastError(error);
    }
  }
  const DWORD error = GetLastError();
  // The log shows just the low 32 bits of the handle; the full value is returned.
  GetLog()->Leave(u"StartService() = 0x%.8x, error code %i", static_cast<DWORD>(reinterpret_cast<uintptr_t>(handle)),
                  error);
  SetLastError(error);
  return handle;
}

BOOL CReminderSvcController::IsOldSystem() {
  OSVERSIONINFO version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // A failed query counts as a newer system and so leads to the coredll.dll path. Major version 3
  // gives TRUE, 4 gives FALSE.
  if (!GetVersionEx(&version)) return FALSE;
  return version.dwMajorVersion < 4 ? TRUE : FALSE;
}

HWND CReminderSvcController::FindServicesHost() {
  HWND host = FindWindow(u"SpbServicesWndClass", u"SpbServicesWnd");
  if (host != nullptr) return host;
  PROCESS_INFORMATION info = {};
  // CreateProcess may write to its command line argument, so it gets a buffer of this function and
  // not a literal.
  std::u16string commandLine;
  if (CreateProcess(u"\\Windows\\Services.exe", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                    nullptr, &info)) {
    // The process runs on without these handles; keeping them open would leak two for each start.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // The window appears some time after the process starts. This blocks the calling thread for
    // three seconds, and the result is still null when the window is not up by then.
    Sleep(3000);
    host = FindWindow(u"SpbServicesWndClass", u"SpbServicesWnd");
  }
  return host;
}

// The old host reads and writes the caller's memory through mapped
// addresses, which no process here can do for another: these requests go
// out as the host expects them, but nothing on this platform answers them.
HANDLE CReminderSvcController::ActivateViaServicesHost(LPCTSTR name) {
  // Stays 0 unless something is written through its address in the block, so an unanswered request
  // gives a null handle.
  DWORD result = 0;
  uintptr_t block[5] = {reinterpret_cast<uintptr_t>(name), reinterpret_cast<uintptr_t>(name), 0,
                        reinterpret_cast<uintptr_t>(&result), reinterpret_cast<uintptr_t>(&result)};
  // A 0 covers both a missing host window and a message nobody handled; callers see one error code
  // for the two.
  if (SendToServicesHost(kHostActivate, block, sizeof(block)) == 0) SetLastError(ERROR_NOT_SUPPORTED);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(result));
}

HANDLE CReminderSvcController::GetHandleViaServicesHost(LPCTSTR deviceName, LPTSTR buffer) {
  DWORD result = 0;
  uintptr_t block[8] = {reinterpret_cast<uintptr_t>(deviceName), reinterpret_cast<uintptr_t>(deviceName),
                        reinterpret_cast<uintptr_t>(buffer),     reinterpret_cast<uintptr_t>(buffer),
                        reinterpret_cast<uintptr_t>(&result),    reinterpret_cast<uintptr_t>(&result),
                        0,                                       0};
  if (SendToServicesHost(kHostGetHandle, block, sizeof(block)) == 0) SetLastError(ERROR_NOT_SUPPORTED);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(result));
}

BOOL CReminderSvcController::DeregisterViaServicesHost(HANDLE handle) {
  // The host's handles come back in a DWORD, so the low 32 bits are enough to name one to it
  // again.
  DWORD value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(handle));
  if (FindServicesHost() == nullptr) return FALSE;
  SendToServicesHost(kHostDeregister, &value, sizeof(value));
  return TRUE;
}

BOOL CReminderSvcController::StopByDeviceName(LPCTSTR prefix, int index) {
  TCHAR deviceName[32] = {};
  // The prefix "VBQ" with index 3 gives "VBQ3:". Prefix, number, colon and terminator together
  // have to fit in 32 characters.
  _stprintf(deviceName, u"%s%i:", prefix, index);
  TCHAR buffer[MAX_PATH] = {};
  if (IsOldSystem()) {
    HANDLE handle = GetHandleViaServicesHost(deviceName, buffer);
    return IsValidHandle(handle) && DeregisterViaServicesHost(handle);
  }
  HMODULE core = nullptr;
  auto getHandle = reinterpret_cast<GetServiceHandleProc>(LoadCoreFunction("GetServiceHandle", &core));
  if (getHandle == nullptr) return FALSE;
  // Comes from the module already loaded, so the one FreeLibrary below ends the use of both
  // pointers.
  auto deregister = reinterpret_cast<DeregisterServiceProc>(GetProcAddress(core, "DeregisterService"));
  BOOL stopped = FALSE;
  if (deregister != nullptr) {
    DWORD size = MAX_PATH;
    HANDLE handle = getHandle(deviceName, buffer, &size);
    if (IsValidHandle(handle)) stopped = deregister(handle);
  }
  const DWORD error = GetLastError();
  FreeLibrary(core);
  SetLastError(error);
  return stopped;
}

BOOL CReminderSvcController::DeregisterHandle(HANDLE handle) {
  if (IsOldSystem()) return DeregisterViaServicesHost(handle);
  HMODULE core = nullptr;
  auto deregister = reinterpret_cast<DeregisterServiceProc>(LoadCoreFunction("DeregisterService", &core));
  if (deregister == nullptr) return FALSE;
  const BOOL done = deregister(handle);
  const DWORD error = GetLastError();
  FreeLibrary(core);
  SetLastError(error);
  return done;
}

// Tries "VBQ0:" to "VBQ9:" and ends at the first instance it deregisters, so one call stops at
// most one.
DWORD CReminderSvcController::Stop() {
  for (int index = 0; index <= 9; ++index) {
    if (StopByDeviceName(kServicePrefix, index)) {
      std::lock_guard<std::mutex> guard(g_lock);
      g_startHandle = nullptr;
      return ERROR_SUCCESS;
    }
  }
  // Taken before anything else runs, as it both decides on the fallback and is the code returned
  // when that fails.
  const DWORD error = GetLastError();
  HANDLE started = nullptr;
  {
    // The handle is copied so that the lock is free again while DeregisterHandle runs code outside
    // this class.
    std::lock_guard<std::mutex> guard(g_lock);
    started = g_startHandle;
  }
  if (error != ERROR_SUCCESS && IsValidHandle(started) && DeregisterHandle(started)) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_startHandle = nullptr;
    return ERROR_SUCCESS;
  }
  return error;
}

DWORD CReminderSvcController::Direct_Init() {
  GetLog()->Enter(u"CReminderSvcController::Direct_Init()");
  std::lock_guard<std::mutex> guard(g_lock);
  // A library loaded by an earlier call is used again, while VBQ_Init is called anew.
  if (g_library == nullptr) {
    GetLog()->Write(u"Loading reminders library...");
    const std::u16string folder = platform::ServicesInstallDir();
    if (folder.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      g_library = LoadLibrary((folder + kServiceLibrary).c_str());
    }
  }
  if (g_library != nullptr) {
    GetLog()->Write(u"Getting procedure address...");
    if (auto init = reinterpret_cast<ServiceEntryProc>(GetProcAddress(g_library, "VBQ_Init"))) {
      GetLog()->Write(u"Calling init function...");
      // Clears what the earlier steps left, so the code returned is the one VBQ_Init sets; its
      // return value is not used.
      SetLastError(ERROR_SUCCESS);
      init(0);
    }
  }
  const DWORD error = GetLastError();
  GetLog()->Leave(u"CReminderSvcController::Direct_Init() = %i", error);
  SetLastError(error);
  return error;
}

DWORD CReminderSvcController::Direct_Deinit() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_library == nullptr) return ERROR_INVALID_STATE;
  SetLastError(ERROR_SUCCESS);
  if (auto deinit = reinterpret_cast<ServiceEntryProc>(GetProcAddress(g_library, "VBQ_Deinit"))) deinit(0);
  const DWORD error = GetLastError();
  // Comes after VBQ_Deinit, whose code has to be in memory while it runs, and also when that
  // function is not found. With g_library null again, the next Direct_Init loads the library
  // afresh.
  FreeLibrary(g_library);
  g_library = nullptr;
  CoFreeUnusedLibraries();
  return error;
}

LRESULT CReminderSvcController::ShowRemindersWindow() {
  HWND service = FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  if (service == nullptr) return ERROR_INVALID_STATE;
  DWORD_PTR answer = 0;
  // Waits at most 10000 ms, so a service that hangs cannot hold the caller for good. A service
  // that answers 0 looks the same as a time-out.
  if (!SendMessageTimeout(service, WM_REM_ACTIVATE, 0, 0, SMTO_NORMAL, kActivateTimeoutMs, &answer)) return 0;
  return static_cast<LRESULT>(answer);
}
