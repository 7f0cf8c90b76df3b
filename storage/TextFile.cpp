/*
 * Reads text files from a private copy in memory and writes through the file handle. The
 * constructor fills the copy when read access is asked for, and a non-null view then marks the
 * object as readable. Reading works on that copy through two byte offsets, one per encoding; the
 * UTF-8 flag picks the one that counts, so it is set before the first read. Failures are kept as a
 * system error code.
 */
#include "storage/TextFile.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/system/File.h"

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

size_t TextLength(LPCTSTR text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

CTextFile::CTextFile(LPCTSTR path, DWORD access, DWORD shareMode, DWORD creationDisposition,
                     DWORD flagsAndAttributes) {
  m_file = CreateFile(path, access, shareMode, nullptr, creationDisposition, flagsAndAttributes, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) {
    m_lastError = GetLastError();
    return;
  }
  m_lastError = 0;
  if (access & (GENERIC_READ | GENERIC_ALL)) {
    if (!TakeContents()) {
      // The error is fetched before Close, whose CloseHandle could replace it. A code of 0 becomes
      // ERROR_READ_FAULT, so a failed read is not reported as success.
      DWORD error = GetLastError();
      Close();
      m_lastError = error != 0 ? error : ERROR_READ_FAULT;
      return;
    }
    // The encoding is still the default here and only the UTF-16 offset moves; a reader switched
    // to UTF-8 afterwards starts at byte 0.
    SkipByteOrderMark();
  } else {
    m_size = GetFileSize(m_file, nullptr);
    if (m_size == INVALID_FILE_SIZE) m_size = 0;
  }
}

CTextFile::~CTextFile() { Close(); }

// Reads the whole file into a private buffer: later changes to the file by
// anyone else do not reach the reader.
bool CTextFile::TakeContents() {
  DWORD high = 0;
  DWORD size = GetFileSize(m_file, &high);
  // INVALID_FILE_SIZE is also a possible low half of a real size, so the last error decides
  // whether the call failed.
  if (size == INVALID_FILE_SIZE && GetLastError() != 0) return false;
  if (high != 0 || size > 0x7FFFFFF0u) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size_t{size} + 2]);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  size_t got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!ReadFile(m_file, data.get() + got, static_cast<DWORD>(size - got), &n, nullptr)) return false;
    if (n == 0) break;  // the file shrank meanwhile: keep what is there
    got += n;
  }
  data[got] = 0;
  data[got + 1] = 0;
  // The members change only after the whole read has succeeded, so a failure leaves m_view null
  // and the object unreadable.
  m_data = std::move(data);
  m_view = m_data.get();
  m_end = got;
  m_size = static_cast<DWORD>(got);
  m_pos16 = 0;
  m_pos8 = 0;
  // Reading left the file pointer where a mapping would not have moved it.
  SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
  return true;
}

void CTextFile::Close() {
  m_data.reset();
  m_view = nullptr;
  m_pos16 = m_pos8 = m_end = 0;
  if (m_file != INVALID_HANDLE_VALUE) {
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }
}

bool CTextFile::HasByteOrderMark() const {
  return IsMapped() && m_end >= 2 &&
         ((m_view[0] == 0xFF && m_view[1] == 0xFE) || (m_view[0] == 0xFE && m_view[1] == 0xFF));
}

void CTextFile::SkipByteOrderMark() {
  if (m_pos16 == 0 && HasByteOrderMark()) m_pos16 = 2;
}

DWORD CTextFile::GetPosition() {
  if (!IsOpen()) return 0;
  if (IsMapped()) return static_cast<DWORD>(m_utf8 ? m_pos8 : m_pos16 / 2);
  LONG high = 0;
  DWORD low = SetFilePointer(m_file, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) return 0;
  UINT64 bytes = (UINT64{static_cast<DWORD>(high)} << 32) | low;
  return static_cast<DWORD>(m_utf8 ? bytes : bytes / 2);
}

// Sets both offsets when the file is in memory: UTF-8 position 7 gives 7 and, rounded down to a
// whole unit, 6; UTF-16 position 3 gives 6 for both. A position past the end is kept as it is, and
// the read methods then answer 0.
void CTextFile::Seek(DWORD position) {
  if (!IsOpen()) return;
  if (IsMapped()) {
    if (m_utf8) {
      m_pos8 = position;
      m_pos16 = position & ~size_t{1};
    } else {
      m_pos16 = m_pos8 = size_t{position} * 2;
    }
    return;
  }
  UINT64 bytes = m_utf8 ? UINT64{position} : UINT64{position} * 2;
  LONG high = static_cast<LONG>(bytes >> 32);
  SetFilePointer(m_file, static_cast<LONG>(bytes & 0xFFFFFFFFu), &high, FILE_BEGIN);
}

void CTextFile::SeekBytes(DWORD position) {
  if (!IsOpen()) return;
  if (IsMapped()) {
    Seek(position);
    return;
  }
  LONG high = 0;
  SetFilePointer(m_file, static_cast<LONG>(position), &high, FILE_BEGIN);
}

DWORD CTextFile::GetSize() {
  if (!IsOpen()) return 0;
  if (IsMapped()) return m_size;
  DWORD size = GetFileSize(m_file, nullptr);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

DWORD CTextFile::GetLength() {
  DWORD size = GetSize();
  return m_utf8 ? size : size / 2;
}

BOOL CTextFile::IsEOF() {
  DWORD length = GetLength();
  // The test for an empty file comes first because 0 - 1 would wrap to the largest DWORD. With 10
  // characters the file counts as ended from position 9.
  return length == 0 || GetPosition() >= length - 1;
}

DWORD CTextFile::WriteBytes(const void* bytes, DWORD count) {
  if (!IsOpen()) {
    m_lastError = ERROR_INVALID_HANDLE;
    return 0;
  }
  m_lastError = 0;
  if (count == 0) return 0;
  if (bytes == nullptr) {
    m_lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  DWORD written = 0;
  if (!WriteFile(m_file, bytes, count, &written, nullptr)) {
    m_lastError = GetLastError();
    return 0;
  }
  return written;
}

int CTextFile::WriteString(LPCTSTR text, int count) {
  if (!IsOpen()) {
    m_lastError = ERROR_INVALID_HANDLE;
    return 0;
  }
  m_lastError = 0;
  if (count == 0) return 0;
  if (text == nullptr || count < -1) {
    m_lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  size_t length = count == -1 ? TextLength(text) : static_cast<size_t>(count);
  if (length == 0) return 0;
  DWORD written = 0;
  if (!m_utf8) {
    // Keeps the byte count within 31 bits, so neither the doubled length nor the int result can
    // overflow.
    if (length > 0x7FFFFFFFu / 2) {
      m_lastError = ERROR_INVALID_PARAMETER;
      return 0;
    }
    if (!WriteFile(m_file, text, static_cast<DWORD>(length * 2), &written, nullptr)) {
      m_lastError = GetLastError();
      return 0;
    }
    return static_cast<int>(written / 2);
  }
  std::string utf8;
  try {
    utf8 = platform::Utf16ToUtf8(std::u16string_view(text, length));
  } catch (const std::bad_alloc&) {
    m_lastError = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  if (!WriteFile(m_file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr)) {
    m_lastError = GetLastError();
    return 0;
  }
  // Counts the UTF-16 units taken from the text, not the bytes written: a single U+00E9 answers 1
  // though it takes two bytes in the file.
  return static_cast<int>(length);
}

int CTextFile::WriteLine(LPCTSTR text, int count) {
  int written = WriteString(text, count);
  // The error code decides, not the count: an empty text writes 0 characters without failing and
  // must still get its line end.
  if (m_lastError != 0) return written;
  return written + WriteString(u"\r\n", 2);
}

char16_t CTextFile::UnitAt(size_t offset) const {
  if (m_utf8) return m_view[offset];
  char16_t unit;
  std::memcpy(&unit, m_view + offset, sizeof unit);
  return unit;
}

// In UTF-8, "ab", CR LF, "cd" from offset 0 gives stop 2 and next 4. When no line end follows,
// both are equal, which FindInvalidLine uses to recognise the last line. Comparing single bytes is
// enough in UTF-8, since the bytes of a multi-byte character are 0x80 or above.
void CTextFile::FindLineEnd(size_t start, size_t* stop, size_t* next) const {
  const size_t unit = m_utf8 ? 1 : 2;
  size_t end = start;
  while (end + unit <= m_end && UnitAt(end) != kCR && UnitAt(end) != kLF) end += unit;
  size_t after = end;
  if (after + unit <= m_end) {
    const bool crlf = UnitAt(after) == kCR && after + 2 * unit <= m_end && UnitAt(after + unit) == kLF;
    after += crlf ? 2 * unit : unit;
  }
  *stop = end;
  *next = after;
}

// With a null `text` the line is only measured and skipped. An empty line and the end both answer
// 0; the pointer tells them apart, since an empty line still gets a terminated copy.
int CTextFile::ReadLine(LPTSTR* text) {
  if (text != nullptr) *text = nullptr;
  if (!IsMapped() || IsEOF()) return 0;
  try {
    size_t& position = m_utf8 ? m_pos8 : m_pos16;
    const size_t start = position;
    if (start >= m_end) return 0;
    size_t stop = start;
    FindLineEnd(start, &stop, &position);
    if (m_utf8) {
      std::u16string line =
          platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(m_view + start), stop - start));
      if (text != nullptr) {
        *text = new TCHAR[line.size() + 1];
        std::memcpy(*text, line.c_str(), (line.size() + 1) * sizeof(TCHAR));
      }
      return static_cast<int>(line.size());
    }
    size_t length = stop > start ? (stop - start) / 2 : 0;
    if (text != nullptr) {
      *text = new TCHAR[length + 1];
      if (length != 0) std::memcpy(*text, m_view + start, length * sizeof(TCHAR));
      (*text)[length] = 0;
    }
    return static_cast<int>(length);
  } catch (const std::bad_alloc&) {
    m_lastError = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
}

DWORD CTextFile::ReadBytes(void* buffer, DWORD count) {
  // Reads up to the last byte: a payload read in chunks must come out whole.
  if (!IsMapped() || !m_utf8 || buffer == nullptr || m_pos8 >= m_end) return 0;
  size_t n = m_end - m_pos8;
  if (n > count) n = count;
  std::memcpy(buffer, m_view + m_pos8, n);
  m_pos8 += n;
  return static_cast<DWORD>(n);
}

// Text is valid when it comes through the conversion between the two
// encodings unchanged: the converters replace exactly what is not text.
DWORD CTextFile::FindInvalidLine() const {
  if (!IsMapped()) return 0;
  const size_t unit = m_utf8 ? 1 : 2;
  size_t start = !m_utf8 && HasByteOrderMark() ? 2 : 0;
  DWORD line = 1;
  try {
    while (start + unit <= m_end) {
      size_t stop = start;
      size_t next = start;
      FindLineEnd(start, &stop, &next);
      if (m_utf8) {
        const std::string_view bytes(reinterpret_cast<const char*>(m_view + start), stop - start);
        // An overlong C0 80 is replaced by U+FFFD, which comes back as EF BF BD and differs. A
        // real U+FFFD in the text survives the round trip and passes.
        if (platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes)) != bytes) return line;
      } else {
        std::u16string units((stop - start) / 2, u'\0');
        if (!units.empty()) std::memcpy(units.data(), m_view + start, units.size() * 2);
        if (platform::Utf8ToUtf16(platform::Utf16ToUtf8(units)) != units) return line;
      }
      start = next;
      if (next == stop) break;  // the last line, without a line end
      ++line;
    }
  } catch (const std::bad_alloc&) {
    return line;  // unchecked: not to be taken as text
  }
  // A UTF-16 text of an odd number of bytes: the last one is half a unit.
  return start < m_end ? line : 0;
}
