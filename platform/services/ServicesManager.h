// The services manager: ActivateService, GetServiceHandle and
// DeregisterService, which programs find in "coredll.dll" by name.
//
// Services run in the services host program (`services`, in the install
// folder). The calls talk to the host's window "ServicesHostWndClass" with
// WM_COPYDATA; ActivateService starts the host when it is not running. A
// service is registered under HKEY_LOCAL_MACHINE "Services\<name>" ("Dll",
// "Prefix", "Index", "Keep"); the host loads its library only by full path
// from the install folder (HKEY_LOCAL_MACHINE "SOFTWARE\Apps\Quendrix
// PocketPC Edition", "InstallDir"). A running instance is named by its
// prefix, index and a colon ("VBQ0:").
//
// Results: handles are small nonzero numbers; failure answers 0 with the
// thread's last error set. Thread-safe (each call is one synchronous send).
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"
#include "platform/system/Registry.h"

#include <string>

HANDLE ActivateService(LPCWSTR serviceName, DWORD context);
// `dllName`/`size` may be null; when given, the buffer receives "" (the
// library's name is not reported by this host).
HANDLE GetServiceHandle(LPCWSTR deviceName, LPWSTR dllName, DWORD* size);
BOOL DeregisterService(HANDLE service);

namespace platform {

// Puts the three calls into the built-in "coredll.dll" (again: a later
// registration of the same names replaced them). Callers
// that look them up by name call this first: the registration lives in a
// static library and would otherwise not be linked in.
void RegisterServicesManager();

// The host window's class and its WM_COPYDATA request codes.
constexpr LPCTSTR SERVICES_HOST_WINDOW_CLASS = u"ServicesHostWndClass";
constexpr ULONG_PTR SERVICES_ACTIVATE = 1;    // {u32 context, WCHAR name[260]}
constexpr ULONG_PTR SERVICES_GET_HANDLE = 2;  // {WCHAR device name[260]}
constexpr ULONG_PTR SERVICES_DEREGISTER = 3;  // {u32 handle}
constexpr size_t SERVICES_NAME_UNITS = 260;
constexpr size_t SERVICES_ACTIVATE_SIZE = 4 + SERVICES_NAME_UNITS * 2;
constexpr size_t SERVICES_GET_HANDLE_SIZE = SERVICES_NAME_UNITS * 2;
constexpr size_t SERVICES_DEREGISTER_SIZE = 4;

// The host's answer: a handle (> 0) or the negated system error.
inline LRESULT ServicesFailure(DWORD error) { return -static_cast<LRESULT>(error == 0 ? 1 : error); }

// A REG_SZ value that is not empty (at most MAX_PATH units).
bool ReadRegistryText(HKEY key, LPCTSTR name, std::u16string& value);

// The install folder (platform path ending in '\'), or "" when not registered.
std::u16string ServicesInstallDir();

}  // namespace platform
