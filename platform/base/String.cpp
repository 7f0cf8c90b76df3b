/*
 * Builds, searches, edits and converts UTF-16 text kept in one std::u16string, m_str, the only
 * state the methods share. Terminated text comes in through ViewOf, which turns null into empty
 * text; the forms that take a length test the pointer themselves. Positions are int outside and
 * size_t inside, so an index is clamped or rejected before the cast, and npos becomes -1 or the
 * end of the string. Extraction returns new strings, while edits change m_str and may invalidate
 * pointers obtained earlier from GetBuffer or the LPCTSTR conversion. Direct writes go through
 * GetBuffer first and ReleaseBuffer afterwards, which settles the length.
 */
#include "platform/base/String.h"

#include "platform/base/Bstr.h"
#include "platform/base/Utf.h"
#include "platform/base/WideString.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kWhitespace = u" \t\r\n\v\f";

std::u16string_view ViewOf(LPCTSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The upper limit is applied first, so low wins if the two limits ever cross.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

CString::CString(LPCTSTR text) : m_str(ViewOf(text)) {}

// Takes exactly length units without looking for a terminator, so NULs inside are kept and the
// caller must own that many readable units. Null text or a length of zero or less leaves the
// string empty.
CString::CString(LPCTSTR text, int length) {
  if (text && length > 0) m_str.assign(text, static_cast<size_t>(length));
}

CString::CString(TCHAR ch, int repeat) {
  if (repeat > 0) m_str.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const char* utf8) : m_str(utf8 ? platform::Utf8ToUtf16(utf8) : std::u16string()) {}

CString& CString::operator=(LPCTSTR text) {
  m_str.assign(ViewOf(text));  // safe when text points into m_str
  return *this;
}

CString& CString::operator=(TCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

TCHAR CString::GetAt(int index) const {
  return (index >= 0 && index < GetLength()) ? m_str[static_cast<size_t>(index)] : TCHAR(0);
}

void CString::SetAt(int index, TCHAR ch) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<size_t>(index)] = ch;
}

std::string CString::ToUtf8() const { return platform::Utf16ToUtf8(m_str); }

CString& CString::operator+=(const CString& other) {
  m_str += other.m_str;
  return *this;
}

CString& CString::operator+=(LPCTSTR text) {
  m_str.append(ViewOf(text));
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  m_str += ch;
  return *this;
}

void CString::Append(LPCTSTR text, int length) {
  if (text && length > 0) m_str.append(text, static_cast<size_t>(length));
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
CString operator+(const CString& a, LPCTSTR b) { return CString(a.m_str + std::u16string(ViewOf(b))); }
CString operator+(LPCTSTR a, const CString& b) { return CString(std::u16string(ViewOf(a)) + b.m_str); }
CString operator+(const CString& a, TCHAR b) { return CString(a.m_str + b); }
CString operator+(TCHAR a, const CString& b) { return CString(a + b.m_str); }

// Compares by the stored length, so a NUL inside m_str counts as a unit, while text ends at its
// first NUL. The result is reduced to -1, 0 or 1 because the library promises only a sign.
int CString::Compare(LPCTSTR text) const {
  int r = std::u16string_view(m_str).compare(ViewOf(text));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCTSTR text) const { return platform::CompareNoCase(m_str, ViewOf(text)); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// first is clamped before count, since the room left depends on it: on "hello", Mid(3, 10) gives
// first 3 and count 2, hence "lo". A first past the end yields an empty string, where substr would
// throw.
CString CString::Mid(int first, int count) const {
  first = Clamp(first, 0, GetLength());
  count = Clamp(count, 0, GetLength() - first);
  return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  // Clamping before the subtraction keeps the start within the string; a count above the length
  // returns the whole text.
  count = Clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(LPCTSTR chars) const {
  // When every unit is in the set, end is npos and substr returns the whole string. An empty set
  // stops at position 0 and gives an empty result.
  size_t end = m_str.find_first_not_of(ViewOf(chars));
  return CString(m_str.substr(0, end));
}

CString CString::SpanExcluding(LPCTSTR chars) const {
  size_t end = m_str.find_first_of(ViewOf(chars));
  return CString(m_str.substr(0, end));
}

// On "a,,b" with "," and start 0, the first call returns "a" and sets start to 2, the second skips
// the other comma, returns "b" and sets start to 5, and the third finds 5 past the length and ends
// with -1. Empty tokens are therefore never returned.
CString CString::Tokenize(LPCTSTR delimiters, int& start) const {
  std::u16string_view delims = ViewOf(delimiters);
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  size_t begin = m_str.find_first_not_of(delims, static_cast<size_t>(start));
  if (begin == std::u16string::npos) {
    start = -1;
    return CString();
  }
  size_t end = m_str.find_first_of(delims, begin);
  if (end == std::u16string::npos) end = m_str.size();
  // For a token that reaches the end this is length + 1, not -1, so callers must test start before
  // the call or the result after it, or they lose the last token.
  start = static_cast<int>(end) + 1;
  return CString(m_str.substr(begin, end - begin));
}

int CString::Find(TCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t pos = m_str.find(ch, static_cast<size_t>(start));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCTSTR text, int start) const {
  // Unlike the single-unit search, start may equal the length, because empty text is found there.
  if (start < 0 || start > GetLength()) return -1;
  size_t pos = m_str.find(ViewOf(text), static_cast<size_t>(start));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(TCHAR ch) const {
  size_t pos = m_str.rfind(ch);
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(LPCTSTR chars) const {
  size_t pos = m_str.find_first_of(ViewOf(chars));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CString& CString::MakeUpper() {
  platform::ToUpperInPlace(m_str);
  return *this;
}

CString& CString::MakeLower() {
  platform::ToLowerInPlace(m_str);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

int CString::Replace(TCHAR old_ch, TCHAR new_ch) {
  int count = 0;
  for (TCHAR& c : m_str)
    if (c == old_ch) c = new_ch, ++count;
  return count;
}

// Builds the result in one pass over the old text, so inserted text is never searched again: "aaa"
// with "aa" replaced by "b" gives "ba" and a count of 1.
int CString::Replace(LPCTSTR old_text, LPCTSTR new_text) {
  std::u16string_view from = ViewOf(old_text);
  // Empty text would match at every position without moving pos, and the loop would not end.
  if (from.empty()) return 0;
  std::u16string to(ViewOf(new_text));  // copy: new_text may point into m_str
  std::u16string result;
  int count = 0;
  size_t pos = 0;
  std::u16string from_copy(from);
  for (size_t hit; (hit = m_str.find(from_copy, pos)) != std::u16string::npos; pos = hit + from_copy.size()) {
    result.append(m_str, pos, hit - pos);
    result += to;
    ++count;
  }
  if (count == 0) return 0;
  result.append(m_str, pos, std::u16string::npos);
  m_str = std::move(result);
  return count;
}

int CString::Remove(TCHAR ch) {
  size_t before = m_str.size();
  std::erase(m_str, ch);
  return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, TCHAR ch) {
  index = Clamp(index, 0, GetLength());
  m_str.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}

int CString::Insert(int index, LPCTSTR text) {
  index = Clamp(index, 0, GetLength());
  // The temporary copy keeps text intact if it points into m_str, whose units move during the
  // insert.
  m_str.insert(static_cast<size_t>(index), std::u16string(ViewOf(text)));
  return GetLength();
}

// A negative index becomes 0 while count stays as given, so Delete(-2, 3) removes the first three
// units. A count running past the end is cut to what is left.
int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  if (index < GetLength() && count > 0) {
    count = std::min(count, GetLength() - index);
    m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  }
  return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(TCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(LPCTSTR chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft() {
  // npos is the largest size_t, so for a string of blanks alone min picks the size and everything
  // is erased.
  m_str.erase(0, std::min(m_str.size(), m_str.find_first_not_of(kWhitespace)));
  return *this;
}

CString& CString::TrimLeft(TCHAR ch) {
  m_str.erase(0, std::min(m_str.size(), m_str.find_first_not_of(ch)));
  return *this;
}

CString& CString::TrimLeft(LPCTSTR chars) {
  m_str.erase(0, std::min(m_str.size(), m_str.find_first_not_of(ViewOf(chars))));
  return *this;
}

CString& CString::TrimRight() {
  size_t last = m_str.find_last_not_of(kWhitespace);
  // With nothing to keep, last is npos and the erase starts at 0; otherwise it starts just after
  // the last unit kept.
  m_str.erase(last == std::u16string::npos ? 0 : last + 1);
  return *this;
}

CString& CString::TrimRight(TCHAR ch) {
  size_t last = m_str.find_last_not_of(ch);
  m_str.erase(last == std::u16string::npos ? 0 : last + 1);
  return *this;
}

CString& CString::TrimRight(LPCTSTR chars) {
  size_t last = m_str.find_last_not_of(ViewOf(chars));
  m_str.erase(last == std::u16string::npos ? 0 : last + 1);
  return *this;
}

// Only grows the string, padding with NULs, and never shortens it. A caller who writes less than
// the old text must add a terminator, or ReleaseBuffer() keeps the old tail.
LPTSTR CString::GetBuffer(int min_length) {
  if (min_length > GetLength()) m_str.resize(static_cast<size_t>(min_length));
  return m_str.data();
}

LPTSTR CString::GetBufferSetLength(int length) {
  m_str.resize(static_cast<size_t>(std::max(length, 0)));
  return m_str.data();
}

// A negative length cuts at the first NUL, or keeps the current length when there is none. A
// length beyond the current one is ignored, so this never exposes units that GetBuffer did not
// provide.
void CString::ReleaseBuffer(int new_length) {
  if (new_length < 0) {
    size_t nul = m_str.find(TCHAR(0));
    if (nul != std::u16string::npos) m_str.resize(nul);
  } else if (new_length < GetLength()) {
    m_str.resize(static_cast<size_t>(new_length));
  }
}

void CString::Truncate(int length) {
  if (length >= 0 && length < GetLength()) m_str.resize(static_cast<size_t>(length));
}

BSTR CString::AllocSysString() const { return SysAllocStringLen(m_str.data(), static_cast<UINT>(m_str.size())); }
