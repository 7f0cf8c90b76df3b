#include "stores/CDBDataProvider.h"

// ADO CE 3.0 probes on read-only recordsets and, when an open fails because
// the volume "already exists", mounts it and opens once more.
const CeStoreIdentity CCDBDataProvider::kIdentity = {
    u"CCDBDataProvider", u"CSyncCDBDataProvider", u"cdb30", &CLSID_ADOCE30Connection, &CLSID_ADOCE30Recordset, false, true,
};

CCDBDataProvider::CCDBDataProvider() : CCeDataProvider(kIdentity) {}
