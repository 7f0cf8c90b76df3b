#include "stores/StoreEngines.h"

#include "platform/data/CeVolume.h"
#include "stores/ADOCE31DataProvider.h"
#include "stores/CDBDataProvider.h"

#include <new>

namespace {

template <class Store>
CDataProvider* MakeStore() {
  return new (std::nothrow) Store();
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
  CDataProvider::RegisterVolumeMounter(&MountVolume);
}
