// CString's printf-style members, on the platform's formatter.
#include "platform/base/Printf.h"
#include "platform/base/String.h"

// The text is built aside and then stored, because an argument may point into
// this very string (str.Format(_T("(%s)"), (LPCTSTR)str) is common).
// A malformed format leaves Format with an empty string and AppendFormat with
// the string as it was.

void CString::FormatV(LPCTSTR format, va_list args) {
  std::u16string text;
  if (platform::FormatAppendV(text, format, args) < 0) text.clear();
  m_str = std::move(text);
}

void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormatV(LPCTSTR format, va_list args) {
  std::u16string text;
  if (platform::FormatAppendV(text, format, args) > 0) m_str += text;
}

void CString::AppendFormat(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}
