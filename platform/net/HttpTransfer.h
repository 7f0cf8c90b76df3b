// HttpTransfer: one HTTP/1.1 exchange over libcurl, driven on the calling
// thread: Start sends the request and waits for the response headers, then
// Available and Read hand out the body as it arrives. At most kMaxBuffered
// bytes of body wait in memory; past that the transfer pauses until the
// reader catches up.
//
// The steps of the exchange (resolving, connecting, sending, receiving,
// closing) are collected while the transfer library runs and handed to the
// status sink afterwards, between its calls, so the sink may do anything but
// use this transfer.
//
// Time-outs: the connect time-out bounds name resolution, connecting and the
// TLS handshake; the send time-out bounds a stall while the body goes out and
// the receive time-out a stall while waiting for the answer. 0 takes
// kDefaultTimeout. Whatever it waits for, the program's end
// (platform/gui/EndRequest.h) stops it at once with
// ERROR_INTERNET_OPERATION_CANCELLED, and a transfer started after the end
// fails so before it connects. A failure is an ERROR_INTERNET_* /
// ERROR_HTTP_* code with the transfer's own words (Detail) and, where a
// socket failed, its socket error code (SocketError).
//
// Internal to platform/net. Thread rules: one thread at a time.
#pragma once

#include "platform/base/Types.h"
#include "platform/net/HttpResponseHead.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct curl_slist;

namespace platform::net {

struct HttpTransferRequest {
  std::string url;
  std::string host;                       // as the caller named it, for the status reports
  std::string method;                     // "GET", "POST", ...
  std::vector<std::string> headers;       // "Name: value", sent to the server
  std::vector<std::string> proxyHeaders;  // sent to a proxy only
  std::string userAgent;
  DWORD accessType = 0;  // INTERNET_OPEN_TYPE_*
  std::string proxy;     // with INTERNET_OPEN_TYPE_PROXY
  std::string proxyBypass;
  std::string proxyUser;
  std::string proxyPassword;
  const BYTE* body = nullptr;  // not copied; valid for the transfer's life
  size_t bodyLength = 0;
  DWORD connectTimeout = 0;  // milliseconds
  DWORD sendTimeout = 0;
  DWORD receiveTimeout = 0;
};

class HttpTransfer {
 public:
  static constexpr DWORD kDefaultTimeout = 60000;
  static constexpr size_t kMaxBuffered = 256 * 1024;

  // (status, information, its length in bytes)
  using StatusSink = std::function<void(DWORD, const void*, DWORD)>;

  explicit HttpTransfer(StatusSink sink);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // true once the final response's headers are in.
  bool Start(const HttpTransferRequest& request);

  // The final response's status line and headers.
  const HttpResponseHead& Head() const { return m_head; }
  int StatusCode() const { return m_head.StatusCode(); }

  // Body bytes ready now, waiting for some; 0 at the end. false on failure.
  bool Available(DWORD* bytes);
  // false on failure; *read 0 at the end.
  bool Read(void* buffer, DWORD count, DWORD* read);

  // Ends the exchange and closes its connection (reporting that when one was open).
  void Close();

  DWORD Error() const { return m_error; }
  const std::string& Detail() const { return m_detail; }
  DWORD SocketError() const { return m_socketError; }

 private:
  enum class Phase { Connecting, Sending, Receiving };

  struct Callbacks;  // the transfer library's callbacks, with its exact types
  friend struct Callbacks;

  bool Configure(const HttpTransferRequest& request);
  // Runs the transfer until `ready` holds or it ends; false when it ended in failure.
  bool Pump(const std::function<bool()>& ready);
  void Finish(int curlResult);
  void Fail(DWORD error, std::string detail);
  void Queue(DWORD status, const void* info = nullptr, DWORD length = 0);
  void QueueText(DWORD status, const std::string& text);
  void Deliver();
  void Touch() { m_lastActivity = std::chrono::steady_clock::now(); }
  DWORD StallLimit() const;
  void Resume();

  StatusSink m_sink;
  void* m_easy = nullptr;   // CURL*
  void* m_multi = nullptr;  // CURLM*
  struct curl_slist* m_headers = nullptr;
  struct curl_slist* m_proxyHeaders = nullptr;
  struct curl_slist* m_connectTo = nullptr;
  std::string m_caFile;
  char m_errorBuffer[256] = {};

  const BYTE* m_body = nullptr;
  size_t m_bodyLength = 0;
  size_t m_bodySent = 0;
  DWORD m_connectTimeout = kDefaultTimeout;
  DWORD m_sendTimeout = kDefaultTimeout;
  DWORD m_receiveTimeout = kDefaultTimeout;
  std::chrono::steady_clock::time_point m_lastActivity;

  Phase m_phase = Phase::Connecting;
  bool m_resolved = false;
  bool m_connected = false;
  bool m_done = false;
  bool m_paused = false;

  HttpResponseHead m_head;
  size_t m_headerBytes = 0;

  std::string m_buffer;  // body bytes not read yet, from m_bufferPos
  size_t m_bufferPos = 0;

  DWORD m_error = 0;
  std::string m_detail;
  DWORD m_socketError = 0;

  struct Event {
    DWORD status;
    std::vector<BYTE> info;
  };
  std::deque<Event> m_events;
};

}  // namespace platform::net
