/*
 * Copies, resets and serializes the two IDs that tie a task to a context, leaving base state to
 * CDataItem and the byte layout to the shared link-record helpers.
 */
#include "model/TodoItemPlace.h"

#include "model/LinkRecord.h"

#include <new>

void CTodoItemPlace::Reset() {
  CDataItem::Reset();
  m_nTodoItemID = -1;
  m_nPlaceID = -1;
}

CDataItem* CTodoItemPlace::Clone() const {
  CTodoItemPlace* copy = new (std::nothrow) CTodoItemPlace();
  if (copy) CopyTo(copy);
  return copy;
}

void CTodoItemPlace::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  // The cast is unchecked, so target must be a CTodoItemPlace, as it is when Clone calls.
  CTodoItemPlace* other = static_cast<CTodoItemPlace*>(target);
  other->m_nTodoItemID = m_nTodoItemID;
  other->m_nPlaceID = m_nPlaceID;
}

DWORD CTodoItemPlace::GetByteSize() const { return kLinkRecordSize; }

BYTE* CTodoItemPlace::ToByteArray(BYTE* buffer) const { return WriteLinkRecord(buffer, m_nTodoItemID, m_nPlaceID); }

const BYTE* CTodoItemPlace::FromByteArray(const BYTE* buffer, const BYTE* end) {
  return ReadLinkRecord(buffer, end, &m_nTodoItemID, &m_nPlaceID);
}
