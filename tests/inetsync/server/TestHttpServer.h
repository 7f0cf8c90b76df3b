// TestHttpServer: a real HTTP/1.1 server (cpp-httplib) on a free port of
// 127.0.0.1, plain or HTTPS, that records every request it receives, body
// bytes exactly as they came (a multipart body included), and answers through
// one handler the owner installs.
//
// Thread rules: the handler runs on the server's worker threads; Requests()
// and the setters may be called from any thread.
#pragma once

#include "tests/inetsync/server/TestAuthority.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace syncserver {

struct RecordedRequest {
  std::string method;
  std::string target;  // the request line's target: path and query as sent
  std::string path;
  // Header names as sent; every occurrence kept, in order.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of the header (any case), or none.
  std::optional<std::string> Header(const std::string& name) const;
  // Every value of the header, in order.
  std::vector<std::string> Headers(const std::string& name) const;
};

class TestHttpServer {
 public:
  using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

  // Plain HTTP; with certificate files, HTTPS.
  explicit TestHttpServer(const std::optional<CertificateFiles>& certificate = std::nullopt,
                          const std::string& address = "127.0.0.1", int port = 0);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Answers 404 until a handler is set.
  void SetHandler(Handler handler);
  int Port() const { return m_port; }
  bool IsSecure() const { return m_secure; }

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

  // Stops listening and waits for the server thread; the destructor does it too.
  void Stop();

 private:
  void Serve(RecordedRequest request, httplib::Response& response);

  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = 0;
  bool m_secure = false;
  mutable std::mutex m_mutex;
  Handler m_handler;
  std::vector<RecordedRequest> m_requests;
};

}  // namespace syncserver
