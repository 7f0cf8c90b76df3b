/*
 * Posts a request file to an HTTP or HTTPS server through WinINet and writes the body of the
 * answer to a response file. Submit drives the exchange: it opens session, connection and request
 * in that order, sends the mapped body with the headers it builds, streams the answer to disk,
 * then takes over cookies, raw headers and status. The three handles nest, so closing an outer one
 * closes the inner ones first. While WinINet works it calls back with the context object made in
 * the constructor; the callback turns status codes into progress reports and remembers a redirect
 * for later requests.
 */
#include "inetsync/FormSubmitter.h"

#include "model/Base64.h"
#include "platform/base/Utf.h"
#include "platform/net/ConnMgr.h"
#include "platform/net/UrlParse.h"
#include "platform/system/ErrorText.h"
#include "platform/system/File.h"
#include "platform/system/FileMapping.h"
#include "platform/system/FileSystem.h"
#include "platform/system/LocalMemory.h"
#include "resources/include/inetsync_strings.rh"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kMessageBufferSize = 2046;
constexpr DWORD kReadPiece = 64 * 1024;
constexpr LPCTSTR kUserAgent = u"Quendrix Internet Sync PPC";

// The text the Connection Manager's status stands for.
LPCTSTR ConnectionStatusText(DWORD status) {
  // CONNMGR_STATUS_NOPATHTODESTINATION has no case here because ConnectToInet lets that status
  // pass and does not ask for its text. The results are literals, so the caller frees nothing.
  switch (status) {
    case CONNMGR_STATUS_DISCONNECTED:
      return u"The connection has been disconnected";
    case CONNMGR_STATUS_CONNECTIONFAILED:
      return u"The connection failed and cannot be reestablished";
    case CONNMGR_STATUS_CONNECTIONCANCELED:
      return u"The user aborted the connection";
    case CONNMGR_STATUS_WAITINGFORPATH:
      return u"A path to the destination exists but is not presently available";
    case CONNMGR_STATUS_WAITINGFORPHONE:
      return u"Connection cannot be made while call in progress";
    case CONNMGR_STATUS_WAITINGCONNECTION:
      return u"The device is attempting to connect";
    case CONNMGR_STATUS_WAITINGFORRESOURCE:
      return u"Another client is using resources that this connection requires";
    case CONNMGR_STATUS_WAITINGDISCONNECTION:
      return u"The connection is being brought down";
    case CONNMGR_STATUS_WAITINGCONNECTIONABORT:
      return u"The device is aborting the connection attempt";
    default:
      return u"The connection attempt failed";
  }
}

// The system's text for a code, without its line end; empty when it has none.
CString SystemText(DWORD code) {
  CString text;
  LPTSTR system = GetSystemErrorText(code);
  if (system != nullptr) {
    // The system's buffer is ours to free, so the text is copied into the CString before
    // LocalFree.
    text = system;
    LocalFree(system);
  }
  text.TrimRight(u"\r\n");
  return text;
}

// The request body: the request file's bytes, mapped for the send.
class RequestBody {
 public:
  // Released in the reverse order of opening. Each member starts at its own "none" value, so this
  // also cleans up after an Open that stopped halfway.
  ~RequestBody() {
    if (m_view != nullptr) UnmapViewOfFile(m_view);
    if (m_mapping != nullptr) CloseHandle(m_mapping);
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  }
  // FALSE with the system's error when the file cannot be read.
  BOOL Open(LPCTSTR path) {
    // Sharing for reading only keeps other programs from opening the file for writing while its
    // bytes are being sent.
    m_file = CreateFileForMapping(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return FALSE;
    m_size = GetFileSize(m_file, nullptr);
    if (m_size == INVALID_FILE_SIZE) return FALSE;
    // An empty file cannot be mapped, so this is decided before CreateFileMapping; Data() then
    // gives null and Size() 0.
    if (m_size == 0) return TRUE;  // no body
    m_mapping = CreateFileMapping(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (m_mapping == nullptr) return FALSE;
    m_view = MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0);
    return m_view != nullptr;
  }
  LPCVOID Data() const { return m_view; }
  // The size counts only once the view exists, so a length is not handed out without the bytes
  // behind it. Without a request file Submit likewise sends null and 0.
  DWORD Size() const { return m_view != nullptr ? m_size : 0; }

 private:
  HANDLE m_file = INVALID_HANDLE_VALUE;
  HANDLE m_mapping = nullptr;
  LPVOID m_view = nullptr;
  DWORD m_size = 0;
};

}  // namespace

CFormSubmitter::CFormSubmitter() : m_pContext(std::make_unique<InetRequestContext>()) {
  // WinINet carries the context as a plain number; this back pointer is how the static callback
  // finds its object. The context must outlive the handles, which the destructor ensures by
  // closing them before the members are destroyed.
  m_pContext->pSubmitter = this;
}

CFormSubmitter::~CFormSubmitter() {
  // The owner is going away: no progress goes to it while the handles close.
  SetStatusCallback(nullptr, nullptr);
  // Connection and request took over the session's callback when they were created, and clearing
  // it on the session does not reach them, so it is cleared on each handle.
  for (HINTERNET handle : {m_hRequest, m_hConnection, m_hSession}) {
    if (handle != nullptr) InternetSetStatusCallback(handle, nullptr);
  }
  CloseRequest();
  CloseConnection();
  if (m_bCloseSession) CloseSession();
}

std::unique_ptr<CIHttpTransport> CFormSubmitter::CreateTransport(LPCTSTR host, LPCTSTR scriptPath) {
  auto transport = std::make_unique<CFormSubmitter>();
  transport->SetHost(host);
  transport->SetScriptName(scriptPath);
  return transport;
}

// Gives 1 only when the whole body was read and the status is an accepted one. On a refused status
// the response file, cookies and headers have already been taken over, so the caller can still
// look at them.
BOOL CFormSubmitter::Submit(LPCTSTR requestFile) {
  CLog* log = GetLog();
  log->Enter(u"Submit()");
  // Every return after Enter goes through this, so the log's Enter and Leave stay paired.
  auto leave = [log](BOOL result) {
    log->Leave(u"Submit() = %i", result);
    return result;
  };
  ReportProgress(IDS_INET_SUBMITTING);
  log->Write(u"Method: `%s`, port: %d, secure: %i, Multipart: %d, action: `%s`", m_strMethod.GetString(),
             static_cast<int>(m_nPort), m_bSecure, m_bMultipart, m_strScriptName.GetString());
  for (int i = 0; i < GetCookieCount(); ++i) log->Write(u"Cookie: `%s`", RedactCookie(GetCookie(i)).GetString());

  ReportProgress(IDS_INET_OPENING_CONNECTION);
  if (!OpenConnection()) {
    log->Error(u"Error opening Internet connection");
    log->Error(u"%s", m_strLastError.GetString());
    log->Error(u"Error submitting form.");
    return leave(0);
  }
  ReportProgress(IDS_INET_OPENING_REQUEST);
  if (!OpenRequest()) {
    log->Error(u"Error submitting form.");
    return leave(0);
  }

  // The body lives until Submit returns, so the mapped view is valid for the whole of SendRequest.
  RequestBody body;
  if (requestFile != nullptr && !body.Open(requestFile)) {
    // The code is read before anything else is called, since later system calls may overwrite it.
    DWORD error = GetLastError();
    SetLastErrorInfo(error, SystemText(error));
    log->Error(u"Unable to read the request file `%s`: %i", requestFile, static_cast<int>(error));
    return leave(0);
  }

  CString headers = GetContentTypeHeader();
  // Each kept cookie gets a header line of its own, with the separator put before it. With no
  // content type and the cookies a=1 and b=2 the text is "Cookie: a=1", a line end, "Cookie: b=2",
  // with no line end after the last.
  for (int i = 0; i < GetCookieCount(); ++i) {
    if (!headers.IsEmpty()) headers += u"\r\n";
    headers += u"Cookie: ";
    headers += GetCookie(i);
  }
  // The proxy gets the credentials with the first send, without having to ask for them;
  // SetProxyOptions has also given them to the connection.
  if (!m_strProxyUser.IsEmpty()) {
    headers += u"\r\nProxy-Authorization: Basic ";
    headers += GetProxyAuthorization();
  }
  log->Write(u"Additional headers are: `%s`", RedactHeaders(headers).GetString());

  ReportProgress(IDS_INET_POSTING);
  if (!SendRequest(headers, body.Data(), body.Size())) {
    log->Error(u"Error posting request.");
    log->Error(u"Error submitting form.");
    return leave(0);
  }
  if (!ReadResponse()) {
    log->Error(u"Error reading response.");
    return leave(0);
  }

  // The cookies of a response that has any replace the ones before.
  DWORD index = 0;
  CString cookie = QueryInfoString(HTTP_QUERY_SET_COOKIE, &index);
  if (!cookie.IsEmpty()) {
    log->Write(u"Response contains a cookie: `%s`", RedactCookie(cookie).GetString());
    SetCookie(cookie);
    // QueryInfoString moves index on to the next header of the same name. The loop ends when index
    // is 0, when a query gives nothing, or after kCookieSlots further cookies, so a long answer
    // cannot keep it running.
    for (int taken = 0; index != 0 && taken < kCookieSlots; ++taken) {
      CString next = QueryInfoString(HTTP_QUERY_SET_COOKIE, &index);
      if (next.IsEmpty()) break;
      log->Write(u"Response contains another cookie: `%s`", RedactCookie(next).GetString());
      AddCookie(next);
    }
  }

  m_strResponseHeaders = GetRawHeaders();
  log->Write(u"Response headers are: `%s`", RedactHeaders(m_strResponseHeaders).GetString());
  log->Write(u"<response data written to `%s`>", m_strResponseFile.GetString());
  log->Write(u"Response received successfully.");

  // Checked after the body is read, so a server's error page is in the response file too.
  if (!IsResponseOK()) {
    LONG code = GetStatusCode();
    SetLastErrorInfo(static_cast<DWORD>(code), GetStatusText());
    log->Error(u"Server returned an error (Code: %d, message: `%s')", static_cast<int>(code),
               m_strLastError.GetString());
    return leave(0);
  }
  log->Write(u"Server returned no error.");
  log->Write(u"Form submitted successfully.");
  return leave(1);
}

// This is a fixed list, not the whole 2xx range: 204 or 206 makes Submit fail just as 404 does. A
// redirect answer that reaches this point counts as success.
BOOL CFormSubmitter::IsResponseOK() {
  switch (GetStatusCode()) {
    case 100:
    case 200:
    case 301:
    case 302:
    case 303:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CFormSubmitter::ConnectToInet() {
  CLog* log = GetLog();
  log->Enter(u"ConnectToInet()");
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.guidDestNet = IID_DestNetInternet;
  HANDLE connection = nullptr;
  DWORD status = 0;
  HRESULT hr = ConnMgrEstablishConnectionSync(&info, &connection, m_dwTimeout, &status);
  log->Write(u"ConnMgrEstablishConnectionSync() = 0x%.8x, status = 0x%.8x", static_cast<unsigned>(hr), status);
  BOOL result = 1;
  // A Connection Manager that knows no path is not taken as final: the session is opened anyway,
  // and the later calls show whether the server can be reached. Any other failure ends here.
  if (FAILED(hr) && status != CONNMGR_STATUS_NOPATHTODESTINATION) {
    SetLastErrorInfo(status, ConnectionStatusText(status));
    result = 0;
  } else if (m_hSession == nullptr) {
    m_bCloseSession = InternetCheckConnection(nullptr, 0, 0) ? 0 : 1;
    // The proxy settings come from the system's configuration. Without the asynchronous flag the
    // calls on this session's handles return only when they are done, which the straight sequence
    // in Submit relies on.
    m_hSession = InternetOpen(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (m_hSession == nullptr) {
      ExtractLastInternetError();
      result = 0;
    } else {
      // Set before any connection is opened, because handles created from the session inherit the
      // callback it has at that moment.
      InternetSetStatusCallback(m_hSession, &CFormSubmitter::InternetStatusCallback);
    }
  }
  log->Leave(u"ConnectToInet() = %i", result);
  return result;
}

BOOL CFormSubmitter::OpenConnection() {
  CLog* log = GetLog();
  // Each submit gets a new connection, while an existing session is reused; ConnectToInet runs
  // only when there is none.
  CloseConnection();
  BOOL result = 0;
  if (m_hSession != nullptr || ConnectToInet()) {
    // A secure transport uses the standard HTTPS port whatever m_nPort holds. OnRedirect makes the
    // same choice for its comparison, so the two must change together.
    INTERNET_PORT port = m_bSecure ? INTERNET_DEFAULT_HTTPS_PORT : m_nPort;
    log->Write(u"Opening internet connection to `%s' on port %i", m_strHost.GetString(), static_cast<int>(port));
    m_hConnection = InternetConnect(m_hSession, m_strHost, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0,
                                    reinterpret_cast<DWORD_PTR>(m_pContext.get()));
    if (m_hConnection == nullptr) {
      ExtractLastInternetError();
    } else if (SetProxyOptions()) {
      result = SetTimeouts(m_hConnection);
    }
  }
  log->Write(u"OpenConnection() = %i", result);
  return result;
}

BOOL CFormSubmitter::SetProxyOptions() {
  // No proxy user means nothing to set. It counts as success so that OpenConnection goes on to the
  // timeouts.
  if (m_strProxyUser.IsEmpty()) return TRUE;
  auto set = [this](DWORD option, const CString& value) {
    // For text options the length is in characters, and the ending zero is included here: a name
    // of 5 letters passes 6.
    return InternetSetOption(m_hConnection, option, const_cast<LPTSTR>(value.GetString()),
                             static_cast<DWORD>(value.GetLength() + 1));
  };
  if (!set(INTERNET_OPTION_PROXY_USERNAME, m_strProxyUser) || !set(INTERNET_OPTION_PROXY_PASSWORD, m_strProxyPassword)) {
    ExtractLastInternetError();
    return FALSE;
  }
  return TRUE;
}

BOOL CFormSubmitter::SetTimeouts(HINTERNET handle) {
  // Zero leaves the platform's own timeouts in place.
  if (m_dwTimeout == 0) return TRUE;
  DWORD timeout = m_dwTimeout;
  BOOL result = TRUE;
  for (DWORD option :
       {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT}) {
    // All three options get the same value. The first one refused ends the loop, so those after it
    // keep their old setting.
    result = InternetSetOption(handle, option, &timeout, sizeof timeout);
    if (!result) break;
  }
  return result;
}

BOOL CFormSubmitter::OpenRequest() {
  CLog* log = GetLog();
  // A request left from an earlier submit is closed first, so its handle is not lost when
  // m_hRequest is overwritten.
  CloseRequest();
  if (m_hConnection == nullptr) return 0;
  // Certificate checks stay on whatever the transport is asked.
  DWORD flags = INTERNET_FLAG_DONT_CACHE;
  if (m_bSecure) flags |= INTERNET_FLAG_SECURE;
  // Some proxy logins take several round trips over one connection, so it has to stay open between
  // them.
  if (!m_strProxyUser.IsEmpty()) flags |= INTERNET_FLAG_KEEP_CONNECTION;
  log->Write(u"Opening %s%s request to %s (host: %s)...", m_bSecure ? u"secure " : u"", m_strMethod.GetString(),
             m_strScriptName.GetString(), m_strHost.GetString());
  // The list must end with a null pointer. Without any list, servers commonly assume that the
  // client takes only text.
  LPCTSTR accept[] = {u"*/*", nullptr};
  m_hRequest = HttpOpenRequest(m_hConnection, m_strMethod, m_strScriptName, nullptr, nullptr, accept, flags,
                               reinterpret_cast<DWORD_PTR>(m_pContext.get()));
  BOOL result = 0;
  if (m_hRequest == nullptr) {
    ExtractLastInternetError();
  } else {
    result = SetTimeouts(m_hRequest);
  }
  log->Write(u"OpenRequest() = %i", result);
  return result;
}

BOOL CFormSubmitter::SendRequest(LPCTSTR headers, LPCVOID body, DWORD length) {
  if (m_hRequest == nullptr) return 0;
  // A length of -1 asks for the body to be measured as zero-ended text, so "abc" sends 3 bytes.
  // Binary data needs its real size, as Submit passes, because measuring stops at the first zero
  // byte.
  if (length == static_cast<DWORD>(-1) && body != nullptr) length = static_cast<DWORD>(strlen(static_cast<const char*>(body)));
  // HttpSendRequest takes the length of the headers in characters, not in bytes.
  DWORD headersLength = headers != nullptr ? static_cast<DWORD>(std::char_traits<char16_t>::length(headers)) : 0;
  // A certificate the checks refuse, or a redirect from HTTPS to HTTP, fails
  // the send: nothing is retried with the checks off or counted as success.
  BOOL result = HttpSendRequest(m_hRequest, headers, headersLength, const_cast<LPVOID>(body), length);
  if (!result) ExtractLastInternetError();
  GetLog()->Write(u"SendRequest() = %i", result);
  return result;
}

HANDLE CFormSubmitter::CreateResponseFile() {
  // A name whose file has gone is not made again: a fresh owner-only file is
  // taken instead, so no one else can have put anything at that path.
  if (m_strResponseFile.IsEmpty() || GetFileAttributes(m_strResponseFile) == INVALID_FILE_ATTRIBUTES)
    m_strResponseFile = CreateTempFileName();
  // CREATE_ALWAYS empties an existing file, so a shorter answer leaves no tail of the one before.
  // Others may read the file while it is being filled.
  HANDLE file = m_strResponseFile.IsEmpty()
                    ? INVALID_HANDLE_VALUE
                    : CreateFile(m_strResponseFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Without a name CreateFile was not called, and GetLastError would report something unrelated,
    // hence the fixed code.
    DWORD error = m_strResponseFile.IsEmpty() ? ERROR_PATH_NOT_FOUND : GetLastError();
    SetLastErrorInfo(error, SystemText(error));
  }
  GetLog()->Write(u"CreateResponseFile() = 0x%.8x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(file)));
  return file;
}

BOOL CFormSubmitter::ReadResponse() {
  if (m_hRequest == nullptr) return 0;
  CLog* log = GetLog();
  log->Write(u"Response content type is `%s`", GetContentType().GetString());
  HANDLE file = CreateResponseFile();
  // Starts from whether the file could be made, so an answer with an empty body, which ends the
  // loop on its first pass, is still a success.
  BOOL result = file != INVALID_HANDLE_VALUE;
  DWORD total = 0;
  std::vector<BYTE> buffer;
  while (true) {
    DWORD available = 0;
    // A body that breaks off fails here: the answer is incomplete.
    if (!InternetQueryDataAvailable(m_hRequest, &available, 0, 0)) {
      ExtractLastInternetError();
      result = FALSE;
      break;
    }
    if (available == 0) break;
    // One piece is at most kReadPiece: with 10,000 bytes available the buffer is 10,000, with
    // 200,000 it is 65,536 and the next passes fetch the rest.
    buffer.resize(std::min(available, kReadPiece));
    DWORD read = 0;
    if (!InternetReadFile(m_hRequest, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
      ExtractLastInternetError();
      result = FALSE;
      break;
    }
    if (read == 0) break;
    total += read;
    result = TRUE;
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      // A write that takes fewer bytes than asked is a failure too. It may leave no error code,
      // and then ERROR_DISK_FULL is reported.
      if (!WriteFile(file, buffer.data(), read, &written, nullptr) || written != read) {
        DWORD error = GetLastError() != 0 ? GetLastError() : ERROR_DISK_FULL;
        SetLastErrorInfo(error, SystemText(error));
        result = FALSE;
        break;
      }
    }
  }
  // Reached from every exit of the loop. After a failure the file keeps the part written so far.
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  log->Write(u"%d bytes read.", static_cast<int>(total));
  log->Write(u"ReadResponse() = %i", result);
  return result;
}

// Must run right after the failing call, since it starts from GetLastError. The text comes from
// WinINet's message or else the system's, then the server's last response, then the socket error,
// and at last a fixed sentence.
void CFormSubmitter::ExtractLastInternetError() {
  DWORD code = GetLastError();
  CString text;
  TCHAR buffer[kMessageBufferSize] = {};
  // ERROR_INTERNET_EXTENDED_ERROR only says that the details are in the last response information,
  // which is read below, so no text is looked up for it.
  if (code != 0 && code != ERROR_INTERNET_EXTENDED_ERROR) {
    if (FormatInternetMessage(code, buffer, kMessageBufferSize) > 0) {
      text = buffer;
    } else {
      text = SystemText(code);
    }
    // This code means that a message lookup found nothing. Its text would describe the lookup, not
    // the transfer, so it is dropped and the later sources get their turn.
    if (code == ERROR_MR_MID_NOT_FOUND) text.Empty();
  }
  // The transfer's own account says what exactly went wrong.
  DWORD responseError = 0;
  // Goes in as the buffer's capacity and comes back as the length of the text.
  DWORD length = kMessageBufferSize;
  if (InternetGetLastResponseInfo(&responseError, buffer, &length) && length > 0) {
    // "Timed out" with the account "reset" becomes "Timed out (reset)"; with no text so far the
    // account stands alone.
    text = text.IsEmpty() ? CString(buffer) : text + u" (" + buffer + u")";
  }
  if (text.IsEmpty() && m_hSession != nullptr) {
    DWORD socketError = 0;
    DWORD size = sizeof socketError;
    if (InternetQueryOption(m_hSession, INTERNET_OPTION_EXTENDED_ERROR, &socketError, &size) && socketError != 0) {
      GetLog()->Write(u"InternetQueryOption() returned %i", static_cast<int>(socketError));
      text = FormatWinsockMessage(socketError, buffer, kMessageBufferSize) > 0 ? CString(buffer)
                                                                               : SystemText(socketError);
      if (code == ERROR_MR_MID_NOT_FOUND) text.Empty();
    }
  }
  if (text.IsEmpty()) text = u"Unable to connect to internet.";
  // The code stays the one read at the start, even when the text came from the socket error or the
  // fixed sentence.
  SetLastErrorInfo(code, text);
}

CString CFormSubmitter::GetProxyAuthorization() const {
  std::string credentials = platform::Utf16ToUtf8((m_strProxyUser + u":" + m_strProxyPassword).view());
  DWORD length = 0;
  auto* bytes = reinterpret_cast<const BYTE*>(credentials.data());
  // The first call has no buffer and only yields the length needed; the second one fills the
  // string. The credentials u:p are 3 bytes and become "dTpw".
  Base64Encode(bytes, static_cast<DWORD>(credentials.size()), nullptr, &length, TRUE);
  std::u16string encoded(length, u'\0');
  Base64Encode(bytes, static_cast<DWORD>(credentials.size()), encoded.data(), &length, TRUE);
  // Cuts the string at its first zero, in case the reported length has room for more than the
  // text.
  encoded.resize(std::char_traits<char16_t>::length(encoded.c_str()));
  return CString(encoded);
}

void CFormSubmitter::CloseRequest() {
  if (m_hRequest == nullptr) return;
  InternetCloseHandle(m_hRequest);
  // Null is the sign for "no request" that the sending, reading and query methods test, and it
  // makes a second close do nothing.
  m_hRequest = nullptr;
}

void CFormSubmitter::CloseConnection() {
  CloseRequest();
  if (m_hConnection == nullptr) return;
  InternetCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}

void CFormSubmitter::CloseSession() {
  CloseConnection();
  if (m_hSession == nullptr) return;
  // Cleared first, so closing the session itself reports no progress. With m_hSession null the
  // next OpenConnection connects anew.
  InternetSetStatusCallback(m_hSession, nullptr);
  InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
}

CString CFormSubmitter::QueryInfoString(DWORD level, DWORD* index) {
  if (m_hRequest == nullptr) return CString();
  DWORD start = index != nullptr ? *index : 0;
  DWORD length = 0;
  // The size query works on a copy, because HttpQueryInfo may move the index it is given and the
  // second call must start at the same header.
  DWORD probe = start;
  // Being told that the buffer is too small is the one good outcome here. Anything else, such as a
  // header that is not there, gives an empty string.
  if (HttpQueryInfo(m_hRequest, level, nullptr, &length, &probe) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return CString();
  // Lengths are in bytes. For "a=1" the first call asks for 8, ending zero included, so the buffer
  // gets 8 / 2 + 1 = 5 characters; the second call reports 6 without the zero, and the text is cut
  // to 3.
  std::u16string text(length / sizeof(TCHAR) + 1, u'\0');
  DWORD next = start;
  length = static_cast<DWORD>(text.size() * sizeof(TCHAR));
  if (!HttpQueryInfo(m_hRequest, level, text.data(), &length, &next)) return CString();
  text.resize(length / sizeof(TCHAR));
  // The caller's index moves only after a successful read.
  if (index != nullptr) *index = next;
  return CString(text);
}

// -1 stands for no request, or for a header that is missing or not a number; WinINet does the
// conversion.
LONG CFormSubmitter::QueryInfoNumber(DWORD level) {
  if (m_hRequest == nullptr) return -1;
  DWORD value = 0;
  DWORD length = sizeof value;
  if (!HttpQueryInfo(m_hRequest, level | HTTP_QUERY_FLAG_NUMBER, &value, &length, nullptr)) return -1;
  return static_cast<LONG>(value);
}

// The return value alone tells whether the URL could be parsed; the scheme is filled in either
// way, as https or else http.
BOOL CFormSubmitter::ParseURL(LPCTSTR url, CString* scheme, CString* user, CString* password, CString* host,
                              CString* object, INTERNET_PORT* port) {
  DWORD service = 0;
  BOOL parsed = AfxParseURLEx(url, service, *host, *object, *port, *user, *password);
  *scheme = service == AFX_INET_SERVICE_HTTPS ? u"https" : u"http";
  return parsed;
}

void CFormSubmitter::InternetStatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* request = reinterpret_cast<InetRequestContext*>(context);
  // The session is opened without a context, so calls about the session itself arrive with 0 and
  // are passed over.
  if (request == nullptr || request->pSubmitter == nullptr) return;
  CFormSubmitter* submitter = request->pSubmitter;
  switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
      submitter->ReportProgress(IDS_INET_RESOLVING_NAME);
      break;
    case INTERNET_STATUS_NAME_RESOLVED:
      submitter->ReportProgress(IDS_INET_NAME_RESOLVED);
      break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
      submitter->ReportProgress(IDS_INET_CONNECTING);
      break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
      submitter->ReportProgress(IDS_INET_CONNECTED);
      break;
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
      submitter->ReportProgress(IDS_INET_TRANSFERRING);
      break;
    case INTERNET_STATUS_RECEIVING_RESPONSE:
      submitter->ReportProgress(IDS_INET_WAITING);
      break;
    case INTERNET_STATUS_CLOSING_CONNECTION:
      submitter->ReportProgress(IDS_INET_CLOSING_CONNECTION);
      break;
    case INTERNET_STATUS_CONNECTION_CLOSED:
      submitter->ReportProgress(IDS_INET_CONNECTION_CLOSED);
      break;
    case INTERNET_STATUS_REQUEST_COMPLETE:
      submitter->ReportProgress(IDS_INET_REQUEST_COMPLETE);
      request->bCompleted = TRUE;
      // The result is copied because info belongs to WinINet and is valid only during this call;
      // the length check keeps the read inside it.
      if (info != nullptr && length >= sizeof(INTERNET_ASYNC_RESULT)) {
        const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
        request->dwAsyncResult = result->dwResult;
        request->dwAsyncError = result->dwError;
      }
      break;
    case INTERNET_STATUS_REDIRECT:
      submitter->ReportProgress(IDS_INET_REDIRECTING);
      if (info != nullptr) submitter->OnRedirect(static_cast<LPCTSTR>(info));
      break;
    default:
      break;
  }
}

// Has no say in the redirect under way. It only decides whether the next OpenRequest starts at the
// new path.
void CFormSubmitter::OnRedirect(LPCTSTR url) {
  CString scheme, user, password, host, object;
  INTERNET_PORT port = 0;
  ParseURL(url, &scheme, &user, &password, &host, &object, &port);
  // The split is for the log alone: "/a.php?x=1" is shown as "/a.php" and "x=1".
  int query = object.Find(u'?');
  GetLog()->Write(u"protocol: `%s`, userName: `%s`, password: `%s`, host: `%s`, scriptName: `%s`, queryString: `%s`, port: %d",
                  scheme.GetString(), user.GetString(), password.IsEmpty() ? u"" : u"(hidden)", host.GetString(),
                  (query >= 0 ? object.Left(query) : object).GetString(),
                  (query >= 0 ? object.Mid(query + 1) : CString()).GetString(), static_cast<int>(port));
  // Only a move within the same site is remembered for the next requests
  // (the platform follows no other).
  bool secure = scheme.CompareNoCase(u"https") == 0;
  INTERNET_PORT current = m_bSecure ? INTERNET_DEFAULT_HTTPS_PORT : m_nPort;
  // Host, scheme and port must all match. On a plain transport with port 80, a move to port 8080
  // of the same host is not remembered, nor is one to https.
  if (host.CompareNoCase(m_strHost) != 0 || secure != (m_bSecure != 0) || port != current) {
    GetLog()->Write(u"The redirect leaves the server; it is not remembered.");
    return;
  }
  // The query string is kept as part of the script name. An empty path leaves the old name in
  // place.
  if (!object.IsEmpty()) m_strScriptName = object;
}

CString CFormSubmitter::RedactCookie(LPCTSTR cookie) {
  CString text = cookie;
  // Everything after the first equals sign goes, attributes included: "sid=abc; path=/" becomes
  // "sid=(hidden)". Without an equals sign nothing of the text is shown.
  int equals = text.Find(u'=');
  return equals >= 0 ? text.Left(equals + 1) + u"(hidden)" : CString(u"(hidden)");
}

CString CFormSubmitter::RedactHeaders(LPCTSTR headers) {
  CString text = headers;
  CString out;
  int start = 0;
  while (start < text.GetLength()) {
    int end = text.Find(u"\r\n", start);
    // The last line may have no line end; it then runs to the end of the text.
    if (end < 0) end = text.GetLength();
    CString line = text.Mid(start, end - start);
    int colon = line.Find(u':');
    CString name = colon > 0 ? line.Left(colon) : CString();
    // Header names are compared without regard to case, as HTTP defines them. A cookie line keeps
    // the cookie's name, while an authorization line below loses its whole value.
    if (name.CompareNoCase(u"Cookie") == 0 || name.CompareNoCase(u"Set-Cookie") == 0) {
      line = name + u": " + RedactCookie(line.Mid(colon + 1).Trim());
    } else if (name.CompareNoCase(u"Authorization") == 0 || name.CompareNoCase(u"Proxy-Authorization") == 0) {
      line = name + u": (hidden)";
    }
    out += line;
    // A line end is put back only where one was found, so the masked text keeps the layout of the
    // original.
    if (end < text.GetLength()) out += u"\r\n";
    // Steps over the two characters of the line end; after a last line without one, start lies
    // past the end and the loop stops.
    start = end + 2;
  }
  return out;
}
