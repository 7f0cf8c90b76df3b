#include "exchange/DBUpdater.h"

BOOL CDBUpdater::DoApplyTodos(CTextFile*, CSyncDataProvider*) { return TRUE; }
