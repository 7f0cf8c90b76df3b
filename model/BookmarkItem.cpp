/*
 * Copies a bookmark and converts it to and from its byte record. GetByteSize tells how large a
 * buffer ToByteArray fills, and FromByteArray reads the same fields in the same order, so a new
 * field must go into all three, and into Reset and CopyTo. Both converters return the position
 * just past the record, or null on failure.
 */
#include "model/BookmarkItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/RecordLog.h"
#include "model/Uid.h"

#include <new>

void CBookmarkItem::Reset() {
  CDataItem::Reset();
  m_nTodoItemID = -1;
  m_nBookmarkIndex = -1;
  m_strUID.Empty();
  m_nVer = 0;
}

CDataItem* CBookmarkItem::Clone() const {
  auto* copy = new (std::nothrow) CBookmarkItem();
  if (copy) CopyTo(copy);
  return copy;
}

// The target must really be a CBookmarkItem, as the cast is not checked.
void CBookmarkItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  auto* other = static_cast<CBookmarkItem*>(target);
  other->m_nTodoItemID = m_nTodoItemID;
  other->m_nBookmarkIndex = m_nBookmarkIndex;
  other->m_strUID = m_strUID;
  other->m_nVer = m_nVer;
}

HRESULT CBookmarkItem::CreateUID() { return CreateUIDText(&m_strUID); }

// 24 is four 4-byte values, one of them the string's length, plus the 8-byte version stamp.
DWORD CBookmarkItem::GetByteSize() const { return 24 + 2 * (DWORD)m_strUID.GetLength(); }

BYTE* CBookmarkItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CBookmarkItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer),
                   (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  writer.WriteU32(1);
  writer.WriteI32(m_nTodoItemID);
  writer.WriteI32(m_nBookmarkIndex);
  writer.WriteString(m_strUID);
  writer.WriteI64(m_nVer);
  RECORD_LOG_LEAVE(_T("CBookmarkItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(writer.GetPos()),
                   (int)(writer.GetPos() - buffer));
  return writer.GetPos();
}

const BYTE* CBookmarkItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CBookmarkItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  if (reader.ReadVersion(&version, 1) && version != 0) {
    LONG item, index;
    CString uid;
    LONGLONG ver;
    reader.ReadI32(&item);
    reader.ReadI32(&index);
    reader.ReadString(&uid);
    // A failed read makes the later ones fail too, so testing the last is enough. The members
    // change only when the whole record was read.
    if (reader.ReadI64(&ver)) {
      m_nTodoItemID = item;
      m_nBookmarkIndex = index;
      m_strUID = uid;
      m_nVer = ver;
      if (m_strUID.IsEmpty()) CreateUID();
    }
  }
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CBookmarkItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}
