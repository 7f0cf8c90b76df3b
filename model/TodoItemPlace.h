// CTodoItemPlace: a task's link to a context (a row of TodoItemPlaces), owned by its task.
// Its byte record is the 12-byte TodoLinkRecord (LinkRecord.h) with TodoItemID
// at offset 4 and PlaceID at offset 8. Both IDs are -1 after Reset.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

class CTodoItemPlace : public CDataItem {
 public:
  CTodoItemPlace() { CTodoItemPlace::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  LONG GetTodoItemID() const { return m_nTodoItemID; }
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }
  LONG GetPlaceID() const { return m_nPlaceID; }
  void SetPlaceID(LONG id) { m_nPlaceID = id; }

 private:
  LONG m_nTodoItemID = -1;
  LONG m_nPlaceID = -1;
};
