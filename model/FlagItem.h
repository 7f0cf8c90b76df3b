// CFlagItem: a flag (a row of Flags; ID = the FlagID tasks refer to).
//
// FlagRecord, 36 + 2c + k + 2u bytes (c caption units, k icon bytes, u UID units):
//   0            u32     version = 1
//   4            string  Caption
//   8 + 2c       i32     HideInSelector
//  12 + 2c       i32     Index
//  16 + 2c       i32     Shortcut
//  20 + 2c       u32     icon length k (0: no icon)
//  24 + 2c       bytes   the icon
//  24 + 2c + k   string  UID
//  28 + 2c + k + 2u  i64 Ver
// Reading replaces the icon and gives an empty UID a new one.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

#include <vector>

class CFlagItem : public CDataItem {
 public:
  CFlagItem() { CFlagItem::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  CString GetCaption() const { return m_strCaption; }
  void SetCaption(LPCTSTR caption) { m_strCaption = caption; }
  // A copy of the bytes; null data clears the icon.
  void SetIcon(const BYTE* data, DWORD length);
  const BYTE* GetIcon() const { return m_icon.empty() ? nullptr : m_icon.data(); }
  DWORD GetIconLength() const { return static_cast<DWORD>(m_icon.size()); }
  CString GetUID() const { return m_strUID; }
  void SetUID(LPCTSTR uid) { m_strUID = uid; }
  BOOL IsUIDEmpty() const { return m_strUID.IsEmpty(); }
  HRESULT GenerateUID();
  LONGLONG GetVer() const { return m_nVer; }
  void SetVer(LONGLONG ver) { m_nVer = ver; }
  LONG GetHideInSelector() const { return m_nHideInSelector; }
  void SetHideInSelector(LONG hide) { m_nHideInSelector = hide; }
  LONG GetIndex() const { return m_nIndex; }
  void SetIndex(LONG index) { m_nIndex = index; }
  LONG GetShortcut() const { return m_nShortcut; }
  void SetShortcut(LONG shortcut) { m_nShortcut = shortcut; }

 private:
  CString m_strCaption;
  std::vector<BYTE> m_icon;
  CString m_strUID;
  LONGLONG m_nVer = 0;
  LONG m_nHideInSelector = 0;
  LONG m_nIndex = 0;
  LONG m_nShortcut = 0;
};
