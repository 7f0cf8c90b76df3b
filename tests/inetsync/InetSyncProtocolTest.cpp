#include "exchange/SyncDataProvider.h"
#include "model/InetSyncItems.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Home.h"
#include "platform/system/Registry.h"
#include "resources/include/inetsync_strings.rh"
#include "storage/CommonHelpers.h"
#include "storage/ProgressMessages.h"
#include "tests/inetsync/InetSyncTestSupport.h"
#include "tests/inetsync/server/Gzip.h"
#include "tests/storage/LogCapture.h"

#include <httplib.h>

#include <fstream>
#include <mutex>

namespace {

using inetsync_test::kFileUid;
using inetsync_test::kFileUidW;
using inetsync_test::kLogin;
using inetsync_test::kLoginW;
using inetsync_test::kPassword;
using inetsync_test::kPasswordW;
using inetsync_test::kSessionW;
using inetsync_test::Narrow;
using inetsync_test::Text;
using syncserver::Gzip;
using syncserver::RecordedRequest;

// The URL-encoded forms of the fixture's values.
constexpr const char* kLoginEncoded = "ann@example.org";
constexpr const char* kPasswordEncoded = "p%26ss+w%3drd";
constexpr const char* kFileUidEncoded = "%7b0B5D2A6E-1C7F-4A38-9E21-6D4B8F0C3A17%7d";
constexpr const char* kSessionEncoded = "%7b5C0E9A41-7B2D-4F63-8A19-2E6D4C8B1F05%7d";
constexpr const char* kSession = "{5C0E9A41-7B2D-4F63-8A19-2E6D4C8B1F05}";

std::string FileBytes(const std::filesystem::path& file) { return vorbel::test::ReadBytes(file); }

constexpr const char* kOk = "[ServiceResult]\r\nResult,ErrorMessage,UserMessage\r\ntrue,,\r\n";

class ProtocolTest : public inetsync_test::SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    StartServer();
  }
  // Answers every request to the script with `body` instead of the sync server.
  void AnswerWith(const std::string& body, int status = 200) {
    http_->SetHandler([body, status](const RecordedRequest&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, "text/plain");
    });
  }
  BOOL Download(CInetSyncItem* item, LONGLONG* stamp, BOOL* remote, LPCTSTR session = kSessionW) {
    LONGLONG local = 0;
    return Performer().DownloadAndApply(kLoginW, kPasswordW, serverFile_, item, 0, 0, stamp, remote, session, nullptr,
                                        &local);
  }
  BOOL Upload(CInetSyncItem* item, LONGLONG* sent, LONG* count, LPCTSTR session = kSessionW) {
    return Performer().UploadModifications(kLoginW, kPasswordW, serverFile_, item, sent, session, nullptr, count);
  }
};

TEST_F(ProtocolTest, UrlEncodedBodiesAreExactlyTheFieldsInTheirOrder) {
  ASSERT_TRUE(Performer().Login(kLoginW, kPasswordW, nullptr, nullptr, TRUE, TRUE));
  ASSERT_TRUE(Performer().GetFileList(kLoginW, kPasswordW, nullptr, nullptr));
  CInetSyncItem item;
  item.SetLastRecvTS(42);
  LONGLONG stamp = 0;
  BOOL remote = FALSE;
  ASSERT_TRUE(Download(&item, &stamp, &remote));
  Performer().SetDataFormat(u"GZIP");
  Download(&item, &stamp, &remote);
  Performer().ReleaseSyncSession(kLoginW, kPasswordW, serverFile_, &item, kSessionW);

  std::string credentials = std::string("&login=") + kLoginEncoded + "&password=" + kPasswordEncoded;
  std::vector<std::string> expected = {
      "method=login" + credentials + "&additionalParams=",
      "method=getuserfilelist" + credentials + "&additionalParams=",
      "method=getmodifications" + credentials + "&additionalParams=SessionID%3d" + kSessionEncoded + "&fileUID=" +
          kFileUidEncoded + "&newerThan=42&sessionID=" + kSessionEncoded,
      "method=getmodifications" + credentials + "&additionalParams=SessionID%3d" + kSessionEncoded +
          "%0d%0aformat%3dGZIP&fileUID=" + kFileUidEncoded + "&newerThan=42&sessionID=" + kSessionEncoded,
      "method=releasesyncsession" + credentials + "&additionalParams=&fileUID=" + kFileUidEncoded +
          "&newerThan=0&sessionID=" + kSessionEncoded,
  };
  auto requests = ScriptRequests();
  ASSERT_EQ(requests.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(requests[i].body, expected[i]);
    EXPECT_EQ(requests[i].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[i].method, "POST");
  }
  // Request and answer files are gone.
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ProtocolTest, TheUploadIsAMultipartFormWithTheChangeSet) {
  for (bool gzip : {false, true}) {
    SCOPED_TRACE(gzip);
    http_->ClearRequests();
    AddTask(gzip ? u"Second, \"quoted\"" : u"First");
    Performer().SetDataFormat(gzip ? u"gzip" : u"");
    CInetSyncItem item;
    item.SetLastSentTS(gzip ? store_.GetCurrentVersion() - 1 : 0);
    item.SetLastRecvTS(77);
    LONGLONG sent = 0;
    LONG count = 0;
    ASSERT_TRUE(Upload(&item, &sent, &count));
    EXPECT_GT(count, 0);
    EXPECT_EQ(sent, store_.GetCurrentVersion());

    auto requests = ScriptRequests();
    ASSERT_EQ(requests.size(), 1u);
    std::string boundary = Narrow(Transport().GetBoundary());
    EXPECT_EQ(requests[0].Header("Content-Type"), "multipart/form-data; boundary=" + boundary.substr(2));
    auto part = [&](const std::string& name, const std::string& value) {
      return boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    std::string head = part("method", "applymodifications") + part("login", kLogin) + part("password", kPassword) +
                       part("additionalParams", std::string("SessionID=") + kSession + (gzip ? "\r\nformat=gzip" : "")) +
                       part("sessionID", kSession) + part("fileUID", kFileUid) + part("lastSyncTimestamp", "77") +
                       boundary + "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"" +
                       (gzip ? "modifications.compressed" : "modifications.csv") + "\"\r\nContent-Type: " +
                       (gzip ? "binary/octet-stream" : "text/plain") + "\r\n\r\n";
    std::string tail = "\r\n" + boundary + "--\r\n\r\n";
    const std::string& body = requests[0].body;
    ASSERT_GT(body.size(), head.size() + tail.size());
    EXPECT_EQ(body.substr(0, head.size()), head);
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
    std::string data = body.substr(head.size(), body.size() - head.size() - tail.size());
    if (gzip) {
      ASSERT_GE(data.size(), 2u);
      EXPECT_EQ(data.substr(0, 2), "\x1f\x8b");
    } else {
      EXPECT_EQ(data.rfind("[SysVersions]\r\n", 0), 0u);
      EXPECT_NE(data.find(",First,"), std::string::npos);
    }
    // Either way the server has the task now.
    std::string changes = sync_.Changes(kFileUid, 0);
    EXPECT_NE(changes.find(gzip ? "\"Second, \"\"quoted\"\"\"" : ",First,"), std::string::npos) << changes;
  }
}

TEST_F(ProtocolTest, AnUploadWithoutChangesSendsNothing) {
  ASSERT_EQ(store_.SetPropertyString(u"CFGVER", SysAllocString(u"1")), S_OK);
  AddTask(u"Old");
  CInetSyncItem item;
  item.SetLastSentTS(store_.GetCurrentVersion());
  LONGLONG sent = -1;
  LONG count = -1;
  ASSERT_TRUE(Upload(&item, &sent, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(sent, store_.GetCurrentVersion());
  EXPECT_TRUE(ScriptRequests().empty());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ProtocolTest, LoginIsSkippedWithinADayOfTheLastOne) {
  DATE now = COleDateTime::GetCurrentTime().m_dt;
  struct Case {
    double lastLogon;  // days from now; NaN: never
    BOOL force;
    bool sent;
  };
  const Case cases[] = {
      {-0.5, FALSE, false}, {-0.5, TRUE, true}, {-1.5, FALSE, true}, {+0.5, FALSE, true}, {-1e9, FALSE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastLogon);
    http_->ClearRequests();
    host_.lastLogon = c.lastLogon == -1e9 ? 0.0 : now + c.lastLogon;
    EXPECT_TRUE(Performer().Login(kLoginW, kPasswordW, nullptr, nullptr, c.force, FALSE));
    EXPECT_EQ(ScriptRequests().size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_NEAR(host_.lastLogon, COleDateTime::GetCurrentTime().m_dt, 0.01);
    }
  }
  EXPECT_TRUE(host_.messages.empty());

  // A wrong password fails with the server's words and keeps the last logon.
  host_.lastLogon = 0.0;
  EXPECT_FALSE(Performer().Login(kLoginW, u"wrong", nullptr, nullptr, FALSE, FALSE));
  EXPECT_EQ(host_.lastLogon, 0.0);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, Text(IDS_INET_SERVICE_FAILED) + u"The login or the password is wrong.");
  EXPECT_EQ(host_.messages[0].type, MB_OK | MB_ICONSTOP);

  // The server's message after a logon is shown, unless asked to be quiet.
  sync_.SetLoginMessage("Welcome back, ann");
  EXPECT_TRUE(Performer().Login(kLoginW, kPasswordW, nullptr, nullptr, TRUE, TRUE));
  EXPECT_EQ(host_.messages.size(), 1u);
  EXPECT_TRUE(Performer().Login(kLoginW, kPasswordW, nullptr, nullptr, TRUE, FALSE));
  ASSERT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(host_.messages[1].text, u"Welcome back, ann");
  EXPECT_EQ(host_.messages[1].caption, u"Message from VBQ server");
  EXPECT_EQ(host_.messages[1].type, MB_OK | MB_ICONINFORMATION);
}

TEST_F(ProtocolTest, TheServiceResultDecidesSuccess) {
  const std::u16string unreadable = Text(IDS_INET_BAD_RESPONSE);
  struct Case {
    const char* answer;
    BOOL ok;
    std::u16string message;
  };
  const Case cases[] = {
      {"[ServiceResult]\r\nResult,ErrorMessage\r\nTRUE,\r\n", TRUE, u""},
      {"\r\n[serviceresult]\r\nerrormessage,result\nx,True\n", TRUE, u""},
      {"[ServiceResult]\r\nResult,ErrorMessage\r\nyes,\"Not now, sorry\"\r\n", FALSE,
       Text(IDS_INET_SERVICE_FAILED) + u"Not now, sorry"},
      {"[Other]\r\nResult,ErrorMessage\r\ntrue,\r\n", FALSE, unreadable},
      {"[ServiceResult]\r\nResult\r\ntrue\r\n", FALSE, unreadable},
      {"[ServiceResult]\r\nResult,ErrorMessage\r\n", FALSE, unreadable},
      {"<html>Service Unavailable</html>", FALSE, unreadable},
      {"", FALSE, unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    host_.messages.clear();
    AnswerWith(c.answer);
    EXPECT_EQ(Performer().Login(kLoginW, kPasswordW, nullptr, nullptr, TRUE, TRUE), c.ok);
    EXPECT_EQ(LastMessage(), c.message);
  }
}

TEST_F(ProtocolTest, HttpFailuresShowTheStatusText) {
  for (auto [status, text] : {std::pair{404, u"Not Found"}, std::pair{500, u"Internal Server Error"}}) {
    host_.messages.clear();
    AnswerWith(kOk, status);
    EXPECT_FALSE(Performer().Login(kLoginW, kPasswordW, nullptr, nullptr, TRUE, TRUE));
    EXPECT_EQ(LastMessage(), text);
  }
}

TEST_F(ProtocolTest, TheFileListKeepsRowsWithANameAndAUid) {
  AnswerWith(std::string(kOk) +
             "[DataFiles]\r\nDataFileID,Name,Description,Timestamp,Uid,IsOwner\r\n"
             "7,Work,\"Mine, all mine\",123456789012,{A},1\r\n"
             "8,,no name,1,{B},1\r\n"
             "9,No uid,,1,,0\r\n"
             "x,Shared,,,{C},0\r\n");
  std::unique_ptr<CInetSyncDataFiles> files = Performer().GetFileList(kLoginW, kPasswordW, nullptr, nullptr);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  const CInetSyncDataFile& work = *(*files)[0];
  EXPECT_EQ(work.DataFileID, 7);
  EXPECT_EQ(work.Name, CString(u"Work"));
  EXPECT_EQ(work.Description, CString(u"Mine, all mine"));
  EXPECT_EQ(work.Timestamp, 123456789012);
  EXPECT_EQ(work.Uid, CString(u"{A}"));
  EXPECT_EQ(work.IsOwner, 1);
  const CInetSyncDataFile& shared = *(*files)[1];
  EXPECT_EQ(shared.DataFileID, 0);
  EXPECT_EQ(shared.Timestamp, 0);
  EXPECT_EQ(shared.IsOwner, 0);

  AnswerWith(std::string(kOk) + "[DataFiles]\r\nDataFileID,Name,Uid\r\n1,,{X}\r\n");
  EXPECT_FALSE(Performer().GetFileList(kLoginW, kPasswordW, nullptr, nullptr));
  AnswerWith("[ServiceResult]\r\nResult,ErrorMessage\r\nfalse,Who are you?\r\n");
  EXPECT_FALSE(Performer().GetFileList(kLoginW, kPasswordW, nullptr, nullptr));

  // The real server lists the account's own file and one shared with it.
  StartServer();
  sync_.AddAccount("bob", "pw");
  sync_.AddDataFile("bob", "{BOB}", "Bob's", "");
  sync_.Share("{BOB}", kLogin);
  performer_.reset();
  files = Performer().GetFileList(kLoginW, kPasswordW, nullptr, nullptr);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0]->Uid, CString(kFileUidW));
  EXPECT_EQ((*files)[0]->IsOwner, 1);
  EXPECT_EQ((*files)[1]->Uid, CString(u"{BOB}"));
  EXPECT_EQ((*files)[1]->IsOwner, 0);
}

TEST_F(ProtocolTest, AnswersThatCannotBeTrustedChangeNothing) {
  const std::string good = "[System]\r\nCurTimeStamp\r\n500\r\n[TodoItems]\r\nUID,ParentUID,Caption,Ver\r\n"
                           "{11111111-2222-3333-4444-555555555555},,From the server,1\r\n";
  const std::string broken = good + "[Places]\r\nUID,Caption\r\n" + std::string(5000, ',') + "\r\n";
  std::string bomb = Gzip(std::string(4 * 1024 * 1024, ' '));
  std::string stream = Gzip(good);
  struct Case {
    const char* what;
    bool gzip;
    std::string answer;
    std::u16string message;
  };
  const Case cases[] = {
      {"a broken section", false, std::string(kOk) + broken, Text(IDS_INET_BAD_RESPONSE)},
      {"no [System]", false, std::string(kOk) + "[TodoItems]\r\nUID,Caption\r\n{1},x\r\n", Text(IDS_INET_BAD_RESPONSE)},
      {"a [System] without its stamp", false, std::string(kOk) + "[System]\r\nOther\r\n1\r\n",
       Text(IDS_INET_BAD_RESPONSE)},
      {"a failure", false, "[ServiceResult]\r\nResult,ErrorMessage\r\nfalse,Locked\r\n" + good,
       Text(IDS_INET_SERVICE_FAILED) + u"Locked"},
      {"a gzip bomb", true, std::string(kOk) + bomb, Text(IDS_INET_DECOMPRESS_FAILED)},
      {"damaged gzip", true, std::string(kOk) + "\x1f\x8b not really compressed", Text(IDS_INET_DECOMPRESS_FAILED)},
      {"gzip cut short", true, std::string(kOk) + stream.substr(0, stream.size() / 2), Text(IDS_INET_DECOMPRESS_FAILED)},
      {"plain text where gzip was asked", true, std::string(kOk) + good, Text(IDS_INET_DECOMPRESS_FAILED)},
      // Cut inside a row, with a length that matches what came: a shorter row
      // would read well enough.
      {"cut inside a row", false, std::string(kOk) + good.substr(0, good.size() - 20), Text(IDS_INET_CUT_RESPONSE)},
      {"cut after a whole row but before its line end", false, std::string(kOk) + good.substr(0, good.size() - 2),
       Text(IDS_INET_CUT_RESPONSE)},
      {"cut between CR and LF", false, std::string(kOk) + good.substr(0, good.size() - 1), Text(IDS_INET_CUT_RESPONSE)},
      {"a whole gzip stream of a cut dataset", true, std::string(kOk) + Gzip(good.substr(0, good.size() - 20)),
       Text(IDS_INET_CUT_RESPONSE)},
  };
  ASSERT_NE(Performer().GetSyncDataProvider(), nullptr);  // its structure check is done before the snapshot
  Performer().SetMaxInflatedSize(1024 * 1024);
  std::string before = FileBytes(host_path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.messages.clear();
    AnswerWith(c.answer);
    Performer().SetDataFormat(c.gzip ? u"gzip" : u"");
    CInetSyncItem item;
    LONGLONG stamp = -1;
    BOOL remote = FALSE;
    EXPECT_FALSE(Download(&item, &stamp, &remote));
    EXPECT_FALSE(remote);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(FileBytes(host_path_), before);
    EXPECT_TRUE(TempFiles().empty());
  }
  // The same data, whole, goes in.
  AnswerWith(std::string(kOk) + stream);
  Performer().SetDataFormat(u"gzip");
  CInetSyncItem item;
  LONGLONG stamp = -1;
  BOOL remote = FALSE;
  EXPECT_TRUE(Download(&item, &stamp, &remote));
  EXPECT_EQ(stamp, 500);
  EXPECT_TRUE(remote);
  EXPECT_EQ(Captions(), std::vector<std::string>{"From the server"});
}

TEST_F(ProtocolTest, AnAnswerCutShortOrAServerGoneIsATransportError) {
  http_->SetHandler([](const RecordedRequest&, httplib::Response& response) {
    response.set_content_provider(100000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      std::string start = std::string(kOk) + "[System]\r\nCurTimeStamp\r\n9\r\n";
      sink.write(start.data(), start.size());
      return true;
    });
  });
  std::string before = FileBytes(host_path_);
  CInetSyncItem item;
  LONGLONG stamp = -1;
  BOOL remote = FALSE;
  EXPECT_FALSE(Download(&item, &stamp, &remote));
  EXPECT_EQ(Narrow(CString(LastMessage())).rfind("The connection with the server ended before the answer was complete.", 0),
            0u);
  http_->Stop();
  EXPECT_FALSE(Download(&item, &stamp, &remote));
  EXPECT_EQ(Narrow(CString(LastMessage())).rfind("A connection with the server could not be made.", 0), 0u);
  EXPECT_EQ(FileBytes(host_path_), before);
  EXPECT_EQ(stamp, -1);
}

TEST_F(ProtocolTest, TheStatusTextHoldsTheSyncBackOnlyWhenItSaysSomething) {
  sync_.SetStatusText("");
  EXPECT_TRUE(Performer().IsServerReady());
  sync_.SetStatusText("Down for\r\nmaintenance\r\n\r\nnot shown");
  EXPECT_FALSE(Performer().IsServerReady());
  EXPECT_EQ(LastMessage(), u"Down formaintenance");
  auto requests = http_->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method, "GET");
  EXPECT_EQ(requests.back().path, syncserver::SyncServer::kStatusPath);
  EXPECT_EQ(requests.back().Header("Content-Type"), "application/x-www-form-urlencoded");
  http_->Stop();
  host_.messages.clear();
  EXPECT_TRUE(Performer().IsServerReady());
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(ProtocolTest, TheCurrentPairingIsNamedByTheDataFile) {
  EXPECT_EQ(Performer().GetServerKey(), CString(u"127.0.0.1/vbq/VBQInetSyncPost.aspx"));
  auto* item = new CInetSyncItem();
  item->SetServer(Performer().GetServerKey().AllocSysString());
  item->SetFileUID(SysAllocString(kFileUidW));
  ASSERT_EQ(store_.SaveInetSyncItem(item), S_OK);
  delete item;
  EXPECT_EQ(Performer().GetCurrentSyncItem(), nullptr);  // no INETENTRY yet
  CInetSyncItems* items = Performer().GetSyncItems();
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->GetCount(), 1);
  Performer().SetCurrentSyncItem(items->GetAt(0));
  vorbel::test::RawDb db(host_path_);
  EXPECT_EQ(db.Value("select PropValue from VorbelSys where PropName = 'INETENTRY'"),
            std::string("127.0.0.1/vbq/VBQInetSyncPost.aspx|") + kFileUid);
  EXPECT_EQ(Performer().GetCurrentSyncItem(), items->GetAt(0));
  // Only the part after the bar is looked up, with the current server.
  ASSERT_EQ(store_.SetPropertyString(u"INETENTRY", SysAllocString(u"elsewhere/x|{0b5d2a6e-1c7f-4a38-9e21-6d4b8f0c3a17}")),
            S_OK);
  EXPECT_EQ(Performer().GetCurrentSyncItem(), items->GetAt(0));
  ASSERT_EQ(store_.SetPropertyString(u"INETENTRY", SysAllocString(kFileUidW)), S_OK);
  EXPECT_EQ(Performer().GetCurrentSyncItem(), nullptr);
}

TEST_F(ProtocolTest, SettingsPickTheServerAndHttpsUnlessPlainHttpIsChosen) {
  struct Case {
    const char16_t* server;
    const char16_t* url;
    WORD port;
    BOOL insecure;
    const char16_t* key;
    BOOL secure;
    WORD transportPort;
  };
  const Case cases[] = {
      {u"", u"", 0, FALSE, u"localhost/vbq/VBQInetSyncPost.aspx", TRUE, 443},
      {u"sync.example.org", u"/s.aspx", 0, TRUE, u"sync.example.org/s.aspx", FALSE, 80},
      {u"sync.example.org", u"", 8080, TRUE, u"sync.example.org/vbq/VBQInetSyncPost.aspx", FALSE, 8080},
      {u"sync.example.org", u"", 8443, FALSE, u"sync.example.org/vbq/VBQInetSyncPost.aspx", TRUE, 8443},
  };
  for (const Case& c : cases) {
    host_.settings.strServer = c.server;
    host_.settings.strURL = c.url;
    host_.settings.nPort = c.port;
    host_.settings.bUseInsecure = c.insecure;
    CInetSyncPerformer performer(&store_, std::make_unique<CFormSubmitter>());
    EXPECT_EQ(performer.GetServerKey(), CString(c.key));
    EXPECT_EQ(performer.GetTransport()->IsSecure(), c.secure);
    EXPECT_EQ(performer.GetTransport()->GetPort(), c.transportPort);
    EXPECT_EQ(performer.GetTransport()->GetMethod(), CString(u"POST"));
  }
}

// --- progress ---

struct PostedText {
  HWND window;
  std::u16string text;
};
std::mutex g_postedMutex;
std::vector<PostedText> g_posted;

BOOL RecordPost(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_PROGRESS_SETTEXT) return FALSE;
  std::unique_ptr<TCHAR[]> text = AcceptProgressText(wParam);
  std::lock_guard<std::mutex> lock(g_postedMutex);
  g_posted.push_back({window, text ? text.get() : u"?"});
  return TRUE;
}

TEST_F(ProtocolTest, ProgressTextsGoToTheProgressWindow) {
  CScopedProgressPoster poster(&RecordPost);
  g_posted.clear();
  auto* window = reinterpret_cast<HWND>(0x1234);
  Performer().SetProgressWindow(window);
  AnswerWith(std::string(kOk) + "[System]\r\nCurTimeStamp\r\n5\r\n");
  CInetSyncItem item;
  LONGLONG stamp = 0;
  BOOL remote = FALSE;
  ASSERT_TRUE(Download(&item, &stamp, &remote));
  std::vector<std::u16string> texts;
  for (const PostedText& posted : g_posted) {
    EXPECT_EQ(posted.window, window);
    texts.push_back(posted.text);
  }
  for (UINT id : {IDS_INET_SUBMITTING, IDS_INET_CONNECTED, IDS_INET_WAITING, IDS_INET_APPLYING}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), Text(id)), texts.end()) << platform::Utf16ToUtf8(Text(id));
  }
  g_posted.clear();
  Performer().SetProgressWindow(nullptr);
  ASSERT_TRUE(Download(&item, &stamp, &remote));
  EXPECT_TRUE(g_posted.empty());
}

// --- secrets ---

TEST_F(ProtocolTest, CredentialsNeverReachTheLogAndKeptCopiesLeaveThemOut) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\Sync\\Mappings\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  DWORD keep = 1;
  RegSetValueEx(key, u"KeepTempFiles", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&keep), sizeof keep);
  RegCloseKey(key);
  vorbel::test::LogCapture log;
  AddTask(u"Kept");
  ASSERT_TRUE(Performer().Login(kLoginW, kPasswordW, nullptr, nullptr, TRUE, TRUE));
  CInetSyncItem item;
  LONGLONG sent = 0;
  LONG count = 0;
  ASSERT_TRUE(Upload(&item, &sent, &count));
  LONGLONG stamp = 0;
  BOOL remote = FALSE;
  ASSERT_TRUE(Download(&item, &stamp, &remote, u"{another}"));

  ASSERT_TRUE(log.Works());
  for (const std::u16string& line : log.Lines()) {
    std::string text = platform::Utf16ToUtf8(line);
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_EQ(text.find(kPasswordEncoded), std::string::npos) << text;
    EXPECT_EQ(text.find("VBQSession=1"), std::string::npos) << text;
  }
  std::filesystem::path home = platform::VorbelHome();
  std::string uploaded = FileBytes(home / ("uploaded_" + std::to_string(CInetSyncPerformer::GetStepCounter()) + ".txt"));
  ASSERT_FALSE(uploaded.empty());
  EXPECT_EQ(uploaded.find(kPassword), std::string::npos);
  EXPECT_NE(uploaded.find("name=\"password\"\r\n\r\n(removed)\r\n"), std::string::npos);
  EXPECT_NE(uploaded.find(",Kept,"), std::string::npos);
  std::string downloaded =
      FileBytes(home / ("downloaded_" + std::to_string(CInetSyncPerformer::GetStepCounter()) + ".txt"));
  EXPECT_EQ(downloaded.rfind("[ServiceResult]", 0), 0u);
  EXPECT_TRUE(TempFiles().empty());
}

// --- both ways, over HTTP and HTTPS, plain and compressed ---

class SyncRoundTripTest : public inetsync_test::SyncTest,
                          public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(SyncRoundTripTest, ChangesTravelFromOneDataFileToAnother) {
  auto [secure, gzip] = GetParam();
  StartServer(secure);
  const char16_t* format = gzip ? u"gzip" : u"";
  Performer().SetDataFormat(format);
  AddTask(u"Buy milk");
  AddTask(u"Call Bob, \"soon\"");

  CInetSyncItem itemA;
  LONGLONG sent = 0;
  LONG count = 0;
  ASSERT_TRUE(Performer().UploadModifications(kLoginW, kPasswordW, serverFile_, &itemA, &sent, kSessionW, nullptr,
                                              &count))
      << platform::Utf16ToUtf8(LastMessage());
  EXPECT_GE(count, 2);
  EXPECT_EQ(sent, store_.GetCurrentVersion());
  LONGLONG serverStamp = sync_.CurrentStamp(kFileUid);
  EXPECT_GT(serverStamp, 0);

  // The uploading session does not get its own records back.
  LONGLONG stamp = -1;
  BOOL remote = FALSE;
  LONGLONG local = 0;
  ASSERT_TRUE(Performer().DownloadAndApply(kLoginW, kPasswordW, serverFile_, &itemA, 0, 0, &stamp, &remote, kSessionW,
                                           nullptr, &local));
  EXPECT_EQ(stamp, serverStamp);
  EXPECT_FALSE(remote);

  // Another data file gets both tasks.
  std::filesystem::path homeFile = vorbel::test::TempDir() / "Home.vbd";
  std::u16string homePath = vorbel::test::PlatformPathOfHost(homeFile);
  CSQLiteDataProvider home;
  ASSERT_EQ(home.CreateDatabase(homePath.c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(home.Open(homePath.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  {
    CInetSyncPerformer other(&home, std::make_unique<CFormSubmitter>());
    other.SetDataFormat(format);
    CInetSyncItem itemB;
    ASSERT_TRUE(other.DownloadAndApply(kLoginW, kPasswordW, serverFile_, &itemB, 0, 0, &stamp, &remote,
                                       u"{1D6C2B8A-0E4F-4B71-9C35-7A2E8D1F6B40}", nullptr, &local));
    EXPECT_EQ(stamp, serverStamp);
    EXPECT_TRUE(remote);
    EXPECT_EQ(local, home.GetCurrentVersion());
    vorbel::test::RawDb db(homeFile);
    EXPECT_EQ(db.Rows("select Caption from TodoItems order by Caption"),
              (std::vector<std::string>{"Buy milk", "Call Bob, \"soon\""}));

    // Nothing newer than what it has: nothing applied, still a success.
    itemB.SetLastRecvTS(stamp);
    remote = FALSE;
    ASSERT_TRUE(other.DownloadAndApply(kLoginW, kPasswordW, serverFile_, &itemB, 0, 0, &stamp, &remote,
                                       u"{1D6C2B8A-0E4F-4B71-9C35-7A2E8D1F6B40}", nullptr, &local));
    EXPECT_FALSE(remote);
    EXPECT_EQ(stamp, serverStamp);
  }
  home.Close();
  EXPECT_TRUE(host_.messages.empty()) << platform::Utf16ToUtf8(LastMessage());
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncRoundTripTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Https" : "Http") +
                                  (std::get<1>(info.param) ? "Gzip" : "Plain");
                         });

TEST_F(ProtocolTest, TheRemoteFileOfAPairingIsRebuiltFromIt) {
  CInetSyncItem item;
  item.SetFileName(SysAllocString(u"Work"));
  item.SetFileDescription(SysAllocString(u"My file"));
  item.SetFileUID(SysAllocString(kFileUidW));
  item.SetLastRecvTS(99);
  CInetSyncDataFile file;
  file.DataFileID = 5;
  file.CopyFromSyncItem(item);
  EXPECT_EQ(file.DataFileID, 0);
  EXPECT_EQ(file.Name, CString(u"Work"));
  EXPECT_EQ(file.Description, CString(u"My file"));
  EXPECT_EQ(file.Uid, CString(kFileUidW));
  EXPECT_EQ(file.Timestamp, 99);
  EXPECT_EQ(file.IsOwner, -1);
}

}  // namespace
