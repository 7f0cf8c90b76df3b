#include "stores/StoreEngines.h"

#include "platform/data/CeVolume.h"
#include "stores/ADOCE31DataProvider.h"
#include "stores/CDBDataProvider.h"
#include "stores/MSSQLDataProvider.h"
#include "stores/SyncCeDataProvider.h"
#include "stores/SyncMSSQLDataProvider.h"

#include <new>

namespace {

template <class Store>
CDataProvider* MakeStore() {
  return new (std::nothrow) Store();
}

// A sync provider unopened, or on the connection of an open store of its version.
template <class Member>
CSyncDataProvider* MakeSyncProvider(CDataProvider* openStore, BOOL bCheck) {
  if (openStore == nullptr) return new (std::nothrow) Member();
  return new (std::nothrow) Member(static_cast<ADOConnection*>(openStore->GetConnection()), bCheck);
}

// The SQL Server Compact member, unopened or on the session of an open store.
CSyncDataProvider* MakeSyncMSSQLProvider(CDataProvider* openStore, BOOL bCheck) {
  if (openStore == nullptr) return new (std::nothrow) CSyncMSSQLDataProvider();
  return new (std::nothrow) CSyncMSSQLDataProvider(static_cast<IDBCreateCommand*>(openStore->GetConnection()), bCheck);
}

// Mounts an existing volume and lets it go again.
BOOL MountVolume(LPCTSTR path) {
  CEGUID volume{};
  if (!CeMountDBVol(&volume, path, OPEN_EXISTING)) return FALSE;
  CeUnmountDBVol(&volume);
  return TRUE;
}

}  // namespace

void RegisterStoreEngines() {
  CDataProvider::RegisterStoreConstructor(u"cdb31", &MakeStore<CADOCE31DataProvider>);
  CDataProvider::RegisterStoreConstructor(u"cdb30", &MakeStore<CCDBDataProvider>);
  CDataProvider::RegisterStoreConstructor(u"mssql", &MakeStore<CMSSQLDataProvider>);
  CDataProvider::RegisterVolumeMounter(&MountVolume);
  CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE31, &MakeSyncProvider<CSyncADOCE31DataProvider>);
  CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineADOCE30, &MakeSyncProvider<CSyncCDBDataProvider>);
  CSyncDataProvider::RegisterSyncProvider(CSyncDataProvider::kEngineSQLCe, &MakeSyncMSSQLProvider);
}
