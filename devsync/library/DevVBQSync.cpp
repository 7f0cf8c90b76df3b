// The exports of libDevVBQSync.so (the platform's "DevVBQSync.dll"): the five
// ActiveSync provider functions, and the library's load and unload, which
// make and destroy the process's sync store.
#include "devsync/FolderConfig.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncStore.h"
#include "devsync/UsedFileList.h"
#include "stores/StoreEngines.h"
#include "platform/sync/ActiveSync.h"

#define DEVSYNC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  GetSyncLog();
  RegisterStoreEngines();
  GetSyncStore();
}

// Everything the library made goes with it: a library that is unloaded
// cannot leave objects behind for its next load.
__attribute__((destructor)) void OnLibraryUnload() {
  ReleaseSyncStore();
  g_UsedFiles.Shutdown();
  delete g_pFolderConfig;
  g_pFolderConfig = nullptr;
  ReleaseLog();
}

}  // namespace

DEVSYNC_EXPORT BOOL InitObjType(LPWSTR objType, IReplObjHandler** handler, UINT partnerBit) {
  return GetSyncStore()->InitObjType(objType, handler, partnerBit);
}

DEVSYNC_EXPORT BOOL ObjectNotify(OBJNOTIFY* notify) { return GetSyncStore()->ObjectNotify(notify); }

DEVSYNC_EXPORT BOOL GetObjTypeInfo(OBJTYPEINFO* info) { return GetSyncStore()->GetObjTypeInfo(info); }

DEVSYNC_EXPORT BOOL ReportStatus(LPWSTR objType, UINT code, UINT param) {
  return GetSyncStore()->ReportStatus(objType, code, param);
}

DEVSYNC_EXPORT HRESULT SyncData(SDREQUEST* request) { return GetSyncStore()->SyncData(request); }
