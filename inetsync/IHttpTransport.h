// CIHttpTransport: the HTTP request object of the internet sync. A caller
// sets host, script path, port, secure flag, method and body kind, writes the
// request body into a file and submits that file; the response body lands in
// a temporary file whose name the caller then reads. The transport keeps the
// server's cookies for the next request, reports progress as string resource
// ids through a callback, and keeps the last error as a code and a text.
//
// It also offers the pieces the caller writes bodies from: URL encoding, the
// temporary file, the multipart boundary and the part headers.
//
// The only implementation is CFormSubmitter. Temporary files are made in the
// system's temporary folder, readable by their owner only.
//
// Thread rules: one thread at a time; the progress callback runs on it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <array>
#include <memory>

class CIHttpTransport;

// (string resource id, the context given with it, the transport)
using HttpProgressCallback = void (*)(UINT stringId, void* context, CIHttpTransport* transport);

class CIHttpTransport {
 public:
  static constexpr int kCookieSlots = 20;

  CIHttpTransport();
  virtual ~CIHttpTransport();
  CIHttpTransport(const CIHttpTransport&) = delete;
  CIHttpTransport& operator=(const CIHttpTransport&) = delete;

  // --- the operations of every transport, in this order ---
  // A new transport of the same kind for that host and script path, every
  // other field at its initial value.
  virtual std::unique_ptr<CIHttpTransport> CreateTransport(LPCTSTR host, LPCTSTR scriptPath) = 0;
  // Deletes the response file when there is one; its name is kept.
  virtual void DeleteResponseFile();
  // The whole exchange with the request file's bytes as body (none for a null
  // path or an empty file); nonzero on success, the body then in the response file.
  virtual BOOL Submit(LPCTSTR requestFile) = 0;

  void SetHost(LPCTSTR host);
  const CString& GetHost() const { return m_strHost; }
  void SetScriptName(LPCTSTR scriptName);
  const CString& GetScriptName() const { return m_strScriptName; }
  void SetPort(WORD port);
  WORD GetPort() const { return m_nPort; }
  void SetSecure(BOOL secure) { m_bSecure = secure; }
  BOOL IsSecure() const { return m_bSecure; }
  void SetMultipart(BOOL multipart) { m_bMultipart = multipart; }
  BOOL IsMultipart() const { return m_bMultipart; }
  // Stored in upper case; null is ignored.
  void SetMethod(LPCTSTR method);
  const CString& GetMethod() const { return m_strMethod; }
  // Milliseconds for connecting, sending and receiving; 0: the system's.
  void SetTimeout(DWORD timeout) { m_dwTimeout = timeout; }
  DWORD GetTimeout() const { return m_dwTimeout; }
  void SetProxyCredentials(LPCTSTR user, LPCTSTR password);
  // Installs the progress callback, or removes it (null).
  void SetStatusCallback(HttpProgressCallback callback, void* context);

  DWORD GetLastErrorCode() const { return m_nLastError; }
  CString GetLastErrorText() const { return m_strLastError; }
  CString GetResponseFileName() const { return m_strResponseFile; }
  // All response headers of the last exchange, CR LF separated.
  CString GetResponseHeaders() const { return m_strResponseHeaders; }
  // The stored boundary, with the two hyphens that open a delimiter line.
  CString GetBoundary() const { return m_strBoundary; }

  // Cookies: the used slots are the leading non-empty ones.
  void SetCookie(LPCTSTR cookie);  // empties every slot, then fills the first
  int AddCookie(LPCTSTR cookie);   // the first empty slot's index; -1 when all are used
  int GetCookieCount() const;
  CString GetCookie(int index) const;  // empty outside 0 .. count - 1

  void ReportProgress(UINT stringId);

  // A..Z a..z 0..9 and *@._-$!'() as they are, a blank as "+", every other
  // character's UTF-8 bytes as %xx (lower case). `length` -1: the whole text;
  // otherwise that many characters (0 or less: nothing).
  static CString UrlEncode(LPCTSTR text, int length = -1);
  // A new, empty, owner-only file in the temporary folder ("vbi" prefix);
  // empty when none can be made.
  static CString CreateTempFileName();
  static CString FormFieldHeader(LPCTSTR name);
  static CString FormFileHeader(LPCTSTR name, LPCTSTR fileName);
  static CString PartContentTypeHeader(LPCTSTR contentType);
  CString GetContentTypeHeader() const;

 protected:
  void SetLastErrorInfo(DWORD code, const CString& text) {
    m_nLastError = code;
    m_strLastError = text;
  }

  CString m_strHost;
  CString m_strScriptName;
  DWORD m_nLastError = 0;
  CString m_strLastError;
  std::array<CString, kCookieSlots> m_cookies;
  BOOL m_bSecure = 0;
  BOOL m_bMultipart = 1;
  CString m_strMethod = u"POST";
  CString m_strProxyUser;
  CString m_strProxyPassword;
  CString m_strResponseFile;
  CString m_strResponseHeaders;
  CString m_strBoundary;
  HttpProgressCallback m_pfnCallback = nullptr;
  void* m_pCallbackContext = nullptr;
  WORD m_nPort = 80;
  DWORD m_dwTimeout = 0;
};
