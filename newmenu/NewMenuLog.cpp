/*
 * Makes the library's single log on first request and takes it down again. One mutex guards
 * creation and release, but not the use of the returned pointer, so nobody may still hold it when
 * ReleaseNewMenuLog runs.
 */
#include "newmenu/NewMenuLog.h"

#include "platform/base/String.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "storage/MainLog.h"

#include <mutex>

namespace {

constexpr const TCHAR* kModuleName = u"VBQNewMenu.dll";
std::mutex g_logLock;
CLog* g_pLog = nullptr;

BOOL ReadLogSwitch() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  DWORD value = 0, size = sizeof(value), type = 0;
  LONG result = RegQueryValueEx(key, u"RTELogEnabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_DWORD && value != 0;
}

}  // namespace

CLog* GetNewMenuLog() {
  std::lock_guard<std::mutex> guard(g_logLock);
  if (g_pLog == nullptr) {
    HMODULE module = GetModuleHandle(kModuleName);
    TCHAR path[MAX_PATH + 1] = {};
    DWORD length = module != nullptr ? GetModuleFileName(module, path, MAX_PATH) : 0;
    // A length of MAX_PATH means the path was cut off; then, as with a module not loaded, the log
    // gets no file.
    CString file = length > 0 && length < MAX_PATH ? CString(path) + u".log" : CString();
    g_pLog = new CLog(file.IsEmpty() ? nullptr : file.GetString(), FALSE, kModuleName);
    if (ReadLogSwitch()) g_pLog->SetEnabled(TRUE);
    SetMainLog(g_pLog);
  }
  return g_pLog;
}

void ReleaseNewMenuLog() {
  std::lock_guard<std::mutex> guard(g_logLock);
  if (g_pLog == nullptr) return;
  // Uninstalled before the delete, so that GetLog does not lead to a destroyed object.
  SetMainLog(nullptr);
  delete g_pLog;
  g_pLog = nullptr;
}
