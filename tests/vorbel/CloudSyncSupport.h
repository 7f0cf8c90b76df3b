// The real program's cloud sync pointed at the test sync server: the sync
// settings as the program's options store them, and a data file paired with
// a file of the server as the options' cloud sync page pairs it.
#pragma once

#include "app/AppSettings.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncDataFile.h"
#include "inetsync/InetSyncHost.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "model/InetSyncItems.h"
#include "platform/system/Profile.h"
#include "storage/SQLiteDataProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace vorbel::test {

inline constexpr const char16_t* kSyncSettingsKey = u"Software\\VBQ\\VBQ";
inline constexpr const char* kSyncLogin = "ann@example.org";
inline constexpr const char* kSyncPassword = "secret";
inline constexpr const char16_t* kSyncLoginW = u"ann@example.org";
inline constexpr const char16_t* kSyncPasswordW = u"secret";
inline constexpr const char* kServerFileUid = "{0B5D2A6E-1C7F-4A38-9E21-6D4B8F0C3A17}";
inline constexpr const char16_t* kServerFileUidW = u"{0B5D2A6E-1C7F-4A38-9E21-6D4B8F0C3A17}";

// Where the test server holds its answer to a request until the test lets
// it go (at most a minute); shared with the server's threads.
struct ServerHold {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<bool> armed{false};
  std::atomic<bool> reached{false};

  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    released.notify_all();
  }
  bool IsReleased() {
    std::lock_guard<std::mutex> lock(mutex);
    return release;
  }
  // In the server's handler: the first request after the hold was armed waits.
  void HoldIfArmed() {
    if (!armed.exchange(false)) return;
    reached = true;
    std::unique_lock<std::mutex> lock(mutex);
    released.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
  }
};

// Lets the server go when the test ends, also by a failed assertion: the
// server's end waits for its held thread.
struct ReleaseAtEnd {
  std::shared_ptr<ServerHold> hold;
  ~ReleaseAtEnd() { hold->Release(); }
};

// The sync settings as this test's process sees them: the test server.
class TestServerHost : public IInetSyncHost {
 public:
  explicit TestServerHost(int port) {
    m_settings.strServer = u"127.0.0.1";
    m_settings.nPort = static_cast<WORD>(port);
    m_settings.bUseInsecure = TRUE;
  }
  InetSyncSettings GetInetSyncSettings() override { return m_settings; }
  DATE GetLastLogonTime() override { return 0.0; }
  void SetLastLogonTime(DATE) override {}
  int ShowMessage(LPCTSTR, LPCTSTR, UINT) override { return 0; }

 private:
  InetSyncSettings m_settings;
  CScopedInetSyncHost m_installed{this};
};

// The settings of the program's cloud sync in memory, naming the server.
inline void PointAtTestServer(CAppSettings& settings, int port) {
  settings.m_strServer = u"127.0.0.1";
  settings.m_nPort = static_cast<WORD>(port);
  settings.m_nUseInsecureInetSync = 1;
  settings.m_strUID = kSyncLoginW;
  settings.m_strPWD = kSyncPasswordW;
}

// The program's sync settings in memory pointed at the test server for the
// scope, and put back as they were when it ends.
class TestServerSettings {
 public:
  TestServerSettings(CAppSettings& settings, int port)
      : m_settings(settings),
        m_server(settings.m_strServer),
        m_uid(settings.m_strUID),
        m_pwd(settings.m_strPWD),
        m_port(settings.m_nPort),
        m_insecure(settings.m_nUseInsecureInetSync) {
    PointAtTestServer(settings, port);
  }
  ~TestServerSettings() {
    m_settings.m_strServer = m_server;
    m_settings.m_strUID = m_uid;
    m_settings.m_strPWD = m_pwd;
    m_settings.m_nPort = m_port;
    m_settings.m_nUseInsecureInetSync = m_insecure;
  }
  TestServerSettings(const TestServerSettings&) = delete;
  TestServerSettings& operator=(const TestServerSettings&) = delete;

 private:
  CAppSettings& m_settings;
  CString m_server;
  CString m_uid;
  CString m_pwd;
  WORD m_port;
  int m_insecure;
};

// The program's sync settings, as its options store them, naming the server.
inline void StoreSyncSettings(int port) {
  platform::WriteProfileString(kSyncSettingsKey, u"InetSync", u"Server", u"127.0.0.1");
  platform::WriteProfileInt(kSyncSettingsKey, u"InetSync", u"Port", port);
  platform::WriteProfileInt(kSyncSettingsKey, u"InetSync", u"UseInsecureInetSync", 1);
  CAppSettings sealer;
  sealer.SetProfileKey(kSyncSettingsKey);
  sealer.WriteProtectedProfileString(u"InetSync", u"UID", kSyncLoginW);
  sealer.WriteProtectedProfileString(u"InetSync", u"PWD", kSyncPasswordW);
  sealer.SetProfileKey(u"");  // it writes nothing more when it goes
}

// The open file paired with the server's file "Work" as choosing it on the
// options' cloud sync page pairs it (under the sync host installed): the
// pairing stored and current, never synced, keeping the local version in a
// conflict.
inline void PairNeverSynced(CDataProvider* store) {
  CInetSyncPerformer performer(store, std::make_unique<CFormSubmitter>());
  CInetSyncItems* items = performer.GetSyncItems();
  ASSERT_NE(items, nullptr);
  auto* item = new CInetSyncItem();
  item->SetServer(performer.GetServerKey().AllocSysString());
  item->SetFileUID(SysAllocString(kServerFileUidW));
  item->SetFileName(SysAllocString(u"Work"));
  item->SetLastConflRes(1);
  items->Add(item);
  ASSERT_TRUE(SUCCEEDED(store->SaveInetSyncItem(item)));
  performer.SetCurrentSyncItem(item);
}

// A run of the store's own performer with the server's file "Work" (under
// the sync host installed), which pairs the store with it and makes that
// pairing the current one.
inline ::testing::AssertionResult SyncWithServerFile(CDataProvider* store, const char16_t* login = kSyncLoginW,
                                                     const char16_t* password = kSyncPasswordW) {
  CInetSyncPerformer performer(store, std::make_unique<CFormSubmitter>());
  CInetSyncDataFile serverFile;
  serverFile.Uid = kServerFileUidW;
  serverFile.Name = u"Work";
  CInetSyncItem item;
  item.SetFileUID(SysAllocString(serverFile.Uid));
  item.SetFileName(SysAllocString(serverFile.Name));
  BOOL changes = FALSE;
  if (!performer.Synchronize(login, password, nullptr, nullptr, serverFile, &item, 1, 0, &changes))
    return ::testing::AssertionFailure() << "the run with the server's file failed";
  performer.SetCurrentSyncItem(&item);
  return ::testing::AssertionSuccess();
}

// The same for a data file the program will open, paired under the test
// server's settings.
inline void PairNeverSynced(const std::u16string& file, int port) {
  TestServerHost host(port);
  CSQLiteDataProvider store;
  ASSERT_EQ(store.Open(file.c_str(), u"", u"", -1, TRUE), S_OK);
  PairNeverSynced(&store);
}

}  // namespace vorbel::test
