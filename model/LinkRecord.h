// TodoLinkRecord: the 12-byte byte record shared by the context link of a
// task (CTodoItemPlace), the predecessor link (CTodoLink) and the context
// inclusion (CPlaceRelationItem):
//   0  u32  version = 1
//   4  i32  first ID  (TodoItemID; relation: PlaceID)
//   8  i32  second ID (PlaceID / LinkedItemID; relation: ParentPlaceID)
// These records do not log.
#pragma once

#include "platform/base/Types.h"

constexpr DWORD kLinkRecordSize = 12;

BYTE* WriteLinkRecord(BYTE* buffer, LONG first, LONG second);
// Null for a null buffer or a bad record; a version-0 record leaves both IDs
// as they are and ends after its version word.
const BYTE* ReadLinkRecord(const BYTE* buffer, const BYTE* end, LONG* first, LONG* second);
