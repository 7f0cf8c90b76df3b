// The byte buffers of the remote functions (RAPI), little-endian. A text is
// its length in bytes with the terminating zero (u32), then UTF-16; a missing
// text is length 0 and no bytes.
//
// Input (the desktop's, outside input; every length is checked against what
// is left of the buffer, and a buffer that does not parse yields no output):
//   CreateVBDFile        u32 version | text data file                       (min 8)
//   GetHasModifications  u32 version | u64 newer than | text data file      (min 16)
//   GetModifications     u32 version | u64 newer than | text data file
//                        [version 2+: u32 UTF-8]                            (min 16)
//   ApplyModifications   u32 version | text data file | text dataset file |
//                        u64 last sync [version 2+: u32 UTF-8]              (min 20)
// Output (LocalAlloc, freed by the RAPI server):
//   GetDeviceID          u32 1 | text id
//   GetVersions          u32 1 | 12 bytes: library, main program, utility (a.b.c.d low bytes)
//   CreateVBDFile        u32 2 | u32 hr | text error | text created file
//   GetHasModifications  u32 1 | u32 changed | u64 current | u32 hr | text error
//   GetModifications     u32 1 | text dataset file | u64 new stamp | u32 hr | text error
//   ApplyModifications   u32 1 | u32 hr | text error
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

// Reads fields of an input buffer; every read checks the bounds.
class CRapiReader {
 public:
  CRapiReader(const BYTE* data, DWORD size) : m_data(data), m_size(data != nullptr ? size : 0) {}
  bool U32(DWORD* value);
  bool U64(LONGLONG* value);
  // A counted text; the text ends at its first zero.
  bool Text(CString* text);

 private:
  const BYTE* m_data;
  DWORD m_size;
  DWORD m_pos = 0;
};

// Builds an output buffer.
class CRapiWriter {
 public:
  void U32(DWORD value);
  void U64(LONGLONG value);
  void Bytes(const BYTE* bytes, DWORD count);
  // A null or empty text is written as length 0.
  void Text(LPCTSTR text);
  // A LocalAlloc copy of the buffer; null when it cannot be allocated.
  BYTE* Detach(DWORD* length) const;

 private:
  std::vector<BYTE> m_bytes;
};

class CRAPIBufferCreateVBDFIle {
 public:
  BOOL Device_ParseInputBuffer(const BYTE* buffer, DWORD length);
  static BYTE* Device_GetOutputBuffer(HRESULT hr, LPCTSTR error, LPCTSTR createdFile, DWORD* length);
  CString m_strFile;
};

class CRAPIBufferHasModifications {
 public:
  BOOL Device_ParseInputBuffer(const BYTE* buffer, DWORD length);
  static BYTE* Device_GetOutputBuffer(BOOL changed, LONGLONG current, HRESULT hr, LPCTSTR error, DWORD* length);
  CString m_strFile;
  LONGLONG m_nNewerThan = 0;
};

class CRAPIBufferGetModifications {
 public:
  BOOL Device_ParseInputBuffer(const BYTE* buffer, DWORD length);
  static BYTE* Device_GetOutputBuffer(LPCTSTR datasetFile, LONGLONG newStamp, HRESULT hr, LPCTSTR error,
                                      DWORD* length);
  CString m_strFile;
  LONGLONG m_nNewerThan = 0;
  BOOL m_bUTF8 = FALSE;
};

class CRAPIBufferApplyModifications {
 public:
  BOOL Device_ParseInputBuffer(const BYTE* buffer, DWORD length);
  static BYTE* Device_GetOutputBuffer(HRESULT hr, LPCTSTR error, DWORD* length);
  CString m_strFile;
  CString m_strDatasetFile;
  LONGLONG m_nLastSync = 0;
  BOOL m_bUTF8 = FALSE;
};

class CRAPIBufferGetDeviceID {
 public:
  static BYTE* Device_GetOutputBuffer(LPCTSTR deviceId, DWORD* length);
};

class CRAPIBufferGetVersions {
 public:
  static BYTE* Device_GetOutputBuffer(const BYTE versions[12], DWORD* length);
};
