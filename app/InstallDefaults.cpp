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

// The running program's folder with a closing backslash; empty, with the
// reason in *pError, when its path cannot be read, does not fit MAX_PATH or
// names no folder.
std::u16string ProgramFolder(HRESULT* pError) {
  TCHAR path[MAX_PATH + 1] = {};
  SetLastError(0);
  const DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
  if (length == 0) {
    const DWORD error = GetLastError();
    *pError = error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    return {};
  }
  if (length >= MAX_PATH) {
    *pError = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  std::u16string folder(path, length);
  const size_t slash = folder.rfind(u'\\');
  if (slash == std::u16string::npos) {
    *pError = HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);
    return {};
  }
  folder.resize(slash + 1);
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
  HRESULT hr = S_OK;
  const std::u16string folder = ProgramFolder(&hr);
  // The defaults name the install folder: without it nothing is written,
  // least of all an empty folder over the one stored.
  if (folder.empty()) {
    GetLog()->Error(u"Installation defaults not applied: the program's folder is not known (0x%.8X); the stored "
                    u"install folder stays as it is.",
                    hr);
    return hr;
  }
  platform::RegistryScript defaults;
  hr = defaults.Parse(script);
  // Defaults fill in what is missing: a value already set (the service
  // switched off with Keep 0, an engine switch) is someone's choice.
  if (SUCCEEDED(hr)) hr = defaults.Apply({{u"InstallDir", folder}}, platform::RegistryScript::Existing::kKeep);
  // Setting an installation up makes it the one in this program's folder.
  if (SUCCEEDED(hr) && installing) hr = WriteInstallFolder(folder);
  if (FAILED(hr)) GetLog()->Error(u"Installation defaults not applied: 0x%.8X", hr);
  return hr;
}
