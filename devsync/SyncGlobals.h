// The device sync library's process-wide state, shared by the provider
// exports, the folder, the object handler, the remote functions and the
// in-process workers. One of each per process that loads the library.
//
// Thread rules: g_nActiveSessions is read and changed only with interlocked
// operations; the mappings are rebuilt and read under their own lock
// (FolderConfig.h); the flags are plain words written by the service
// manager's threads.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/system/Handle.h"

class CFolderConfig;
class CLog;
class CUsedFileList;

extern HANDLE g_hSyncMutex;
extern LONG volatile g_nActiveSessions;
extern UINT g_uPartnerBit;
extern BOOL g_bMappingsRead;
extern BOOL g_bDesktopFailed;
extern CFolderConfig* g_pFolderConfig;
extern CUsedFileList g_UsedFiles;
extern BOOL g_bRapiUsed;

// The library's log: made on first use beside the library ("<module>.log"),
// off unless HKCU "Software\VBQ\VBQ" "SyncLogEnabled" is nonzero. It is also
// the process's main log (GetLog in storage/MainLog.h) while it exists.
CLog* GetSyncLog();
// Deletes the log; the next GetSyncLog makes a new one.
void ReleaseLog();

// The library's module name as the platform knows it.
constexpr const TCHAR* kSyncModuleName = u"DevVBQSync.dll";

// The library's own full path, empty when it cannot be found.
CString GetSyncModulePath();
