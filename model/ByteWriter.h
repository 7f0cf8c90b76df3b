// CByteWriter: writes the fields of a byte record, little-endian, unpadded
// and unaligned, into a buffer the caller sized with the record's
// GetByteSize.
//
// Layout of the field kinds (shared by every record):
//   u32/i32          4 bytes, low byte first
//   version stamp    8 bytes, signed, low word first
//   date / double    8 bytes, IEEE 754 bits, low byte first
//   string           u32 count of UTF-16 units, then the units; no terminator
//   blob             u32 byte count, then the bytes
// The writer trusts the buffer to be large enough, as the callers size it.
// Not thread-safe; one writer per record being written.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string_view>

class CByteWriter {
 public:
  explicit CByteWriter(BYTE* buffer) : m_pos(buffer) {}

  void WriteU32(DWORD value);
  void WriteI32(LONG value) { WriteU32(static_cast<DWORD>(value)); }
  void WriteI64(LONGLONG value);
  void WriteDouble(double value);
  void WriteString(std::u16string_view text);
  void WriteString(const CString& text) { WriteString(text.view()); }
  void WriteBytes(const BYTE* data, size_t count);

  BYTE* GetPos() const { return m_pos; }
  void SetPos(BYTE* pos) { m_pos = pos; }

  // Bytes a string field takes.
  static size_t StringSize(const CString& text) { return 4 + 2 * static_cast<size_t>(text.GetLength()); }

 private:
  BYTE* m_pos;
};
