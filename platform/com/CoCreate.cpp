/*
 * Turns a class id into an object from an in-process server. CoCreateInstance asks
 * CoGetClassObject for the class factory, which looks first among the built-in classes and then in
 * the registry, loading the library found there. Loaded libraries stay in a table, one entry per
 * file, until FreeUnusedComLibraries drops those that agree to be unloaded. One mutex guards both
 * tables.
 */
#include "platform/com/CoCreate.h"

#include "platform/com/ComInit.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The function pointers point into the module and are valid only while it stays loaded.
// canUnloadNow may be null, and FreeUnusedComLibraries then keeps the library.
struct LoadedServer {
  HMODULE module = nullptr;
  DllGetClassObjectFunction getClassObject = nullptr;
  DllCanUnloadNowFunction canUnloadNow = nullptr;
};

// Guards BuiltinClasses() and Servers(). It is not recursive, so code run while it is held, such
// as a library's DllCanUnloadNow, must not call back into functions here that take it.
std::mutex g_mutex;

struct BuiltinClass {
  CLSID clsid;
  DllGetClassObjectFunction getClassObject;
};

std::vector<BuiltinClass>& BuiltinClasses() {
  static auto* classes = new std::vector<BuiltinClass>;  // outlives every static
  return *classes;
}

// Returns the function instead of calling it, so the lock is released before the class's own code
// runs and that code may create further objects.
DllGetClassObjectFunction FindBuiltinClass(REFCLSID clsid) {
  std::lock_guard lock(g_mutex);
  for (const BuiltinClass& entry : BuiltinClasses()) {
    if (IsEqualCLSID(entry.clsid, clsid)) return entry.getClassObject;
  }
  return nullptr;
}

// Keyed by the file the registration resolved to, so that two classes of
// one library share one load.
std::map<std::u16string, LoadedServer>& Servers() {
  static auto* servers = new std::map<std::u16string, LoadedServer>;  // outlives every static
  return *servers;
}

// The registered server path of the class: S_OK, REGDB_E_CLASSNOTREG.
HRESULT RegisteredServer(REFCLSID clsid, std::u16string* path) {
  // A GUID in braces takes 38 characters, plus the terminator: 39 of the 40.
  TCHAR text[40] = {};
  StringFromGUID2(clsid, text, 40);
  std::u16string key_name = u"CLSID\\" + std::u16string(text) + u"\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key_name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return REGDB_E_CLASSNOTREG;
  }
  TCHAR value[MAX_PATH + 1] = {};
  DWORD type = 0;
  // One TCHAR is held back from the zeroed buffer, so a registry string stored without a
  // terminator still ends in one.
  DWORD size = sizeof(value) - sizeof(TCHAR);
  LONG result = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  // Refusing an empty value here also lets LoadServer look at the first character of the path.
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || value[0] == 0) {
    return REGDB_E_CLASSNOTREG;
  }
  *path = value;
  return S_OK;
}

HRESULT LoadServer(REFCLSID clsid, LoadedServer* loaded) {
  std::u16string registered;
  HRESULT hr = RegisteredServer(clsid, &registered);
  if (FAILED(hr)) return hr;
  // Full paths only: a bare name would let the library search pick the file.
  if (registered[0] != u'\\') return CO_E_DLLNOTFOUND;
  std::u16string file = platform::FindModuleFile(registered);
  if (file.empty()) return CO_E_DLLNOTFOUND;

  // The lock is held from lookup through load to insertion, so two threads asking for the same
  // file cannot both load it and leave one load uncounted.
  std::lock_guard lock(g_mutex);
  auto found = Servers().find(file);
  if (found != Servers().end()) {
    *loaded = found->second;
    return S_OK;
  }
  HMODULE module = LoadLibrary(file.c_str());
  if (module == nullptr) return CO_E_DLLNOTFOUND;
  LoadedServer server;
  server.module = module;
  server.getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  server.canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(module, "DllCanUnloadNow"));
  // A library without DllGetClassObject is released and not recorded, so a later request tries the
  // load again.
  if (server.getClassObject == nullptr) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  Servers().emplace(file, server);
  *loaded = server;
  return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!platform::IsComInitialized()) return CO_E_NOTINITIALIZED;
  if ((dwClsContext & CLSCTX_INPROC) == 0) return REGDB_E_CLASSNOTREG;  // in-process servers only
  // Built-in classes win over a registration for the same id, and need no registry entry or
  // library.
  if (DllGetClassObjectFunction builtin = FindBuiltinClass(rclsid)) return builtin(rclsid, riid, ppv);
  LoadedServer server;
  HRESULT hr = LoadServer(rclsid, &server);
  if (FAILED(hr)) return hr;
  return server.getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  ComPtr<IClassFactory> factory;
  // The factory is needed for one object only; ComPtr releases it on each way out.
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.OutVoid());
  if (FAILED(hr)) return hr;
  // Covers a server that reports success but hands back no factory, which would otherwise be
  // dereferenced below.
  if (!factory) return E_NOINTERFACE;
  return factory->CreateInstance(nullptr, riid, ppv);
}

namespace platform {

int FreeUnusedComLibraries() {
  // Entries move here under the lock and their modules are freed after it is released, so code
  // that runs during unloading can take the lock again.
  std::map<std::u16string, LoadedServer> unload;
  {
    std::lock_guard lock(g_mutex);
    for (auto it = Servers().begin(); it != Servers().end();) {
      if (it->second.canUnloadNow != nullptr && it->second.canUnloadNow() == S_OK) {
        // it++ steps to the next entry before extract removes the current one, whose iterator
        // would no longer be usable for walking the table.
        unload.insert(Servers().extract(it++));
      } else {
        ++it;
      }
    }
  }
  for (auto& [file, server] : unload) FreeLibrary(server.module);
  return static_cast<int>(unload.size());
}

void RegisterBuiltinClass(REFCLSID clsid, DllGetClassObjectFunction getClassObject) {
  std::lock_guard lock(g_mutex);
  auto& classes = BuiltinClasses();
  // Removing the old entry first means that registering an id twice replaces its function, and
  // passing null just unregisters it.
  std::erase_if(classes, [&](const BuiltinClass& entry) { return IsEqualCLSID(entry.clsid, clsid); });
  if (getClassObject != nullptr) classes.push_back({clsid, getClassObject});
}

// Counts library files, not classes: two classes served by one file count once, and built-in
// classes do not count.
int LoadedComLibraryCount() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(Servers().size());
}

}  // namespace platform
