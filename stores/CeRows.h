// The rows of the Windows CE database stores and their records: one reader
// and one writer per table, on the fields of a recordset's current row.
//
// Readers apply a column only when it is not NULL (the record keeps its
// value otherwise) unless the table's rules say more; Bit columns read as 0
// or 1. Writers write NULL where the rules say so, cut texts to their
// column's width, and stop at the first column that cannot be set.
//
// Thread rules: as the recordset's.
#pragma once

#include "platform/base/HResult.h"
#include "stores/CeRow.h"

#include <cstddef>

class CColorCodingItem;
class CFlagItem;
class CNoteItem;
class CPlaceItem;
class CPlaceRelationItem;
class CReminderItem;
class CTodoItem;
class CTodoItemPlace;
class CTodoLink;
class CTodoViewIndexItem;

namespace CeRows {

// Code units of a note per Notes row; bytes of a flag icon per Flags row.
constexpr size_t kNotePiece = 32000;
constexpr size_t kIconPiece = 64000;

// TodoItems by position; `legacyColumns` (0 to 2) old columns stand after UID.
HRESULT ReadTodoItemRow(CeRow& row, CTodoItem* item, LONG legacyColumns);
HRESULT WriteTodoItemRow(CeRow& row, const CTodoItem* item);
HRESULT ReadTodoItemPlaceRow(CeRow& row, CTodoItemPlace* link);
HRESULT WriteTodoItemPlaceRow(CeRow& row, const CTodoItemPlace* link);
HRESULT ReadTodoLinkRow(CeRow& row, CTodoLink* link);
HRESULT WriteTodoLinkRow(CeRow& row, const CTodoLink* link);

HRESULT ReadPlaceRow(CeRow& row, CPlaceItem* place);
HRESULT WritePlaceRow(CeRow& row, const CPlaceItem* place);
HRESULT ReadPlaceRelationRow(CeRow& row, CPlaceRelationItem* relation);
HRESULT WritePlaceRelationRow(CeRow& row, const CPlaceRelationItem* relation);
// One row of a note: its NoteID and the text of that row.
HRESULT ReadNoteRow(CeRow& row, CNoteItem* note);
// The piece of the note's text from code unit `first`, as row `sequence`.
HRESULT WriteNoteRow(CeRow& row, const CNoteItem* note, size_t first, LONG sequence);

HRESULT ReadReminderRow(CeRow& row, CReminderItem* reminder);
HRESULT WriteReminderRow(CeRow& row, const CReminderItem* reminder);
HRESULT ReadColorCodingRow(CeRow& row, CColorCodingItem* colorCoding);
HRESULT WriteColorCodingRow(CeRow& row, const CColorCodingItem* colorCoding);
// A flag's columns; the row's icon piece is appended to the icon read so far
// when the query has the Icon column.
HRESULT ReadFlagRow(CeRow& row, CFlagItem* flag);
HRESULT WriteFlagRow(CeRow& row, const CFlagItem* flag, size_t first, LONG sequence);
HRESULT ReadViewIndexRow(CeRow& row, CTodoViewIndexItem* entry);
HRESULT WriteViewIndexRow(CeRow& row, const CTodoViewIndexItem* entry);

}  // namespace CeRows
