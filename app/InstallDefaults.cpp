#include "app/InstallDefaults.h"

#include "platform/system/Module.h"
#include "platform/system/Registry.h"
#include "platform/system/RegistryScript.h"
#include "storage/MainLog.h"

#include <string>

namespace {

constexpr LPCTSTR kDefaultsSettingsKey = u"Software\\VBQ\\VBQ";
constexpr LPCTSTR kDefaultsServiceKey = u"Services\\VBQRem";
constexpr LPCTSTR kDefaultsInstallKey = u"SOFTWARE\\Apps\\Quendrix PocketPC Edition";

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

HRESULT WriteInstallFolder(const std::u16string& folder) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDefaultsInstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) {
    result = RegSetValueEx(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  }
  return result == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(result);
}

}  // namespace

HRESULT ApplyInstallDefaults(std::string_view script, bool installing) {
  if (!installing && KeyExists(HKEY_CURRENT_USER, kDefaultsSettingsKey) && KeyExists(HKEY_LOCAL_MACHINE, kDefaultsServiceKey) &&
      KeyExists(HKEY_LOCAL_MACHINE, kDefaultsInstallKey)) {
    return S_FALSE;
  }
  const std::u16string folder = ProgramFolder();
  platform::RegistryScript defaults;
  HRESULT hr = defaults.Parse(script);
  // Defaults fill in what is missing: a value already set (the service
  // switched off with Keep 0, an engine switch) is someone's choice.
  if (SUCCEEDED(hr)) hr = defaults.Apply({{u"InstallDir", folder}}, platform::RegistryScript::Existing::kKeep);
  // Setting an installation up makes it the one in this program's folder.
  if (SUCCEEDED(hr) && installing) hr = WriteInstallFolder(folder);
  if (FAILED(hr)) GetLog()->Error(u"Installation defaults not applied: 0x%.8X", hr);
  return hr;
}
