/*
 * Turns the desktop's input buffers into fields and packs results into buffers for the desktop.
 * The parsers first clear their fields and check a minimum length, then read through CRapiReader
 * in the exact order of the layout, stopping at the first field that fails. The output functions
 * append fields to a CRapiWriter and hand over a copy through Detach. A FALSE from a parser may
 * leave some fields filled, so callers must not use them.
 */
#include "devsync/RapiBuffers.h"

#include "devsync/SyncGlobals.h"
#include "platform/system/LocalMemory.h"
#include "storage/MainLog.h"

#include <cstring>

namespace {

constexpr DWORD kMaxPathChars = 259;  // a data file path must fit the platform's paths

// Reads the version and the fields common to the parsers; a version of 0
// leaves the rest unread, which gives no path and so no operation.
bool ValidPath(const CString& path) { return !path.IsEmpty() && path.GetLength() <= static_cast<int>(kMaxPathChars); }

}  // namespace

// Compares with what is left instead of adding to the position: m_pos does not pass m_size, so the
// subtraction cannot wrap, while a sum could. The bytes are copied because a field after a text of
// odd length is not aligned. A failed read moves nothing.
bool CRapiReader::U32(DWORD* value) {
  if (m_size - m_pos < 4) return false;
  std::memcpy(value, m_data + m_pos, 4);
  m_pos += 4;
  return true;
}

bool CRapiReader::U64(LONGLONG* value) {
  if (m_size - m_pos < 8) return false;
  std::memcpy(value, m_data + m_pos, 8);
  m_pos += 8;
  return true;
}

bool CRapiReader::Text(CString* text) {
  DWORD bytes = 0;
  // The length is checked before the string is allocated, so a huge claimed length costs no
  // memory.
  if (!U32(&bytes) || bytes > m_size - m_pos) return false;
  std::u16string units(bytes / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), m_data + m_pos, units.size() * 2);
  // Skips the claimed bytes, not the units taken, to stay at the next field. A length of 7 gives 3
  // units but moves on by 7; a length of 6 holding "ab" and a zero gives "ab".
  m_pos += bytes;
  size_t zero = units.find(u'\0');
  *text = CString(std::u16string_view(units.data(), zero == std::u16string::npos ? units.size() : zero));
  return true;
}

void CRapiWriter::U32(DWORD value) { Bytes(reinterpret_cast<const BYTE*>(&value), 4); }

void CRapiWriter::U64(LONGLONG value) { Bytes(reinterpret_cast<const BYTE*>(&value), 8); }

void CRapiWriter::Bytes(const BYTE* bytes, DWORD count) { m_bytes.insert(m_bytes.end(), bytes, bytes + count); }

void CRapiWriter::Text(LPCTSTR text) {
  size_t length = text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
  if (length == 0) {
    U32(0);
    return;
  }
  // The length counts the terminating zero: "ab" is written as 6, followed by 6 bytes. This
  // matches what CRapiReader::Text takes.
  U32(static_cast<DWORD>((length + 1) * 2));
  Bytes(reinterpret_cast<const BYTE*>(text), static_cast<DWORD>((length + 1) * 2));
}

// The writer keeps its own bytes; the returned block belongs to the caller and ends up with the
// RAPI server, which is why it comes from LocalAlloc.
BYTE* CRapiWriter::Detach(DWORD* length) const {
  auto* buffer = static_cast<BYTE*>(LocalAlloc(LPTR, m_bytes.size()));
  if (buffer == nullptr) {
    *length = 0;
    return nullptr;
  }
  std::memcpy(buffer, m_bytes.data(), m_bytes.size());
  *length = static_cast<DWORD>(m_bytes.size());
  return buffer;
}

BOOL CRAPIBufferCreateVBDFIle::Device_ParseInputBuffer(const BYTE* buffer, DWORD length) {
  GetSyncLog()->Write(u"CRAPIBufferCreateVBDFIle::Device_ParseInputBuffer(0x%p, %i)", buffer, length);
  m_strFile.Empty();
  // 8 is the version and the length of an empty text, 4 bytes each. With that ensured, reading the
  // version cannot fail and its result is not looked at.
  if (buffer == nullptr || length < 8) return FALSE;
  CRapiReader reader(buffer, length);
  DWORD version = 0;
  reader.U32(&version);
  GetSyncLog()->Write(u"Buffer version: %i", version);
  // The operands run from left to right, so their order is the order of the fields in the buffer.
  return version != 0 && reader.Text(&m_strFile) && ValidPath(m_strFile);
}

BYTE* CRAPIBufferCreateVBDFIle::Device_GetOutputBuffer(HRESULT hr, LPCTSTR error, LPCTSTR createdFile,
                                                       DWORD* length) {
  CRapiWriter writer;
  writer.U32(2);
  writer.U32(static_cast<DWORD>(hr));
  writer.Text(error);
  writer.Text(createdFile);
  return writer.Detach(length);
}

BOOL CRAPIBufferHasModifications::Device_ParseInputBuffer(const BYTE* buffer, DWORD length) {
  GetSyncLog()->Write(u"CRAPIBufferHasModifications::Device_ParseInputBuffer(0x%p, %i)", buffer, length);
  m_strFile.Empty();
  m_nNewerThan = 0;
  // 16 is the version (4), the stamp (8) and the text's length field (4).
  if (buffer == nullptr || length < 16) return FALSE;
  CRapiReader reader(buffer, length);
  DWORD version = 0;
  reader.U32(&version);
  GetSyncLog()->Write(u"dwVersion: %i", version);
  return version != 0 && reader.U64(&m_nNewerThan) && reader.Text(&m_strFile) && ValidPath(m_strFile);
}

BYTE* CRAPIBufferHasModifications::Device_GetOutputBuffer(BOOL changed, LONGLONG current, HRESULT hr, LPCTSTR error,
                                                          DWORD* length) {
  CRapiWriter writer;
  writer.U32(1);
  // Any nonzero BOOL is sent as 1.
  writer.U32(changed ? 1 : 0);
  writer.U64(current);
  writer.U32(static_cast<DWORD>(hr));
  writer.Text(error);
  return writer.Detach(length);
}

BOOL CRAPIBufferGetModifications::Device_ParseInputBuffer(const BYTE* buffer, DWORD length) {
  GetSyncLog()->Write(u"CRAPIBufferGetModifications::Device_ParseInputBuffer(0x%p, %i)", buffer, length);
  m_strFile.Empty();
  m_nNewerThan = 0;
  m_bUTF8 = FALSE;
  if (buffer == nullptr || length < 16) return FALSE;
  CRapiReader reader(buffer, length);
  DWORD version = 0;
  reader.U32(&version);
  GetSyncLog()->Write(u"dwVersion: %i", version);
  if (version == 0 || !reader.U64(&m_nNewerThan) || !reader.Text(&m_strFile) || !ValidPath(m_strFile)) return FALSE;
  // A version 1 buffer ends after the path and keeps m_bUTF8 FALSE. The minimum of 16 does not
  // cover this field, so a version 2 buffer that stops short is caught by the read itself.
  if (version >= 2) {
    DWORD utf8 = 0;
    if (!reader.U32(&utf8)) return FALSE;
    m_bUTF8 = utf8 != 0;
    GetSyncLog()->Write(u"Use UTF8: %i", m_bUTF8);
  }
  return TRUE;
}

BYTE* CRAPIBufferGetModifications::Device_GetOutputBuffer(LPCTSTR datasetFile, LONGLONG newStamp, HRESULT hr,
                                                          LPCTSTR error, DWORD* length) {
  CRapiWriter writer;
  writer.U32(1);
  writer.Text(datasetFile);
  writer.U64(newStamp);
  writer.U32(static_cast<DWORD>(hr));
  writer.Text(error);
  return writer.Detach(length);
}

BOOL CRAPIBufferApplyModifications::Device_ParseInputBuffer(const BYTE* buffer, DWORD length) {
  GetSyncLog()->Write(u"CRAPIBufferApplyModifications::Device_ParseInputBuffer(0x%p, %i)", buffer, length);
  m_strFile.Empty();
  m_strDatasetFile.Empty();
  m_nLastSync = 0;
  m_bUTF8 = FALSE;
  // 20 is the version, two text length fields and the stamp: 4 + 4 + 4 + 8.
  if (buffer == nullptr || length < 20) return FALSE;
  CRapiReader reader(buffer, length);
  DWORD version = 0;
  reader.U32(&version);
  GetSyncLog()->Write(u"dwVersion: %i", version);
  // Here the stamp follows both paths, while the two change queries have it before the path. Both
  // paths must be present and fit the path limit.
  if (version == 0 || !reader.Text(&m_strFile) || !reader.Text(&m_strDatasetFile) || !reader.U64(&m_nLastSync) ||
      !ValidPath(m_strFile) || !ValidPath(m_strDatasetFile)) {
    return FALSE;
  }
  if (version >= 2) {
    DWORD utf8 = 0;
    if (!reader.U32(&utf8)) return FALSE;
    m_bUTF8 = utf8 != 0;
    GetSyncLog()->Write(u"Use UTF8: %i", m_bUTF8);
  }
  return TRUE;
}

BYTE* CRAPIBufferApplyModifications::Device_GetOutputBuffer(HRESULT hr, LPCTSTR error, DWORD* length) {
  CRapiWriter writer;
  writer.U32(1);
  writer.U32(static_cast<DWORD>(hr));
  writer.Text(error);
  return writer.Detach(length);
}

BYTE* CRAPIBufferGetDeviceID::Device_GetOutputBuffer(LPCTSTR deviceId, DWORD* length) {
  CRapiWriter writer;
  writer.U32(1);
  writer.Text(deviceId);
  return writer.Detach(length);
}

// The array parameter is a plain pointer, so the compiler does not check its size; the caller must
// supply 12 bytes.
BYTE* CRAPIBufferGetVersions::Device_GetOutputBuffer(const BYTE versions[12], DWORD* length) {
  CRapiWriter writer;
  writer.U32(1);
  writer.Bytes(versions, 12);
  return writer.Detach(length);
}
