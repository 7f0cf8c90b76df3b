/*
 * Carries the two task IDs of a dependency through reset, copy and the shared byte record, with
 * the base class handling its own part first.
 */
#include "model/TodoLink.h"

#include "model/LinkRecord.h"

#include <new>

void CTodoLink::Reset() {
  CDataItem::Reset();
  m_nTodoItemID = -1;
  m_nLinkedItemID = -1;
}

CDataItem* CTodoLink::Clone() const {
  CTodoLink* copy = new (std::nothrow) CTodoLink();
  // The allocation does not throw; when it fails Clone returns null, so callers must test the
  // result.
  if (copy) CopyTo(copy);
  return copy;
}

void CTodoLink::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  CTodoLink* other = static_cast<CTodoLink*>(target);
  other->m_nTodoItemID = m_nTodoItemID;
  other->m_nLinkedItemID = m_nLinkedItemID;
}

DWORD CTodoLink::GetByteSize() const { return kLinkRecordSize; }

BYTE* CTodoLink::ToByteArray(BYTE* buffer) const { return WriteLinkRecord(buffer, m_nTodoItemID, m_nLinkedItemID); }

const BYTE* CTodoLink::FromByteArray(const BYTE* buffer, const BYTE* end) {
  return ReadLinkRecord(buffer, end, &m_nTodoItemID, &m_nLinkedItemID);
}
