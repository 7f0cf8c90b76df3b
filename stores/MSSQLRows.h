// The row readers and parameter writers of the SQL Server Compact store:
// one of each per table, by column position (readers) and in the order of
// the "?" marks of the table's statements (writers). A reader keeps the
// record's value where a column is NULL unless the table names a default;
// a writer writes NULL where the rules say so. A writer fills the key of an
// update only for a record that is not new.
//
// Thread rules: as the store's.
#pragma once

#include "stores/MSSQLDataProvider.h"

namespace MSSQLRows {

HRESULT ReadTodoItemPlace(const MSSQLRow& row, CDataItem* record);
HRESULT WriteTodoItemPlace(MSSQLParams& params, CDataItem* record);
HRESULT ReadTodoLink(const MSSQLRow& row, CDataItem* record);
HRESULT WriteTodoLink(MSSQLParams& params, CDataItem* record);
HRESULT ReadPlace(const MSSQLRow& row, CDataItem* record);
HRESULT WritePlace(MSSQLParams& params, CDataItem* record);
HRESULT ReadPlaceRelation(const MSSQLRow& row, CDataItem* record);
HRESULT WritePlaceRelation(MSSQLParams& params, CDataItem* record);
HRESULT ReadNote(const MSSQLRow& row, CDataItem* record);
HRESULT WriteNote(MSSQLParams& params, CDataItem* record);
HRESULT ReadReminder(const MSSQLRow& row, CDataItem* record);
HRESULT WriteReminder(MSSQLParams& params, CDataItem* record);
HRESULT ReadColorCoding(const MSSQLRow& row, CDataItem* record);
HRESULT WriteColorCoding(MSSQLParams& params, CDataItem* record);
// With icons the Icon column stands at position 5; without, the query leaves it out.
HRESULT ReadFlag(const MSSQLRow& row, CDataItem* record, bool withIcons);
HRESULT WriteFlag(MSSQLParams& params, CDataItem* record);
HRESULT ReadViewIndex(const MSSQLRow& row, CDataItem* record);
HRESULT WriteViewIndex(MSSQLParams& params, CDataItem* record);
HRESULT ReadDeletedItem(const MSSQLRow& row, CDataItem* record);
HRESULT WriteDeletedItem(MSSQLParams& params, CDataItem* record);
HRESULT ReadInetSyncItem(const MSSQLRow& row, CDataItem* record);
HRESULT WriteInetSyncItem(MSSQLParams& params, CDataItem* record);

}  // namespace MSSQLRows
