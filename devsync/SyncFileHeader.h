// CSyncFileHeader: the head of a download stream, little-endian:
//
//   0  7   "VBQSYNC", no zero
//   7  u32 header size: 27 + 2 * name length
//   11 u32 data size: bytes of dataset text after the header
//   15 u32 name length in UTF-16 units (0: no name)
//   19 2n  the data file's device path, UTF-16, no zero
//   19+2n i64 stamp: the highest version sent (the start stamp when none)
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CSyncFileHeader {
 public:
  static constexpr DWORD kFixedSize = 27;

  explicit CSyncFileHeader(LPCTSTR name);

  DWORD GetHeaderSize() const { return m_nHeaderSize; }
  void SetDataSize(DWORD size) { m_nDataSize = size; }
  void SetStamp(LONGLONG stamp) { m_nStamp = stamp; }
  // Writes the header into `buffer` (GetHeaderSize bytes); the position after it.
  BYTE* Write(BYTE* buffer) const;

 private:
  CString m_strName;
  DWORD m_nHeaderSize;
  DWORD m_nDataSize = 0;
  LONGLONG m_nStamp = 0;
};
