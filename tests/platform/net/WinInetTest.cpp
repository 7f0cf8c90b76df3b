#include "platform/net/ConnMgr.h"
#include "platform/net/UrlParse.h"
#include "platform/net/WinInet.h"
#include "tests/inetsync/server/TestAuthority.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using net_test::Exchange;
using net_test::Perform;
using net_test::Reports;
using net_test::ScopedEnv;
using net_test::Statuses;
using syncserver::RecordedRequest;
using syncserver::TestAuthority;
using syncserver::TestHttpServer;

constexpr DWORD_PTR kConnectionContext = 7;
constexpr DWORD_PTR kRequestContext = 9;

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

class WinInetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports().clear();
    ASSERT_NE(session_, nullptr);
    InternetSetStatusCallback(session_, net_test::RecordStatus);
  }
  void TearDown() override {
    InternetSetStatusCallback(session_, nullptr);
    InternetCloseHandle(session_);
  }

  HINTERNET Connect(const std::u16string& host, int port) {
    return InternetConnect(session_, host.c_str(), static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                           INTERNET_SERVICE_HTTP, 0, kConnectionContext);
  }
  HINTERNET Open(HINTERNET connection, const char16_t* verb, const char16_t* path,
                 DWORD flags = INTERNET_FLAG_DONT_CACHE) {
    LPCTSTR accept[] = {u"*/*", nullptr};
    return HttpOpenRequest(connection, verb, path, nullptr, nullptr, accept, flags, kRequestContext);
  }
  // One request to the plain test server.
  Exchange Request(const char16_t* verb, const char16_t* path, const std::u16string& headers = {},
                   const std::string& body = {}) {
    HINTERNET connection = Connect(u"127.0.0.1", server_.Port());
    HINTERNET request = Open(connection, verb, path);
    Exchange result = Perform(request, headers, body);
    InternetCloseHandle(connection);
    return result;
  }

  net_test::NoProxyFromEnvironment noProxy_;
  TestHttpServer server_;
  HINTERNET session_ = InternetOpen(u"Quendrix tests", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
};

TEST_F(WinInetTest, PostSendsBodyAndHeadersAsGivenAndReportsEachStep) {
  server_.SetHandler([](const RecordedRequest&, httplib::Response& response) {
    response.set_content("hello, world", "text/plain");
  });
  HINTERNET connection = Connect(u"127.0.0.1", server_.Port());
  HINTERNET request = Open(connection, u"POST", u"/form?x=1");
  const std::string body = "a=1&b=%20\r\nc";
  Exchange result = Perform(request, u"Content-Type: application/x-www-form-urlencoded\r\nCookie: a=1\r\nCookie: b=2",
                            body);
  ASSERT_TRUE(result.sent) << result.error;
  EXPECT_EQ(result.status, 200u);
  EXPECT_EQ(result.statusText, u"OK");
  EXPECT_EQ(result.body, "hello, world");
  EXPECT_TRUE(result.bodyComplete);
  InternetCloseHandle(request);

  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& seen = requests[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/form?x=1");
  EXPECT_EQ(seen.body, body);
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.Headers("Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(seen.Header("User-Agent"), "Quendrix tests");
  EXPECT_EQ(seen.Header("Accept"), "*/*");
  EXPECT_EQ(seen.Header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(server_.Port()));
  EXPECT_FALSE(seen.Header("Expect").has_value());

  // Every step in order, each on the request with its context, and the
  // connection's end when the request closes.
  std::vector<DWORD> expected = {INTERNET_STATUS_RESOLVING_NAME,     INTERNET_STATUS_NAME_RESOLVED,
                                 INTERNET_STATUS_CONNECTING_TO_SERVER, INTERNET_STATUS_CONNECTED_TO_SERVER,
                                 INTERNET_STATUS_REQUEST_SENT,       INTERNET_STATUS_RECEIVING_RESPONSE,
                                 INTERNET_STATUS_RESPONSE_RECEIVED,  INTERNET_STATUS_CLOSING_CONNECTION,
                                 INTERNET_STATUS_CONNECTION_CLOSED,  INTERNET_STATUS_HANDLE_CLOSING};
  EXPECT_EQ(Statuses(), expected);
  for (const auto& report : Reports()) {
    EXPECT_EQ(report.handle, request);
    EXPECT_EQ(report.context, kRequestContext);
  }
  EXPECT_EQ(Reports()[0].text, u"127.0.0.1");
  EXPECT_EQ(Reports()[3].text, u"127.0.0.1");
  InternetCloseHandle(connection);
}

TEST_F(WinInetTest, LargeAnswerArrivesWholeInPieces) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7) % 26);
  server_.SetHandler([&big](const RecordedRequest&, httplib::Response& response) {
    response.set_content(big, "application/octet-stream");
  });
  Exchange result = Request(u"GET", u"/big");
  ASSERT_TRUE(result.sent);
  EXPECT_EQ(result.error, 0u);
  EXPECT_EQ(result.body.size(), big.size());
  EXPECT_TRUE(result.body == big);
  EXPECT_EQ(server_.Requests()[0].method, "GET");
}

TEST_F(WinInetTest, HeaderQueriesWalkRepeatedHeadersAndSizeTheirBuffers) {
  server_.SetHandler([](const RecordedRequest&, httplib::Response& response) {
    response.set_header("Set-Cookie", "a=1; path=/");
    response.set_header("Set-Cookie", "b=2");
    response.set_header("Set-Cookie", "c=3; HttpOnly");
    response.set_header("X-Extra", "extra value");
    response.set_content("x", "text/plain");
  });
  HINTERNET connection = Connect(u"127.0.0.1", server_.Port());
  HINTERNET request = Open(connection, u"GET", u"/");
  DWORD length = 0;
  EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_STATUS_TEXT, nullptr, &length, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  ASSERT_TRUE(Perform(request).sent);

  // No buffer: the size in bytes, the zero included.
  DWORD index = 0;
  length = 0;
  EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_SET_COOKIE, nullptr, &length, &index));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, (std::u16string(u"a=1; path=/").size() + 1) * 2);
  std::vector<std::u16string> cookies;
  std::vector<DWORD> indexes;
  do {
    char16_t text[64] = {};
    length = sizeof text;
    ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_SET_COOKIE, text, &length, &index));
    EXPECT_EQ(length, std::char_traits<char16_t>::length(text) * 2);
    cookies.push_back(text);
    indexes.push_back(index);
  } while (index != 0 && cookies.size() < 5);
  EXPECT_EQ(cookies, (std::vector<std::u16string>{u"a=1; path=/", u"b=2", u"c=3; HttpOnly"}));
  EXPECT_EQ(indexes, (std::vector<DWORD>{1, 2, 0}));
  char16_t text[512] = {};
  index = 3;
  length = sizeof text;
  EXPECT_FALSE(HttpQueryInfo(request, HTTP_QUERY_SET_COOKIE, text, &length, &index));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);

  length = sizeof text;
  ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, text, &length, nullptr));
  std::u16string raw = text;
  EXPECT_EQ(raw.rfind(u"HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(raw.find(u"\r\nSet-Cookie: c=3; HttpOnly\r\n"), std::u16string::npos);
  EXPECT_EQ(raw.substr(raw.size() - 4), u"\r\n\r\n");

  length = sizeof text;
  ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_CONTENT_TYPE, text, &length, nullptr));
  EXPECT_EQ(std::u16string(text), u"text/plain");
  length = sizeof text;
  ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, text, &length, nullptr));
  EXPECT_EQ(std::u16string(text), u"200");
  std::char_traits<char16_t>::copy(text, u"x-extra", 8);
  length = sizeof text;
  ASSERT_TRUE(HttpQueryInfo(request, HTTP_QUERY_CUSTOM, text, &length, nullptr));
  EXPECT_EQ(std::u16string(text), u"extra value");
  InternetCloseHandle(connection);
}

TEST_F(WinInetTest, RedirectsWithinTheOriginAreFollowed) {
  struct Case {
    int code;
    const char* location;  // relative or absolute
    const char* method;    // of the request that follows
    bool body;
  };
  std::string here = "http://127.0.0.1:" + std::to_string(server_.Port());
  const Case cases[] = {
      {301, "/new", "GET", false},
      {302, "new", "GET", false},
      {303, "/new", "GET", false},
      {307, "/new", "POST", true},
      {308, "/new", "POST", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    server_.ClearRequests();
    Reports().clear();
    server_.SetHandler([&c](const RecordedRequest& request, httplib::Response& response) {
      if (request.path == "/old") {
        response.status = c.code;
        response.set_header("Location", c.location);
      } else {
        response.set_content("moved here", "text/plain");
      }
    });
    Exchange result = Request(u"POST", u"/old", u"Content-Type: text/plain", "payload");
    ASSERT_TRUE(result.sent) << result.error;
    EXPECT_EQ(result.status, 200u);
    EXPECT_EQ(result.body, "moved here");
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/new");
    EXPECT_EQ(requests[1].method, c.method);
    EXPECT_EQ(requests[1].body, c.body ? "payload" : "");
    auto redirect = std::find_if(Reports().begin(), Reports().end(),
                                 [](const auto& r) { return r.status == INTERNET_STATUS_REDIRECT; });
    ASSERT_NE(redirect, Reports().end());
    EXPECT_EQ(redirect->text, Wide(here + "/new"));
  }
}

TEST_F(WinInetTest, RedirectsToAnotherOriginAreRefused) {
  TestHttpServer elsewhere;
  elsewhere.SetHandler([](const RecordedRequest&, httplib::Response& response) { response.set_content("x", "text/plain"); });
  const std::string targets[] = {
      "http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/vbq",  // another port
      "http://localhost:" + std::to_string(server_.Port()) + "/vbq",    // another host name
      "ftp://127.0.0.1/vbq",                                            // another scheme
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    server_.SetHandler([&target](const RecordedRequest&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", target);
    });
    Exchange result = Request(u"POST", u"/vbq", {}, "secret=1");
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(result.error, ERROR_HTTP_REDIRECT_FAILED);
  }
  EXPECT_TRUE(elsewhere.Requests().empty());
  char16_t text[512];
  EXPECT_GT(FormatInternetMessage(ERROR_HTTP_REDIRECT_FAILED, text, 512), 0u);
}

TEST_F(WinInetTest, TruncatedAnswerFailsAfterTheBytesThatCame) {
  server_.SetHandler([](const RecordedRequest&, httplib::Response& response) {
    response.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // the connection drops
      std::string part(400, 'x');
      sink.write(part.data(), part.size());
      return true;
    });
  });
  Exchange result = Request(u"GET", u"/");
  ASSERT_TRUE(result.sent);
  EXPECT_FALSE(result.bodyComplete);
  EXPECT_EQ(result.error, ERROR_INTERNET_CONNECTION_ABORTED);
  EXPECT_EQ(result.body, std::string(400, 'x'));
  DWORD code = 0;
  char16_t info[512] = {};
  DWORD length = 512;
  ASSERT_TRUE(InternetGetLastResponseInfo(&code, info, &length));
  EXPECT_GT(length, 0u);
}

TEST_F(WinInetTest, RefusedConnectionIsReportedWithItsSocketError) {
  int port = 0;
  {
    TestHttpServer gone;
    port = gone.Port();
  }
  HINTERNET connection = Connect(u"127.0.0.1", port);
  HINTERNET request = Open(connection, u"GET", u"/");
  Exchange result = Perform(request);
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, ERROR_INTERNET_CANNOT_CONNECT);
  DWORD socketError = 0;
  DWORD length = sizeof socketError;
  ASSERT_TRUE(InternetQueryOption(session_, INTERNET_OPTION_EXTENDED_ERROR, &socketError, &length));
  EXPECT_EQ(socketError, 10061u);
  char16_t text[512] = {};
  EXPECT_GT(FormatWinsockMessage(socketError, text, 512), 0u);
  EXPECT_GT(FormatInternetMessage(ERROR_INTERNET_CANNOT_CONNECT, text, 512), 0u);
  EXPECT_EQ(FormatInternetMessage(4242, text, 512), 0u);
  EXPECT_EQ(GetLastError(), 317u);
  // Never connected: nothing to report closing.
  InternetCloseHandle(connection);
  std::vector<DWORD> statuses = Statuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), INTERNET_STATUS_CONNECTED_TO_SERVER), 0);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), INTERNET_STATUS_CONNECTION_CLOSED), 0);
}

TEST_F(WinInetTest, ServerThatStopsAnsweringTimesOut) {
  // The held answer waits on a gate that the server's thread shares: the test body may end
  // (also by a failed assertion) while the server still serves, and the gate must outlive it.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Open() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
      }
      opened.notify_all();
    }
  };
  auto gate = std::make_shared<Gate>();
  struct OpenOnExit {
    std::shared_ptr<Gate> gate;
    ~OpenOnExit() { gate->Open(); }
  } openOnExit{gate};
  server_.SetHandler([gate](const RecordedRequest&, httplib::Response& response) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait_for(lock, std::chrono::seconds(30), [&] { return gate->open; });
    response.set_content("late", "text/plain");
  });
  HINTERNET connection = Connect(u"127.0.0.1", server_.Port());
  DWORD timeout = 300;
  ASSERT_TRUE(InternetSetOption(connection, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout));
  HINTERNET request = Open(connection, u"GET", u"/");
  DWORD inherited = 0;
  DWORD length = sizeof inherited;
  ASSERT_TRUE(InternetQueryOption(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &inherited, &length));
  EXPECT_EQ(inherited, 300u);
  Exchange result = Perform(request);
  gate->Open();
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, ERROR_INTERNET_TIMEOUT);
  InternetCloseHandle(connection);
}

TEST_F(WinInetTest, ProxyHeadersGoToAProxyOnly) {
  server_.SetHandler([](const RecordedRequest&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
  const std::u16string headers = u"Content-Type: text/plain\r\nProxy-Authorization: Basic dXNlcjpwdw==";
  ASSERT_TRUE(Request(u"POST", u"/direct", headers, "x").sent);
  RecordedRequest direct = server_.Requests().back();
  EXPECT_EQ(direct.Header("Content-Type"), "text/plain");
  EXPECT_FALSE(direct.Header("Proxy-Authorization").has_value());

  // The test server stands in for a proxy: it sees the whole address and the proxy's header.
  std::u16string proxy = Wide("http://127.0.0.1:" + std::to_string(server_.Port()));
  HINTERNET viaProxy = InternetOpen(u"Quendrix tests", INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), nullptr, 0);
  HINTERNET connection = InternetConnect(viaProxy, u"origin.invalid", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  LPCTSTR accept[] = {u"*/*", nullptr};
  HINTERNET request = HttpOpenRequest(connection, u"POST", u"/sync", nullptr, nullptr, accept, 0, 0);
  ASSERT_TRUE(Perform(request, headers, "x").sent);
  RecordedRequest proxied = server_.Requests().back();
  EXPECT_EQ(proxied.target, "http://origin.invalid/sync");
  EXPECT_EQ(proxied.Header("Proxy-Authorization"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(proxied.Header("Content-Type"), "text/plain");
  InternetCloseHandle(viaProxy);
}

TEST_F(WinInetTest, HandlesCloseWithTheirParentsAndRefuseTheWrongKind) {
  HINTERNET connection = Connect(u"127.0.0.1", server_.Port());
  ASSERT_NE(connection, nullptr);
  HINTERNET request = Open(connection, u"GET", u"/");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(HttpOpenRequest(request, u"GET", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_EQ(InternetConnect(connection, u"h", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_FALSE(InternetSetOption(session_, INTERNET_OPTION_PROXY_USERNAME, const_cast<char16_t*>(u"u"), 1));
  EXPECT_EQ(InternetConnect(session_, u"bad host", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);

  // The callback is the one the parent had when the handle was made.
  InternetSetStatusCallback(session_, nullptr);
  HINTERNET quiet = Connect(u"127.0.0.1", server_.Port());
  EXPECT_EQ(InternetSetStatusCallback(quiet, nullptr), nullptr);
  EXPECT_EQ(InternetSetStatusCallback(request, nullptr), &net_test::RecordStatus);

  ASSERT_TRUE(InternetCloseHandle(session_));
  EXPECT_FALSE(HttpSendRequest(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(InternetCloseHandle(connection));
  EXPECT_FALSE(InternetCloseHandle(quiet));
  session_ = InternetOpen(u"Quendrix tests", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
}

TEST_F(WinInetTest, ConnectionChecksAndTheConnectionManager) {
  EXPECT_FALSE(InternetCheckConnection(nullptr, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_CONNECTED);
  std::u16string url = Wide("http://127.0.0.1:" + std::to_string(server_.Port()) + "/");
  EXPECT_TRUE(InternetCheckConnection(url.c_str(), 0, 0));

  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.guidDestNet = IID_DestNetInternet;
  HANDLE handle = reinterpret_cast<HANDLE>(1);
  DWORD status = 0;
  EXPECT_EQ(ConnMgrEstablishConnectionSync(&info, &handle, 0, &status), S_OK);
  EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(ConnMgrEstablishConnectionSync(nullptr, &handle, 0, &status), E_INVALIDARG);
}

TEST(UrlParseTest, SplitsHttpAndHttpsUrls) {
  struct Case {
    const char16_t* url;
    BOOL ok;
    DWORD service;
    const char16_t* server;
    const char16_t* object;
    INTERNET_PORT port;
    const char16_t* user;
    const char16_t* password;
  };
  const Case cases[] = {
      {u"http://example.com/vbq/x.aspx", TRUE, AFX_INET_SERVICE_HTTP, u"example.com", u"/vbq/x.aspx", 80, u"", u""},
      {u"HTTPS://Example.com:8443/a?b=c#d", TRUE, AFX_INET_SERVICE_HTTPS, u"Example.com", u"/a?b=c#d", 8443, u"",
       u""},
      {u"https://ann:p%40ss@host/", TRUE, AFX_INET_SERVICE_HTTPS, u"host", u"/", 443, u"ann", u"p@ss"},
      {u"http://host", TRUE, AFX_INET_SERVICE_HTTP, u"host", u"/", 80, u"", u""},
      {u"ftp://host/file", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0, u"", u""},
      {u"not a url", FALSE, AFX_INET_SERVICE_UNK, u"", u"", 0, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.url));
    DWORD service = 99;
    CString server, object, user, password;
    INTERNET_PORT port = 1;
    EXPECT_EQ(AfxParseURLEx(c.url, service, server, object, port, user, password), c.ok);
    EXPECT_EQ(service, c.service);
    EXPECT_EQ(server, CString(c.server));
    EXPECT_EQ(object, CString(c.object));
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(user, CString(c.user));
    EXPECT_EQ(password, CString(c.password));
  }
}

// --- TLS ---

class WinInetTlsTest : public WinInetTest {
 protected:
  TestAuthority authority_{vorbel::test::TempDir() / "ca"};

  Exchange SecureRequest(int port, INTERNET_PORT connectPort = 0) {
    HINTERNET connection = Connect(u"localhost", connectPort != 0 ? connectPort : port);
    HINTERNET request = Open(connection, u"GET", u"/", INTERNET_FLAG_DONT_CACHE | INTERNET_FLAG_SECURE);
    Exchange result = Perform(request);
    InternetCloseHandle(connection);
    return result;
  }
};

TEST_F(WinInetTlsTest, CertificatesAreAlwaysChecked) {
  struct Case {
    TestAuthority::Kind kind;
    bool trustAuthority;
    DWORD error;
  };
  const Case cases[] = {
      {TestAuthority::Kind::Good, true, 0},
      {TestAuthority::Kind::Good, false, ERROR_INTERNET_INVALID_CA},
      {TestAuthority::Kind::Expired, true, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
      {TestAuthority::Kind::WrongHost, true, ERROR_INTERNET_SEC_CERT_CN_INVALID},
      {TestAuthority::Kind::SelfSigned, true, ERROR_INTERNET_INVALID_CA},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    TestHttpServer secure(authority_.Issue(c.kind, "server" + std::to_string(n++)));
    secure.SetHandler([](const RecordedRequest&, httplib::Response& response) { response.set_content("secret", "text/plain"); });
    ScopedEnv ca("VORBEL_CA_FILE", c.trustAuthority ? std::optional<std::string>(authority_.CaFile()) : std::nullopt);
    Exchange result = SecureRequest(secure.Port());
    EXPECT_EQ(result.sent, c.error == 0);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.body, c.error == 0 ? "secret" : "");
    EXPECT_EQ(secure.Requests().size(), c.error == 0 ? 1u : 0u);
  }
}

TEST_F(WinInetTlsTest, ChecksCannotBeSwitchedOffAndAMissingAuthorityFileFails) {
  HINTERNET connection = Connect(u"localhost", 443);
  for (DWORD flag : {INTERNET_FLAG_IGNORE_CERT_CN_INVALID, INTERNET_FLAG_IGNORE_CERT_DATE_INVALID}) {
    EXPECT_EQ(Open(connection, u"GET", u"/", INTERNET_FLAG_SECURE | flag), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  InternetCloseHandle(connection);

  TestHttpServer secure(authority_.Issue(TestAuthority::Kind::Good, "server"));
  ScopedEnv ca("VORBEL_CA_FILE", (vorbel::test::TempDir() / "missing.pem").string());
  Exchange result = SecureRequest(secure.Port());
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, ERROR_INTERNET_SECURITY_CHANNEL_ERROR);
}

TEST_F(WinInetTlsTest, ConnectToSendsPort443ToTheTestServer) {
  TestHttpServer secure(authority_.Issue(TestAuthority::Kind::Good, "server"));
  secure.SetHandler([](const RecordedRequest&, httplib::Response& response) { response.set_content("mapped", "text/plain"); });
  ScopedEnv ca("VORBEL_CA_FILE", authority_.CaFile());
  ScopedEnv map("VORBEL_NET_CONNECT_TO", "localhost:443:127.0.0.1:" + std::to_string(secure.Port()));
  Exchange result = SecureRequest(secure.Port(), 443);
  ASSERT_TRUE(result.sent) << result.error;
  EXPECT_EQ(result.body, "mapped");
  EXPECT_EQ(secure.Requests()[0].Header("Host"), "localhost");
}

TEST_F(WinInetTlsTest, SecureRequestIsNeverRedirectedToPlainHttp) {
  TestHttpServer secure(authority_.Issue(TestAuthority::Kind::Good, "server"));
  std::string target = "http://localhost:" + std::to_string(server_.Port()) + "/vbq";
  secure.SetHandler([&target](const RecordedRequest&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", target);
  });
  ScopedEnv ca("VORBEL_CA_FILE", authority_.CaFile());
  HINTERNET connection = Connect(u"localhost", secure.Port());
  HINTERNET request = Open(connection, u"POST", u"/vbq", INTERNET_FLAG_SECURE);
  Exchange result = Perform(request, u"Content-Type: text/plain", "password=secret");
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR);
  EXPECT_TRUE(server_.Requests().empty());
  InternetCloseHandle(connection);
}

}  // namespace
