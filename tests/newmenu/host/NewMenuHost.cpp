// newmenuhost: the stand-in of the shell's New-menu host for the tests, and
// the installer's registration step.
//
//   newmenuhost register <library>     loads the library, runs DllRegisterServer
//   newmenuhost unregister <library>   the same with DllUnregisterServer
//   newmenuhost new                    reads the New-menu registrations under
//                                      HKLM and calls CreateNewItem of each
//                                      enabled class with the desktop window
//
// Prints "name=value" lines; the exit code is 0, or 1 for a bad command line.
#include "newmenu/NewMenuItemServer.h"
#include "platform/base/Utf.h"
#include "platform/com/CoCreate.h"
#include "platform/com/ComInit.h"
#include "platform/gui/Window.h"
#include "platform/gui/host/ScreenHost.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Print(const char* name, HRESULT hr) { std::printf("%s=0x%08x\n", name, static_cast<unsigned>(hr)); }

int Register(const char* library, bool on) {
  HMODULE module = LoadLibrary(platform::PlatformPath(library).c_str());
  if (module == nullptr) {
    Print("load", E_FAIL);
    return 0;
  }
  auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, on ? "DllRegisterServer" : "DllUnregisterServer"));
  Print(on ? "register" : "unregister", entry != nullptr ? entry() : E_FAIL);
  FreeLibrary(module);
  return 0;
}

DWORD Enabled(HKEY menu, const TCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(menu, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, type = 0, size = sizeof(value);
  RegQueryValueEx(key, u"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return type == REG_DWORD ? value : 0;
}

int NewItems() {
  HKEY menu = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Shell\\Extensions\\NewMenu", 0, KEY_READ, &menu) !=
      ERROR_SUCCESS) {
    Print("menu", REGDB_E_CLASSNOTREG);
    return 0;
  }
  CoInitializeEx(nullptr, 0);
  TCHAR name[64] = {};
  for (DWORD index = 0;; ++index) {
    DWORD length = 64;
    if (RegEnumKeyEx(menu, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    CLSID clsid{};
    if (Enabled(menu, name) == 0 || FAILED(CLSIDFromString(name, &clsid))) continue;
    std::printf("entry=%s\n", platform::Utf16ToUtf8(name).c_str());
    INewMenuItemServer* server = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INewMenuItemServer,
                                  reinterpret_cast<void**>(&server));
    Print("create", hr);
    if (SUCCEEDED(hr)) {
      Print("item", server->CreateNewItem(GetDesktopWindow()));
      server->Release();
    }
  }
  RegCloseKey(menu);
  CoFreeUnusedLibraries();
  CoUninitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[1], "register") == 0 || std::strcmp(argv[1], "unregister") == 0)) {
    return Register(argv[2], std::strcmp(argv[1], "register") == 0);
  }
  if (argc == 2 && std::strcmp(argv[1], "new") == 0) {
    if (FAILED(platform::host::StartScreen())) return 1;
    const int code = NewItems();
    return platform::host::StopScreen() ? code : 1;
  }
  std::fprintf(stderr, "usage: newmenuhost register|unregister <library> | new\n");
  return 1;
}
