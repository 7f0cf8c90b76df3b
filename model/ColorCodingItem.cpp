/*
 * Keeps a task's colour coding in memory, copies it and turns it into a byte record and back.
 * ToByteArray and FromByteArray handle the fields in the same order, and GetByteSize must agree
 * with them, since callers size the buffer by it.
 */
#include "model/ColorCodingItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/RecordLog.h"

#include <new>

void CColorCodingItem::Reset() {
  CDataItem::Reset();
  m_nTodoItemID = 0;
  m_strFont.Empty();
  for (LONG& value : m_values) value = -1;
}

CDataItem* CColorCodingItem::Clone() const {
  auto* copy = new (std::nothrow) CColorCodingItem();
  if (copy) CopyTo(copy);
  return copy;
}

void CColorCodingItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  // The cast is unchecked, so the target must really be a CColorCodingItem.
  auto* other = static_cast<CColorCodingItem*>(target);
  other->m_nTodoItemID = m_nTodoItemID;
  other->m_strFont = m_strFont;
  for (int i = 0; i < kValueCount; ++i) other->m_values[i] = m_values[i];
}

// Version, task ID and font count take 12 bytes and the nineteen values 76, together 88; a font of
// 5 units makes it 98.
DWORD CColorCodingItem::GetByteSize() const { return 88 + 2 * (DWORD)m_strFont.GetLength(); }

BYTE* CColorCodingItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CColorCodingItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer),
                   (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  writer.WriteU32(1);
  writer.WriteI32(m_nTodoItemID);
  writer.WriteString(m_strFont);
  for (LONG value : m_values) writer.WriteI32(value);
  RECORD_LOG_LEAVE(_T("CColorCodingItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(writer.GetPos()),
                   (int)(writer.GetPos() - buffer));
  return writer.GetPos();
}

const BYTE* CColorCodingItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CColorCodingItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  // Version 0 fails nothing: the members stay as they are and the result points just past the
  // version word.
  if (reader.ReadVersion(&version, 1) && version != 0) {
    LONG item;
    CString font;
    LONG values[kValueCount];
    reader.ReadI32(&item);
    reader.ReadString(&font);
    for (LONG& value : values) reader.ReadI32(&value);
    // Fields go through locals first, so a record that breaks off midway leaves this item
    // unchanged.
    if (!reader.IsFailed()) {
      m_nTodoItemID = item;
      m_strFont = font;
      for (int i = 0; i < kValueCount; ++i) m_values[i] = values[i];
    }
  }
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CColorCodingItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}
