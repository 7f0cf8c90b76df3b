// Requests of other programs while a job's worker is inside a statement on
// the open file's connection (Save As copying the tables, an import's insert,
// a reload's read): the engine's progress callback holds the worker there,
// with the connection's lock taken, while another real process sends the
// requests. Each is answered without that connection: the answers all come
// while the worker is still held. One that needed the connection would wait
// for the worker, which waits for the answers.
#include "model/FlagItems.h"
#include "model/NoteItem.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/client/NotifyTestSupport.h"
#include "ui/dialogs/DlgProgress.h"
#include "vorbel/VorbelDoc.h"
#include "vorbel/VorbelView.h"
#include "vorbel/VorbelViewSupport.h"

#include <sqlite3.h>

#include <atomic>
#include <csignal>

using namespace notify_test;

namespace {

enum class Job { SaveAs, Import, Reload };

void PrintTo(Job job, std::ostream* os) {
  *os << (job == Job::SaveAs ? "SaveAs" : job == Job::Import ? "Import" : "Reload");
}

// Holds the first statement that a thread other than the test's runs on the
// connection, inside the statement, while `hold` runs.
class StatementHold {
 public:
  StatementHold(sqlite3* db, std::function<void()> hold) : m_db(db), m_hold(std::move(hold)) {
    sqlite3_progress_handler(m_db, 1, &StatementHold::Step, this);
  }
  // The connection may have gone with its store (Save As replaces it).
  void Remove() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
  bool Held() const { return m_held.load(); }

 private:
  static int Step(void* self) {
    auto* hold = static_cast<StatementHold*>(self);
    if (GetCurrentThreadId() != hold->m_testThread && !hold->m_held.exchange(true)) hold->m_hold();
    return 0;
  }

  sqlite3* m_db;
  std::function<void()> m_hold;
  const DWORD m_testThread = GetCurrentThreadId();
  std::atomic<bool> m_held{false};
};

class NotifyJobConnectionTest : public NotifyTest, public ::testing::WithParamInterface<Job> {
 protected:
  void SetUp() override {
    NotifyTest::SetUp();
    for (int i = 0; i < 20; ++i) AddTask((u"Task " + platform::Utf8ToUtf16(std::to_string(i))).c_str());
  }
  void TearDown() override {
    if (m_client.pid > 0) {
      kill(m_client.pid, SIGKILL);
      waitpid(m_client.pid, nullptr, 0);
    }
    NotifyTest::TearDown();
  }

  // Every request kind that reads or changes the file, and the two that
  // only ask which file is open and of what kind.
  std::vector<Step> Requests() {
    const LONGLONG above = LONGLONG(1) << 40;
    CTodoItem sent;
    sent.SetCaption(u"Sent");
    sent.CreateUID();
    return {{Step::HoldSyncMutex, 0, {}},
            Request(MSG_SYNC_START, FileBlock(m_path, SYNC_APPLY)),
            Request(MSG_FILE_HAS_MODS, StampBlock(m_path, above)),
            Request(MSG_GET_TIMESTAMP, StampBlock(m_path, above)),
            Request(MSG_GET_TIMESTAMP_HI, StampBlock(m_path, above)),
            Request(MSG_SET_TIMESTAMP, StampBlock(m_path, above)),
            Request(MSG_SYNC_END, FileBlock(m_path, SYNC_APPLY_NO_RELOAD)),
            Request(MSG_ADD_TASK, AddTaskBlock(0, 0, sent, nullptr, nullptr)),
            Request(LP_GETROOTITEMS_MESSAGE_DATA, RootItemsBlock(m_path, AnswerPath("roots.txt"))),
            Request(MSG_FILE_IN_USE, FileBlock(m_path)),
            Request(MSG_GET_OPENFILETYPE, FileBlock(m_path))};
  }

  // On the held worker: the client's run to its end, or to the bound.
  void RunClientHere() {
    RunClientBeside(m_client, Requests());
    m_endedWhileHeld = m_client.pid <= 0;
  }

  void Run(Job job) {
    auto* db = static_cast<sqlite3*>(m_store->GetConnection());
    StatementHold hold(db, [this] { RunClientHere(); });
    if (job == Job::SaveAs) {
      CVorbelDoc doc;
      EXPECT_TRUE(doc.OnSaveDocument(AnswerPath("Copy.vbd").c_str()));
      m_store = nullptr;  // the copy's store replaced it
    } else if (job == Job::Import) {
      ImportJob import(50);
      EXPECT_EQ(import.Run(&m_main), S_OK);
    } else {
      // As File > Refresh loads: the flag set, the lists read by the worker.
      CAppContext& context = GetAppContext();
      CTodoTree tree;
      CPlaceItems places;
      CTodoViewIndexItems order;
      context.SetDataBeingLoaded(TRUE);
      EXPECT_EQ(CVorbelDoc::LoadData(m_store, &tree, &places, &order), S_OK);
      context.SetDataBeingLoaded(FALSE);
      EXPECT_EQ(tree.GetCount(), 20);
    }
    if (m_store != nullptr) hold.Remove();
    EXPECT_TRUE(hold.Held()) << "the worker ran no statement";
    EXPECT_FALSE(CDlgProgress::IsAnyActive());
  }

  StartedClient m_client;
  bool m_endedWhileHeld = false;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(, NotifyJobConnectionTest, ::testing::Values(Job::SaveAs, Job::Import, Job::Reload),
                         [](const ::testing::TestParamInfo<Job>& info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });

TEST_P(NotifyJobConnectionTest, EveryRequestIsAnsweredWhileTheWorkerIsHeldInsideAStatement) {
  Run(GetParam());
  EXPECT_TRUE(m_endedWhileHeld) << "the answers waited for the worker's statement";
  const std::string refused = std::to_string((LONG)NOTIFY_E_JOB_RUNNING);
  EXPECT_EQ(ReadReplies(vorbel::test::TempDir() / "held-client"), (std::vector<std::string>{"0", refused, refused, refused, refused, refused, refused, refused,
                                                     refused, "1", std::to_string(PROVIDER_TYPE_SQLITE)}));
  EXPECT_EQ(ReadAnswer(vorbel::test::TempDir() / "roots.txt"), u"<missing>");
  EXPECT_EQ(CNotifyWIndow::Get()->GetWaitWindow(), nullptr);
}
