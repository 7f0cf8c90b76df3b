// What the internet sync tests share: a host that records the messages the
// sync shows, a SQLite data file with tasks, and the test sync server on
// 127.0.0.1 over HTTP or, with a test CA the client trusts, over HTTPS.
#pragma once

#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncHost.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/TodoItem.h"
#include "platform/base/Utf.h"
#include "storage/CommonHelpers.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/inetsync/server/SyncServer.h"
#include "tests/inetsync/server/TestAuthority.h"
#include "tests/inetsync/server/TestHttpServer.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace inetsync_test {

inline std::string Narrow(const CString& text) { return platform::Utf16ToUtf8(text.view()); }

// The text of string resource `id` (empty when there is none).
inline std::u16string Text(UINT id) {
  std::unique_ptr<TCHAR[]> text(LoadResString(id));
  return text ? text.get() : u"";
}

struct ShownMessage {
  std::u16string text;
  std::u16string caption;
  UINT type;
};

// Keeps the settings and the logon time, records every message box.
class RecordingHost : public IInetSyncHost {
 public:
  InetSyncSettings GetInetSyncSettings() override { return settings; }
  DATE GetLastLogonTime() override { return lastLogon; }
  void SetLastLogonTime(DATE time) override { lastLogon = time; }
  int ShowMessage(LPCTSTR text, LPCTSTR caption, UINT type) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back({text != nullptr ? text : u"", caption != nullptr ? caption : u"", type});
    return 1;
  }
  CString GetActiveSessionID() override { return session; }
  void SetActiveSessionID(LPCTSTR id) override {
    session = id;
    ++sessionWrites;
  }
  void SetDataBeingLoaded(BOOL loading) override { loadingMarks.push_back(loading); }

  InetSyncSettings settings;
  DATE lastLogon = 0.0;
  std::mutex mutex;
  std::vector<ShownMessage> messages;
  CString session;
  int sessionWrites = 0;
  std::vector<BOOL> loadingMarks;

 private:
  CScopedInetSyncHost m_installed{this};  // for the host's lifetime
};

inline constexpr const char* kLogin = "ann@example.org";
inline constexpr const char* kPassword = "p&ss w=rd";
inline constexpr const char16_t* kLoginW = u"ann@example.org";
inline constexpr const char16_t* kPasswordW = u"p&ss w=rd";
inline constexpr const char* kFileUid = "{0B5D2A6E-1C7F-4A38-9E21-6D4B8F0C3A17}";
inline constexpr const char16_t* kFileUidW = u"{0B5D2A6E-1C7F-4A38-9E21-6D4B8F0C3A17}";
inline constexpr const char16_t* kSessionW = u"{5C0E9A41-7B2D-4F63-8A19-2E6D4C8B1F05}";

// A SQLite data file, the sync server with one account and file, and a
// performer on both, over HTTP (the default) or HTTPS.
class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_path_ = vorbel::test::TempDir() / "Work.vbd";
    path_ = vorbel::test::PlatformPathOfHost(host_path_);
    ASSERT_EQ(store_.CreateDatabase(path_.c_str(), nullptr, nullptr), S_OK);
    ASSERT_EQ(store_.Open(path_.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
    sync_.AddAccount(kLogin, kPassword);
    sync_.AddDataFile(kLogin, kFileUid, "Work", "My work file");
    serverFile_.Uid = kFileUidW;
    serverFile_.Name = u"Work";
  }
  void TearDown() override {
    performer_.reset();
    store_.Close();
  }

  // The server, plain or secure; the host's settings point at it.
  void StartServer(bool secure = false) {
    if (secure) {
      authority_.emplace(vorbel::test::TempDir() / "ca");
      http_.emplace(authority_->Issue(syncserver::TestAuthority::Kind::Good, "server"));
      ca_.emplace("VORBEL_CA_FILE", authority_->CaFile());
      connectTo_.emplace("VORBEL_NET_CONNECT_TO", "localhost:443:127.0.0.1:" + std::to_string(http_->Port()));
      host_.settings.strServer = u"localhost";
      host_.settings.bUseInsecure = FALSE;
    } else {
      http_.emplace();
      host_.settings.strServer = u"127.0.0.1";
      host_.settings.nPort = static_cast<WORD>(http_->Port());
      host_.settings.bUseInsecure = TRUE;
    }
    http_->SetHandler(sync_.Handler());
  }
  CInetSyncPerformer& Performer() {
    if (!performer_) performer_ = std::make_unique<CInetSyncPerformer>(&store_, std::make_unique<CFormSubmitter>());
    return *performer_;
  }
  CIHttpTransport& Transport() { return *Performer().GetTransport(); }

  // A new top-level task with a UID and the next version stamp.
  LONG AddTask(const char16_t* caption) {
    CTodoItem item(nullptr);
    item.SetCaption(caption);
    item.SetParentItemID(0);
    EXPECT_EQ(item.CreateUID(), S_OK);
    LONGLONG version = 0;
    EXPECT_EQ(store_.GetNextVersion(&version), S_OK);
    item.SetVer(version);
    EXPECT_EQ(store_.SaveTodoItem(&item, TRUE), S_OK);
    return item.GetID();
  }
  std::vector<std::string> Captions() {
    vorbel::test::RawDb db(host_path_);
    return db.Rows("select Caption from TodoItems order by Caption");
  }
  // The sync's own files left in the temporary folder (requests and answers
  // are deleted after use).
  std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(vorbel::test::TempDir())) {
      std::string name = entry.path().filename().string();
      if (name.rfind("vbi", 0) == 0) names.push_back(name);
    }
    return names;
  }
  std::vector<syncserver::RecordedRequest> ScriptRequests() {
    std::vector<syncserver::RecordedRequest> requests;
    for (auto& request : http_->Requests()) {
      if (request.path == syncserver::SyncServer::kScriptPath) requests.push_back(request);
    }
    return requests;
  }
  std::u16string LastMessage() const { return host_.messages.empty() ? u"" : host_.messages.back().text; }

  net_test::NoProxyFromEnvironment noProxy_;
  RecordingHost host_;
  std::filesystem::path host_path_;
  std::u16string path_;
  CSQLiteDataProvider store_;
  syncserver::SyncServer sync_;
  std::optional<syncserver::TestAuthority> authority_;
  std::optional<syncserver::TestHttpServer> http_;
  std::optional<net_test::ScopedEnv> ca_;
  std::optional<net_test::ScopedEnv> connectTo_;
  std::unique_ptr<CInetSyncPerformer> performer_;
  CInetSyncDataFile serverFile_;
};

}  // namespace inetsync_test
