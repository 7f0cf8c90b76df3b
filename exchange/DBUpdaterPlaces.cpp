#include "exchange/DBUpdater.h"

BOOL CDBUpdater::DoApplyPlaces(CTextFile*, CSyncDataProvider*) { return TRUE; }
