// A file that keeps no version counter of its own ("NEXTVER"), on every
// store, through each caller that reads the counter again after its work:
// the change-set updater (after giving back the stamp of an "<Inbox>" it
// created and deleted again), the difference extractor (after repairing a
// counter that lags behind the rows) and the cloud sync's run (at its end).
// The counter read back lies above the newest stamp the file's rows carry,
// a context's as well as a task's: a stamp handed out after it is never 0,
// nor one that a row already carries.
//
// The file keeps no counter throughout: a trigger in the engine's database
// drops every counter written, as a file of a program that keeps none would
// stay without one.
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "exchange/SyncDataProvider.h"
#include "inetsync/FormSubmitter.h"
#include "inetsync/InetSyncDataFile.h"
#include "inetsync/InetSyncPerformer.h"
#include "model/InetSyncItem.h"
#include "model/PlaceItem.h"
#include "platform/base/Bstr.h"
#include "platform/system/Path.h"
#include "tests/inetsync/InetSyncTestSupport.h"
#include "tests/stores/CeStoreTest.h"
#include "tests/stores/StoreFileTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace no_stored_counter {

using vorbel::test::kStores;
using vorbel::test::Text;

constexpr LONGLONG kNewestTask = 41;
constexpr LONGLONG kNewestRow = 57;  // a context's

class NoStoredCounterTest : public vorbel::test::StoreFileTest {
 protected:
  // A new file: tasks stamped up to kNewestTask, a context stamped
  // kNewestRow, no counter, and the trigger that keeps it so; open again.
  void NewFile(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(CreateAndOpen(name));
    for (LONGLONG version : {kNewestTask - 1, kNewestTask}) {
      auto task = vorbel::test::FullTask(version == kNewestTask ? u"Newest" : u"Older", version);
      ASSERT_EQ(task->CreateUID(), S_OK);
      SaveTask(task.get());
      if (version != kNewestTask) m_olderUid = platform::Utf16ToUtf8(task->GetUID().GetString());
    }
    SavePlace(u"Office", kNewestRow);
    ASSERT_EQ(m_store->SetSysProperty(u"NEXTVER", SysAllocString(u"")), S_OK);
    for (const char* change : {"insert", "update"}) {
      Raw()->Exec(std::string("create trigger KeepNoCounterAfter") + change + " after " + change +
                  " on VorbelSys when new.PropName = 'NEXTVER' begin delete from VorbelSys where PropName = "
                  "'NEXTVER'; end");
    }
    Reopen();
    ASSERT_EQ(m_store->GetCurrentVersion(), kNewestRow) << "the counter the open read";
  }

  void SavePlace(const char16_t* caption, LONGLONG version) {
    CPlaceItem place;
    place.SetCaption(caption);
    ASSERT_EQ(place.GenerateUID(), S_OK);
    place.SetVer(version);
    ASSERT_EQ(m_store->SavePlace(&place), S_OK) << Text(m_store->GetLastErrorText());
  }
  std::unique_ptr<CSyncDataProvider> Member() {
    std::unique_ptr<CSyncDataProvider> member(CSyncDataProvider::CreateFromDataProvider(m_store.get(), TRUE));
    EXPECT_NE(member, nullptr);
    return member;
  }
  std::u16string TempFile(const char* name) {
    const std::filesystem::path file = vorbel::test::TempDir() / name;
    std::filesystem::remove(file);
    return platform::PlatformPath(file);
  }

  // A change to a task under a parent the file does not know, which the
  // file's own change wins over: the updater creates "<Inbox>" for it,
  // deletes it again as nothing went in, and gives its stamp back.
  void ApplyDataset() {
    std::unique_ptr<CSyncDataProvider> member = Member();
    ASSERT_NE(member, nullptr);
    const std::u16string dataset = TempFile("in.csv");
    std::ofstream(platform::HostPath(dataset), std::ios::binary)
        << "[SysVersions]\r\nFileVersion,ProgramVersion,Edition\r\n3,1.0.0.0,PPC\r\n"
        << "[TodoItems]\r\nUID,ParentUID,Caption\r\n"
        << m_olderUid << ",{7D0C3B2A-5E41-4F86-9A13-2B6C8D4E0F59},Changed elsewhere\r\n";
    CDBUpdater updater(member.get(), dataset.c_str(), 0, CDBUpdater::kDeviceWins, 0, TRUE, nullptr);
    LONGLONG version = 0;
    EXPECT_TRUE(updater.ApplyModifications(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, 0, &version, nullptr, nullptr, nullptr));
    EXPECT_EQ(Raw()->Rows("select Caption from TodoItems order by Caption"),
              (std::vector<std::string>{"Newest", "Older"}))
        << "the file's own change stands, no <Inbox> left";
  }

  // A context stamped after the counter was read: the extractor finds the
  // counter behind the rows and repairs it.
  void ExtractChanges() {
    SavePlace(u"Home", kNewestRow + 13);
    std::unique_ptr<CSyncDataProvider> member = Member();
    ASSERT_NE(member, nullptr);
    CDiffExtractor extractor(member.get(), TempFile("out.csv").c_str(), nullptr);
    LONGLONG max = 0;
    BOOL assigned = FALSE;
    EXPECT_TRUE(extractor.GetModified(0, &max, &assigned, TRUE, 0));
    EXPECT_EQ(max, kNewestRow + 13);
  }

  // A run that sends the file to a new server file and takes no stamp.
  void SendToTheCloud() {
    net_test::NoProxyFromEnvironment noProxy;
    inetsync_test::RecordingHost host;
    syncserver::SyncServer server;
    server.AddAccount(inetsync_test::kLogin, inetsync_test::kPassword);
    server.AddDataFile(inetsync_test::kLogin, inetsync_test::kFileUid, "Work", "My work file");
    syncserver::TestHttpServer http;
    http.SetHandler(server.Handler());
    host.settings.strServer = u"127.0.0.1";
    host.settings.nPort = static_cast<WORD>(http.Port());
    host.settings.bUseInsecure = TRUE;
    CInetSyncPerformer performer(m_store.get(), std::make_unique<CFormSubmitter>());
    CInetSyncDataFile serverFile;
    serverFile.Uid = inetsync_test::kFileUidW;
    serverFile.Name = u"Work";
    CInetSyncItem item;  // the pairing as the sync options make it
    item.SetFileUID(SysAllocString(inetsync_test::kFileUidW));
    item.SetFileName(SysAllocString(u"Work"));
    BOOL remote = FALSE;
    EXPECT_TRUE(performer.Synchronize(inetsync_test::kLoginW, inetsync_test::kPasswordW, nullptr, nullptr, serverFile,
                                      &item, 0, INETSYNC_SEND_ONLY, &remote));
    for (const auto& message : host.messages) ADD_FAILURE() << "shown: " << platform::Utf16ToUtf8(message.text);
    EXPECT_NE(server.Changes(inetsync_test::kFileUid, 0).find("Newest"), std::string::npos) << "the tasks were sent";
  }

  vorbel::test::ScopedStoreEngines m_engines;
  std::string m_olderUid;  // the task the dataset changes
};

TEST_P(NoStoredCounterTest, EachCallerReadsTheCounterBackAboveTheNewestStamp) {
  const struct {
    const char* name;
    std::function<void()> run;
    LONGLONG newest;  // the newest stamp the rows carry after the run
  } callers[] = {
      {"the change-set updater", [this] { ApplyDataset(); }, kNewestRow},
      {"the difference extractor", [this] { ExtractChanges(); }, kNewestRow + 13},
      {"the cloud sync's run", [this] { SendToTheCloud(); }, kNewestRow},
  };
  int number = 0;
  for (const auto& caller : callers) {
    SCOPED_TRACE(caller.name);
    ASSERT_NO_FATAL_FAILURE(NewFile("Caller" + std::to_string(++number)));
    ASSERT_NO_FATAL_FAILURE(caller.run());
    EXPECT_EQ(m_store->GetPropertyInt64(u"NEXTVER", 0), 0) << "the file keeps no counter";
    const LONGLONG first = NextVersion();
    EXPECT_GT(first, caller.newest) << "the first stamp after the run";
    EXPECT_EQ(NextVersion(), first + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, NoStoredCounterTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace no_stored_counter
