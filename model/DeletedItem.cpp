/*
 * Clears and duplicates tombstones: Reset and CopyTo let the base class do its part before their
 * own four fields, and Clone gives null when memory runs out.
 */
#include "model/DeletedItem.h"

#include <new>

void CDeletedItem::Reset() {
  CDataItem::Reset();
  m_strUID.Empty();
  m_nObjectType = 0;
  m_dDeleteDate = 0.0;
  m_nVer = 0;
}

CDataItem* CDeletedItem::Clone() const {
  auto* copy = new (std::nothrow) CDeletedItem();
  if (copy) CopyTo(copy);
  return copy;
}

void CDeletedItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  auto* other = static_cast<CDeletedItem*>(target);
  other->m_strUID = m_strUID;
  other->m_nObjectType = m_nObjectType;
  other->m_dDeleteDate = m_dDeleteDate;
  other->m_nVer = m_nVer;
}
