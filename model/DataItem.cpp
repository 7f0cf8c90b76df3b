#include "model/DataItem.h"

void CDataItem::ResetState() {
  m_nID = 0;
  m_bNew = TRUE;
  m_bDeleted = FALSE;
}

void CDataItem::SetDeleted(BOOL deleted) { m_bDeleted = deleted ? TRUE : FALSE; }

void CDataItem::Reset() { ResetState(); }

void CDataItem::CopyTo(CDataItem* target) const {
  target->Reset();
  target->SetID(m_nID);
  if (m_bDeleted) target->SetDeleted(TRUE);
}
