/*
 * Writes and reads text files of one value a line, and turns values into a form that fits there.
 * WriteUtilLines and CUtilLineReader work through CTextFile and report its errors as HRESULTs by
 * way of FileError; ReadUtilLines is a loop over the reader.
 */
#include "devsync/UtilFiles.h"

#include "platform/base/HResult.h"
#include "platform/system/File.h"
#include "storage/TextFile.h"

#include <memory>

namespace {

HRESULT FileError(DWORD error) {
  if (error == 0) error = GetLastError();
  // HRESULT_FROM_WIN32(0) is S_OK, so a failure without a code must become E_FAIL.
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

bool HasControlCharacter(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < 0x20) return true;
  }
  return false;
}

HRESULT WriteUtilLines(LPCTSTR path, const std::vector<CString>& lines) {
  // Checked for all lines before the file is opened: CREATE_ALWAYS empties an existing file, and a
  // refused value must leave it as it was.
  for (const CString& line : lines) {
    if (HasControlCharacter(line)) return E_INVALIDARG;
  }
  CTextFile file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (!file.IsOpen()) return FileError(file.GetErrorCode());
  for (const CString& line : lines) {
    if (file.WriteLine(line) == 0) return FileError(file.GetErrorCode());
  }
  return S_OK;
}

CUtilLineReader::CUtilLineReader(LPCTSTR path)
    : m_file(std::make_unique<CTextFile>(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) {
  if (m_file->IsOpen()) m_file->SkipByteOrderMark();
}

CUtilLineReader::~CUtilLineReader() = default;

BOOL CUtilLineReader::IsOpen(HRESULT* pError) const {
  if (m_file->IsOpen()) return TRUE;
  if (pError != nullptr) *pError = FileError(m_file->GetErrorCode());
  return FALSE;
}

BOOL CUtilLineReader::ReadLine(CString* line) {
  if (!m_file->IsOpen()) return FALSE;
  LPTSTR text = nullptr;
  m_file->ReadLine(&text);
  if (text == nullptr) return FALSE;
  // The line's buffer belongs to this method, which frees it after the copy.
  std::unique_ptr<TCHAR[]> owned(text);
  *line = text;
  return TRUE;
}

BOOL ReadUtilLines(LPCTSTR path, std::vector<CString>* lines, HRESULT* pError) {
  lines->clear();
  CUtilLineReader reader(path);
  if (!reader.IsOpen(pError)) return FALSE;
  CString line;
  while (reader.ReadLine(&line)) lines->push_back(line);
  return TRUE;
}

CString OneLine(LPCTSTR text) {
  CString line(text != nullptr ? text : u"");
  for (int i = 0; i < line.GetLength(); ++i) {
    if (line[i] == u'\r' || line[i] == u'\n') line.SetAt(i, u' ');
  }
  // A text ending in CR LF has two blanks there by now; they are dropped.
  line.TrimRight();
  return line;
}

bool ParseUtilNumber(const CString& line, LONGLONG* value) {
  int i = 0;
  bool negative = false;
  if (i < line.GetLength() && (line[i] == u'-' || line[i] == u'+')) negative = line[i++] == u'-';
  if (i >= line.GetLength()) return false;
  unsigned long long magnitude = 0;
  for (; i < line.GetLength(); ++i) {
    TCHAR c = line[i];
    if (c < u'0' || c > u'9') return false;
    // Tested before multiplying, so magnitude never passes 2^63. After 922337203685477580 a last
    // digit 8 still fits, since (2^63 - 8) / 10 is that same number; a 9 is refused.
    if (magnitude > (0x8000000000000000ULL - (c - u'0')) / 10) return false;
    magnitude = magnitude * 10 + (c - u'0');
  }
  // 2^63 itself is valid only with a minus sign, as the lowest LONGLONG.
  if (!negative && magnitude > 0x7FFFFFFFFFFFFFFFULL) return false;
  *value = negative ? static_cast<LONGLONG>(0 - magnitude) : static_cast<LONGLONG>(magnitude);
  return true;
}
