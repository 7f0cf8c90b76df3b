// The table that the exchange of change sets adds to a data file in a CE
// database volume: InetSync, one row per pairing with a server file. The
// schema of a new file does not have it; the sync providers' structure check
// adds it, and a copy of a file that has it gets it too.
//
// Thread rules: constants; any thread.
#pragma once

#include "platform/base/Types.h"

namespace CeSyncStructure {

// "InetSync" (any case).
bool IsSyncTable(LPCTSTR table);
// The statement that creates it.
LPCTSTR CreateStatement();

}  // namespace CeSyncStructure
