/*
 * Base state of each record: allocation goes through the arena, whose null becomes bad_alloc, and
 * resetting here leaves the dirty flag and m_pSpare alone.
 */
#include "model/DataItem.h"

void* CDataItem::operator new(std::size_t bytes) {
  void* record = CRecordArena::Allocate(bytes);
  if (record == nullptr) throw std::bad_alloc();
  return record;
}

void CDataItem::ResetState() {
  m_nID = 0;
  m_bNew = true;
  m_bDeleted = false;
}

void CDataItem::SetDeleted(BOOL deleted) { m_bDeleted = deleted != FALSE; }

void CDataItem::Reset() { ResetState(); }

void CDataItem::CopyTo(CDataItem* target) const {
  target->Reset();
  target->SetID(m_nID);
  if (m_bDeleted) target->SetDeleted(TRUE);
}
