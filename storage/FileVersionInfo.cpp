/*
 * Reads a module file's version texts and numbers on demand. SetFileName only stores the path and
 * resets the results; the first getter runs Load, which fills the texts and m_parts together.
 * m_loaded ends the reading, whether or not something was found, while a failure to get the
 * resource size or the memory for it leaves the flag FALSE, so the next getter tries again. The
 * pointers handed out belong to the object and go stale when SetFileName is called.
 */
#include "storage/FileVersionInfo.h"

#include "platform/base/HResult.h"
#include "platform/base/Printf.h"
#include "platform/base/Scanf.h"
#include "platform/system/FileFind.h"
#include "platform/system/VersionInfo.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A new terminated copy of at most `length` characters of `text` (up to its terminator).
std::unique_ptr<TCHAR[]> CopyText(LPCTSTR text, size_t length) {
  size_t n = 0;
  while (n < length && text[n] != 0) ++n;
  std::unique_ptr<TCHAR[]> copy(new (std::nothrow) TCHAR[n + 1]);
  if (!copy) return copy;
  if (n != 0) std::memcpy(copy.get(), text, n * sizeof(TCHAR));
  copy[n] = 0;
  return copy;
}

// The pair becomes eight hex digits of the key: 0x0409 and 0x04b0 give
// \StringFileInfo\040904b0\ProductVersion. The value found lies inside the block, which Load frees
// on return, hence the copy.
std::unique_ptr<TCHAR[]> QueryText(const void* block, WORD language, WORD codePage, LPCTSTR name) {
  std::u16string subBlock;
  platform::FormatAppend(subBlock, u"\\StringFileInfo\\%04x%04x\\%s", language, codePage, name);
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(block, subBlock.c_str(), &value, &length) || value == nullptr) return nullptr;
  return CopyText(static_cast<LPCTSTR>(value), length);
}

}  // namespace

CFileVersionInfo::CFileVersionInfo(LPCTSTR path) { SetFileName(path); }

CFileVersionInfo::~CFileVersionInfo() = default;

void CFileVersionInfo::Clear() {
  m_productVersion.reset();
  m_fileVersion.reset();
  m_productName.reset();
  m_legalCopyright.reset();
  std::memset(m_parts, 0, sizeof m_parts);
  m_loaded = FALSE;
}

void CFileVersionInfo::SetFileName(LPCTSTR path) {
  Clear();
  size_t n = 0;
  if (path != nullptr) {
    // Takes at most 259 characters, leaving room for the terminator; a longer path is cut.
    while (n + 1 < _countof(m_filePath) && path[n] != 0) {
      m_filePath[n] = path[n];
      ++n;
    }
  }
  m_filePath[n] = 0;
  if (!FileExists(m_filePath)) m_loaded = TRUE;  // nothing to read
}

void CFileVersionInfo::Load() {
  if (m_loaded) return;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSize(m_filePath, &handle);
  if (size == 0) {
    if (GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND) {
      // No version resource: empty texts, and no further reads.
      m_productVersion = CopyText(u"", 0);
      m_fileVersion = CopyText(u"", 0);
      m_productName = CopyText(u"", 0);
      m_legalCopyright = CopyText(u"", 0);
      m_loaded = TRUE;
    }
    return;  // any other failure: try again on the next call
  }
  std::vector<BYTE> block;
  try {
    block.resize(size);
  } catch (const std::bad_alloc&) {
    return;
  }
  LPVOID translation = nullptr;
  UINT length = 0;
  if (GetFileVersionInfo(m_filePath, handle, size, block.data()) &&
      VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &translation, &length) &&
      translation != nullptr && length >= 2 * sizeof(WORD)) {
    WORD pair[2];
    std::memcpy(pair, translation, sizeof pair);
    m_productVersion = QueryText(block.data(), pair[0], pair[1], u"ProductVersion");
    DWORD product = ParseVersion(m_productVersion.get());
    WORD productParts[4];
    std::memcpy(productParts, m_parts, sizeof m_parts);
    m_fileVersion = QueryText(block.data(), pair[0], pair[1], u"FileVersion");
    DWORD file = ParseVersion(m_fileVersion.get());
    if (file <= product) std::memcpy(m_parts, productParts, sizeof m_parts);
    m_productName = QueryText(block.data(), pair[0], pair[1], u"ProductName");
    m_legalCopyright = QueryText(block.data(), pair[0], pair[1], u"LegalCopyright");
  }
  // Set even when the translation table or a text is missing, so later getters don't read the file
  // again.
  m_loaded = TRUE;
}

LPCTSTR CFileVersionInfo::GetProductVersion() {
  Load();
  return m_productVersion.get();
}

LPCTSTR CFileVersionInfo::GetProductName() {
  Load();
  return m_productName.get();
}

LPCTSTR CFileVersionInfo::GetLegalCopyright() {
  Load();
  return m_legalCopyright.get();
}

const WORD* CFileVersionInfo::GetVersionParts() {
  Load();
  return m_parts;
}

DWORD CFileVersionInfo::ParseVersion(LPCTSTR text) {
  std::memset(m_parts, 0, sizeof m_parts);
  if (text == nullptr || text[0] == 0) return 0;
  int values[4] = {};
  // Scanning stops at the first mismatch and the remaining values stay 0: "5, 1, 2600" gives 5, 1,
  // 2600, 0 and the result 5 * 65536 + 1 = 327681.
  swscanf(text, u"%i%*[., ]%i%*[., ]%i%*[., ]%i", &values[0], &values[1], &values[2], &values[3]);
  for (int i = 0; i < 4; ++i) m_parts[i] = static_cast<WORD>(values[i]);
  return DWORD{m_parts[0]} * 65536 + m_parts[1];
}

BOOL FileExists(LPCTSTR path) {
  if (path == nullptr || path[0] == 0) return FALSE;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  // The attributes are not looked at, so a directory that is found counts too.
  FindClose(find);
  return TRUE;
}
