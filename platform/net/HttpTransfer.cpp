/*
 * Runs one HTTP request on libcurl's multi interface and hands the body out in pieces. Start sets
 * up the handles and pumps until the response head is complete; after that Available pumps only
 * when the buffer is empty, and Read takes its bytes through Available. The callbacks run inside
 * these calls and share the phase, the buffer and the event queue with them. A full buffer pauses
 * the transfer until reading drains it. The first error is kept, and a body that breaks off is
 * reported only after its buffered bytes were read.
 */
#include "platform/net/HttpTransfer.h"

#include "platform/base/HResult.h"
#include "platform/base/Utf.h"
#include "platform/gui/EndRequest.h"
#include "platform/net/InternetErrors.h"
#include "platform/net/WinInet.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::net {

namespace {

constexpr size_t kMaxHeaderBytes = 1024 * 1024;

// libcurl's global set-up has to be finished before its other calls; call_once also makes a second
// thread wait for a set-up in progress.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An unset variable and an empty one both answer an empty string, so callers need only one test.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The buffer has room for the longest IPv6 text and starts zeroed, so an address of another family
// gives an empty string.
std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace

// libcurl takes plain function pointers, so these are static and get the transfer through the user
// pointer that Configure sets to `this`. The object must therefore stay at its address while the
// handle lives. They queue status events and leave the calls of the sink to Deliver.
struct HttpTransfer::Callbacks {
  static size_t Header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    size_t length = size * count;
    t->Touch();
    t->m_headerBytes += length;
    // Checked before the line is stored, so an endless head cannot fill the memory. The count
    // restarts at each status line, which makes the limit one per response.
    if (t->m_headerBytes > kMaxHeaderBytes) {
      t->Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE, "The server's response headers are too long.");
      return 0;  // ends the transfer
    }
    std::string_view line(data, length);
    if (line.substr(0, 5) == "HTTP/") t->m_headerBytes = length;  // a new response starts
    // True only at the end of a final head, so a 1xx response reports nothing here. Setting the
    // phase also covers a server that answers before it took the whole body. The reported size
    // includes the status line and the line ends.
    if (t->m_head.AddLine(line)) {
      t->m_phase = Phase::Receiving;
      DWORD bytes = static_cast<DWORD>(t->m_headerBytes);
      t->Queue(INTERNET_STATUS_RESPONSE_RECEIVED, &bytes, sizeof bytes);
    }
    return length;
  }

  static size_t Write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    // Tested before appending, so the buffer may pass kMaxBuffered by one block, but no more is
    // taken until Resume lets the library go on.
    if (t->m_buffer.size() - t->m_bufferPos >= kMaxBuffered) {
      t->m_paused = true;
      return CURL_WRITEFUNC_PAUSE;  // the library keeps these bytes and hands them over again
    }
    t->m_buffer.append(data, size * count);
    t->Touch();
    return size * count;
  }

  static size_t Read(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    // Hands out the next piece of the body; 0 tells libcurl that it is finished. With a body of
    // 70000 bytes and room for 65536, the first call gives 65536 and the second 4464.
    size_t n = std::min(size * count, t->m_bodyLength - t->m_bodySent);
    if (n > 0) std::memcpy(data, t->m_body + t->m_bodySent, n);
    t->m_bodySent += n;
    t->Touch();
    // The phase test makes this report come once per sending: later calls find Receiving and stay
    // silent.
    if (t->m_bodySent == t->m_bodyLength && t->m_phase == Phase::Sending) {
      t->m_phase = Phase::Receiving;
      DWORD bytes = static_cast<DWORD>(t->m_bodyLength);
      t->Queue(INTERNET_STATUS_REQUEST_SENT, &bytes, sizeof bytes);
      t->Queue(INTERNET_STATUS_RECEIVING_RESPONSE);
    }
    return n;
  }

  // libcurl calls this when it has to send the body again. Going back to Sending puts the send
  // time-out in force again and lets Read report the end of the repeated sending. Only offsets
  // from the start are taken, up to and including the body's length.
  static int Seek(void* self, curl_off_t offset, int origin) {
    auto* t = static_cast<HttpTransfer*>(self);
    if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > t->m_bodyLength) return CURL_SEEKFUNC_FAIL;
    t->m_bodySent = static_cast<size_t>(offset);
    t->m_phase = Phase::Sending;
    return CURL_SEEKFUNC_OK;
  }

  static curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<HttpTransfer*>(self);
    std::string ip = AddressText(&address->addr);
    // libcurl asks for a socket for each address it tries, so the name is reported as resolved
    // only the first time, while every attempt reports its connecting.
    if (!t->m_resolved) {
      t->m_resolved = true;
      t->QueueText(INTERNET_STATUS_NAME_RESOLVED, ip);
    }
    t->QueueText(INTERNET_STATUS_CONNECTING_TO_SERVER, ip);
    t->Touch();
    // Close-on-exec keeps the connection from being inherited by programs this process starts.
    int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
  }

  static int Prerequest(void* self, char* remoteIp, char*, int, int) {
    auto* t = static_cast<HttpTransfer*>(self);
    // Makes Close report the closing of the connection; a transfer that never got this far closes
    // without those events.
    t->m_connected = true;
    t->Touch();
    t->QueueText(INTERNET_STATUS_CONNECTED_TO_SERVER, remoteIp != nullptr ? remoteIp : "");
    // Without a body there is no last piece for Read to notice, so the request is reported as
    // sent, with 0 bytes, from here.
    if (t->m_bodyLength == 0) {
      t->m_phase = Phase::Receiving;
      DWORD bytes = 0;
      t->Queue(INTERNET_STATUS_REQUEST_SENT, &bytes, sizeof bytes);
      t->Queue(INTERNET_STATUS_RECEIVING_RESPONSE);
    } else {
      t->m_phase = Phase::Sending;
    }
    return CURL_PREREQFUNC_OK;
  }

  // Adds the authorities of $VORBEL_CA_FILE to those the library loaded.
  static CURLcode AddAuthorities(CURL*, void* sslContext, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    // The store belongs to the TLS context and is not freed here. A file that cannot be read ends
    // the transfer rather than letting it go on with the library's authorities alone.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr || X509_STORE_load_file(store, t->m_caFile.c_str()) != 1) {
      std::snprintf(t->m_errorBuffer, sizeof t->m_errorBuffer, "The trusted authorities in %s cannot be read.",
                    t->m_caFile.c_str());
      return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
  }
};

HttpTransfer::HttpTransfer(StatusSink sink) : m_sink(std::move(sink)) {}

HttpTransfer::~HttpTransfer() {
  m_sink = nullptr;  // the owner is going; nothing more is reported
  Close();
}

// Turns the request into libcurl options. On failure it answers false with the error set and
// leaves the handles and lists in the members, where Close frees them.
bool HttpTransfer::Configure(const HttpTransferRequest& request) {
  InitLibrary();
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  // Stored before the test, so that Close frees the one handle that was made when the other
  // failed.
  m_easy = easy;
  m_multi = multi;
  if (easy == nullptr || multi == nullptr) {
    Fail(ERROR_NOT_ENOUGH_MEMORY, "The network library could not start a transfer.");
    return false;
  }
  // The body is borrowed, not copied: the caller's bytes must stay valid until they have been
  // sent, a repeated sending included. A null body counts as empty whatever length is given.
  m_body = request.body;
  m_bodyLength = request.body != nullptr ? request.bodyLength : 0;
  m_connectTimeout = request.connectTimeout != 0 ? request.connectTimeout : kDefaultTimeout;
  m_sendTimeout = request.sendTimeout != 0 ? request.sendTimeout : kDefaultTimeout;
  m_receiveTimeout = request.receiveTimeout != 0 ? request.receiveTimeout : kDefaultTimeout;

  CURLcode rc = CURLE_OK;
  // Keeps the first failing result, so one test after all the options is enough.
  auto set = [&rc](CURLcode result) {
    if (rc == CURLE_OK) rc = result;
  };
  set(curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L));
  set(curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer));
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeout)));
  set(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Callbacks::Header));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Callbacks::Write));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Callbacks::OpenSocket));
  set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this));
  set(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Callbacks::Prerequest));
  set(curl_easy_setopt(easy, CURLOPT_PREREQDATA, this));

  if (request.method == "GET") {
    // Drops a body given with GET, so that Prerequest takes the path without one.
    m_bodyLength = 0;
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  } else {
    // Every other verb may carry a body, read from the caller's bytes.
    set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_bodyLength)));
    set(curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Callbacks::Read));
    set(curl_easy_setopt(easy, CURLOPT_READDATA, this));
    set(curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Callbacks::Seek));
    set(curl_easy_setopt(easy, CURLOPT_SEEKDATA, this));
    // Changes only the verb on the wire: a PUT, for example, still goes through the body handling
    // set up for POST.
    if (request.method != "POST") set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
  }

  // The server sees only its own headers; the proxy only the proxy's.
  m_headers = curl_slist_append(m_headers, "Expect:");
  // The "Expect:" entry without a value removes the header libcurl would add by itself, so a large
  // body does not wait for a 100 answer. libcurl does not copy these lists, which is why they are
  // members that live as long as the handle.
  for (const std::string& header : request.headers) m_headers = curl_slist_append(m_headers, header.c_str());
  for (const std::string& header : request.proxyHeaders)
    m_proxyHeaders = curl_slist_append(m_proxyHeaders, header.c_str());
  set(curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE));
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers));
  set(curl_easy_setopt(easy, CURLOPT_PROXYHEADER, m_proxyHeaders));

  // Any other access type sets no proxy here, which leaves libcurl to its own proxy environment
  // variables.
  if (request.accessType == INTERNET_OPEN_TYPE_DIRECT) {
    set(curl_easy_setopt(easy, CURLOPT_PROXY, ""));
  } else if (request.accessType == INTERNET_OPEN_TYPE_PROXY) {
    set(curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str()));
    if (!request.proxyBypass.empty()) set(curl_easy_setopt(easy, CURLOPT_NOPROXY, request.proxyBypass.c_str()));
  }
  if (!request.proxyUser.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC)));
  }

  std::string connectTo = Environment("VORBEL_NET_CONNECT_TO");
  for (size_t start = 0; start < connectTo.size();) {
    // Splits at commas and skips empty entries. In "a,,b" the starts are 0, 2 and 3: the first
    // gives "a", the second nothing, the third "b"; the next start, 5, is past the end and stops
    // the loop.
    size_t end = connectTo.find(',', start);
    if (end == std::string::npos) end = connectTo.size();
    std::string entry(TrimBlanks(std::string_view(connectTo).substr(start, end - start)));
    if (!entry.empty()) m_connectTo = curl_slist_append(m_connectTo, entry.c_str());
    start = end + 1;
  }
  if (m_connectTo != nullptr) set(curl_easy_setopt(easy, CURLOPT_CONNECT_TO, m_connectTo));

  if (rc != CURLE_OK) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR, curl_easy_strerror(rc));
    return false;
  }
  m_caFile = Environment("VORBEL_CA_FILE");
  if (!m_caFile.empty()) {
    // Kept out of `set` because not every TLS library behind libcurl supports this option, and
    // that case gets its own error. Without the variable the option is not touched.
    if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Callbacks::AddAuthorities) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this) != CURLE_OK) {
      Fail(ERROR_INTERNET_SECURITY_CHANNEL_ERROR,
           "The TLS library in use cannot add the trusted authorities of $VORBEL_CA_FILE.");
      return false;
    }
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR, "The network library could not start a transfer.");
    return false;
  }
  return true;
}

bool HttpTransfer::Start(const HttpTransferRequest& request) {
  QueueText(INTERNET_STATUS_RESOLVING_NAME, request.host);
  // The resolving event is already queued, so it is delivered even when the set-up fails.
  if (!Configure(request)) {
    Deliver();
    return false;
  }
  Touch();
  // The answer is not used: if the head is complete, a failure that came with the body is left for
  // Available to tell. Part of the body may already be buffered on return.
  Pump([this] { return m_head.IsComplete(); });
  Deliver();
  if (!m_head.IsComplete()) {
    // Fail keeps an error that Pump has set, so this text shows only when the transfer ended
    // without one.
    Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE, "The server sent no response headers.");
    return false;
  }
  return true;
}

// Drives the transfer until `ready` holds or it is done. The answer says only that no error is
// set; a transfer that ended normally gives true even if `ready` never held.
bool HttpTransfer::Pump(const std::function<bool()>& ready) {
  auto* multi = static_cast<CURLM*>(m_multi);
  // The program's end wakes the poll below. The request is looked at before
  // each round, and a wake-up that comes before the poll makes it return at
  // once, so none is lost in between.
  struct EndWakesPoll {
    // curl_multi_wakeup may be called from another thread, unlike the other multi calls. The
    // destructor takes the listener away on every way out, before Close can free the handle it
    // holds.
    explicit EndWakesPoll(CURLM* m) : id(platform::gui::AddEndListener([m] { curl_multi_wakeup(m); })) {}
    ~EndWakesPoll() { platform::gui::RemoveEndListener(id); }
    int id;
  } endWakesPoll(multi);
  while (!ready() && !m_done) {
    if (platform::gui::IsEndRequested()) {
      Fail(ERROR_INTERNET_OPERATION_CANCELLED, "The program is ending; the transfer was stopped.");
      break;
    }
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) Finish(message->data.result);
    }
    // Comes before the exits below, so the sink hears what this round brought even when the round
    // ends the transfer.
    Deliver();
    if (mc != CURLM_OK) Fail(ERROR_INTERNET_INTERNAL_ERROR, curl_multi_strerror(mc));
    // Looked at again before the poll, which would otherwise sleep although the result is there.
    if (ready() || m_done) break;
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       m_lastActivity);
    long long limit = StallLimit();
    if (idle.count() >= limit) {
      Fail(ERROR_INTERNET_TIMEOUT, m_phase == Phase::Sending ? "The server stopped taking the request."
                                                             : "The server stopped answering.");
      m_socketError = SocketErrorFromErrno(ETIMEDOUT);
      break;
    }
    // Sleeps for the rest of the limit, but at most a second: with a limit of 30000 and 29400 idle
    // it waits 600 ms, with 5000 idle 1000 ms. Socket activity ends the poll earlier.
    int wait = static_cast<int>(std::clamp<long long>(limit - idle.count(), 1, 1000));
    curl_multi_poll(multi, nullptr, 0, wait, nullptr);
  }
  return m_error == 0;
}

DWORD HttpTransfer::StallLimit() const {
  switch (m_phase) {
    case Phase::Connecting:
      // The extra second lets libcurl's own, more exact error come first: with 5000 it gives up at
      // 5000 ms, and this limit would act only at 6000.
      return m_connectTimeout + 1000;  // the library keeps the exact connect time-out itself
    case Phase::Sending:
      return m_sendTimeout;
    case Phase::Receiving:
      break;
  }
  return m_receiveTimeout;
}

void HttpTransfer::Finish(int curlResult) {
  m_done = true;
  // An error set in a callback stays: when Header refuses a head that is too long, libcurl ends
  // with a general write error that would hide the reason.
  if (curlResult == CURLE_OK || m_error != 0) return;
  auto* easy = static_cast<CURL*>(m_easy);
  long verify = X509_V_OK;
  long osError = 0;
  curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
  // The certificate result goes along because the curl code alone does not tell why a verification
  // failed.
  m_error = InternetErrorFromCurl(curlResult, verify);
  // The error buffer names the actual case; the general text for the code serves when libcurl left
  // it empty.
  m_detail = m_errorBuffer[0] != 0 ? m_errorBuffer : curl_easy_strerror(static_cast<CURLcode>(curlResult));
  m_socketError = SocketErrorFromErrno(osError);
}

void HttpTransfer::Fail(DWORD error, std::string detail) {
  // Set even when an earlier error is kept, so that pumping stops in either case.
  m_done = true;
  if (m_error != 0) return;  // the first failure is the one to tell
  m_error = error;
  m_detail = std::move(detail);
}

// Copies the bytes, since callers pass the address of locals that are gone by the time the event
// is delivered.
void HttpTransfer::Queue(DWORD status, const void* info, DWORD length) {
  Event event{status, {}};
  if (info != nullptr && length > 0) {
    const BYTE* bytes = static_cast<const BYTE*>(info);
    event.info.assign(bytes, bytes + length);
  }
  m_events.push_back(std::move(event));
}

void HttpTransfer::QueueText(DWORD status, const std::string& text) {
  std::u16string wide = Utf8ToUtf16(text);
  Queue(status, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)));
}

void HttpTransfer::Deliver() {
  while (!m_events.empty()) {
    // Taken off the queue before the sink is called, so an event queued during that call is
    // delivered in its turn and none is delivered twice.
    Event event = std::move(m_events.front());
    m_events.pop_front();
    if (m_sink) {
      m_sink(event.status, event.info.empty() ? nullptr : event.info.data(), static_cast<DWORD>(event.info.size()));
    }
  }
}

void HttpTransfer::Resume() {
  if (!m_paused || m_easy == nullptr) return;
  // Cleared before the library is released: curl_easy_pause may hand the kept bytes to Write at
  // once, and Write may pause again. Clearing it afterwards would lose that new pause.
  m_paused = false;
  Touch();
  curl_easy_pause(static_cast<CURL*>(m_easy), CURLPAUSE_CONT);
}

// Answers what can be read without waiting, and waits only when that is nothing. True with 0 bytes
// means the end of the body. After Close the buffered rest can still be read.
bool HttpTransfer::Available(DWORD* bytes) {
  *bytes = 0;
  if (m_buffer.size() == m_bufferPos && m_easy != nullptr) {
    // A paused transfer brings no bytes, so pumping without this would wait until the time-out.
    Resume();
    Pump([this] { return m_buffer.size() > m_bufferPos; });
  }
  size_t buffered = m_buffer.size() - m_bufferPos;
  if (buffered > 0) {
    *bytes = static_cast<DWORD>(std::min<size_t>(buffered, 0xFFFFFFFFu));
    return true;
  }
  return m_error == 0;  // a body cut short fails here, after what did arrive
}

// May give fewer bytes than asked for, since it does not wait to fill `count`; the caller repeats
// until it gets true with 0 bytes.
bool HttpTransfer::Read(void* buffer, DWORD count, DWORD* read) {
  *read = 0;
  DWORD available = 0;
  if (!Available(&available)) return false;
  size_t n = std::min<size_t>(count, available);
  if (n == 0) return true;
  std::memcpy(buffer, m_buffer.data() + m_bufferPos, n);
  m_bufferPos += n;
  *read = static_cast<DWORD>(n);
  // Read bytes are dropped when the buffer is used up or when they exceed half of kMaxBuffered.
  // Erasing after every small read would move the remaining bytes each time.
  if (m_bufferPos == m_buffer.size()) {
    m_buffer.clear();
    m_bufferPos = 0;
  } else if (m_bufferPos > kMaxBuffered / 2) {
    m_buffer.erase(0, m_bufferPos);
    m_bufferPos = 0;
  }
  // Waits until less than half is left, so that the transfer does not switch between paused and
  // running at each read.
  if (m_buffer.size() - m_bufferPos < kMaxBuffered / 2) Resume();
  return true;
}

// The easy handle leaves the multi handle before either is freed, and the lists go last because
// the easy handle refers to them. With the pointers and m_connected reset, a second call, such as
// the destructor's, does nothing more.
void HttpTransfer::Close() {
  if (m_multi != nullptr && m_easy != nullptr) curl_multi_remove_handle(static_cast<CURLM*>(m_multi), m_easy);
  if (m_easy != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_easy));
  if (m_multi != nullptr) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
  m_easy = nullptr;
  m_multi = nullptr;
  curl_slist_free_all(m_headers);
  curl_slist_free_all(m_proxyHeaders);
  curl_slist_free_all(m_connectTo);
  m_headers = m_proxyHeaders = m_connectTo = nullptr;
  if (m_connected) {
    m_connected = false;
    Queue(INTERNET_STATUS_CLOSING_CONNECTION);
    Queue(INTERNET_STATUS_CONNECTION_CLOSED);
  }
  Deliver();
}

}  // namespace platform::net
