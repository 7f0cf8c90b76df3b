// CBookmarkItem: a bookmark (a row of Bookmarks; ID = BookmarkID).
//
// BookmarkRecord, 24 + 2u bytes (u = UID units):
//   0       u32     version = 1
//   4       i32     TodoItemID
//   8       i32     BookmarkIndex
//  12       string  UID
//  16 + 2u  i64     Ver
// Reading a record with an empty UID gives the bookmark a new one.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

class CBookmarkItem : public CDataItem {
 public:
  CBookmarkItem() { CBookmarkItem::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  LONG GetTodoItemID() const { return m_nTodoItemID; }
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }
  LONG GetBookmarkIndex() const { return m_nBookmarkIndex; }
  void SetBookmarkIndex(LONG index) { m_nBookmarkIndex = index; }
  CString GetUID() const { return m_strUID; }
  void SetUID(LPCTSTR uid) { m_strUID = uid; }
  BOOL IsUIDEmpty() const { return m_strUID.IsEmpty(); }
  HRESULT CreateUID();
  LONGLONG GetVer() const { return m_nVer; }
  void SetVer(LONGLONG ver) { m_nVer = ver; }

 private:
  LONG m_nTodoItemID = -1;
  LONG m_nBookmarkIndex = -1;
  CString m_strUID;
  LONGLONG m_nVer = 0;
};
