// CCsvDataset: reads one section of a modification dataset from a text file
// that is open for reading: the section name, the column names, then one row
// at a time with typed access to the fields by column index or name.
//
// The constructor skips a UTF-16 byte-order mark at the start, then lines up
// to the first section line ("[name]"), then reads the column-name line. When
// the next non-empty line is already another section line, the section has
// no columns and the file is left before that line. After the last row the
// file stands before the next section line, so a new reader on the same file
// finds that section.
//
// The reader reports nothing of unreadable values (callers get their
// defaults), but a malformed line (too long, too many fields) or a read
// failure ends the section and is kept as GetError(), so callers can tell a
// broken dataset from a short one.
//
// Strings handed out stay valid until the next ReadRecord or the reader's
// destruction. The file is not owned and stays open.
//
// Thread rules: one thread per reader; the user's locale is read once, at
// construction.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

class CTextFile;

class CCsvDataset {
 public:
  explicit CCsvDataset(CTextFile* file);
  virtual ~CCsvDataset();
  CCsvDataset(const CCsvDataset&) = delete;
  CCsvDataset& operator=(const CCsvDataset&) = delete;

  // Empty when no section was found.
  const CString& GetName() const { return m_strName; }
  // The index of the first column of that name (any case), or -1.
  int GetColumnIndex(LPCTSTR name) const;
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  LPCTSTR GetColumnName(int index) const;

  // True when a row was read; false at the next section line, at the end of
  // the text, or on a malformed line (see GetError).
  bool ReadRecord();
  int GetFieldCount() const { return static_cast<int>(m_fields.size()); }

  // Null when the row has no such field; "" for an empty field.
  LPCTSTR GetStringAt(int index) const;
  LPCTSTR GetString(LPCTSTR name) const { return GetStringAt(GetColumnIndex(name)); }
  // "%i": decimal, 0x hex, leading-0 octal; the default for a missing or
  // empty field or when no number starts it.
  LONG GetIntAt(int index, LONG defaultValue) const;
  LONG GetInt(LPCTSTR name, LONG defaultValue) const { return GetIntAt(GetColumnIndex(name), defaultValue); }
  LONGLONG GetInt64At(int index, LONGLONG defaultValue) const;
  LONGLONG GetInt64(LPCTSTR name, LONGLONG defaultValue) const {
    return GetInt64At(GetColumnIndex(name), defaultValue);
  }
  // The first "." of the field becomes the user's decimal separator (in the
  // field itself), then the user locale's number parser reads the whole text.
  double GetDoubleAt(int index, double defaultValue);
  double GetDouble(LPCTSTR name, double defaultValue) { return GetDoubleAt(GetColumnIndex(name), defaultValue); }
  // The system locale's date parser, else "y-m-dTh:m:s" / "y-m-d h:m:s";
  // 0.0 (not set) when neither reads it or the field is missing or empty.
  DATE GetDateAt(int index) const;
  DATE GetDate(LPCTSTR name) const { return GetDateAt(GetColumnIndex(name)); }

  // The file's read position in characters (bytes for UTF-8); 0 without a file.
  DWORD GetPosition() const;
  bool SetPosition(DWORD position);

  // S_OK, or why the section ended early (E_CSV_MALFORMED, a read error).
  HRESULT GetError() const { return m_hrError; }

  // A new copy of the value quoted for a dataset field (delete[]); null for null.
  static LPTSTR QuoteValue(LPCTSTR value);

  static bool IsSectionLine(const TCHAR* line, size_t length);

 private:
  // The next non-empty line into m_line; false at the end of the text (the
  // position restored), at a section line when stopAtSection (the position
  // restored), or on an error.
  bool NextLine(bool stopAtSection);

  CString m_strName;
  CTextFile* m_pFile;
  std::vector<std::u16string> m_columns;
  std::vector<std::u16string> m_fields;
  std::u16string m_line;
  TCHAR m_chDecimal = 0;
  HRESULT m_hrError = S_OK;
};
