// CCDBDataProvider: the Windows CE database store on ADO CE 3.0, store kind
// "cdb30" (stores/CeDataProvider.h has all of it).
#pragma once

#include "stores/CeDataProvider.h"

class CCDBDataProvider : public CCeDataProvider {
 public:
  CCDBDataProvider();
  static const CeStoreIdentity kIdentity;
};
