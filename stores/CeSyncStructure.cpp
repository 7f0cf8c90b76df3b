/*
 * Recognises the InetSync table by name and supplies the statement that creates it.
 */
#include "stores/CeSyncStructure.h"

#include "platform/base/Utf.h"

namespace CeSyncStructure {

// Null is accepted and is not the sync table.
bool IsSyncTable(LPCTSTR table) { return table != nullptr && platform::CompareNoCase(table, u"InetSync") == 0; }

// stores/CeSyncRows.cpp reads and writes these columns by name, so rename them in both places. The
// width of FileName must agree with kFileNameWidth there.
LPCTSTR CreateStatement() {
  return u"create table InetSync (Server VARCHAR(255), FileUID VARCHAR(50), FileName VARCHAR(50), "
         u"FileDescription TEXT, LastSentTSHi INTEGER, LastSentTSLo INTEGER, LastRecvTSHi INTEGER, "
         u"LastRecvTSLo INTEGER, LastSyncDate DATETIME, LastDirection INTEGER, LastConflRes INTEGER)";
}

}  // namespace CeSyncStructure
