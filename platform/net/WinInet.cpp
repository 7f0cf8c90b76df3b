/*
 * Provides the WinInet calls on top of HttpTransfer. Sessions, connections and requests are
 * objects in one handle table, each holding its parent, and opening them only stores settings.
 * HttpSendRequest gathers the settings from all three levels, runs the exchange, follows redirects
 * within the same origin and leaves the final transfer in the request. The query and read calls
 * work on that transfer and fail with ERROR_INTERNET_INCORRECT_HANDLE_STATE until there is one.
 * Closing a handle also closes those below it.
 */
#include "platform/net/WinInet.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/InternetErrors.h"
#include "platform/net/UrlParse.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

using platform::net::ClearInternetError;
using platform::net::HttpTransfer;
using platform::net::HttpTransferRequest;
using platform::net::SetInternetError;

namespace {

// Ten redirects are followed, so one call sends at most eleven requests; a redirect in the
// eleventh answer is an error.
constexpr int kMaxRedirects = 10;

enum class Kind { Session, Connection, Request };

// Ownership runs upwards: a child holds its parent by shared_ptr, while the parent knows its
// children only as handle values. This avoids a reference cycle and keeps a connection and its
// session alive as long as a request needs them.
struct InternetObject {
  explicit InternetObject(Kind k) : kind(k) {}
  virtual ~InternetObject() = default;

  // Set by the derived type's constructor and relied on by Lookup for its cast, so a new type
  // needs a kind of its own.
  Kind kind;
  // Null until HandleTable::Add assigns it.
  HINTERNET handle = nullptr;
  DWORD_PTR context = 0;
  // Copied from the parent when the object is opened; later changes to the parent's callback do
  // not reach it.
  INTERNET_STATUS_CALLBACK callback = nullptr;
  std::shared_ptr<InternetObject> parent;
  std::vector<HINTERNET> children;
  // 0: as the parent.
  DWORD connectTimeout = 0;
  DWORD sendTimeout = 0;
  DWORD receiveTimeout = 0;
  std::u16string proxyUser;
  std::u16string proxyPassword;

  void Notify(DWORD status, const void* info, DWORD length) {
    // The local copy makes sure that the pointer tested is the pointer called, even if the member
    // is changed meanwhile.
    INTERNET_STATUS_CALLBACK cb = callback;
    if (cb != nullptr && cb != INTERNET_INVALID_STATUS_CALLBACK)
      cb(handle, context, status, const_cast<void*>(info), length);
  }
};

struct Session : InternetObject {
  Session() : InternetObject(Kind::Session) {}
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
  std::string proxyBypass;
};

struct Connection : InternetObject {
  Connection() : InternetObject(Kind::Connection) {}
  std::string host;
  // INTERNET_INVALID_PORT_NUMBER leaves the choice to HttpSendRequest, which takes the default
  // port of the request's scheme.
  INTERNET_PORT port = 0;
};

struct Request : InternetObject {
  Request() : InternetObject(Kind::Request) {}
  std::string method;
  std::string object;
  bool secure = false;
  std::string accept;
  // Null until HttpSendRequest succeeds, and null again after a later send that fails in its
  // exchange.
  std::unique_ptr<HttpTransfer> transfer;
};

// The handle table. Objects are shared so that a call in progress keeps its
// object alive while another thread closes the handle.
class HandleTable {
 public:
  // The parent must be set before this call, because the new handle is entered in the parent's
  // list under the same lock.
  HINTERNET Add(const std::shared_ptr<InternetObject>& object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto handle = reinterpret_cast<HINTERNET>(m_next);
    // Values count up as 0x1000, 0x1004, 0x1008 and are not handed out again after closing, so a
    // stale handle is not found instead of reaching a newer object.
    m_next += 4;
    object->handle = handle;
    m_objects[handle] = object;
    if (object->parent) object->parent->children.push_back(handle);
    return handle;
  }

  // The shared_ptr is copied under the lock, so the object outlives a Remove that happens right
  // afterwards. The lock guards the table and the child lists, not the other fields of the object.
  std::shared_ptr<InternetObject> Find(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(handle);
    return it != m_objects.end() ? it->second : nullptr;
  }

  // Takes the handle and its children out of the table, children first.
  void Remove(HINTERNET handle, std::vector<std::shared_ptr<InternetObject>>* removed) {
    std::shared_ptr<InternetObject> object;
    std::vector<HINTERNET> children;
    {
      // The lock ends with this block because the recursion below takes it again and std::mutex
      // cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_objects.find(handle);
      // An unknown handle adds nothing to the list, which is how InternetCloseHandle recognises
      // it.
      if (it == m_objects.end()) return;
      object = it->second;
      m_objects.erase(it);
      // Moving the list out lets the loop below run over a local copy while each child erases
      // itself from its parent's list.
      children.swap(object->children);
      if (object->parent) {
        auto& siblings = object->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
      }
    }
    for (HINTERNET child : children) Remove(child, removed);
    // Appending after the recursion gives the order: a session with one connection and one request
    // yields request, connection, session.
    removed->push_back(object);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<HINTERNET, std::shared_ptr<InternetObject>> m_objects;
  uintptr_t m_next = 0x1000;
};

// Built on first use; C++ guarantees that this happens once even when several threads arrive
// together.
HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// Finds an object and checks that it is of the expected kind. A null result comes with the last
// error set, so callers simply return. T must be the type that belongs to the kind, since the cast
// at the end is not checked at run time.
template <typename T>
std::shared_ptr<T> Lookup(HINTERNET handle, Kind kind) {
  std::shared_ptr<InternetObject> object = Handles().Find(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}

std::string Narrow(LPCTSTR text) { return text != nullptr ? platform::Utf16ToUtf8(text) : std::string(); }

std::u16string Wide(std::string_view text) { return platform::Utf8ToUtf16(text); }

// The nearest time-out set on the handle or above it.
DWORD Inherited(const InternetObject* object, DWORD InternetObject::*field) {
  // 0 means not set, so the search moves on to the parent. With 0 on the request, 5000 on the
  // connection and 30000 on the session the result is 5000. A final 0 makes HttpTransfer use its
  // default.
  for (; object != nullptr; object = object->parent.get()) {
    if (object->*field != 0) return object->*field;
  }
  return 0;
}

// Characters a request path may carry as they are; the rest is %-escaped.
std::string EscapePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // '%' passes unchanged so that existing escapes are not escaped twice: "/a b%20c" becomes
    // "/a%20b%20c". '?' passes too, which keeps the query working. Bytes above ASCII are escaped
    // one by one, so a two-byte UTF-8 letter turns into two escapes.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  // A request path must begin with a slash; an empty object becomes "/".
  if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
  return out;
}

std::string BuildUrl(bool secure, const std::string& host, INTERNET_PORT port, const std::string& object) {
  std::string url = secure ? "https://" : "http://";
  bool ipv6 = host.find(':') != std::string::npos;
  if (ipv6) url += '[';
  url += host;
  if (ipv6) url += ']';
  url += ':' + std::to_string(port);
  url += EscapePath(object);
  return url;
}

// Splits the caller's extra headers into lines; false for a line that is no header.
bool SplitHeaders(LPCTSTR headers, DWORD length, std::vector<std::string>* server, std::vector<std::string>* proxy) {
  if (headers == nullptr) return true;
  // A length of -1 means that the text ends at its terminator; otherwise exactly that many
  // characters are taken.
  std::u16string_view text =
      length == static_cast<DWORD>(-1) ? std::u16string_view(headers) : std::u16string_view(headers, length);
  size_t start = 0;
  while (start <= text.size()) {
    // Either character ends a line, so CR LF produces an empty line in between, which is skipped.
    // In "A: 1\r\nB: 2" the lines end at 4, 5 and 10, and the start then moves to 11, past the
    // size of 10, which ends the loop.
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    std::string line = platform::Utf16ToUtf8(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    size_t colon = line.find(':');
    // Neither a line without a colon nor one with an empty name is a header. Lines taken before it
    // stay in the lists, so the caller must drop them on failure.
    if (colon == 0 || colon == std::string::npos) return false;
    // Headers such as Proxy-Authorization are meant for the proxy alone; in the separate list they
    // are not sent on to the server.
    bool toProxy = line.size() > 6 && strncasecmp(line.c_str(), "Proxy-", 6) == 0;
    (toProxy ? proxy : server)->push_back(std::move(line));
  }
  return true;
}

struct UrlParts {
  std::string scheme;
  std::string host;
  long port = 0;
};

bool SplitUrl(CURLU* url, UrlParts* parts) {
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  bool ok = curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    parts->scheme = scheme;
    parts->host = host;
    parts->port = std::strtol(port, nullptr, 10);
    std::transform(parts->scheme.begin(), parts->scheme.end(), parts->scheme.begin(), ::tolower);
    std::transform(parts->host.begin(), parts->host.end(), parts->host.begin(), ::tolower);
  }
  // Pointers the chain above did not reach are still null, which curl_free accepts.
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return ok;
}

// The redirect target of `location` seen from `base`; fails (with the thread's
// error set) when it leaves the origin.
bool ResolveRedirect(const std::string& base, const std::string& location, std::string* target) {
  CURLU* url = curl_url();
  UrlParts from;
  UrlParts to;
  char* full = nullptr;
  bool parsed = url != nullptr && curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
                SplitUrl(url, &from) &&
                curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                SplitUrl(url, &to) && curl_url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK;
  if (parsed) target->assign(full);
  curl_free(full);
  curl_url_cleanup(url);
  if (!parsed) {
    SetInternetError(ERROR_HTTP_REDIRECT_FAILED, "The server redirected the request to an address that is not valid.");
    return false;
  }
  // Tested ahead of the general comparison, which would also refuse this case but with a less
  // exact code.
  if (from.scheme == "https" && to.scheme != "https") {
    SetInternetError(ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR,
                     "The server redirected a secure request to " + *target + "; the redirect was not followed.");
    return false;
  }
  // Scheme, host and port must all match, so even a step from http to https on the same host is
  // refused.
  if (from.scheme != to.scheme || from.host != to.host || from.port != to.port) {
    SetInternetError(ERROR_HTTP_REDIRECT_FAILED,
                     "The server redirected the request to another site (" + *target + "); it was not followed.");
    return false;
  }
  return true;
}

void ReportTransferFailure(const HttpTransfer& transfer) {
  SetInternetError(transfer.Error(), transfer.Detail(), transfer.SocketError());
}

// Writes UTF-16 text to a caller's buffer sized in bytes.
BOOL ReturnText(const std::u16string& text, LPVOID buffer, LPDWORD length) {
  // The byte count includes the terminator, while the length reported on success leaves it out:
  // "OK" needs 6 bytes and reports 4. When the buffer is missing or too small, the length becomes
  // the size needed, so the caller can ask first and then retry.
  DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), needed);
  *length = needed - sizeof(char16_t);
  return TRUE;
}

// Null for a level that names no header here; HttpQueryInfo turns that into
// ERROR_INVALID_PARAMETER.
const char* HeaderName(DWORD level) {
  switch (level) {
    case HTTP_QUERY_CONTENT_TYPE:
      return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH:
      return "Content-Length";
    case HTTP_QUERY_LOCATION:
      return "Location";
    case HTTP_QUERY_SET_COOKIE:
      return "Set-Cookie";
    default:
      return nullptr;
  }
}

}  // namespace

// Tests by connecting directly through libcurl, without any handle or HttpTransfer. The call
// blocks until the connection stands or fails.
BOOL InternetCheckConnection(LPCTSTR url, DWORD, DWORD) {
  if (url == nullptr || url[0] == 0) {
    SetLastError(ERROR_NOT_CONNECTED);
    return FALSE;
  }
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::string target = Narrow(url);
  curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // libcurl stops once connected, after the TLS handshake for https, and sends no HTTP request.
  curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
  // Keeps libcurl from using signals for its time-outs, which does not work well in a program with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(HttpTransfer::kDefaultTimeout));
  CURLcode rc = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  if (rc != CURLE_OK) {
    SetLastError(platform::net::InternetErrorFromCurl(rc, 0));
    return FALSE;
  }
  return TRUE;
}

// Stores the settings for later requests and touches no network, so a wrong proxy shows only when
// a request is sent. Flags other than 0 are refused.
HINTERNET InternetOpen(LPCTSTR agent, DWORD access_type, LPCTSTR proxy, LPCTSTR proxy_bypass, DWORD flags) {
  if (flags != 0 || (access_type != INTERNET_OPEN_TYPE_PRECONFIG && access_type != INTERNET_OPEN_TYPE_DIRECT &&
                     access_type != INTERNET_OPEN_TYPE_PROXY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto session = std::make_shared<Session>();
  session->agent = Narrow(agent);
  session->accessType = access_type;
  session->proxy = Narrow(proxy);
  session->proxyBypass = Narrow(proxy_bypass);
  return Handles().Add(session);
}

// Affects this handle and those opened from it later; existing children keep the callback they
// copied. Failure returns INTERNET_INVALID_STATUS_CALLBACK because null is a valid previous value.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback) {
  std::shared_ptr<InternetObject> object = Handles().Find(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  INTERNET_STATUS_CALLBACK previous = object->callback;
  object->callback = callback;
  return previous;
}

// Only records the target; the connection is made in HttpSendRequest. User name and password must
// be null or empty.
HINTERNET InternetConnect(HINTERNET session, LPCTSTR server, INTERNET_PORT port, LPCTSTR user, LPCTSTR password,
                          DWORD service, DWORD, DWORD_PTR context) {
  auto parent = Lookup<Session>(session, Kind::Session);
  if (!parent) return nullptr;
  if (service != INTERNET_SERVICE_HTTP || (user != nullptr && user[0] != 0) ||
      (password != nullptr && password[0] != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string host = Narrow(server);
  // These characters would end or change the host part of the URL that BuildUrl puts together;
  // "a/b", for instance, would turn into host "a" with a path.
  if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos) {
    SetInternetError(ERROR_INTERNET_INVALID_URL, "The server name \"" + host + "\" is not valid.");
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->parent = parent;
  connection->callback = parent->callback;
  connection->context = context;
  connection->host = host;
  connection->port = port;
  return Handles().Add(connection);
}

BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  std::shared_ptr<InternetObject> object = Handles().Find(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT: {
      if (buffer == nullptr || length < sizeof(DWORD)) {
        SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
        return FALSE;
      }
      // Storing 0 removes the handle's own value, so the parent's applies again.
      DWORD value = *static_cast<const DWORD*>(buffer);
      (option == INTERNET_OPTION_CONNECT_TIMEOUT ? object->connectTimeout
       : option == INTERNET_OPTION_SEND_TIMEOUT  ? object->sendTimeout
                                                 : object->receiveTimeout) = value;
      return TRUE;
    }
    case INTERNET_OPTION_PROXY_USERNAME:
    case INTERNET_OPTION_PROXY_PASSWORD: {
      // HttpSendRequest looks for proxy credentials on the request and the connection only, so a
      // value on a session would have no effect.
      if (object->kind == Kind::Session) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return FALSE;
      }
      const auto* text = static_cast<LPCTSTR>(buffer);
      std::u16string value;
      // A null buffer clears the value. The text ends at the length, counted in characters, or at
      // an earlier terminator.
      if (text != nullptr) {
        size_t n = 0;
        while (n < length && text[n] != 0) ++n;
        value.assign(text, n);
      }
      (option == INTERNET_OPTION_PROXY_USERNAME ? object->proxyUser : object->proxyPassword) = std::move(value);
      return TRUE;
    }
    default:
      SetLastError(ERROR_INTERNET_INVALID_OPTION);
      return FALSE;
  }
}

BOOL InternetQueryOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD length) {
  if (length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD value = 0;
  // Answered before the handle is looked up: the socket code belongs to the calling thread's last
  // failure, so the handle plays no part.
  if (option == INTERNET_OPTION_EXTENDED_ERROR) {
    value = platform::net::LastSocketError();
  } else {
    std::shared_ptr<InternetObject> object = Handles().Find(handle);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    switch (option) {
      case INTERNET_OPTION_CONNECT_TIMEOUT:
        value = Inherited(object.get(), &InternetObject::connectTimeout);
        break;
      case INTERNET_OPTION_SEND_TIMEOUT:
        value = Inherited(object.get(), &InternetObject::sendTimeout);
        break;
      case INTERNET_OPTION_RECEIVE_TIMEOUT:
        value = Inherited(object.get(), &InternetObject::receiveTimeout);
        break;
      default:
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    // No level has a value, so report what a transfer would really use.
    if (value == 0) value = HttpTransfer::kDefaultTimeout;
  }
  if (buffer == nullptr || *length < sizeof(DWORD)) {
    *length = sizeof(DWORD);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(buffer) = value;
  *length = sizeof(DWORD);
  return TRUE;
}

// Prepares a request without sending it. A missing verb means GET, and the callback is copied from
// the connection.
HINTERNET HttpOpenRequest(HINTERNET connection, LPCTSTR verb, LPCTSTR object, LPCTSTR version, LPCTSTR,
                          LPCTSTR* accept_types, DWORD flags, DWORD_PTR context) {
  auto parent = Lookup<Connection>(connection, Kind::Connection);
  if (!parent) return nullptr;
  if (flags & (INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID)) {
    SetInternetError(ERROR_INVALID_PARAMETER, "Certificate checks cannot be switched off.");
    return nullptr;
  }
  if (version != nullptr && version[0] != 0 && std::u16string_view(version) != u"HTTP/1.1") {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto request = std::make_shared<Request>();
  request->parent = parent;
  request->callback = parent->callback;
  request->context = context;
  request->method = verb != nullptr && verb[0] != 0 ? Narrow(verb) : "GET";
  request->object = Narrow(object);
  request->secure = (flags & INTERNET_FLAG_SECURE) != 0;
  for (LPCTSTR* type = accept_types; type != nullptr && *type != nullptr; ++type) {
    if (!request->accept.empty()) request->accept += ", ";
    request->accept += Narrow(*type);
  }
  // A line break would end the Accept header early and start another one.
  if (request->accept.find_first_of("\r\n") != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Handles().Add(request);
}

// Runs the whole exchange on the calling thread and returns once the final response's headers are
// in. The optional data is not copied and must stay valid as long as the transfer lives. A request
// can be sent again, which first closes its earlier exchange.
BOOL HttpSendRequest(HINTERNET handle, LPCTSTR headers, DWORD headers_length, LPVOID optional,
                     DWORD optional_length) {
  auto request = Lookup<Request>(handle, Kind::Request);
  if (!request) return FALSE;
  ClearInternetError();
  // Both casts hold because HttpOpenRequest accepts only a connection as parent and
  // InternetConnect only a session.
  auto connection = std::static_pointer_cast<Connection>(request->parent);
  auto session = std::static_pointer_cast<Session>(connection->parent);

  HttpTransferRequest spec;
  if (!SplitHeaders(headers, headers_length, &spec.headers, &spec.proxyHeaders)) {
    SetInternetError(ERROR_HTTP_INVALID_HEADER, "A request header has no name.");
    return FALSE;
  }
  if (!request->accept.empty()) spec.headers.push_back("Accept: " + request->accept);
  INTERNET_PORT port = connection->port != INTERNET_INVALID_PORT_NUMBER
                           ? connection->port
                           : (request->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  spec.url = BuildUrl(request->secure, connection->host, port, request->object);
  spec.host = connection->host;
  spec.method = request->method;
  spec.userAgent = session->agent;
  spec.accessType = session->accessType;
  spec.proxy = session->proxy;
  spec.proxyBypass = session->proxyBypass;
  // Name and password come from the same handle, chosen by whether the request has a user name. A
  // password set on the request alone is therefore not used, and pairs are not mixed.
  const std::u16string& proxyUser = !request->proxyUser.empty() ? request->proxyUser : connection->proxyUser;
  const std::u16string& proxyPassword =
      !request->proxyUser.empty() ? request->proxyPassword : connection->proxyPassword;
  spec.proxyUser = platform::Utf16ToUtf8(proxyUser);
  spec.proxyPassword = platform::Utf16ToUtf8(proxyPassword);
  spec.body = static_cast<const BYTE*>(optional);
  spec.bodyLength = optional != nullptr ? optional_length : 0;
  spec.connectTimeout = Inherited(request.get(), &InternetObject::connectTimeout);
  spec.sendTimeout = Inherited(request.get(), &InternetObject::sendTimeout);
  spec.receiveTimeout = Inherited(request.get(), &InternetObject::receiveTimeout);

  // The request owns the transfer and the transfer owns this sink, so a shared_ptr here would form
  // a cycle and the request would never be freed.
  std::weak_ptr<InternetObject> weak = request;
  auto sink = [weak](DWORD status, const void* info, DWORD length) {
    if (auto object = weak.lock()) object->Notify(status, info, length);
  };
  // Closed explicitly before the new exchange starts, so that the status callback hears of the old
  // connection's end first.
  if (request->transfer) request->transfer->Close();
  request->transfer.reset();

  for (int redirects = 0;; ++redirects) {
    auto transfer = std::make_unique<HttpTransfer>(sink);
    if (!transfer->Start(spec)) {
      ReportTransferFailure(*transfer);
      transfer->Close();
      return FALSE;
    }
    int code = transfer->StatusCode();
    std::string location;
    // Other 3xx codes, such as 304, count as final answers, and so does a redirect without a
    // usable Location.
    bool redirect = (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) &&
                    transfer->Head().FindHeader("Location", 0, &location) && !location.empty();
    if (!redirect) {
      request->transfer = std::move(transfer);
      return TRUE;
    }
    std::string target;
    // At the limit the target is not even resolved, so the error set below is the one the caller
    // sees. Otherwise ResolveRedirect has set the error when it fails.
    bool followed = redirects < kMaxRedirects && ResolveRedirect(spec.url, location, &target);
    if (redirects >= kMaxRedirects) {
      SetInternetError(ERROR_HTTP_REDIRECT_FAILED, "The server redirected the request too many times.");
    }
    transfer->Close();
    if (!followed) return FALSE;
    std::u16string wide = Wide(target);
    // The callback receives the address as UTF-16 with a length in bytes, terminator included; the
    // pointer is good only during the call.
    request->Notify(INTERNET_STATUS_REDIRECT, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)));
    spec.url = target;
    // 307 and 308 repeat the method and the body; the other codes continue as a GET without a
    // body, so a POST answered with 302 becomes a GET. The headers are kept, and they stay within
    // the same origin.
    if (code != 307 && code != 308) {
      spec.method = "GET";
      spec.body = nullptr;
      spec.bodyLength = 0;
    }
  }
}

// Returns the status, the raw headers or one header, as text or as a number. For text the buffer
// length counts bytes. The index says which of several headers of one name is wanted, counted from
// 0.
BOOL HttpQueryInfo(HINTERNET handle, DWORD info_level, LPVOID buffer, LPDWORD buffer_length, LPDWORD index) {
  auto request = Lookup<Request>(handle, Kind::Request);
  if (!request) return FALSE;
  if (buffer_length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!request->transfer) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  const HttpTransfer& transfer = *request->transfer;
  DWORD level = info_level & HTTP_QUERY_HEADER_MASK;
  bool number = (info_level & HTTP_QUERY_FLAG_NUMBER) != 0;
  DWORD occurrence = index != nullptr ? *index : 0;

  std::string value;
  std::string name;  // of a header looked up by name
  switch (level) {
    case HTTP_QUERY_STATUS_CODE:
      value = std::to_string(transfer.StatusCode());
      break;
    case HTTP_QUERY_STATUS_TEXT:
      value = transfer.Head().StatusText();
      break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      value = transfer.Head().RawHeaders();
      break;
    default: {
      // The buffer works both ways here: it brings the header's name and receives the value, so
      // the name is copied out before anything is written.
      if (level == HTTP_QUERY_CUSTOM) {
        if (buffer == nullptr) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        name = Narrow(static_cast<LPCTSTR>(buffer));
      } else if (const char* known = HeaderName(level)) {
        name = known;
      } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      if (!transfer.Head().FindHeader(name, occurrence, &value)) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
      }
      break;
    }
  }

  if (number) {
    if (buffer == nullptr || *buffer_length < sizeof(DWORD)) {
      *buffer_length = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    char* end = nullptr;
    // Parsing stops at the first character that is no digit, so "120; x" gives 120; a value that
    // does not start with a number is an error.
    unsigned long parsed = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || end == value.c_str()) {
      SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
      return FALSE;
    }
    *static_cast<DWORD*>(buffer) = static_cast<DWORD>(parsed);
    *buffer_length = sizeof(DWORD);
  } else if (!ReturnText(Wide(value), buffer, buffer_length)) {
    return FALSE;
  }
  // Moves on to the next header of that name and returns to 0 after the last: three Set-Cookie
  // headers give 1, 2, 0. A call that failed for lack of space has already returned, so a retry
  // gets the same header.
  if (index != nullptr && !name.empty()) {
    *index = occurrence + 1 < transfer.Head().HeaderCount(name) ? occurrence + 1 : 0;
  }
  return TRUE;
}

// May block until body bytes arrive. TRUE with 0 bytes means the end of the body, not that the
// caller should try again.
BOOL InternetQueryDataAvailable(HINTERNET handle, LPDWORD bytes_available, DWORD, DWORD_PTR) {
  auto request = Lookup<Request>(handle, Kind::Request);
  if (!request) return FALSE;
  if (bytes_available == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!request->transfer) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (!request->transfer->Available(bytes_available)) {
    ReportTransferFailure(*request->transfer);
    return FALSE;
  }
  return TRUE;
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD to_read, LPDWORD read) {
  auto request = Lookup<Request>(handle, Kind::Request);
  if (!request) return FALSE;
  // A null buffer is accepted only when nothing is to be read.
  if (read == nullptr || (buffer == nullptr && to_read > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!request->transfer) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (!request->transfer->Read(buffer, to_read, read)) {
    ReportTransferFailure(*request->transfer);
    return FALSE;
  }
  return TRUE;
}

// Copies the detail of the calling thread's last failure, so it must be called on the thread that
// failed and before its next HttpSendRequest, which clears the text.
BOOL InternetGetLastResponseInfo(LPDWORD error, LPTSTR buffer, LPDWORD buffer_length) {
  if (error == nullptr || buffer_length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *error = 0;
  const std::u16string& text = platform::net::LastResponseInfo();
  // Lengths count characters here, not bytes as in HttpQueryInfo. A text of 10 characters needs
  // room for 11, and success reports 10.
  if (buffer == nullptr || *buffer_length <= text.size()) {
    *buffer_length = static_cast<DWORD>(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
  *buffer_length = static_cast<DWORD>(text.size());
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  std::vector<std::shared_ptr<InternetObject>> removed;
  // The handles leave the table before any callback runs, so a callback that uses one of them gets
  // ERROR_INVALID_HANDLE.
  Handles().Remove(handle, &removed);
  if (removed.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Children come first, so a request reports its end before its connection does. The list keeps
  // each object alive until its notification is done.
  for (const auto& object : removed) {
    if (object->kind == Kind::Request) {
      auto& transfer = static_cast<Request&>(*object).transfer;
      // Closing comes before the handle's own closing notice, which is therefore the last status
      // this function reports for the handle.
      if (transfer) transfer->Close();  // reports the connection closing
      transfer.reset();
    }
    object->Notify(INTERNET_STATUS_HANDLE_CLOSING, &object->handle, sizeof(HINTERNET));
    object->parent.reset();
  }
  return TRUE;
}
