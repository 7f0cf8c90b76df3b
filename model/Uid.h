// UIDs of synchronised records: a fresh GUID in registry text form, 38
// characters, braces included, upper-case ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}").
// Thread rules: may be called from any thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"

// Sets *uid to a new UID. The generator's failure is returned as it is and a
// failed formatting as E_FAIL; *uid is then left unchanged.
HRESULT CreateUIDText(CString* uid);
