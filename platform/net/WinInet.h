// The WinINet calls of the internet sync, over libcurl: sessions,
// connections and HTTP requests as handles, the status callback, options,
// header queries, the streamed response body, and the error texts.
//
// What this reproduces:
// - handles: InternetOpen gives a session, InternetConnect a connection to one
//   host and port under it, HttpOpenRequest a request under that. A handle
//   keeps the context value it was made with and the status callback its
//   parent had at that moment; closing a handle closes its children.
// - HttpSendRequest runs synchronously on the calling thread until the
//   response headers are in; the body is then read in pieces with
//   InternetQueryDataAvailable and InternetReadFile, so a large body never sits
//   in memory whole. Every request opens a connection of its own.
// - the status callback runs on the calling thread, between the steps of the
//   exchange, never from inside the transfer library: resolving and resolved,
//   connecting and connected, request sent, receiving and received,
//   redirecting, closing and closed.
// - header queries by level or name, with the occurrence index advancing to
//   the next value and to 0 after the last, and the usual two-call protocol
//   (no buffer: ERROR_INSUFFICIENT_BUFFER with the size needed in bytes).
// - the program's end (platform/gui/EndRequest.h) cancels every exchange:
//   a call waiting for the server returns at once, and every call that would
//   reach the server after it fails without doing so, both with
//   ERROR_INTERNET_OPERATION_CANCELLED.
// - errors as the last error of the thread (ERROR_INTERNET_*, ERROR_HTTP_*),
//   with texts from FormatInternetMessage; InternetGetLastResponseInfo gives
//   the transfer's own account of the last failure on this thread, and
//   INTERNET_OPTION_EXTENDED_ERROR the socket-level code behind it.
//
// What it deliberately does not:
// - TLS is always verified: the chain against the system's trust store, the
//   host name and the validity dates. The flags that would switch a check off
//   (INTERNET_FLAG_IGNORE_CERT_CN_INVALID, _DATE_INVALID) are refused with
//   ERROR_INVALID_PARAMETER. $VORBEL_CA_FILE may name a PEM file of further
//   trusted authorities (a test CA, a company CA); it adds, never replaces.
// - Redirects are followed only within the origin (same scheme, host and
//   port); a redirect from HTTPS to HTTP fails with
//   ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR and one to another origin with
//   ERROR_HTTP_REDIRECT_FAILED, so form data never goes where the caller did
//   not send it. 301, 302 and 303 continue with GET and no body; 307 and 308
//   repeat the method and body.
// - Headers named "Proxy-..." go to a proxy only, never to the server.
// - Only HTTP and HTTPS; HTTP/1.1 only.
//
// Proxy: INTERNET_OPEN_TYPE_PRECONFIG takes the host's proxy settings
// ($http_proxy, $https_proxy, $no_proxy); _DIRECT uses none; _PROXY the one
// named. $VORBEL_NET_CONNECT_TO lists "host:port:to-host:to-port" entries
// (comma-separated) that send connections for host:port to another address
// while names and certificates are still checked against host: how a
// developer points the program at a test server on a free port.
//
// Thread rules: handles may be made on any thread; one request is used by one
// thread at a time. The callback runs on the thread that called the function
// that reported the status.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

using HINTERNET = void*;
using INTERNET_PORT = WORD;

// (handle, context of the handle, status, status information, its length)
using INTERNET_STATUS_CALLBACK = void (*)(HINTERNET, DWORD_PTR, DWORD, LPVOID, DWORD);
#define INTERNET_INVALID_STATUS_CALLBACK ((INTERNET_STATUS_CALLBACK)(LONG_PTR)-1)

// InternetOpen access types.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

// InternetConnect.
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;

// HttpOpenRequest flags.
constexpr DWORD INTERNET_FLAG_DONT_CACHE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;

// Options.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
constexpr DWORD INTERNET_OPTION_EXTENDED_ERROR = 24;
constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;
constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;

// Status codes of the callback.
constexpr DWORD INTERNET_STATUS_RESOLVING_NAME = 10;
constexpr DWORD INTERNET_STATUS_NAME_RESOLVED = 11;
constexpr DWORD INTERNET_STATUS_CONNECTING_TO_SERVER = 20;
constexpr DWORD INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
constexpr DWORD INTERNET_STATUS_SENDING_REQUEST = 30;
constexpr DWORD INTERNET_STATUS_REQUEST_SENT = 31;
constexpr DWORD INTERNET_STATUS_RECEIVING_RESPONSE = 40;
constexpr DWORD INTERNET_STATUS_RESPONSE_RECEIVED = 41;
constexpr DWORD INTERNET_STATUS_CLOSING_CONNECTION = 50;
constexpr DWORD INTERNET_STATUS_CONNECTION_CLOSED = 51;
constexpr DWORD INTERNET_STATUS_HANDLE_CREATED = 60;
constexpr DWORD INTERNET_STATUS_HANDLE_CLOSING = 70;
constexpr DWORD INTERNET_STATUS_REQUEST_COMPLETE = 100;
constexpr DWORD INTERNET_STATUS_REDIRECT = 110;

// The information of INTERNET_STATUS_REQUEST_COMPLETE.
struct INTERNET_ASYNC_RESULT {
  DWORD_PTR dwResult;
  DWORD dwError;
};

// HttpQueryInfo levels and modifiers.
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_RAW_HEADERS = 21;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_LOCATION = 33;
constexpr DWORD HTTP_QUERY_SET_COOKIE = 43;
constexpr DWORD HTTP_QUERY_CUSTOM = 65535;  // the buffer holds the header name on input
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;
constexpr DWORD HTTP_QUERY_MODIFIER_FLAGS_MASK = 0xF0000000;
constexpr DWORD HTTP_QUERY_HEADER_MASK = 0x0000FFFF;

// Errors.
constexpr DWORD ERROR_INTERNET_OUT_OF_HANDLES = 12001;
// ERROR_INTERNET_TIMEOUT (12002), ERROR_INTERNET_NAME_NOT_RESOLVED (12007) and
// ERROR_INTERNET_CANNOT_CONNECT (12029) are in platform/base/HResult.h.
constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_BAD_OPTION_LENGTH = 12010;
constexpr DWORD ERROR_INTERNET_OPTION_NOT_SETTABLE = 12011;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR = 12168;
constexpr DWORD ERROR_INTERNET_SEC_INVALID_CERT = 12169;
constexpr DWORD ERROR_INTERNET_SEC_CERT_REVOKED = 12170;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;

// TRUE when a connection to the URL's server can be made; with no URL, when
// this process already holds a connection to some server (never: every
// request has its own, closed with it), so it answers FALSE with
// ERROR_NOT_CONNECTED.
BOOL InternetCheckConnection(LPCTSTR url, DWORD flags, DWORD reserved);

// A session, or null. `flags` must be 0 (synchronous).
HINTERNET InternetOpen(LPCTSTR agent, DWORD access_type, LPCTSTR proxy, LPCTSTR proxy_bypass, DWORD flags);
// Installs the callback on the handle; answers the previous one
// (INTERNET_INVALID_STATUS_CALLBACK for a bad handle). Null removes it.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback);
// A connection under the session, or null. Port 0 takes 80 or, for a secure
// request, 443. User name and password are not supported (must be null).
HINTERNET InternetConnect(HINTERNET session, LPCTSTR server, INTERNET_PORT port, LPCTSTR user, LPCTSTR password,
                          DWORD service, DWORD flags, DWORD_PTR context);
// The time-outs (milliseconds, a DWORD) on any handle, inherited by handles
// made under it later; the proxy credentials (a string of `length`
// characters, or up to its zero) on a connection or request.
BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
// The time-outs, and INTERNET_OPTION_EXTENDED_ERROR (the socket error code of
// this thread's last failure; 0 when there was none).
BOOL InternetQueryOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD length);

// A request under the connection, or null. A null verb is "GET"; the version
// must be null or "HTTP/1.1"; accept types is a null-ended list of media types.
HINTERNET HttpOpenRequest(HINTERNET connection, LPCTSTR verb, LPCTSTR object, LPCTSTR version, LPCTSTR referrer,
                          LPCTSTR* accept_types, DWORD flags, DWORD_PTR context);
// Sends the request with the extra headers (CR LF separated; a length of
// (DWORD)-1 reads up to the zero) and the body, and waits for the response
// headers. The body must stay valid until the request is closed.
BOOL HttpSendRequest(HINTERNET request, LPCTSTR headers, DWORD headers_length, LPVOID optional,
                     DWORD optional_length);
// A response header by level (with HTTP_QUERY_FLAG_NUMBER: a DWORD). `index`
// (may be null) names the occurrence and advances; after the last it is 0.
BOOL HttpQueryInfo(HINTERNET request, DWORD info_level, LPVOID buffer, LPDWORD buffer_length, LPDWORD index);
// The number of body bytes that can be read now, waiting for some to arrive;
// 0 at the end. FALSE when the transfer failed (a truncated body, a time-out).
BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD bytes_available, DWORD flags, DWORD_PTR context);
// Reads up to `to_read` bytes; *read 0 at the end of the body.
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD to_read, LPDWORD read);
// The text of this thread's last failure as the transfer told it; *error 0.
// The size is in characters; too small: ERROR_INSUFFICIENT_BUFFER with the
// size needed.
BOOL InternetGetLastResponseInfo(LPDWORD error, LPTSTR buffer, LPDWORD buffer_length);
BOOL InternetCloseHandle(HINTERNET handle);

// FormatMessage on the message tables of the network libraries: the text of
// an ERROR_INTERNET_* / ERROR_HTTP_* code, and of a socket error code.
// Characters written without the zero; 0 with ERROR_MR_MID_NOT_FOUND (317)
// when the table has no text for the code.
DWORD FormatInternetMessage(DWORD code, LPTSTR buffer, DWORD size);
DWORD FormatWinsockMessage(DWORD code, LPTSTR buffer, DWORD size);

#define InternetCheckConnectionW InternetCheckConnection
#define InternetOpenW InternetOpen
#define InternetSetStatusCallbackW InternetSetStatusCallback
#define InternetConnectW InternetConnect
#define InternetSetOptionW InternetSetOption
#define InternetQueryOptionW InternetQueryOption
#define HttpOpenRequestW HttpOpenRequest
#define HttpSendRequestW HttpSendRequest
#define HttpQueryInfoW HttpQueryInfo
#define InternetGetLastResponseInfoW InternetGetLastResponseInfo
