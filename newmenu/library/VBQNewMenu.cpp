// The exports of libVBQNewMenu.so (the platform's "VBQNewMenu.dll"), the
// quick entry's in-process COM server: DllCanUnloadNow, DllGetClassObject,
// DllRegisterServer and DllUnregisterServer; and the library's start and
// end (its application object's InitInstance and ExitInstance).
#include "devsync/library/LibraryState.h"
#include "newmenu/NewMenuLog.h"
#include "newmenu/RapidEntrySettings.h"
#include "newmenu/RapidTaskEntry.h"
#include "platform/com/ComInit.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "stores/StoreEngines.h"

// C linkage keeps the names unmangled so that a loader finds them by name, and the attribute
// exports them even when the build hides symbols by default.
#define NEWMENU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::u16string OwnPath() {
  HMODULE module = GetModuleHandle(u"VBQNewMenu.dll");
  TCHAR path[MAX_PATH + 1] = {};
  DWORD length = module != nullptr ? GetModuleFileName(module, path, MAX_PATH) : 0;
  // Zero means failure and MAX_PATH a path that was cut off; both give an empty string.
  return length > 0 && length < MAX_PATH ? std::u16string(path) : std::u16string();
}

__attribute__((constructor)) void InitInstance() {
  GetNewMenuLog();
  RegisterStoreEngines();
}

__attribute__((destructor)) void ExitInstance() {
  // Releasing the settings also saves them, so values changed only in memory outlast the library.
  ReleaseRapidEntrySettings();
  ReleaseNewMenuLog();
}

}  // namespace

NEWMENU_EXPORT HRESULT DllCanUnloadNow() {
  CLibraryState state;
  // A client holding just the factory has no live object but does have a lock, so both must be
  // zero.
  return CRapidTaskEntry::LiveObjects() == 0 && CRapidTaskEntry::ServerLocks() == 0 ? S_OK : S_FALSE;
}

NEWMENU_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, CLSID_RapidTaskEntry)) return CLASS_E_CLASSNOTAVAILABLE;
  return CRapidTaskEntry::GetClassFactory()->QueryInterface(riid, ppv);
}

NEWMENU_EXPORT HRESULT DllRegisterServer() {
  CLibraryState state;
  std::u16string path = OwnPath();
  if (path.empty()) return E_FAIL;
  return UpdateRapidTaskEntryRegistry(path, true);
}

NEWMENU_EXPORT HRESULT DllUnregisterServer() {
  CLibraryState state;
  // Unlike registration, an empty path doesn't stop this, and the caller gets S_OK whatever the
  // script returns.
  UpdateRapidTaskEntryRegistry(OwnPath(), false);
  return S_OK;
}
