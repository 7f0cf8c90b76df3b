/*
 * Holds one note's text and moves it between copies and byte records. ToByteArray writes a version
 * word and the string, and FromByteArray reads the same order back, so the two and GetByteSize
 * must change together.
 */
#include "model/NoteItem.h"

#include "model/ByteReader.h"
#include "model/ByteWriter.h"
#include "model/RecordLog.h"

#include <new>

void CNoteItem::Reset() {
  CDataItem::Reset();
  m_strNote.Empty();
}

CDataItem* CNoteItem::Clone() const {
  auto* copy = new (std::nothrow) CNoteItem();
  if (copy) CopyTo(copy);
  return copy;
}

void CNoteItem::CopyTo(CDataItem* target) const {
  CDataItem::CopyTo(target);
  static_cast<CNoteItem*>(target)->m_strNote = m_strNote;
}

// Four bytes of version, four of string length, then two per text unit: a note of 3 units takes 8
// + 2 x 3 = 14 bytes.
DWORD CNoteItem::GetByteSize() const { return 8 + 2 * (DWORD)m_strNote.GetLength(); }

BYTE* CNoteItem::ToByteArray(BYTE* buffer) const {
  RECORD_LOG_ENTER(_T("CNoteItem::ToByteArray(pBuffer: 0x%.8x), len: %i"), RECORD_PTR(buffer), (int)GetByteSize());
  if (buffer == nullptr) return nullptr;
  CByteWriter writer(buffer);
  writer.WriteU32(1);
  writer.WriteString(m_strNote);
  RECORD_LOG_LEAVE(_T("CNoteItem::ToByteArray() = 0x%.8x, len: %i"), RECORD_PTR(writer.GetPos()),
                   (int)(writer.GetPos() - buffer));
  return writer.GetPos();
}

const BYTE* CNoteItem::FromByteArray(const BYTE* buffer, const BYTE* end) {
  RECORD_LOG_ENTER(_T("CNoteItem::FromByteArray(pBuffer: 0x%.8x)"), RECORD_PTR(buffer));
  if (buffer == nullptr) return nullptr;
  CByteReader reader(buffer, end);
  DWORD version;
  if (reader.ReadVersion(&version, 1) && version != 0) {
    // Read into a local first, so a record cut short leaves the present note as it was. Version 0
    // changes nothing either.
    CString note;
    if (reader.ReadString(&note)) m_strNote = note;
  }
  const BYTE* result = reader.IsFailed() ? nullptr : reader.GetPos();
  RECORD_LOG_LEAVE(_T("CNoteItem::FromByteArray() = 0x%.8x, len: %i"), RECORD_PTR(result),
                   result ? (int)(result - buffer) : 0);
  return result;
}
