/*
 * Breaks integers, doubles and text units into bytes by shifting, so a record is the same on hosts
 * of either byte order, and leaves m_pos just past each field.
 */
#include "model/ByteWriter.h"

#include <cstring>

void CByteWriter::WriteU32(DWORD value) {
  for (int i = 0; i < 4; ++i) *m_pos++ = static_cast<BYTE>(value >> (8 * i));
}

void CByteWriter::WriteI64(LONGLONG value) {
  const ULONGLONG bits = static_cast<ULONGLONG>(value);
  WriteU32(static_cast<DWORD>(bits));
  WriteU32(static_cast<DWORD>(bits >> 32));
}

void CByteWriter::WriteDouble(double value) {
  ULONGLONG bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteI64(static_cast<LONGLONG>(bits));
}

void CByteWriter::WriteString(std::u16string_view text) {
  const size_t count = text.size();
  WriteU32(static_cast<DWORD>(count));
  const char16_t* units = text.data();
  for (size_t i = 0; i < count; ++i) {
    *m_pos++ = static_cast<BYTE>(units[i]);
    *m_pos++ = static_cast<BYTE>(units[i] >> 8);
  }
}

void CByteWriter::WriteBytes(const BYTE* data, size_t count) {
  // An empty blob may come with a null pointer, which memcpy must not be given.
  if (count) std::memcpy(m_pos, data, count);
  m_pos += count;
}
