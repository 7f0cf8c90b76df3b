/*
 * Keeps the settings, cookies and last results that surround an HTTP exchange, and builds the text
 * pieces of a form body; no connection is opened here. Setters only store values, so they must run
 * before the submit that is to use them. The boundary made at construction serves both the body's
 * delimiter lines and GetContentTypeHeader, so body and header must come from the same object.
 * Cookies fill a fixed array from the front, and the first empty slot ends the list.
 */
#include "inetsync/IHttpTransport.h"

#include "platform/base/Utf.h"
#include "platform/system/FileSystem.h"
#include "platform/system/TempFile.h"
#include "platform/system/TickCount.h"
#include "storage/MainLog.h"

#include <cstdint>

CIHttpTransport::CIHttpTransport() {
  // Address and tick count make boundaries differ between objects. The text already includes the
  // two hyphens that open a delimiter line.
  m_strBoundary.Format(u"--RAGE---VBQ---SYNC---BOUNDARY--%d%d",
                       static_cast<int>(reinterpret_cast<std::intptr_t>(this)), static_cast<int>(GetTickCount()));
}

CIHttpTransport::~CIHttpTransport() = default;

void CIHttpTransport::DeleteResponseFile() {
  // The deletion's result is ignored, so a repeated call after the file is gone does no harm.
  if (!m_strResponseFile.IsEmpty()) DeleteFile(m_strResponseFile);
}

void CIHttpTransport::SetHost(LPCTSTR host) {
  m_strHost = host;
  GetLog()->Write(u"CIHttpTransport::SetHost(`%s`)", m_strHost.GetString());
}

void CIHttpTransport::SetScriptName(LPCTSTR scriptName) {
  m_strScriptName = scriptName;
  GetLog()->Write(u"CIHttpTransport::SetScriptName(`%s`)", m_strScriptName.GetString());
}

void CIHttpTransport::SetPort(WORD port) {
  m_nPort = port;
  // The secure flag is logged as it stands now; a later SetSecure does not show in this line.
  GetLog()->Write(u"Setting port %i, is secure: %i", static_cast<int>(port), m_bSecure);
}

void CIHttpTransport::SetMethod(LPCTSTR method) {
  if (method == nullptr) return;
  m_strMethod = method;
  m_strMethod.MakeUpper();
}

void CIHttpTransport::SetProxyCredentials(LPCTSTR user, LPCTSTR password) {
  // Null compares as empty text, so passing null to an already empty field changes nothing.
  if (m_strProxyUser.Compare(user != nullptr ? user : u"") != 0) m_strProxyUser = user;
  if (m_strProxyPassword.Compare(password != nullptr ? password : u"") != 0) m_strProxyPassword = password;
}

void CIHttpTransport::SetStatusCallback(HttpProgressCallback callback, void* context) {
  m_pfnCallback = callback;
  m_pCallbackContext = callback != nullptr ? context : nullptr;
}

void CIHttpTransport::SetCookie(LPCTSTR cookie) {
  // Every slot must go, or GetCookieCount would count old cookies behind the new first one.
  for (CString& slot : m_cookies) slot.Empty();
  m_cookies[0] = cookie;
}

int CIHttpTransport::AddCookie(LPCTSTR cookie) {
  for (int i = 0; i < kCookieSlots; ++i) {
    // An empty cookie leaves its slot free, so the next call returns the same index again.
    if (m_cookies[static_cast<size_t>(i)].IsEmpty()) {
      m_cookies[static_cast<size_t>(i)] = cookie;
      return i;
    }
  }
  return -1;
}

int CIHttpTransport::GetCookieCount() const {
  int count = 0;
  while (count < kCookieSlots && !m_cookies[static_cast<size_t>(count)].IsEmpty()) ++count;
  return count;
}

CString CIHttpTransport::GetCookie(int index) const {
  return index >= 0 && index < GetCookieCount() ? m_cookies[static_cast<size_t>(index)] : CString();
}

void CIHttpTransport::ReportProgress(UINT stringId) {
  if (m_pfnCallback != nullptr) m_pfnCallback(stringId, m_pCallbackContext, this);
}

CString CIHttpTransport::UrlEncode(LPCTSTR text, int length) {
  if (text == nullptr || (length <= 0 && length != -1)) return CString();
  // An explicit length is taken as given: the text must hold at least that many characters.
  std::u16string_view source = length == -1 ? std::u16string_view(text) : std::u16string_view(text, length);
  static const char16_t kHex[] = u"0123456789abcdef";
  static const std::u16string_view kKept = u"*@._-$!'()";
  CString encoded;
  encoded.Preallocate(static_cast<int>(source.size()) * 3);
  size_t start = 0;
  while (start < source.size()) {
    char16_t c = source[start];
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
        kKept.find(c) != std::u16string_view::npos) {
      encoded.AppendChar(c);
      ++start;
    } else if (c == u' ') {
      encoded.AppendChar(u'+');
      ++start;
    } else {
      // A surrogate pair is one character; a lone surrogate becomes U+FFFD.
      size_t count = (c >= 0xD800 && c <= 0xDBFF && start + 1 < source.size() && source[start + 1] >= 0xDC00 &&
                      source[start + 1] <= 0xDFFF)
                         ? 2
                         : 1;
      // The pair D83D DE00 is converted as one character and gives %f0%9f%98%80; converting its
      // halves separately would lose it.
      for (unsigned char byte : platform::Utf16ToUtf8(source.substr(start, count))) {
        encoded.AppendChar(u'%');
        encoded.AppendChar(kHex[byte >> 4]);
        encoded.AppendChar(kHex[byte & 0xF]);
      }
      start += count;
    }
  }
  return encoded;
}

CString CIHttpTransport::CreateTempFileName() {
  TCHAR folder[MAX_PATH] = {};
  TCHAR name[MAX_PATH] = {};
  // A result of MAX_PATH or more is the size needed, not a path.
  DWORD length = GetTempPath(MAX_PATH, folder);
  // With 0 as the unique number the system also creates the file, which reserves the name; the
  // caller has to delete it.
  if (length == 0 || length >= MAX_PATH || GetTempFileName(folder, u"vbi", 0, name) == 0) return CString();
  return CString(name);
}

CString CIHttpTransport::FormFieldHeader(LPCTSTR name) {
  CString header;
  header.Format(u"Content-Disposition: form-data; name=\"%s\"\r\n\r\n", name);
  return header;
}

CString CIHttpTransport::FormFileHeader(LPCTSTR name, LPCTSTR fileName) {
  CString header;
  // Encoding keeps a quote in the file name from ending the value: it becomes %22. Only one line
  // break follows, so PartContentTypeHeader must come next to supply the blank line.
  header.Format(u"Content-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n", name,
                UrlEncode(fileName).GetString());
  return header;
}

CString CIHttpTransport::PartContentTypeHeader(LPCTSTR contentType) {
  CString header;
  header.Format(u"Content-Type: %s\r\n\r\n", contentType);
  return header;
}

CString CIHttpTransport::GetContentTypeHeader() const {
  if (!m_bMultipart) return CString(u"Content-Type: application/x-www-form-urlencoded");
  CString header;
  // The header names the boundary without the delimiter's two hyphens, hence Mid(2).
  header.Format(u"Content-Type: multipart/form-data; boundary=%s", m_strBoundary.Mid(2).GetString());
  return header;
}
