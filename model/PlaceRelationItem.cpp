/*
 * Carries the two IDs of an inclusion through reset, copying and the byte record, with CDataItem
 * handling the common part and the link record functions the layout.
 */
#include "model/PlaceRelationItem.h"

#include "model/LinkRecord.h"

#include <new>

void CPlaceRelationItem::Reset() {
  CDataItem::Reset();
  m_nPlaceID = -1;
  m_nParentPlaceID = -1;
}

CDataItem* CPlaceRelationItem::Clone() const {
  CPlaceRelationItem* copy = new (std::nothrow) CPlaceRelationItem();
  if (copy) CopyTo(copy);
  return copy;
}

void CPlaceRelationItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  // The cast is not checked, so the target must itself be a CPlaceRelationItem, as the one from
  // Clone is.
  CPlaceRelationItem* other = static_cast<CPlaceRelationItem*>(target);
  other->m_nPlaceID = m_nPlaceID;
  other->m_nParentPlaceID = m_nParentPlaceID;
}

DWORD CPlaceRelationItem::GetByteSize() const { return kLinkRecordSize; }

BYTE* CPlaceRelationItem::ToByteArray(BYTE* buffer) const { return WriteLinkRecord(buffer, m_nPlaceID, m_nParentPlaceID); }

const BYTE* CPlaceRelationItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  return ReadLinkRecord(buffer, end, &m_nPlaceID, &m_nParentPlaceID);
}
