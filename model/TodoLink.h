// CTodoLink: a predecessor link (a row of TodoPredecessors): TodoItemID is the dependent task, LinkedItemID its predecessor; owned by the dependent task.
// Its byte record is the 12-byte TodoLinkRecord (LinkRecord.h) with TodoItemID
// at offset 4 and LinkedItemID at offset 8. Both IDs are -1 after Reset.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

class CTodoLink : public CDataItem {
 public:
  CTodoLink() { CTodoLink::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  LONG GetTodoItemID() const { return m_nTodoItemID; }
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }
  LONG GetLinkedItemID() const { return m_nLinkedItemID; }
  void SetLinkedItemID(LONG id) { m_nLinkedItemID = id; }

 private:
  LONG m_nTodoItemID = -1;
  LONG m_nLinkedItemID = -1;
};
