/*
 * Holds the state that the library's parts share and owns its log. The first GetSyncLog call makes
 * the log and registers it as the process's main log; ReleaseLog undoes both. g_logLock guards the
 * making and the deleting, not the use of a pointer already handed out, so nobody may still be
 * logging through one when ReleaseLog runs.
 */
#include "devsync/SyncGlobals.h"

#include "devsync/FolderConfig.h"
#include "devsync/UsedFileList.h"
#include "platform/base/String.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "storage/MainLog.h"

#include <mutex>

HANDLE g_hSyncMutex = nullptr;
LONG volatile g_nActiveSessions = 0;
UINT g_uPartnerBit = 0;
BOOL g_bMappingsRead = FALSE;
BOOL g_bDesktopFailed = FALSE;
CFolderConfig* g_pFolderConfig = new CFolderConfig;
CUsedFileList g_UsedFiles;
BOOL g_bRapiUsed = FALSE;

namespace {

std::mutex g_logLock;
CLog* g_pLog = nullptr;

BOOL ReadSyncLogSwitch() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQ", 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  LONG result = RegQueryValueEx(key, u"SyncLogEnabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A missing value, or one that is not four bytes long, leaves the log off.
  return result == ERROR_SUCCESS && size == sizeof(value) && value != 0;
}

}  // namespace

// Looked up once: the loader's module list is locked while a library is
// unloaded, and the library's threads may log until then.
CString GetSyncModulePath() {
  static const CString path = [] {
    HMODULE module = GetModuleHandle(kSyncModuleName);
    TCHAR buffer[MAX_PATH + 1] = {};
    DWORD length = module != nullptr ? GetModuleFileName(module, buffer, MAX_PATH) : 0;
    // A length of MAX_PATH means the path was cut, so it counts as not found, like 0.
    return length == 0 || length >= MAX_PATH ? CString() : CString(buffer);
  }();
  return path;
}

CLog* GetSyncLog() {
  std::lock_guard<std::mutex> guard(g_logLock);
  if (g_pLog == nullptr) {
    CString path = GetSyncModulePath();
    if (!path.IsEmpty()) path += u".log";
    g_pLog = new CLog(path.IsEmpty() ? nullptr : static_cast<LPCTSTR>(path), FALSE, kSyncModuleName);
    if (ReadSyncLogSwitch()) g_pLog->SetEnabled(TRUE);
    SetMainLog(g_pLog);
  }
  return g_pLog;
}

void ReleaseLog() {
  std::lock_guard<std::mutex> guard(g_logLock);
  if (g_pLog == nullptr) return;
  // Taken back before the delete, so that the main log does not point at a deleted object.
  SetMainLog(nullptr);
  delete g_pLog;
  g_pLog = nullptr;
}
