/*
 * Keeps a flag's values and turns them into a byte record and back. ToByteArray writes the fields
 * in the order FromByteArray reads them, and GetByteSize must give the exact length of that
 * output, so a change to one of the three needs the same change in the others. Writing takes no
 * buffer end, so the caller provides at least GetByteSize() bytes.
 */
#include "model/FlagItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/RecordLog.h"
#include "model/Uid.h"

#include <new>

void CFlagItem::Reset() {
  CDataItem::Reset();
  m_strCaption.Empty();
  m_icon.clear();
  m_strUID.Empty();
  m_nVer = 0;
  m_nHideInSelector = 0;
  m_nIndex = 0;
  m_nShortcut = 0;
}

CDataItem* CFlagItem::Clone() const {
  auto* copy = new (std::nothrow) CFlagItem();
  if (copy) CopyTo(copy);
  return copy;
}

// The target must be a CFlagItem: the cast below is not checked at run time.
void CFlagItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  auto* other = static_cast<CFlagItem*>(target);
  other->m_strCaption = m_strCaption;
  other->m_icon = m_icon;
  other->m_strUID = m_strUID;
  other->m_nVer = m_nVer;
  other->m_nHideInSelector = m_nHideInSelector;
  other->m_nIndex = m_nIndex;
  other->m_nShortcut = m_nShortcut;
}

void CFlagItem::SetIcon(const BYTE* data, DWORD length) {
  if (data == nullptr)
    m_icon.clear();
  else
    m_icon.assign(data, data + length);
}

HRESULT CFlagItem::GenerateUID() { return CreateUIDText(&m_strUID); }

DWORD CFlagItem::GetByteSize() const {
  // 36 is the fixed part: 4 version, 4 caption length, 12 for three integers, 4 icon length, 4 UID
  // length and 8 Ver. A caption of 3 units with no icon and no UID gives 36 + 6 = 42.
  return 36 + 2 * (DWORD)(m_strCaption.GetLength() + m_strUID.GetLength()) + GetIconLength();
}

BYTE* CFlagItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CFlagItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer), (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  writer.WriteU32(1);
  writer.WriteString(m_strCaption);
  writer.WriteI32(m_nHideInSelector);
  writer.WriteI32(m_nIndex);
  writer.WriteI32(m_nShortcut);
  writer.WriteU32(GetIconLength());
  writer.WriteBytes(m_icon.data(), m_icon.size());
  writer.WriteString(m_strUID);
  writer.WriteI64(m_nVer);
  RECORD_LOG_LEAVE(_T("CFlagItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(writer.GetPos()),
                   (int)(writer.GetPos() - buffer));
  return writer.GetPos();
}

const BYTE* CFlagItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CFlagItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  // A version 0 record has no fields to read: the flag keeps its values and the result is the
  // position after the version word.
  if (reader.ReadVersion(&version, 1) && version != 0) {
    CString caption, uid;
    LONG hide, index, shortcut;
    DWORD iconLength;
    std::vector<BYTE> icon;
    LONGLONG ver;
    reader.ReadString(&caption);
    reader.ReadI32(&hide);
    reader.ReadI32(&index);
    reader.ReadI32(&shortcut);
    reader.ReadCount(&iconLength, 1);
    reader.ReadBytes(&icon, iconLength);
    reader.ReadString(&uid);
    // The values go into locals first, so a record that ends before Ver leaves the flag unchanged.
    if (reader.ReadI64(&ver)) {
      m_strCaption = caption;
      m_nHideInSelector = hide;
      m_nIndex = index;
      m_nShortcut = shortcut;
      m_icon = std::move(icon);
      m_strUID = uid;
      m_nVer = ver;
      if (m_strUID.IsEmpty()) GenerateUID();
    }
  }
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CFlagItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}
