/*
 * Lays out the head of a download stream in the caller's buffer; with a two-character name the
 * stamp starts at 23 and the header ends at 27 + 4 = 31 bytes.
 */
#include "devsync/SyncFileHeader.h"

#include <cstring>

CSyncFileHeader::CSyncFileHeader(LPCTSTR name)
    : m_strName(name ? name : u""), m_nHeaderSize(kFixedSize + 2 * static_cast<DWORD>(m_strName.GetLength())) {}

BYTE* CSyncFileHeader::Write(BYTE* buffer) const {
  const DWORD nameLength = static_cast<DWORD>(m_strName.GetLength());
  std::memcpy(buffer, "VBQSYNC", 7);
  std::memcpy(buffer + 7, &m_nHeaderSize, 4);
  std::memcpy(buffer + 11, &m_nDataSize, 4);
  std::memcpy(buffer + 15, &nameLength, 4);
  std::memcpy(buffer + 19, m_strName.GetString(), 2 * nameLength);
  std::memcpy(buffer + 19 + 2 * nameLength, &m_nStamp, 8);
  return buffer + m_nHeaderSize;
}
