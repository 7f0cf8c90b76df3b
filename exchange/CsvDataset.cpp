/*
 * Turns the lines of a text file into rows of text fields and converts single fields on request.
 * The constructor and ReadRecord both draw their lines through NextLine, which leaves the current
 * one in m_line, and pass it to SplitCsvFields, once for the column names and then for each row.
 * The file position is shared with other users of the file, so NextLine seeks back when it meets a
 * line that is not its own. The first failure stays in m_hrError, and from then on no further line
 * is read.
 */
#include "exchange/CsvDataset.h"

#include "exchange/CsvLine.h"
#include "exchange/DatasetFormat.h"
#include "model/DateUtils.h"
#include "platform/base/Locale.h"
#include "platform/base/Scanf.h"
#include "platform/base/SystemTime.h"
#include "platform/base/VarConvert.h"
#include "storage/MainLog.h"
#include "storage/TextFile.h"

#include <cstring>
#include <new>

namespace {

// Folds the case of the letters A to Z alone; other characters must match exactly. The test for
// the end of b comes before the comparison, so b is not read past its terminator.
bool EqualsNoCase(const std::u16string& a, LPCTSTR b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    TCHAR x = a[i];
    TCHAR y = b[i];
    if (y == 0) return false;
    if (x >= u'A' && x <= u'Z') x = static_cast<TCHAR>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<TCHAR>(y + 32);
    if (x != y) return false;
  }
  return b[i] == 0;
}

// "yyyy-mm-ddThh:mm:ss" as the writers put it, or the unset date
// "0.000000000"; false for anything else.
bool ReadWriterDate(LPCTSTR field, DATE* date) {
  // Counting stops at 20 characters, which is enough to know that a longer text is neither of the
  // two forms.
  bool zero = true;
  size_t length = 0;
  for (; field[length] != 0 && length < 20; ++length) zero = zero && (field[length] == u'0' || field[length] == u'.');
  // A run of 1 to 19 zeros and dots counts as the unset date, so "0.000000000" with its 11
  // characters ends here.
  if (zero && length > 0 && length < 20) {
    *date = 0.0;
    return true;
  }
  if (length != 19) return false;
  int parts[6] = {};
  // In "2024-03-05T06:07:08" the year fills 0 to 3 with its separator at 4, and the seconds fill
  // 17 and 18. The length test for 19 above keeps all these positions inside the text.
  static const int kStart[6] = {0, 5, 8, 11, 14, 17};
  static const int kWidth[6] = {4, 2, 2, 2, 2, 2};
  static const char16_t kSeparator[6] = {u'-', u'-', u'T', u':', u':', 0};
  for (int p = 0; p < 6; ++p) {
    for (int i = 0; i < kWidth[p]; ++i) {
      TCHAR c = field[kStart[p] + i];
      if (c < u'0' || c > u'9') return false;
      parts[p] = parts[p] * 10 + (c - u'0');
    }
    if (kSeparator[p] != 0 && field[kStart[p] + kWidth[p]] != kSeparator[p]) return false;
  }
  // Up to here only digits and separators were checked. If the parts are refused as a date,
  // GetDateAt goes on to the slower parsers.
  return platform::OleDateFromParts(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], date);
}

}  // namespace

CCsvDataset::CCsvDataset(CTextFile* file) : m_pFile(file) {
  TCHAR separator[2] = {};
  // If the call fails, m_chDecimal stays 0 and GetDoubleAt leaves the dot in the field as it is.
  if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 2) > 0) m_chDecimal = separator[0];

  if (m_pFile == nullptr) return;
  m_pFile->SkipByteOrderMark();

  // Everything before the first section line is passed over.
  for (;;) {
    // At the end of the text the name stays empty, which is how CDBUpdater::GetDataset learns that
    // no section is left.
    if (!NextLine(false)) return;
    if (IsSectionLine(m_line.data(), m_line.size())) break;
  }
  // Drops the brackets: "[Flags]" has 7 characters, so 5 are taken from index 1. IsSectionLine
  // asks for at least 3 characters, so the name has at least one.
  m_strName = CString(std::u16string_view(m_line).substr(1, m_line.size() - 2));

  DWORD kept = m_pFile->GetPosition();
  if (!NextLine(false)) return;
  if (IsSectionLine(m_line.data(), m_line.size())) {
    m_pFile->Seek(kept);  // the next reader must still find this section
    return;
  }
  HRESULT hr = SplitCsvFields(m_line.data(), m_line.size(), &m_columns);
  if (FAILED(hr)) {
    // The columns are empty now, so lookups by name give -1, and the kept error makes ReadRecord
    // return false.
    m_hrError = hr;
    GetLog()->Error(u"CCsvDataset: malformed column line in section [%s]", m_strName.GetString());
  }
}

CCsvDataset::~CCsvDataset() = default;

bool CCsvDataset::IsSectionLine(const TCHAR* line, size_t length) {
  return length >= 3 && line[0] == u'[' && line[length - 1] == u']';
}

bool CCsvDataset::NextLine(bool stopAtSection) {
  m_line.clear();
  if (m_pFile == nullptr || FAILED(m_hrError)) return false;
  // Taken before any empty lines are skipped, so a restored position stands before those as well.
  DWORD kept = m_pFile->GetPosition();
  while (!m_pFile->IsEOF()) {
    LPTSTR text = nullptr;
    int length = m_pFile->ReadLine(&text);
    // The error is tested before the length, so that a failed read is not taken for an empty line.
    // The text is a new[] block, and each way out of the loop body must delete it.
    if (m_pFile->GetErrorCode() != 0) {
      delete[] text;
      m_hrError = HRESULT_FROM_WIN32(m_pFile->GetErrorCode());
      return false;
    }
    if (length <= 0) {
      delete[] text;
      continue;  // empty lines carry nothing
    }
    if (static_cast<size_t>(length) > kMaxCsvLineLength) {
      delete[] text;
      m_hrError = E_CSV_MALFORMED;
      GetLog()->Error(u"CCsvDataset: a line of %i characters is too long", length);
      return false;
    }
    try {
      m_line.assign(text, static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      delete[] text;
      m_hrError = E_OUTOFMEMORY;
      return false;
    }
    delete[] text;
    if (stopAtSection && IsSectionLine(m_line.data(), m_line.size())) {
      // The section line is given back because the next reader's constructor has to find it to
      // learn its name.
      m_pFile->Seek(kept);
      m_line.clear();
      return false;
    }
    return true;
  }
  m_pFile->Seek(kept);
  return false;
}

bool CCsvDataset::ReadRecord() {
  // Cleared before reading, so after a false result the getters find no field and give null or
  // their defaults instead of the previous row's values.
  m_fields.clear();
  if (!NextLine(true)) return false;
  HRESULT hr = SplitCsvFields(m_line.data(), m_line.size(), &m_fields);
  if (FAILED(hr)) {
    m_hrError = hr;
    GetLog()->Error(u"CCsvDataset: malformed row in section [%s]", m_strName.GetString());
    return false;
  }
  return true;
}

int CCsvDataset::GetColumnIndex(LPCTSTR name) const {
  if (name == nullptr || name[0] == 0) return -1;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (EqualsNoCase(m_columns[i], name)) return static_cast<int>(i);
  }
  return -1;
}

LPCTSTR CCsvDataset::GetColumnName(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_columns.size()) return nullptr;
  return m_columns[static_cast<size_t>(index)].c_str();
}

LPCTSTR CCsvDataset::GetStringAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_fields.size()) return nullptr;
  return m_fields[static_cast<size_t>(index)].c_str();
}

LONG CCsvDataset::GetIntAt(int index, LONG defaultValue) const {
  LPCTSTR field = GetStringAt(index);
  if (field == nullptr || field[0] == 0) return defaultValue;
  LONG value = 0;
  return swscanf(field, u"%i", &value) == 1 ? value : defaultValue;
}

LONGLONG CCsvDataset::GetInt64At(int index, LONGLONG defaultValue) const {
  LPCTSTR field = GetStringAt(index);
  if (field == nullptr || field[0] == 0) return defaultValue;
  LONGLONG value = 0;
  return swscanf(field, u"%I64i", &value) == 1 ? value : defaultValue;
}

double CCsvDataset::GetDoubleAt(int index, double defaultValue) {
  if (index < 0 || static_cast<size_t>(index) >= m_fields.size()) return defaultValue;
  // Taken by reference, so the change stays in the row: with a decimal comma "2.5" becomes "2,5",
  // and GetStringAt shows that afterwards. A second call finds no dot and reads the same number.
  std::u16string& field = m_fields[static_cast<size_t>(index)];
  if (field.empty()) return defaultValue;
  try {
    if (m_chDecimal != 0 && m_chDecimal != u'.') {
      size_t dot = field.find(u'.');
      if (dot != std::u16string::npos) field[dot] = m_chDecimal;
    }
    double value = 0;
    if (FAILED(VarR8FromStr(field.c_str(), LOCALE_USER_DEFAULT, 0, &value))) return defaultValue;
    return value;
  } catch (...) {
    return defaultValue;
  }
}

DATE CCsvDataset::GetDateAt(int index) const {
  LPCTSTR field = GetStringAt(index);
  if (field == nullptr || field[0] == 0) return 0.0;
  // The writers' own forms are read without the locale's parser, which
  // reads them the same way at a hundred times the cost.
  DATE fast = 0.0;
  if (ReadWriterDate(field, &fast)) return fast;
  // An exception from either parser is swallowed and ends as the unset date, like a text that
  // neither can read.
  try {
    DATE date = 0;
    if (SUCCEEDED(VarDateFromStr(field, LOCALE_SYSTEM_DEFAULT, LOCALE_NOUSEROVERRIDE, &date))) return date;
    if (ParseDateTimeString(field, &date)) return date;
  } catch (...) {
  }
  return 0.0;
}

DWORD CCsvDataset::GetPosition() const { return m_pFile != nullptr ? m_pFile->GetPosition() : 0; }

bool CCsvDataset::SetPosition(DWORD position) {
  if (m_pFile == nullptr) return false;
  // Only the file moves. The current row stays, and an error already kept still stops further
  // reading.
  m_pFile->Seek(position);
  return true;
}

LPTSTR CCsvDataset::QuoteValue(LPCTSTR value) {
  if (value == nullptr) return nullptr;
  std::u16string quoted;
  try {
    AppendQuotedValue(quoted, value);
  } catch (const std::bad_alloc&) {
    // Null also stands for lack of memory here, so a caller that passed a value must still test
    // the result.
    return nullptr;
  }
  LPTSTR result = new (std::nothrow) TCHAR[quoted.size() + 1];
  if (result != nullptr) std::memcpy(result, quoted.c_str(), (quoted.size() + 1) * sizeof(TCHAR));
  return result;
}
