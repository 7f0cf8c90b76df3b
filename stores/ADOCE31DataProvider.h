// CADOCE31DataProvider: the Windows CE database store on ADO CE 3.1, store
// kind "cdb31" (stores/CeDataProvider.h has all of it).
#pragma once

#include "stores/CeDataProvider.h"

class CADOCE31DataProvider : public CCeDataProvider {
 public:
  CADOCE31DataProvider();
  static const CeStoreIdentity kIdentity;
};
