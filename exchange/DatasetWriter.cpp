#include "exchange/DatasetWriter.h"

#include "storage/TextFile.h"

#include <new>

namespace {

// Characters gathered before one write to the file.
constexpr size_t kFlushThreshold = 64 * 1024;

}  // namespace

CDatasetWriter::CDatasetWriter(CTextFile* file) : m_pFile(file) {
  try {
    m_buffer.reserve(kFlushThreshold + 4096);
  } catch (const std::bad_alloc&) {
  }
}

CDatasetWriter::~CDatasetWriter() { Flush(); }

HRESULT CDatasetWriter::FileErrorToHResult(DWORD code) {
  return code == 0 ? S_OK : static_cast<HRESULT>(0x80070000UL | (code & 0xFFFF));
}

HRESULT CDatasetWriter::EndLine() {
  if (FAILED(m_hrError)) return m_hrError;
  try {
    m_buffer += u"\r\n";
  } catch (const std::bad_alloc&) {
    m_hrError = E_OUTOFMEMORY;
    return m_hrError;
  }
  return m_buffer.size() >= kFlushThreshold ? Flush() : S_OK;
}

HRESULT CDatasetWriter::WriteLine(LPCTSTR text) {
  if (FAILED(m_hrError)) return m_hrError;
  try {
    if (text != nullptr) m_buffer += text;
  } catch (const std::bad_alloc&) {
    m_hrError = E_OUTOFMEMORY;
    return m_hrError;
  }
  return EndLine();
}

HRESULT CDatasetWriter::Flush() {
  if (FAILED(m_hrError)) {
    m_buffer.clear();
    return m_hrError;
  }
  if (m_buffer.empty()) return S_OK;
  if (m_pFile == nullptr) {
    m_hrError = FileErrorToHResult(ERROR_INVALID_HANDLE);
  } else {
    m_pFile->WriteString(m_buffer.c_str(), static_cast<int>(m_buffer.size()));
    m_hrError = FileErrorToHResult(m_pFile->GetErrorCode());
  }
  m_buffer.clear();
  return m_hrError;
}
