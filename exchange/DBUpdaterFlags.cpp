#include "exchange/DBUpdater.h"

BOOL CDBUpdater::DoApplyFlags(CTextFile*, CSyncDataProvider*) { return TRUE; }
