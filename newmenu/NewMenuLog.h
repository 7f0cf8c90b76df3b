// The quick entry library's log: the library's own path with ".log"
// appended, off unless HKCU "Software\VBQ\VBQ" holds a nonzero DWORD
// "RTELogEnabled"; made on first use and installed as the main log.
#pragma once

#include "storage/Log.h"

CLog* GetNewMenuLog();
void ReleaseNewMenuLog();
