// CDeletedItem: the tombstone of a deleted synchronised record (a row of
// DeletedItems). ObjectType: 1 to-do item, 2 context, 3 flag.
// It has no byte record: size 0, both conversions return the buffer as given.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

class CDeletedItem : public CDataItem {
 public:
  CDeletedItem() { CDeletedItem::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override { return 0; }
  BYTE* ToByteArray(BYTE* buffer) const override { return buffer; }
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE*) override { return buffer; }

  CString GetUID() const { return m_strUID; }
  void SetUID(LPCTSTR uid) { m_strUID = uid; }
  SHORT GetObjectType() const { return m_nObjectType; }
  void SetObjectType(SHORT type) { m_nObjectType = type; }
  DATE GetDeleteDate() const { return m_dDeleteDate; }
  void SetDeleteDate(DATE date) { m_dDeleteDate = date; }
  LONGLONG GetVer() const { return m_nVer; }
  void SetVer(LONGLONG ver) { m_nVer = ver; }

 private:
  CString m_strUID;
  SHORT m_nObjectType = 0;
  DATE m_dDeleteDate = 0.0;
  LONGLONG m_nVer = 0;
};
