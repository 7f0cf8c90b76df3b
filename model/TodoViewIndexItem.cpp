/*
 * Clears, copies and serialises one entry of a manual order. ToByteArray and FromByteArray must
 * handle the same fields in the same order, and GetByteSize must agree with them. An entry filled
 * from bytes keeps the UID it had, since the record holds none.
 */
#include "model/TodoViewIndexItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/RecordLog.h"

#include <new>

void CTodoViewIndexItem::Reset() {
  CDataItem::Reset();
  m_nViewID = 0;
  m_nTodoItemID = 0;
  m_nItemIndex = 0;
  m_nVer = 0;
  m_strUID.Empty();
}

CDataItem* CTodoViewIndexItem::Clone() const {
  auto* copy = new (std::nothrow) CTodoViewIndexItem();
  if (copy) CopyTo(copy);
  return copy;
}

// The target must be a CTodoViewIndexItem, as the cast does not check it. Clone and the copy
// operations rely on this method, so a new field has to be added here.
void CTodoViewIndexItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  auto* other = static_cast<CTodoViewIndexItem*>(target);
  other->m_nViewID = m_nViewID;
  other->m_nTodoItemID = m_nTodoItemID;
  other->m_nItemIndex = m_nItemIndex;
  other->m_nVer = m_nVer;
  other->m_strUID = m_strUID;
}

// Four 4-byte values and one 8-byte value: 4 * 4 + 8 = 24.
DWORD CTodoViewIndexItem::GetByteSize() const { return 24; }

BYTE* CTodoViewIndexItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CTodoViewIndexItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer),
                   (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  writer.WriteU32(1);
  writer.WriteI32(m_nViewID);
  writer.WriteI32(m_nTodoItemID);
  writer.WriteI32(m_nItemIndex);
  writer.WriteI64(m_nVer);
  RECORD_LOG_LEAVE(_T("CTodoViewIndexItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(writer.GetPos()),
                   (int)(writer.GetPos() - buffer));
  // Points just past the record, so another can be written right behind it.
  return writer.GetPos();
}

const BYTE* CTodoViewIndexItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CTodoViewIndexItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  // The values are read into locals and taken over after the last read succeeds, so a record cut
  // short does not leave the entry half changed.
  LONG view = 0, item = 0, index = 0;
  LONGLONG ver = 0;
  if (reader.ReadVersion(&version, 1) && version != 0) {
    reader.ReadI32(&view);
    reader.ReadI32(&item);
    reader.ReadI32(&index);
    if (reader.ReadI64(&ver)) {
      m_nViewID = view;
      m_nTodoItemID = item;
      m_nItemIndex = index;
      m_nVer = ver;
    }
  }
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CTodoViewIndexItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}
