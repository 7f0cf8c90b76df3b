#include "inetsync/FormSubmitter.h"
#include "platform/system/File.h"
#include "resources/include/inetsync_strings.rh"
#include "storage/ProgressMessages.h"
#include "tests/inetsync/InetSyncTestSupport.h"
#include "tests/storage/LogCapture.h"

#include <httplib.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

namespace {

using inetsync_test::Narrow;
using syncserver::RecordedRequest;
using syncserver::TestHttpServer;

std::string HostPath(const CString& path) {
  std::string host = Narrow(path);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

std::string ReadFile(const CString& path) {
  std::ifstream in(HostPath(path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A request file in the temporary folder with the given bytes.
CString RequestFile(const std::string& bytes) {
  CString path = CIHttpTransport::CreateTempFileName();
  std::ofstream(HostPath(path), std::ios::binary) << bytes;
  return path;
}

TEST(HttpTransportPiecesTest, UrlEncodingKeepsTheSafeSetAndEscapesUtf8InLowerCase) {
  struct Case {
    const char16_t* text;
    int length;
    const char16_t* encoded;
  };
  const Case cases[] = {
      {u" &=\u00e9", -1, u"+%26%3d%c3%a9"},
      {u"AZaz09*@._-$!'()", -1, u"AZaz09*@._-$!'()"},
      {u"a/b?c#d%e+f", -1, u"a%2fb%3fc%23d%25e%2bf"},
      {u"\U0001F600x", -1, u"%f0%9f%98%80x"},     // a surrogate pair is one character
      {u"\xD800x", -1, u"%ef%bf%bdx"},             // a lone surrogate is U+FFFD
      {u"abcdef", 3, u"abc"},
      {u"abc", 0, u""},
      {u"abc", -2, u""},
      {nullptr, -1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.encoded));
    EXPECT_EQ(CIHttpTransport::UrlEncode(c.text, c.length), CString(c.encoded));
  }
}

TEST(HttpTransportPiecesTest, BodyPiecesBoundaryMethodAndCookieSlots) {
  CFormSubmitter transport;
  EXPECT_EQ(CIHttpTransport::FormFieldHeader(u"login"), CString(u"Content-Disposition: form-data; name=\"login\"\r\n\r\n"));
  EXPECT_EQ(CIHttpTransport::FormFileHeader(u"data", u"my file.csv"),
            CString(u"Content-Disposition: form-data; name=\"data\"; filename=\"my+file.csv\"\r\n"));
  EXPECT_EQ(CIHttpTransport::PartContentTypeHeader(u"text/plain"), CString(u"Content-Type: text/plain\r\n\r\n"));

  std::string boundary = Narrow(transport.GetBoundary());
  EXPECT_TRUE(std::regex_match(boundary, std::regex("--RAGE---VBQ---SYNC---BOUNDARY---?[0-9]+-?[0-9]+"))) << boundary;
  EXPECT_TRUE(transport.IsMultipart());
  EXPECT_EQ(Narrow(transport.GetContentTypeHeader()), "Content-Type: multipart/form-data; boundary=" + boundary.substr(2));
  transport.SetMultipart(FALSE);
  EXPECT_EQ(transport.GetContentTypeHeader(), CString(u"Content-Type: application/x-www-form-urlencoded"));

  EXPECT_EQ(transport.GetMethod(), CString(u"POST"));
  transport.SetMethod(u"get");
  EXPECT_EQ(transport.GetMethod(), CString(u"GET"));
  transport.SetMethod(nullptr);
  EXPECT_EQ(transport.GetMethod(), CString(u"GET"));
  EXPECT_EQ(transport.GetPort(), 80);

  EXPECT_EQ(transport.GetCookieCount(), 0);
  for (int i = 0; i < CIHttpTransport::kCookieSlots; ++i) EXPECT_EQ(transport.AddCookie(u"c=1"), i);
  EXPECT_EQ(transport.AddCookie(u"c=21"), -1);
  EXPECT_EQ(transport.GetCookieCount(), 20);
  EXPECT_EQ(transport.GetCookie(20), CString());
  transport.SetCookie(u"only=1");
  EXPECT_EQ(transport.GetCookieCount(), 1);
  EXPECT_EQ(transport.GetCookie(0), CString(u"only=1"));
  EXPECT_EQ(transport.GetCookie(-1), CString());

  std::unique_ptr<CIHttpTransport> made = transport.CreateTransport(u"h.example", u"/x");
  EXPECT_EQ(made->GetHost(), CString(u"h.example"));
  EXPECT_EQ(made->GetScriptName(), CString(u"/x"));
  EXPECT_EQ(made->GetMethod(), CString(u"POST"));
  EXPECT_EQ(made->GetCookieCount(), 0);
}

TEST(HttpTransportPiecesTest, TemporaryFilesAreNewAndTheOwnersOnly) {
  CString first = CIHttpTransport::CreateTempFileName();
  CString second = CIHttpTransport::CreateTempFileName();
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_NE(first, second);
  std::string name = std::filesystem::path(HostPath(first)).filename().string();
  EXPECT_EQ(name.rfind("vbi", 0), 0u) << name;
  struct stat info {};
  ASSERT_EQ(stat(HostPath(first).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
}

class FormSubmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transport_.SetHost(u"127.0.0.1");
    transport_.SetScriptName(u"/vbq/VBQInetSyncPost.aspx");
    transport_.SetPort(static_cast<WORD>(server_.Port()));
    transport_.SetMultipart(FALSE);
    transport_.SetStatusCallback(&FormSubmitterTest::Record, this);
  }
  void TearDown() override { transport_.DeleteResponseFile(); }

  static void Record(UINT id, void* context, CIHttpTransport*) { static_cast<FormSubmitterTest*>(context)->progress_.push_back(id); }
  void Answer(const std::function<void(const RecordedRequest&, httplib::Response&)>& handler) { server_.SetHandler(handler); }

  net_test::NoProxyFromEnvironment noProxy_;
  TestHttpServer server_;
  CFormSubmitter transport_;
  std::vector<UINT> progress_;
};

TEST_F(FormSubmitterTest, SubmitSendsTheFileAsBodyAndStoresTheAnswer) {
  Answer([](const RecordedRequest&, httplib::Response& response) { response.set_content("[ServiceResult]\r\n", "text/plain"); });
  const std::string body = "method=login&login=a%40b&password=x";
  CString request = RequestFile(body);
  ASSERT_TRUE(transport_.Submit(request));
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/vbq/VBQInetSyncPost.aspx");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("User-Agent"), "Quendrix Internet Sync PPC");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");
  EXPECT_EQ(ReadFile(transport_.GetResponseFileName()), "[ServiceResult]\r\n");
  EXPECT_NE(Narrow(transport_.GetResponseHeaders()).find("HTTP/1.1 200 OK\r\n"), std::string::npos);
  // The progress of one exchange, in order.
  std::vector<UINT> expected = {IDS_INET_SUBMITTING,     IDS_INET_OPENING_CONNECTION, IDS_INET_OPENING_REQUEST,
                                IDS_INET_POSTING,        IDS_INET_RESOLVING_NAME,     IDS_INET_NAME_RESOLVED,
                                IDS_INET_CONNECTING,     IDS_INET_CONNECTED,          IDS_INET_TRANSFERRING,
                                IDS_INET_WAITING,        IDS_INET_TRANSFERRING};
  EXPECT_EQ(progress_, expected);

  // No file, or an empty one, sends no body; a missing file sends nothing.
  transport_.SetMethod(u"GET");
  ASSERT_TRUE(transport_.Submit(nullptr));
  ASSERT_TRUE(transport_.Submit(RequestFile("")));
  requests = server_.Requests();
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[2].body, "");
  EXPECT_FALSE(transport_.Submit(u"\\nowhere\\missing.txt"));
  EXPECT_FALSE(transport_.GetLastErrorText().IsEmpty());
  EXPECT_EQ(server_.Requests().size(), 3u);
}

TEST_F(FormSubmitterTest, CookiesOfAnAnswerAreSentBackUntilTheNextAnswerWithCookies) {
  int call = 0;
  Answer([&call](const RecordedRequest&, httplib::Response& response) {
    ++call;
    if (call == 1) {
      response.set_header("Set-Cookie", "VBQSession=abc; path=/; HttpOnly");
      response.set_header("Set-Cookie", "lang=en");
      response.set_header("Set-Cookie", "third=3; Secure");
    } else if (call == 3) {
      response.set_header("Set-Cookie", "VBQSession=new");
    }
    response.set_content("x", "text/plain");
  });
  ASSERT_TRUE(transport_.Submit(nullptr));
  EXPECT_EQ(transport_.GetCookieCount(), 3);
  ASSERT_TRUE(transport_.Submit(nullptr));  // no Set-Cookie: the three stay
  ASSERT_TRUE(transport_.Submit(nullptr));  // one Set-Cookie: it replaces them
  ASSERT_TRUE(transport_.Submit(nullptr));
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(requests[0].Headers("Cookie").empty());
  std::vector<std::string> three = {"VBQSession=abc; path=/; HttpOnly", "lang=en", "third=3; Secure"};
  EXPECT_EQ(requests[1].Headers("Cookie"), three);
  EXPECT_EQ(requests[2].Headers("Cookie"), three);
  EXPECT_EQ(requests[3].Headers("Cookie"), std::vector<std::string>{"VBQSession=new"});
}

TEST_F(FormSubmitterTest, AStatusOtherThanOkFailsWithItsText) {
  struct Case {
    int status;
    BOOL ok;
    const char16_t* text;
  };
  const Case cases[] = {
      {200, TRUE, u""},
      {404, FALSE, u"Not Found"},
      {500, FALSE, u"Internal Server Error"},
      {401, FALSE, u"Unauthorized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Answer([&c](const RecordedRequest&, httplib::Response& response) {
      response.status = c.status;
      response.set_content("body", "text/plain");
    });
    EXPECT_EQ(transport_.Submit(nullptr), c.ok);
    if (!c.ok) {
      EXPECT_EQ(transport_.GetLastErrorText(), CString(c.text));
      EXPECT_EQ(transport_.GetLastErrorCode(), static_cast<DWORD>(c.status));
    }
  }
}

TEST_F(FormSubmitterTest, ARedirectWithinTheSiteIsFollowedAndKeptAnotherSiteIsRefused) {
  TestHttpServer elsewhere;
  std::string away = "http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/vbq/VBQInetSyncPost.aspx";
  Answer([&away](const RecordedRequest& request, httplib::Response& response) {
    if (request.path == "/vbq/VBQInetSyncPost.aspx") {
      response.status = 302;
      response.set_header("Location", "/vbq/moved.aspx");
    } else if (request.path == "/vbq/moved.aspx") {
      response.set_content("moved", "text/plain");
    } else {
      response.status = 302;
      response.set_header("Location", away);
    }
  });
  ASSERT_TRUE(transport_.Submit(nullptr));
  EXPECT_EQ(ReadFile(transport_.GetResponseFileName()), "moved");
  EXPECT_EQ(transport_.GetScriptName(), CString(u"/vbq/moved.aspx"));
  EXPECT_NE(std::find(progress_.begin(), progress_.end(), IDS_INET_REDIRECTING), progress_.end());
  ASSERT_TRUE(transport_.Submit(nullptr));  // straight to the new place
  EXPECT_EQ(server_.Requests().back().path, "/vbq/moved.aspx");

  transport_.SetScriptName(u"/other.aspx");
  EXPECT_FALSE(transport_.Submit(nullptr));
  EXPECT_EQ(transport_.GetLastErrorCode(), ERROR_HTTP_REDIRECT_FAILED);
  EXPECT_NE(Narrow(transport_.GetLastErrorText()).find("not followed"), std::string::npos);
  EXPECT_EQ(transport_.GetScriptName(), CString(u"/other.aspx"));
  EXPECT_EQ(transport_.GetHost(), CString(u"127.0.0.1"));
  EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST_F(FormSubmitterTest, AnAnswerCutShortFailsTheSubmit) {
  Answer([](const RecordedRequest&, httplib::Response& response) {
    response.set_content_provider(5000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      sink.write("[ServiceResult]\r\n", 17);
      return true;
    });
  });
  EXPECT_FALSE(transport_.Submit(nullptr));
  EXPECT_EQ(transport_.GetLastErrorCode(), ERROR_INTERNET_CONNECTION_ABORTED);
  EXPECT_FALSE(transport_.GetLastErrorText().IsEmpty());
}

TEST_F(FormSubmitterTest, AServerThatIsNotThereIsAClearError) {
  int port = 0;
  {
    TestHttpServer gone;
    port = gone.Port();
  }
  transport_.SetPort(static_cast<WORD>(port));
  EXPECT_FALSE(transport_.Submit(nullptr));
  EXPECT_EQ(transport_.GetLastErrorCode(), ERROR_INTERNET_CANNOT_CONNECT);
  EXPECT_EQ(Narrow(transport_.GetLastErrorText()).rfind("A connection with the server could not be made.", 0), 0u)
      << Narrow(transport_.GetLastErrorText());
}

TEST_F(FormSubmitterTest, ProxyCredentialsGoToTheProxyOnlyAndNeverIntoTheLog) {
  vorbel::test::LogCapture log;
  Answer([](const RecordedRequest& request, httplib::Response& response) {
    response.set_header("Set-Cookie", "VBQSession=s3cr3tcookie; path=/");
    response.set_content(request.target, "text/plain");
  });
  transport_.SetProxyCredentials(u"proxyuser", u"pr0xy-pass");
  ASSERT_TRUE(transport_.Submit(RequestFile("a=1")));
  EXPECT_FALSE(server_.Requests().back().Header("Proxy-Authorization").has_value());
  ASSERT_TRUE(transport_.Submit(nullptr));  // sends the cookie back

  // Through a proxy (the test server stands in for one).
  net_test::ScopedEnv proxy("http_proxy", "http://127.0.0.1:" + std::to_string(server_.Port()));
  transport_.SetHost(u"sync.example.invalid");
  transport_.SetPort(80);
  ASSERT_TRUE(transport_.Submit(nullptr));
  RecordedRequest proxied = server_.Requests().back();
  EXPECT_EQ(proxied.target, "http://sync.example.invalid/vbq/VBQInetSyncPost.aspx");
  EXPECT_EQ(proxied.Header("Proxy-Authorization"), "Basic cHJveHl1c2VyOnByMHh5LXBhc3M=");  // proxyuser:pr0xy-pass

  ASSERT_TRUE(log.Works());
  bool sawHeaders = false;
  for (const std::u16string& line : log.Lines()) {
    std::string text = platform::Utf16ToUtf8(line);
    EXPECT_EQ(text.find("s3cr3tcookie"), std::string::npos) << text;
    EXPECT_EQ(text.find("cHJveHl1c2Vy"), std::string::npos) << text;
    EXPECT_EQ(text.find("pr0xy-pass"), std::string::npos) << text;
    if (text == "Cookie: `VBQSession=(hidden)`") sawHeaders = true;
  }
  EXPECT_TRUE(sawHeaders);
}

TEST_F(FormSubmitterTest, ResponseFilesAreTheOwnersOnlyAndMadeAnewOnceDeleted) {
  Answer([](const RecordedRequest&, httplib::Response& response) { response.set_content("answer", "text/plain"); });
  ASSERT_TRUE(transport_.Submit(nullptr));
  CString first = transport_.GetResponseFileName();
  struct stat info {};
  ASSERT_EQ(stat(HostPath(first).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_TRUE(transport_.Submit(nullptr));
  EXPECT_EQ(transport_.GetResponseFileName(), first);  // still there: used again
  transport_.DeleteResponseFile();
  EXPECT_FALSE(std::filesystem::exists(HostPath(first)));
  ASSERT_TRUE(transport_.Submit(nullptr));
  CString second = transport_.GetResponseFileName();
  ASSERT_EQ(stat(HostPath(second).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(second), "answer");
}

TEST(FormSubmitterStatusTest, TheCallbackTurnsStatusesIntoProgressAndRecordsCompletion) {
  CFormSubmitter transport;
  std::vector<UINT> ids;
  transport.SetStatusCallback([](UINT id, void* context, CIHttpTransport*) { static_cast<std::vector<UINT>*>(context)->push_back(id); },
                              &ids);
  InetRequestContext context;
  context.pSubmitter = &transport;
  const std::pair<DWORD, UINT> table[] = {
      {INTERNET_STATUS_RESOLVING_NAME, IDS_INET_RESOLVING_NAME},
      {INTERNET_STATUS_NAME_RESOLVED, IDS_INET_NAME_RESOLVED},
      {INTERNET_STATUS_CONNECTING_TO_SERVER, IDS_INET_CONNECTING},
      {INTERNET_STATUS_CONNECTED_TO_SERVER, IDS_INET_CONNECTED},
      {INTERNET_STATUS_REQUEST_SENT, IDS_INET_TRANSFERRING},
      {INTERNET_STATUS_RECEIVING_RESPONSE, IDS_INET_WAITING},
      {INTERNET_STATUS_RESPONSE_RECEIVED, IDS_INET_TRANSFERRING},
      {INTERNET_STATUS_CLOSING_CONNECTION, IDS_INET_CLOSING_CONNECTION},
      {INTERNET_STATUS_CONNECTION_CLOSED, IDS_INET_CONNECTION_CLOSED},
      {INTERNET_STATUS_REQUEST_COMPLETE, IDS_INET_REQUEST_COMPLETE},
  };
  INTERNET_ASYNC_RESULT result{7, 12002};
  for (const auto& [status, id] : table) {
    ids.clear();
    CFormSubmitter::InternetStatusCallback(nullptr, reinterpret_cast<DWORD_PTR>(&context), status, &result,
                                           sizeof result);
    EXPECT_EQ(ids, std::vector<UINT>{id}) << status;
  }
  EXPECT_TRUE(context.bCompleted);
  EXPECT_EQ(context.dwAsyncResult, 7u);
  EXPECT_EQ(context.dwAsyncError, 12002u);
  ids.clear();
  CFormSubmitter::InternetStatusCallback(nullptr, reinterpret_cast<DWORD_PTR>(&context), 60, nullptr, 0);
  EXPECT_TRUE(ids.empty());
}

TEST(FormSubmitterRedactionTest, SecretsAreHiddenInLoggedHeaders) {
  EXPECT_EQ(CFormSubmitter::RedactHeaders(u"Content-Type: text/plain\r\nCookie: a=secret; path=/\r\n"
                                          u"proxy-authorization: Basic dXNlcjpw\r\nSet-Cookie: b=2"),
            CString(u"Content-Type: text/plain\r\nCookie: a=(hidden)\r\nproxy-authorization: (hidden)\r\n"
                    u"Set-Cookie: b=(hidden)"));
  EXPECT_EQ(CFormSubmitter::RedactCookie(u"novalue"), CString(u"(hidden)"));
}

// --- HTTPS ---

class SecureSubmitterTest : public ::testing::Test {
 protected:
  net_test::NoProxyFromEnvironment noProxy_;
  syncserver::TestAuthority authority_{vorbel::test::TempDir() / "ca"};
};

TEST_F(SecureSubmitterTest, CertificateProblemsFailTheSubmitWithAClearError) {
  struct Case {
    syncserver::TestAuthority::Kind kind;
    DWORD error;
    const char* words;
  };
  const Case cases[] = {
      {syncserver::TestAuthority::Kind::Good, 0, ""},
      {syncserver::TestAuthority::Kind::SelfSigned, ERROR_INTERNET_INVALID_CA, "not issued by a trusted authority"},
      {syncserver::TestAuthority::Kind::Expired, ERROR_INTERNET_SEC_CERT_DATE_INVALID, "expired"},
      {syncserver::TestAuthority::Kind::WrongHost, ERROR_INTERNET_SEC_CERT_CN_INVALID, "another host name"},
  };
  net_test::ScopedEnv ca("VORBEL_CA_FILE", authority_.CaFile());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    TestHttpServer server(authority_.Issue(c.kind, "s" + std::to_string(n++)));
    server.SetHandler([](const RecordedRequest&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    net_test::ScopedEnv map("VORBEL_NET_CONNECT_TO", "localhost:443:127.0.0.1:" + std::to_string(server.Port()));
    CFormSubmitter transport;
    transport.SetHost(u"localhost");
    transport.SetScriptName(u"/vbq");
    transport.SetSecure(TRUE);
    transport.SetPort(8080);  // a secure transport connects to 443 whatever is set
    BOOL ok = transport.Submit(RequestFile("password=secret"));
    EXPECT_EQ(ok, c.error == 0);
    EXPECT_EQ(server.Requests().size(), c.error == 0 ? 1u : 0u);
    if (c.error != 0) {
      EXPECT_EQ(transport.GetLastErrorCode(), c.error);
      EXPECT_NE(Narrow(transport.GetLastErrorText()).find(c.words), std::string::npos)
          << Narrow(transport.GetLastErrorText());
    }
    transport.DeleteResponseFile();
  }
}

}  // namespace
