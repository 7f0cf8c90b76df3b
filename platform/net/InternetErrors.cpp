/*
 * Turns libcurl results and host errno values into Windows network error codes, gives those codes
 * an English wording, and keeps a record of the last failure for each thread. SetInternetError
 * writes that record together with the thread's last error. LastResponseInfo and LastSocketError
 * read it back on the same thread until ClearInternetError empties it or the next failure replaces
 * it. The two Format functions do not touch the record: they search a fixed table for the code and
 * copy its text into the caller's buffer.
 */
#include "platform/net/InternetErrors.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/net/WinInet.h"
#include "platform/system/ErrorText.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstring>

namespace platform::net {

namespace {

// The text must be a null-terminated literal, since CopyMessage measures it by its terminator and
// copies the terminator along.
struct MessageEntry {
  DWORD code;
  const char16_t* text;
};

// Our own wording of the codes this layer reports.
constexpr MessageEntry kInternetMessages[] = {
    {ERROR_INTERNET_OUT_OF_HANDLES, u"No more network handles could be made."},
    {ERROR_INTERNET_TIMEOUT, u"The server did not answer in time."},
    {ERROR_INTERNET_EXTENDED_ERROR, u"The server reported an error."},
    {ERROR_INTERNET_INTERNAL_ERROR, u"An internal error occurred in the network layer."},
    {ERROR_INTERNET_INVALID_URL, u"The address of the server is not valid."},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, u"The address names a protocol that is not supported."},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, u"The server name could not be resolved."},
    {ERROR_INTERNET_INVALID_OPTION, u"The network option is not known."},
    {ERROR_INTERNET_BAD_OPTION_LENGTH, u"The length of the network option is wrong."},
    {ERROR_INTERNET_OPTION_NOT_SETTABLE, u"The network option cannot be set."},
    {ERROR_INTERNET_OPERATION_CANCELLED, u"The request was cancelled."},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, u"The network handle is of the wrong kind for this call."},
    {ERROR_INTERNET_INCORRECT_HANDLE_STATE, u"The network request is not in a state for this call."},
    {ERROR_INTERNET_CANNOT_CONNECT, u"A connection with the server could not be made."},
    {ERROR_INTERNET_CONNECTION_ABORTED, u"The connection with the server ended before the answer was complete."},
    {ERROR_INTERNET_CONNECTION_RESET, u"The connection with the server was reset."},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, u"The server's certificate has expired or is not yet valid."},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, u"The server's certificate was issued for another host name."},
    {ERROR_INTERNET_INVALID_CA, u"The server's certificate was not issued by a trusted authority."},
    {ERROR_HTTP_HEADER_NOT_FOUND, u"The requested header was not found."},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, u"The server's answer could not be understood."},
    {ERROR_HTTP_INVALID_HEADER, u"A request header is not valid."},
    {ERROR_HTTP_REDIRECT_FAILED, u"The server redirected the request elsewhere; the redirect was not followed."},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, u"A secure connection with the server could not be set up."},
    {ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR,
     u"The server redirected a secure request to an insecure address; the redirect was not followed."},
    {ERROR_INTERNET_SEC_INVALID_CERT, u"The server's certificate is not valid."},
    {ERROR_INTERNET_SEC_CERT_REVOKED, u"The server's certificate has been revoked."},
};

// Winsock's own numbers, because callers compare against those and not against the host's errno
// values, which differ from one system to the next.
constexpr DWORD WSAEACCES = 10013;
constexpr DWORD WSAENETDOWN = 10050;
constexpr DWORD WSAENETUNREACH = 10051;
constexpr DWORD WSAECONNABORTED = 10053;
constexpr DWORD WSAECONNRESET = 10054;
constexpr DWORD WSAETIMEDOUT = 10060;
constexpr DWORD WSAECONNREFUSED = 10061;
constexpr DWORD WSAEHOSTUNREACH = 10065;

// Holds an entry for each non-zero code SocketErrorFromErrno can return. A code added there needs
// a line here too, or FormatWinsockMessage fails for it.
constexpr MessageEntry kSocketMessages[] = {
    {WSAEACCES, u"The connection was refused by the system's rules."},
    {WSAENETDOWN, u"The network is down."},
    {WSAENETUNREACH, u"The network cannot be reached."},
    {WSAECONNABORTED, u"The connection was ended on this side."},
    {WSAECONNRESET, u"The connection was reset by the server."},
    {WSAETIMEDOUT, u"The server did not answer the connection attempt in time."},
    {WSAECONNREFUSED, u"The server refused the connection."},
    {WSAEHOSTUNREACH, u"The server cannot be reached."},
};

// Searches the table in order and copies the text of the first match. The size counts UTF-16 units
// including the terminator, while the result leaves the terminator out. 0 means failure, with the
// reason in the thread's last error.
template <size_t N>
DWORD CopyMessage(const MessageEntry (&table)[N], DWORD code, LPTSTR buffer, DWORD size) {
  for (const MessageEntry& entry : table) {
    if (entry.code != code) continue;
    size_t length = std::char_traits<char16_t>::length(entry.text);
    // A size equal to the length is refused because the terminator needs a place too: "The network
    // is down." has 20 characters, so 21 is the smallest size that works. Nothing is written when
    // the buffer is too small.
    if (buffer == nullptr || size <= length) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::char_traits<char16_t>::copy(buffer, entry.text, length + 1);
    return static_cast<DWORD>(length);
  }
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}

struct ThreadAccount {
  std::u16string detail;
  DWORD socketError = 0;
};

// The record is made on a thread's first call and lives until that thread ends, so a failure on
// one thread is not seen by another and no lock is needed.
ThreadAccount& Account() {
  thread_local ThreadAccount account;
  return account;
}

}  // namespace

// The verify result counts only for CURLE_PEER_FAILED_VERIFICATION; with other results it is
// ignored. A libcurl code without a case of its own becomes ERROR_INTERNET_INTERNAL_ERROR.
DWORD InternetErrorFromCurl(int curlCode, long verifyResult) {
  switch (curlCode) {
    case CURLE_OK:
      return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
      switch (verifyResult) {
        // The chain passed (or its result was never recorded, which happens
        // when the library's own host-name check fails first).
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
          return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
          return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        case X509_V_ERR_CERT_REVOKED:
          return ERROR_INTERNET_SEC_CERT_REVOKED;
        // Whatever is neither a name, a date nor a revocation problem counts as a missing chain of
        // trust, for example a self-signed certificate or an issuer that cannot be found.
        default:
          return ERROR_INTERNET_INVALID_CA;
      }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    // Both directions give the same code; what the socket itself reported has to come from
    // SocketErrorFromErrno.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return ERROR_INTERNET_CONNECTION_RESET;
    // The connection closed before the announced length of the body had arrived, which is why this
    // is kept apart from a reset.
    case CURLE_PARTIAL_FILE:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// 0 stands both for no error and for an errno without a counterpart here, so a 0 result does not
// prove that the socket worked.
DWORD SocketErrorFromErrno(long err) {
  switch (err) {
    case 0:
      return 0;
    case EACCES:
    case EPERM:
      return WSAEACCES;
    case ENETDOWN:
      return WSAENETDOWN;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
    // EPIPE comes from writing to a connection that is already closed, so it is reported like a
    // reset.
    case EPIPE:
      return WSAECONNRESET;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return 0;
  }
}

// Replaces the whole record, so leaving out the detail or the socket code wipes what an earlier
// failure left there. The last error is set at the end, after the text conversion, so that nothing
// done on the way can overwrite it.
void SetInternetError(DWORD error, const std::string& detail, DWORD socketError) {
  ThreadAccount& account = Account();
  account.detail = Utf8ToUtf16(detail);
  account.socketError = socketError;
  SetLastError(error);
}

// Empties the record only; the thread's last error keeps its value.
void ClearInternetError() {
  ThreadAccount& account = Account();
  account.detail.clear();
  account.socketError = 0;
}

// The reference points into the calling thread's record, so its text changes with the next
// SetInternetError or ClearInternetError on that thread. Copy it to keep it longer.
const std::u16string& LastResponseInfo() { return Account().detail; }

DWORD LastSocketError() { return Account().socketError; }

}  // namespace platform::net

DWORD FormatInternetMessage(DWORD code, LPTSTR buffer, DWORD size) {
  return platform::net::CopyMessage(platform::net::kInternetMessages, code, buffer, size);
}

DWORD FormatWinsockMessage(DWORD code, LPTSTR buffer, DWORD size) {
  return platform::net::CopyMessage(platform::net::kSocketMessages, code, buffer, size);
}
