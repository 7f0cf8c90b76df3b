// CFormSubmitter: the HTTP transport over the platform's WinINet calls.
//
// Each Submit opens a new connection and a new request (closing the ones
// before), sends the request file's bytes as they are, streams the response
// body into the response file, keeps the Set-Cookie values of a response
// that has any (all of them, as sent, for the next requests' Cookie lines)
// and judges the HTTP status: 100, 200 and 301 to 303 are success, anything
// else fails with the status text as the last error text.
//
// Safety: certificate checks always stay on; a redirect is adopted for later
// requests only when it stays within the origin (the platform refuses the
// others); the log never shows cookies, authorisation headers or passwords;
// a response body that arrives cut short fails the submit.
//
// Thread rules: one thread at a time (the sync worker); the status callback
// runs on it.
#pragma once

#include "inetsync/IHttpTransport.h"
#include "platform/net/WinInet.h"
#include "platform/system/Handle.h"

struct InetRequestContext {
  class CFormSubmitter* pSubmitter = nullptr;
  DWORD_PTR dwAsyncResult = 0;
  DWORD dwAsyncError = 0;
  BOOL bCompleted = FALSE;
};

class CFormSubmitter : public CIHttpTransport {
 public:
  CFormSubmitter();
  ~CFormSubmitter() override;

  std::unique_ptr<CIHttpTransport> CreateTransport(LPCTSTR host, LPCTSTR scriptPath) override;
  BOOL Submit(LPCTSTR requestFile) override;
  // True for the status codes 100, 200, 301, 302 and 303 of the current request.
  virtual BOOL IsResponseOK();

  // The session's status callback: progress reports, and the redirect handling.
  static void InternetStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

  // For the log: cookie values and secret header values hidden.
  static CString RedactCookie(LPCTSTR cookie);
  static CString RedactHeaders(LPCTSTR headers);

 protected:
  BOOL ConnectToInet();
  BOOL OpenConnection();
  BOOL OpenRequest();
  BOOL SendRequest(LPCTSTR headers, LPCVOID body, DWORD length);
  BOOL ReadResponse();
  HANDLE CreateResponseFile();
  void ExtractLastInternetError();
  BOOL SetProxyOptions();
  CString GetProxyAuthorization() const;
  void CloseRequest();
  void CloseConnection();
  void CloseSession();
  // scheme ("https" or "http"), user, password, host, object path, port
  static BOOL ParseURL(LPCTSTR url, CString* scheme, CString* user, CString* password, CString* host,
                       CString* object, INTERNET_PORT* port);
  // A header as text (empty when it cannot be read); `index` names the
  // occurrence and is advanced as WinINet advances it.
  CString QueryInfoString(DWORD level, DWORD* index = nullptr);
  // A header as a number; -1 when it cannot be read.
  LONG QueryInfoNumber(DWORD level);
  LONG GetStatusCode() { return QueryInfoNumber(HTTP_QUERY_STATUS_CODE); }
  CString GetStatusText() { return QueryInfoString(HTTP_QUERY_STATUS_TEXT); }
  CString GetContentType() { return QueryInfoString(HTTP_QUERY_CONTENT_TYPE); }
  CString GetRawHeaders() { return QueryInfoString(HTTP_QUERY_RAW_HEADERS_CRLF); }

 private:
  BOOL SetTimeouts(HINTERNET handle);
  void OnRedirect(LPCTSTR url);

  HINTERNET m_hRequest = nullptr;
  HINTERNET m_hConnection = nullptr;
  HINTERNET m_hSession = nullptr;
  std::unique_ptr<InetRequestContext> m_pContext;
  BOOL m_bCloseSession = 1;
};
