// Registering a COM library: load it, call its (un)registration entry, unload.
// Running a library's code is only done for libraries of the installation:
// the path must name, by its full path, a file inside the install folder
// (links resolved), so a changed registry value or a crafted path cannot
// make the program run code from elsewhere.
#include "storage/CommonHelpers.h"

#include "platform/base/Bstr.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

using RegistrationEntry = HRESULT (*)();

// The install folder from HKLM (InstallDir, else InstlDir); empty when unset.
std::u16string InstallFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Quendrix PocketPC Edition", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return {};
  }
  std::u16string folder;
  for (LPCTSTR name : {u"InstallDir", u"InstlDir"}) {
    TCHAR value[MAX_PATH] = {};
    DWORD type = 0;
    DWORD size = sizeof(value) - sizeof(TCHAR);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
      folder = value;
      break;
    }
  }
  RegCloseKey(key);
  return folder;
}

// The library's resolved host path when it lies inside the install folder; empty otherwise.
std::filesystem::path LibraryInsideInstallFolder(LPCTSTR path) {
  if (path == nullptr || path[0] != u'\\') return {};  // full platform paths only
  std::u16string install = InstallFolder();
  if (install.empty() || install[0] != u'\\') return {};
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(platform::HostPath(install.c_str()), error);
  if (error) return {};
  std::filesystem::path library = std::filesystem::canonical(platform::HostPath(path), error);
  if (error || !std::filesystem::is_regular_file(library, error)) return {};
  auto f = folder.begin();
  auto l = library.begin();
  for (; f != folder.end(); ++f, ++l) {
    if (l == library.end() || *f != *l) return {};
  }
  return library;
}

}  // namespace

BOOL RegisterComServer(BSTR path, BOOL bRegister) {
  CBstr given(path);  // the call takes the text over
  std::filesystem::path library = LibraryInsideInstallFolder(given.Get());
  if (library.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  HMODULE module = LoadLibrary(platform::PlatformPath(library).c_str());
  if (module == nullptr) return FALSE;
  auto entry = reinterpret_cast<RegistrationEntry>(
      GetProcAddress(module, bRegister ? "DllRegisterServer" : "DllUnregisterServer"));
  HRESULT hr = entry != nullptr ? entry() : E_FAIL;
  FreeLibrary(module);
  return SUCCEEDED(hr);
}
