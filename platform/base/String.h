// CString: the framework's UTF-16 string, with the operations our code uses.
//
// Counts and positions are in UTF-16 units, as on the platform. A CString
// converts to LPCTSTR implicitly and is never null: an empty string yields "".
// GetBuffer/ReleaseBuffer give C-style write access: after GetBuffer(n) the
// caller may write n units plus a terminator; ReleaseBuffer() then takes the
// length up to the first NUL (or the length it is given).
// Not thread-safe; copies are independent.
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>
#include <string>
#include <string_view>

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCTSTR text);  // null is empty
  CString(LPCTSTR text, int length);
  CString(TCHAR ch, int repeat = 1);
  explicit CString(const char* utf8);  // host text (UTF-8)
  CString(std::u16string_view text) : m_str(text) {}
  CString(const std::u16string& text) : m_str(text) {}
  CString(std::u16string&& text) : m_str(std::move(text)) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCTSTR text);
  CString& operator=(TCHAR ch);

  // Length and access.
  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  TCHAR GetAt(int index) const;
  void SetAt(int index, TCHAR ch);
  TCHAR operator[](int index) const { return GetAt(index); }
  operator LPCTSTR() const { return m_str.c_str(); }
  LPCTSTR GetString() const { return m_str.c_str(); }
  const std::u16string& str() const { return m_str; }
  std::u16string_view view() const { return m_str; }
  std::string ToUtf8() const;

  // Concatenation.
  CString& operator+=(const CString& other);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(TCHAR ch);
  void Append(LPCTSTR text, int length);
  void AppendChar(TCHAR ch) { m_str += ch; }
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, TCHAR b);
  friend CString operator+(TCHAR a, const CString& b);

  // Comparison: Compare is by code unit, CompareNoCase after lower-casing.
  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

  // Extraction: out-of-range arguments are clamped, as the framework does.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCTSTR chars) const;
  CString SpanExcluding(LPCTSTR chars) const;
  // The next token after *start (skipping leading delimiters); start is set to
  // just past the token's delimiter, or -1 with an empty result at the end.
  CString Tokenize(LPCTSTR delimiters, int& start) const;

  // Search: positions or -1.
  int Find(TCHAR ch, int start = 0) const;
  int Find(LPCTSTR text, int start = 0) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR chars) const;

  // Changes in place; the counting ones return how many units they changed.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(TCHAR old_ch, TCHAR new_ch);
  int Replace(LPCTSTR old_text, LPCTSTR new_text);
  int Remove(TCHAR ch);
  int Insert(int index, TCHAR ch);
  int Insert(int index, LPCTSTR text);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& Trim(TCHAR ch);
  CString& Trim(LPCTSTR chars);
  CString& TrimLeft();
  CString& TrimLeft(TCHAR ch);
  CString& TrimLeft(LPCTSTR chars);
  CString& TrimRight();
  CString& TrimRight(TCHAR ch);
  CString& TrimRight(LPCTSTR chars);

  // C-style buffer access.
  LPTSTR GetBuffer(int min_length = 0);
  LPTSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int new_length = -1);
  void Truncate(int length);
  void Preallocate(int length) { m_str.reserve(static_cast<size_t>(length)); }

  // printf-style formatting with the platform's rules (platform/base/Printf.h).
  void Format(LPCTSTR format, ...);
  void FormatV(LPCTSTR format, va_list args);
  void AppendFormat(LPCTSTR format, ...);
  void AppendFormatV(LPCTSTR format, va_list args);

  // Loads a string resource of the current resource module; false and empty when missing.
  BOOL LoadString(UINT id);

  // A new BSTR holding this text; the caller frees it with SysFreeString.
  BSTR AllocSysString() const;

 private:
  std::u16string m_str;
};

// Hashing, so CString can key unordered containers.
template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};
