// CPlaceRelationItem: a context inclusion (a row of PlaceRelations): PlaceID is the included context, ParentPlaceID the including one; held by the including context.
// Its byte record is the 12-byte TodoLinkRecord (LinkRecord.h) with PlaceID
// at offset 4 and ParentPlaceID at offset 8. Both IDs are -1 after Reset.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

class CPlaceRelationItem : public CDataItem {
 public:
  CPlaceRelationItem() { CPlaceRelationItem::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  LONG GetPlaceID() const { return m_nPlaceID; }
  void SetPlaceID(LONG id) { m_nPlaceID = id; }
  LONG GetParentPlaceID() const { return m_nParentPlaceID; }
  void SetParentPlaceID(LONG id) { m_nParentPlaceID = id; }

 private:
  LONG m_nPlaceID = -1;
  LONG m_nParentPlaceID = -1;
};
