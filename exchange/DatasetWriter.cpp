/*
 * Collects dataset lines in one UTF-16 buffer and passes them to the text file in large writes.
 * Callers fill the buffer through Line() and close each line with EndLine() or WriteLine();
 * Flush() converts and writes it, at the threshold or on request. The first failure stays in
 * m_hrError, and from then on Flush() only discards text, so a caller may check the result once at
 * the end.
 */
#include "exchange/DatasetWriter.h"

#include "platform/base/Utf.h"
#include "storage/TextFile.h"

#include <new>

namespace {

// Characters gathered before one write to the file.
constexpr size_t kFlushThreshold = 64 * 1024;

// UTF-16 to UTF-8; the text between non-ASCII characters is copied as it is.
void EncodeUtf8(const std::u16string& text, std::string* out) {
  out->clear();
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t start = i;
    while (i < n && text[i] < 0x80) ++i;
    size_t run = i - start;
    if (run != 0) {
      size_t at = out->size();
      out->resize(at + run);
      char* dst = out->data() + at;
      for (size_t k = 0; k < run; ++k) dst[k] = static_cast<char>(text[start + k]);
    }
    // Both halves of a surrogate pair are above 0x7F, so a pair stays inside one run and is
    // converted whole.
    start = i;
    while (i < n && text[i] >= 0x80) ++i;
    if (i != start) *out += platform::Utf16ToUtf8(std::u16string_view(text).substr(start, i - start));
  }
}

}  // namespace

CDatasetWriter::CDatasetWriter(CTextFile* file) : m_pFile(file) {
  try {
    // The extra 4096 characters leave room for the line that crosses the threshold. If the
    // reservation fails, the buffer simply grows as text arrives.
    m_buffer.reserve(kFlushThreshold + 4096);
  } catch (const std::bad_alloc&) {
  }
}

CDatasetWriter::~CDatasetWriter() { Flush(); }

HRESULT CDatasetWriter::FileErrorToHResult(DWORD code) {
  // Code 5 becomes 0x80070005; only the low 16 bits of the code are kept.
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
  } else if (m_pFile->IsUTF8()) {
    // Datasets are nearly all ASCII: convert here, in one pass, and write the bytes.
    try {
      EncodeUtf8(m_buffer, &m_bytes);
      m_pFile->WriteBytes(m_bytes.data(), static_cast<DWORD>(m_bytes.size()));
      m_hrError = FileErrorToHResult(m_pFile->GetErrorCode());
    } catch (const std::bad_alloc&) {
      m_hrError = E_OUTOFMEMORY;
    }
  } else {
    m_pFile->WriteString(m_buffer.c_str(), static_cast<int>(m_buffer.size()));
    m_hrError = FileErrorToHResult(m_pFile->GetErrorCode());
  }
  m_buffer.clear();
  return m_hrError;
}
