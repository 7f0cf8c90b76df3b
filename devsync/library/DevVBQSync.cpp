// The exports of libDevVBQSync.so (the platform's "DevVBQSync.dll"): the five
// ActiveSync provider functions, and the library's load and unload, which
// make and destroy the process's sync store.
#include "devsync/FolderConfig.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncStore.h"
#include "devsync/UsedFileList.h"
#include "devsync/library/LibraryState.h"
#include "platform/sync/ActiveSync.h"
#include "stores/StoreEngines.h"

#define DEVSYNC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  GetSyncLog();
  RegisterStoreEngines();
  GetSyncStore();
}

// At the end of the process (the library is never unmapped before): the
// timer goes first, then what the library made. The used-files list ends
// its delayed removals in its own destructor.
__attribute__((destructor)) void OnLibraryUnload() {
  ReleaseSyncStore();
  delete g_pFolderConfig;
  g_pFolderConfig = nullptr;
  ReleaseLog();
}

}  // namespace

DEVSYNC_EXPORT BOOL InitObjType(LPWSTR objType, IReplObjHandler** handler, UINT partnerBit) {
  CLibraryState state;
  return GetSyncStore()->InitObjType(objType, handler, partnerBit);
}

DEVSYNC_EXPORT BOOL ObjectNotify(OBJNOTIFY* notify) {
  CLibraryState state;
  return GetSyncStore()->ObjectNotify(notify); 
}

DEVSYNC_EXPORT BOOL GetObjTypeInfo(OBJTYPEINFO* info) {
  CLibraryState state;
  return GetSyncStore()->GetObjTypeInfo(info); 
}

DEVSYNC_EXPORT BOOL ReportStatus(LPWSTR objType, UINT code, UINT param) {
  CLibraryState state;
  return GetSyncStore()->ReportStatus(objType, code, param);
}

DEVSYNC_EXPORT HRESULT SyncData(SDREQUEST* request) {
  CLibraryState state;
  return GetSyncStore()->SyncData(request); 
}
