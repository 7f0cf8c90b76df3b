#include "app/InstallDefaults.h"

#include "platform/system/Module.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryScript.h"
#include "storage/MainLog.h"

#include <string>

namespace {

bool KeyExists(HKEY root, LPCTSTR path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The running program's folder with a closing backslash; empty when unknown.
std::u16string ProgramFolder() {
  TCHAR path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::u16string folder(path, length);
  folder.resize(folder.rfind(u'\\') + 1);
  return folder;
}

}  // namespace

HRESULT ApplyInstallDefaults(std::string_view script, bool installing) {
  if (!installing && KeyExists(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ") &&
      KeyExists(HKEY_LOCAL_MACHINE, u"Services\\VBQRem") &&
      KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition")) {
    return S_FALSE;
  }
  platform::RegistryScript defaults;
  HRESULT hr = defaults.Parse(script);
  if (SUCCEEDED(hr)) hr = defaults.Apply({{u"InstallDir", ProgramFolder()}});
  if (FAILED(hr)) GetLog()->Error(u"Installation defaults not applied: 0x%.8X", hr);
  return hr;
}
