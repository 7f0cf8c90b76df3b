/*
 * Runs an httplib server on a thread of its own, keeps a copy of each GET, POST and PUT request,
 * and lets an installed callback fill in the response. The constructor does the whole setup: it
 * chooses plain or TLS, registers the hooks, binds the port and starts the thread. A request
 * passes the pre-routing hook first, then the shared route handler, which builds a RecordedRequest
 * and gives it to Serve. The callback and the request list are shared between the server's workers
 * and the test's threads, so both are touched only under m_mutex.
 */
#include "tests/inetsync/server/TestHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <strings.h>

namespace syncserver {

namespace {

// Carries the real multipart Content-Type from the pre-routing hook to the route handler, which
// leaves this header out of the recorded ones.
constexpr const char* kRawTypeHeader = "X-Test-Raw-Content-Type";

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) return value;
  }
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::Headers(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) values.push_back(value);
  }
  return values;
}

TestHttpServer::TestHttpServer(const std::optional<CertificateFiles>& certificate, const std::string& address,
                               int port) {
  if (certificate) {
    auto secure = std::make_unique<httplib::SSLServer>(certificate->certFile.c_str(), certificate->keyFile.c_str());
    // SSLServer does not throw for a bad certificate or key; is_valid() is the only sign of it.
    if (!secure->is_valid()) throw std::runtime_error("test server: the certificate cannot be used");
    m_server = std::move(secure);
    m_secure = true;
  } else {
    m_server = std::make_unique<httplib::Server>();
  }
  // A multipart body is kept as it came: the server would otherwise take it
  // apart before the handler sees it, and tests compare it byte for byte.
  m_server->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    // The route handler later gets this same request object, so a change made here is what it will
    // see.
    auto& editable = const_cast<httplib::Request&>(request);
    auto it = editable.headers.find("Content-Type");
    // rfind with position 0 tests for a prefix, so a type followed by its boundary parameter
    // matches too.
    if (it != editable.headers.end() && it->second.rfind("multipart/form-data", 0) == 0) {
      std::string type = it->second;
      it->second = "application/octet-stream";
      editable.headers.emplace(kRawTypeHeader, type);
    }
    // Unhandled lets the normal routing go on after the header has been changed.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.target = request.target;
    recorded.path = request.path;
    recorded.body = request.body;
    std::optional<std::string> rawType;
    for (const auto& [key, value] : request.headers) {
      if (SameName(key, kRawTypeHeader)) rawType = value;
    }
    for (const auto& [key, value] : request.headers) {
      // httplib adds the address and port entries itself; the client did not send them, so they do
      // not belong in the record.
      if (SameName(key, kRawTypeHeader) || SameName(key, "REMOTE_ADDR") || SameName(key, "REMOTE_PORT") ||
          SameName(key, "LOCAL_ADDR") || SameName(key, "LOCAL_PORT"))
        continue;
      // A body sent as "multipart/form-data; boundary=x" arrives here as application/octet-stream
      // and is recorded under its first type again.
      recorded.headers.emplace_back(key, rawType && SameName(key, "Content-Type") ? *rawType : value);
    }
    Serve(std::move(recorded), response);
  };
  // A loaded test machine with sanitizers can take seconds for one TLS
  // handshake; the library's five seconds would reset the connection.
  m_server->set_read_timeout(60, 0);
  m_server->set_write_timeout(60, 0);
  m_server->Get(".*", handler);
  m_server->Post(".*", handler);
  m_server->Put(".*", handler);

  // Both ways of binding give -1 on failure, so the one check below covers a chosen port and a
  // free one.
  m_port = port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
  if (m_port <= 0) throw std::runtime_error("test server: cannot listen on " + address);
  // The port is bound before the thread starts, so a failure is thrown to the caller and Port() is
  // right once the constructor returns.
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // stop() before the accept loop runs would be lost; the socket already
  // listens, so this wait is short.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

TestHttpServer::~TestHttpServer() { Stop(); }

void TestHttpServer::Stop() {
  // After the first join the thread is no longer joinable, so the destructor can follow an
  // explicit Stop().
  if (!m_thread.joinable()) return;
  m_server->stop();
  m_thread.join();
}

void TestHttpServer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handler = std::move(handler);
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void TestHttpServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_requests.clear();
}

void TestHttpServer::Serve(RecordedRequest request, httplib::Response& response) {
  Handler handler;
  {
    // The callback is copied under the lock and called outside it, so it may itself use Requests()
    // or SetHandler() without a deadlock. The request is stored before the callback runs and stays
    // recorded whatever that does.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    handler = m_handler;
  }
  if (handler) {
    handler(request, response);
  } else {
    response.status = 404;
  }
}

}  // namespace syncserver
