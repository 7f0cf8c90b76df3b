// CTodoViewIndexItem: the position of a task in a manually ordered view (a
// row of ViewIndexes). Held by value in CTodoViewIndexItems.
//
// TodoViewIndexRecord, 24 bytes:
//   0  u32  version = 1
//   4  i32  ViewID
//   8  i32  TodoItemID
//  12  i32  ItemIndex
//  16  i64  Ver (low word first)
// The UID (the positioned task's, filled in memory by the tree) is neither
// stored nor in the byte record; CopyTo carries it.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

class CTodoViewIndexItem : public CDataItem {
 public:
  CTodoViewIndexItem() { CTodoViewIndexItem::Reset(); }
  CTodoViewIndexItem(const CTodoViewIndexItem& other) : CDataItem() { other.CopyTo(this); }
  CTodoViewIndexItem& operator=(const CTodoViewIndexItem& other) {
    if (this != &other) other.CopyTo(this);
    return *this;
  }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  LONG GetViewID() const { return m_nViewID; }
  void SetViewID(LONG id) { m_nViewID = id; }
  LONG GetTodoItemID() const { return m_nTodoItemID; }
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }
  LONG GetItemIndex() const { return m_nItemIndex; }
  void SetItemIndex(LONG index) { m_nItemIndex = index; }
  LONGLONG GetVer() const { return m_nVer; }
  void SetVer(LONGLONG ver) { m_nVer = ver; }
  CString GetUID() const { return m_strUID; }
  void SetUID(LPCTSTR uid) { m_strUID = uid; }
  BOOL IsUIDEmpty() const { return m_strUID.IsEmpty(); }

 private:
  LONG m_nViewID = 0;
  LONG m_nTodoItemID = 0;
  LONG m_nItemIndex = 0;
  LONGLONG m_nVer = 0;
  CString m_strUID;
};
