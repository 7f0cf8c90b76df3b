#include "stores/ADOCE31DataProvider.h"

// ADO CE 3.1 probes the structure of the main tables on updatable recordsets
// and gives up at once when a volume cannot be opened.
const CeStoreIdentity CADOCE31DataProvider::kIdentity = {
    u"CADOCE31DataProvider", u"CSyncADOCE31DataProvider", u"cdb31", &CLSID_ADOCE31Connection, &CLSID_ADOCE31Recordset, true, false,
};

CADOCE31DataProvider::CADOCE31DataProvider() : CCeDataProvider(kIdentity) {}
