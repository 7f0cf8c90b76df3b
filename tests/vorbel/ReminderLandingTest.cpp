// The person's dismiss or snooze in the reminder service's stand-in (a real
// process) and each way it can fail to land in the program: the store
// refuses the write; another program holds a read on a file kept with a
// rollback journal; the program has no file open yet, or is still loading
// it; the service's own post or timer that would wake its next send fails.
// The service counts an action done only when the program says it stored it
// (or its reminder list shows it): the file and the program hold each action
// exactly once when it can land, an action for a file the program does not
// have open waits until it has, and one that never can land (the file gone,
// a file no store can write, the service ending) is given up with a journal
// line, not tried for ever.
#include "platform/gui/RemoteWindows.h"
#include "platform/system/FileSystem.h"
#include "tests/vorbel/ReminderServiceFixture.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

using namespace notify_test;
using namespace reminder_test;

// What the service asks the program agrees with the program's protocol.
static_assert(REM_PROGRAM_FILE_IN_USE == MSG_FILE_IN_USE && REM_PROGRAM_GET_OPEN_FILE_TYPE == MSG_GET_OPENFILETYPE &&
              REM_PROGRAM_FILE_FILE_OFFSET == FILE_FILE_OFFSET && REM_PROGRAM_FILE_SIZE == FILE_MESSAGE_DATA_SIZE &&
              REM_PROGRAM_IS_DATA_LOADED == WM_IS_DATA_LOADED);

namespace reminder_landing_test {

const std::string kDismiss = std::to_string(REM_DISMISS_REMINDER);
const std::string kSnooze = std::to_string(REM_UPDATE_REMINDER);
// A second snooze of the same reminder.
constexpr DATE kSnoozedAgain = kSnoozed + 1;
// What the stand-in's seam makes a failed post or timer say.
constexpr DWORD kQuotaError = 1816;

// The stand-in's next `posts` posts and `timers` timers fail.
void FailNextCalls(DWORD posts, DWORD timers) {
  Bytes block(REM_FAIL_CALLS_SIZE);
  PutU32(block, 0, posts);
  PutU32(block, 4, timers);
  COPYDATASTRUCT data{REM_STANDIN_FAIL_CALLS, (DWORD)block.size(), block.data()};
  DWORD_PTR answer = 0;
  HWND service = FindWindow(REMINDER_SERVICE_WINDOW_CLASS, nullptr);
  ASSERT_NE(service, nullptr);
  ASSERT_NE(SendMessageTimeout(service, WM_COPYDATA, 0, (LPARAM)&data, SMTO_NORMAL, 10000, &answer), 0);
  ASSERT_EQ(answer, 1u);
}

// Serves the notify window until the journal has `count` lines starting with `prefix`.
::testing::AssertionResult ServeUntilJournaled(const std::string& prefix, int count = 1) {
  return vorbel::test::PumpUntil("\"" + prefix + "\" journaled " + std::to_string(count) + " times",
                                 [&] { return Count(Journal(), prefix) >= count; });
}

// Serves the notify window until the action has landed: the program
// answered that it stored it, or (a send of it went unanswered meanwhile)
// its list showed it stored.
::testing::AssertionResult ServeUntilLanded(const std::string& code) {
  return vorbel::test::PumpUntil("the " + code + " stored", [&] {
    const std::vector<std::string> lines = Journal();
    return Count(lines, "answered " + code + " 1") + Count(lines, "found " + code) > 0;
  });
}

// Where the journal says the action landed, or -1.
int LandedAt(const std::vector<std::string>& lines, const std::string& code) {
  const int answered = Find(lines, "answered " + code + " 1");
  return answered >= 0 ? answered : Find(lines, "found " + code);
}

// How the journal tells that the action was sent and stored, found stored,
// or given up; the sends after the one that stored it.
struct Outcome {
  int stored = 0;     // "answered <code> 1"
  int found = 0;      // "found <code>"
  int givenUp = 0;    // "given up <code> ..."
  int dropped = 0;    // "dropped <code>"
  int sendsAfterEnd = 0;  // lines about the action after the one that ended it
};

Outcome OutcomeOf(const std::string& code) {
  const std::vector<std::string> lines = Journal();
  Outcome outcome;
  outcome.stored = Count(lines, "answered " + code + " 1");
  outcome.found = Count(lines, "found " + code);
  outcome.givenUp = Count(lines, "given up " + code);
  outcome.dropped = Count(lines, "dropped " + code);
  int end = -1;
  for (const char* prefix : {"answered ", "found ", "given up "}) {
    const int at = Find(lines, prefix + code + (std::string(prefix) == "answered " ? " 1" : ""));
    if (at >= 0) end = end < 0 ? at : std::min(end, at);
  }
  for (int i = end + 1; end >= 0 && i < (int)lines.size(); ++i) {
    for (const char* prefix : {"answered ", "unstored ", "kept ", "unsent ", "unanswered ", "waits "})
      outcome.sendsAfterEnd += lines[i].rfind(prefix + code, 0) == 0 ? 1 : 0;
  }
  return outcome;
}

class ReminderLandingTest : public ReminderServiceFixture {
 protected:
  // The service's own send time-out: what these tests look at is the
  // program's answers, not the time-outs that hide them on a slow machine.
  ReminderLandingTest() { m_sendTimeoutMs = 0; }

  void TearDown() override {
    if (m_holder > 0) {
      std::ofstream(vorbel::test::TempDir() / "release-read") << "1";
      vorbel::test::WaitProcess(m_holder);
    }
    ReminderServiceFixture::TearDown();
  }

  // The program's data as a load hands it over: the file's tasks read again.
  void HandOverLoadedLists() {
    auto tree = std::make_unique<CTodoTree>();
    ASSERT_EQ(m_store->GetTodoItemList(tree.get()), S_OK);
    CAppContext& context = GetAppContext();
    context.SetTodoTree(std::move(tree));
    context.SetPlaceItems(std::make_unique<CPlaceItems>());
    context.SetViewIndexes(std::make_unique<CTodoViewIndexItems>());
  }
  // The program opens `path` (the fixture's file by default) and loads it.
  void OpenInProgram(const std::u16string& path) {
    auto store = std::make_unique<CFailingStore>();
    ASSERT_EQ(store->Open(path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
    m_store = store.get();
    GetAppContext().SetDataProvider(std::move(store));
    HandOverLoadedLists();
  }
  // The program has no file open.
  static void CloseInProgram() { GetAppContext().ReleaseData(TRUE); }

  // The fixture's file kept with a rollback journal, as older files are,
  // open in the program again.
  void WithRollbackJournal() {
    CloseInProgram();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(platform::HostPath(m_path).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "pragma journal_mode = delete", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    OpenInProgram(m_path);
  }
  // Another program reads the file until ReleaseRead.
  void HoldRead() {
    const std::filesystem::path ready = vorbel::test::TempDir() / "read-held";
    m_holder = vorbel::test::StartTestPeer(
        "ReminderLandingPeer.HoldRead",
        {"VORBEL_READ_HOLD_FILE=" + platform::HostPath(m_path).string(),
         "VORBEL_READ_HOLD_DIR=" + vorbel::test::TempDir().string()});
    ASSERT_GT(m_holder, 0);
    ASSERT_TRUE(vorbel::test::WaitUntil("the other program to read the file",
                                        [&] { return std::filesystem::exists(ready); }));
  }
  void ReleaseRead() {
    std::ofstream(vorbel::test::TempDir() / "release-read") << "1";
    EXPECT_EQ(vorbel::test::WaitProcess(m_holder), 0);
    m_holder = -1;
  }

  // Each action stored exactly once, after the failures: the journal, the
  // file and what the program told its pages agree.
  void ExpectStoredOnce(const std::string& code) {
    const Outcome outcome = OutcomeOf(code);
    EXPECT_EQ(outcome.stored + outcome.found, 1) << code;
    EXPECT_EQ(outcome.sendsAfterEnd, 0) << code;
    if (code == kDismiss) {
      EXPECT_EQ(GammaInFile(), Dismissed());
      EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);
    } else {
      EXPECT_EQ(DeltaInFile(), Snoozed());
      EXPECT_EQ(m_ui.Count(WM_REMINDER_UPDATED), 1);
    }
  }
  // Given up once, with `why`, and never sent again; the file as it was.
  void ExpectGivenUp(const std::string& code, const std::string& why) {
    const std::vector<std::string> lines = Journal();
    EXPECT_EQ(Count(lines, "given up " + code + " " + why), 1) << code;
    const Outcome outcome = OutcomeOf(code);
    EXPECT_EQ(outcome.stored + outcome.found, 0) << code;
    EXPECT_EQ(outcome.sendsAfterEnd, 0) << code;
  }

  // The person dismisses Gamma; the service is stopped inside the program's
  // reply to the first send of `message` (and `code`) the window serves.
  // Whether the service ended, and whether in that held reply; a send served
  // after the stop fails the test.
  struct Stop {
    bool ended = false;
    bool inTheHeldReply = false;
  };
  Stop DismissAndStopInTheSend(UINT message, ULONG_PTR code) {
    Stop result;
    ReplyHold stop([](const std::atomic<bool>&) { CReminderSvcController::Stop(); });
    ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
    bool met = false;
    int servedAfterStop = 0;
    answers.served = [&](UINT served, ULONG_PTR servedCode, LONG) {
      if (met) {
        ++servedAfterStop;
      } else if (served == message && servedCode == code) {
        met = true;
        stop.Arm();
      }
    };
    EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
    result.ended = vorbel::test::PumpUntil("the service ended", [] { return Journaled("deinit"); });
    // A question its round would still ask comes as soon as the held reply
    // has gone: a moment's serving shows it.
    EXPECT_FALSE(vorbel::test::PumpUntil("a send after the service ended", [&] { return servedAfterStop > 0; },
                                         std::chrono::milliseconds(500)));
    result.inTheHeldReply = stop.Held();
    return result;
  }

  pid_t m_holder = -1;
};

// The store refuses a part of the write (the reminder, the task's new stamp,
// or the commit): the program answers that it did not store the action, and
// keeps the file and its reminder as they were. The service keeps the
// action, sends it again while the refusal lasts (each time later), and it
// is stored once the store takes it; the snooze behind it waits its turn.
class ReminderRefusedPartTest : public ReminderLandingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReminderRefusedPartTest, AnActionTheStoreRefusesIsKeptAndStoredOnceWhenTheStoreTakesIt) {
  m_store->failing = {GetParam()};
  ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
  EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, SnoozeDelta()), 1);
  ASSERT_TRUE(vorbel::test::PumpUntil("the dismiss refused three times",
                                      [&] { return answers.Count(REM_DISMISS_REMINDER, 0) >= 3; }))
      << "not kept while the store refused it";
  // Journaled once, however often it was refused.
  EXPECT_EQ(Count(Journal(), "unstored " + kDismiss + " 0"), 1);
  EXPECT_EQ(GammaInFile(), AsItWas());
  EXPECT_EQ(m_gamma->GetReminder()->GetReminderState(), 1);
  EXPECT_FALSE(Journaled("answered " + kSnooze)) << "the snooze went ahead of the dismiss";
  EXPECT_FALSE(Journaled("found " + kDismiss)) << "a refused action was taken as stored";

  m_store->failing.clear();
  ASSERT_TRUE(ServeUntilLanded(kSnooze));
  ExpectStoredOnce(kDismiss);
  ExpectStoredOnce(kSnooze);
  const std::vector<std::string> lines = Journal();
  EXPECT_LT(LandedAt(lines, kDismiss), LandedAt(lines, kSnooze));
}

INSTANTIATE_TEST_SUITE_P(EachPart, ReminderRefusedPartTest, ::testing::Values("reminder", "task", "commit"));

// The program stores the action but answers after the service's send gave
// up on it: its list shows the action done, so the service does not send it
// again (which would store it twice).
class ReminderLateAnswerTest : public ReminderLandingTest {
 protected:
  ReminderLateAnswerTest() { m_sendTimeoutMs = kSendTimeoutMs; }
};

TEST_F(ReminderLateAnswerTest, AnActionStoredAfterItsSendGaveUpIsFoundInTheProgramsListAndNotSentAgain) {
  const std::pair<ULONG_PTR, Bytes> actions[] = {{REM_DISMISS_REMINDER, DismissGamma()},
                                                 {REM_UPDATE_REMINDER, SnoozeDelta()}};
  for (const auto& [request, block] : actions) {
    const std::string code = std::to_string(request);
    SCOPED_TRACE(code);
    // The first save of the task's stamp outlasts the service's wait by far.
    bool slowed = false;
    m_store->beforeTaskSave = [&] {
      if (!std::exchange(slowed, true)) std::this_thread::sleep_for(std::chrono::milliseconds(4 * kSendTimeoutMs));
    };
    EXPECT_EQ(PersonActs(request, block), 1);
    ASSERT_TRUE(ServeUntilLanded(code));
    m_store->beforeTaskSave = nullptr;
    EXPECT_TRUE(slowed);
    const Outcome outcome = OutcomeOf(code);
    EXPECT_GE(Count(Journal(), "unanswered " + code), 1) << "the send did not give up";
    EXPECT_EQ(outcome.found, 1);
    EXPECT_EQ(outcome.stored, 0) << "sent again though the program held it";
    EXPECT_EQ(outcome.sendsAfterEnd, 0);
  }
  EXPECT_EQ(GammaInFile(), Dismissed());
  EXPECT_EQ(DeltaInFile(), Snoozed());
  EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);
  EXPECT_EQ(m_ui.Count(WM_REMINDER_UPDATED), 1);
}

// As above, but the program cannot write its reminder list when the service
// asks for it (its answer file cannot be made): the service cannot tell
// whether the program holds the action, so it does not send it again (which
// would store it twice) until the list can be read, and then finds it there.
TEST_F(ReminderLateAnswerTest, AnActionWithoutAnAnswerIsNotSentAgainWhileTheProgramsListCannotBeRead) {
  // A folder where the program's list would go, with a file in it: the
  // service cannot clear it, and the program cannot write there.
  const std::filesystem::path listFile = vorbel::test::HomeDir() / "VBQRemindSvc.reminders";
  std::filesystem::create_directory(listFile);
  std::ofstream(listFile / "in the way") << "1";
  ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  bool slowed = false;
  m_store->beforeTaskSave = [&] {
    if (!std::exchange(slowed, true)) std::this_thread::sleep_for(std::chrono::milliseconds(4 * kSendTimeoutMs));
  };
  EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
  ASSERT_TRUE(ServeUntilJournaled("unanswered " + kDismiss));
  m_store->beforeTaskSave = nullptr;
  EXPECT_TRUE(slowed);
  // The list asked for, and refused, three times after the send gave up (or
  // the action sent again meanwhile).
  ASSERT_TRUE(vorbel::test::PumpUntil("the list asked for three times", [&] {
    return answers.Count(LP_REM_GETLIST_MESSAGE_DATA, 0) >= 3 || answers.Count(REM_DISMISS_REMINDER) > 1;
  }));
  EXPECT_EQ(answers.Count(REM_DISMISS_REMINDER), 1) << "sent again though the program may hold it";
  EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);

  // The list can be written: the action is found there, not sent again.
  std::filesystem::remove_all(listFile);
  ASSERT_TRUE(ServeUntilLanded(kDismiss));
  const Outcome outcome = OutcomeOf(kDismiss);
  EXPECT_EQ(outcome.found, 1);
  EXPECT_EQ(outcome.stored, 0) << "sent again though the program held it";
  EXPECT_EQ(outcome.sendsAfterEnd, 0);
  EXPECT_EQ(answers.Count(REM_DISMISS_REMINDER), 1);
  EXPECT_EQ(GammaInFile(), Dismissed());
  EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);
}

// Another program reads the file, kept with a rollback journal: the
// program's write is refused ("busy") for as long as the read lasts. The
// actions are kept, and stored once each, in order, after the read.
TEST_F(ReminderLandingTest, ActionsRefusedWhileAnotherProgramReadsTheFileAreStoredOnceAfterTheRead) {
  WithRollbackJournal();
  HoldRead();
  ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
  EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, SnoozeDelta()), 1);
  ASSERT_TRUE(vorbel::test::PumpUntil("the dismiss refused twice",
                                      [&] { return answers.Count(REM_DISMISS_REMINDER, 0) >= 2; }))
      << "not kept while the file was read";
  EXPECT_EQ(GammaInFile(), AsItWas());

  ReleaseRead();
  ASSERT_TRUE(ServeUntilLanded(kSnooze));
  ExpectStoredOnce(kDismiss);
  ExpectStoredOnce(kSnooze);
}

// The program runs with no file open yet (its document list shows), is
// still loading it, or has another file open: the action waits, asking the
// program less and less often and saying so once, and is stored once the
// program has its file open and loaded.
TEST_F(ReminderLandingTest, AnActionWaitsForItsFileToBeOpenAndLoadedAndIsStoredOnce) {
  ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  {
    SCOPED_TRACE("no file open");
    CloseInProgram();
    EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
    ASSERT_TRUE(ServeUntilJournaled("waits " + kDismiss + " not open"));
    EXPECT_EQ(Count(Journal(), "unstored " + kDismiss + " 0"), 1) << "sent while nothing could take it";
    OpenInProgram(m_path);
    ASSERT_TRUE(ServeUntilLanded(kDismiss));
    EXPECT_EQ(OutcomeOf(kDismiss).stored + OutcomeOf(kDismiss).found, 1);
    EXPECT_EQ(GammaInFile(), Dismissed());
  }
  {
    SCOPED_TRACE("the file loading");
    CAppContext& context = GetAppContext();
    context.SetDataBeingLoaded(TRUE);
    context.SetTodoTree(nullptr);
    EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, SnoozeDelta()), 1);
    ASSERT_TRUE(ServeUntilJournaled("waits " + kSnooze + " loading"));
    EXPECT_EQ(Count(Journal(), "unstored " + kSnooze + " 0"), 1) << "sent while nothing could take it";
    HandOverLoadedLists();
    context.SetDataBeingLoaded(FALSE);
    ASSERT_TRUE(ServeUntilLanded(kSnooze));
    EXPECT_EQ(OutcomeOf(kSnooze).stored + OutcomeOf(kSnooze).found, 1);
    EXPECT_EQ(DeltaInFile(), Snoozed());
  }
  {
    SCOPED_TRACE("another file open");
    const std::u16string other = AnswerPath("Other.vbd");
    {
      CSQLiteDataProvider creator;
      ASSERT_EQ(creator.CreateDatabase(other.c_str(), nullptr, nullptr), S_OK);
    }
    CloseInProgram();
    OpenInProgram(other);
    const int asked = answers.Count(MSG_FILE_IN_USE);
    EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, SnoozeDelta(kSnoozedAgain)), 1);
    // Asked again and again, journaled once.
    ASSERT_TRUE(vorbel::test::PumpUntil("the program asked three times whether it has the file open",
                                        [&] { return answers.Count(MSG_FILE_IN_USE) >= asked + 3; }));
    const std::vector<std::string> lines = Journal();
    EXPECT_EQ(Count(lines, "waits " + kSnooze + " another file open"), 1);
    EXPECT_EQ(Count(lines, "given up "), 0);
    EXPECT_EQ(Count(lines, "unstored " + kSnooze + " 0"), 2) << "sent while nothing could take it";
    CloseInProgram();
    OpenInProgram(m_path);
    ASSERT_TRUE(vorbel::test::PumpUntil("the snooze stored again",
                                        [&] { return m_ui.Count(WM_REMINDER_UPDATED) == 2; }));
  }
  EXPECT_EQ(m_ui.Count(WM_REMINDER_DISMISSED), 1);
  EXPECT_EQ(m_ui.Count(WM_REMINDER_UPDATED), 2);
  EXPECT_EQ(DeltaInFile(), Snoozed(kSnoozedAgain));
  EXPECT_EQ(Count(Journal(), "given up "), 0);
}

// The program does not store the action, and no store can ever write its
// file: the file is read-only, or its folder is (no log can be made beside
// it, which the store refuses here as it would for a user the host keeps
// out). The action is given up at the first "not stored", with a line that
// says why, and never sent again; the snooze after it likewise.
struct UnwritableCase {
  const char* name;
  bool folder;  // else the file
};
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class ReminderUnwritableTest : public ReminderLandingTest, public ::testing::WithParamInterface<UnwritableCase> {
 protected:
  void TearDown() override {
    SetFileAttributes(Folder().c_str(), FILE_ATTRIBUTE_DIRECTORY);
    ReminderLandingTest::TearDown();
  }
  std::u16string Folder() const { return platform::PlatformPath(platform::HostPath(m_path).parent_path()); }
};

INSTANTIATE_TEST_SUITE_P(, ReminderUnwritableTest,
                         ::testing::Values(UnwritableCase{"ReadOnlyFile", false},
                                           UnwritableCase{"ReadOnlyFolder", true}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

TEST_P(ReminderUnwritableTest, AnActionForAFileNoStoreCanWriteIsGivenUpAtTheFirstNotStored) {
  const std::string why = GetParam().folder ? "folder read-only" : "read-only";
  CloseInProgram();
  if (GetParam().folder) {
    ASSERT_TRUE(SetFileAttributes(Folder().c_str(), FILE_ATTRIBUTE_READONLY));
    OpenInProgram(m_path);
    m_store->failing = {"commit"};
  } else {
    ASSERT_TRUE(SetFileAttributes(m_path.c_str(), FILE_ATTRIBUTE_READONLY));
    OpenInProgram(m_path);
  }
  ProgramAnswers answers(CNotifyWIndow::Get()->GetWindowHandle());
  EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
  EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, SnoozeDelta()), 1);
  ASSERT_TRUE(ServeUntilJournaled("given up " + kSnooze));
  ExpectGivenUp(kDismiss, why);
  ExpectGivenUp(kSnooze, why);
  const std::vector<std::string> lines = Journal();
  EXPECT_EQ(Find(lines, "given up " + kDismiss), Find(lines, "unstored " + kDismiss + " 0") + 1);
  EXPECT_EQ(Find(lines, "given up " + kSnooze), Find(lines, "unstored " + kSnooze + " 0") + 1);
  // Nothing of them is kept: the service's end drops nothing, and each was sent once.
  m_service.End();
  EXPECT_EQ(Count(Journal(), "dropped "), 0);
  EXPECT_EQ(answers.Count(REM_DISMISS_REMINDER), 1);
  EXPECT_EQ(answers.Count(REM_UPDATE_REMINDER), 1);
  EXPECT_EQ(answers.Count(MSG_FILE_IN_USE), 0) << "asked where it could land";
  m_store->failing.clear();
  EXPECT_EQ(GammaInFile(), AsItWas());
  EXPECT_EQ(DeltaInFile(), AsItWas());
}

// An action whose file is gone can never land: given up, with a journal
// line, and not sent again, with no file open or with no program running.
TEST_F(ReminderLandingTest, AnActionWhoseFileIsGoneIsGivenUpAndNotSentAgain) {
  CloseInProgram();
  std::filesystem::remove(platform::HostPath(m_path));
  {
    SCOPED_TRACE("none open");
    EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, SnoozeDelta()), 1);
    ASSERT_TRUE(ServeUntilJournaled("given up " + kSnooze));
    ExpectGivenUp(kSnooze, "file gone");
  }
  {
    SCOPED_TRACE("no program");
    CNotifyWIndow::DestroyNotifyWindow();
    EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
    ASSERT_TRUE(vorbel::test::WaitUntil("the dismiss given up", [&] { return Journaled("given up " + kDismiss); }));
    EXPECT_EQ(Journal().back(), "given up " + kDismiss + " file gone " + platform::Utf16ToUtf8(m_path));
  }
  m_service.End();
  EXPECT_EQ(Count(Journal(), "dropped "), 0) << "an action given up was still kept";
}

TEST_F(ReminderLandingTest, AnActionStillRefusedWhenTheServiceEndsIsDroppedWithAJournalLine) {
  const DWORD host = HostProcess();
  m_store->failing = {"reminder"};
  EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
  ASSERT_TRUE(ServeUntilJournaled("unstored " + kDismiss + " 0"));
  // Stopped from another thread while this one serves the notify window: a
  // send of the service's may be waiting for it.
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    CReminderSvcController::Stop();
    stopped = true;
  });
  EXPECT_TRUE(vorbel::test::PumpUntil("the service stopped", [&] { return stopped.load(); }));
  stopper.join();
  const std::vector<std::string> lines = Journal();
  EXPECT_EQ(Count(lines, "dropped " + kDismiss), 1);
  // Nothing of it is sent after the end (a question the round had asked may
  // still be answered).
  const int end = Find(lines, "deinit");
  ASSERT_GE(end, 0);
  // The code as a word of its own: the line's file may hold the digits too.
  for (int i = end + 1; i < (int)lines.size(); ++i)
    EXPECT_EQ((" " + lines[i] + " ").find(" " + kDismiss + " "), std::string::npos) << lines[i];
  // Whatever its round was doing then, the host goes on: the service starts
  // again in it.
  ASSERT_EQ(CReminderSvcController::Start(FALSE), 0u);
  EXPECT_EQ(HostProcess(), host) << "the services host ended";
  EXPECT_EQ(OutcomeOf(kDismiss).stored, 0);
  EXPECT_EQ(GammaInFile(), AsItWas());
}

// An action whose block the service cannot read as a dismiss or a snooze is
// refused when the person makes it, not kept to be refused by the program
// for ever: nothing of it is sent, and a good action after it lands.
TEST_F(ReminderLandingTest, AMalformedActionIsRefusedAtOnceAndNothingOfItIsSent) {
  const Bytes dismiss = DismissGamma();
  const Bytes snooze = SnoozeDelta();
  const size_t record = REM_PROGRAM_UPDATE_RECORD_OFFSET;
  auto changed = [](Bytes block, const std::function<void(Bytes&)>& change) {
    change(block);
    return block;
  };
  struct Case {
    const char* what;
    ULONG_PTR code;
    Bytes block;
  };
  const Case cases[] = {
      {"a dismiss one byte short", REM_DISMISS_REMINDER, Bytes(dismiss.begin(), dismiss.end() - 1)},
      {"a dismiss of another version", REM_DISMISS_REMINDER, changed(dismiss, [](Bytes& b) { PutU32(b, 0, 2); })},
      {"a dismiss whose file has no end", REM_DISMISS_REMINDER,
       changed(dismiss, [](Bytes& b) { std::fill(b.begin() + REM_PROGRAM_DISMISS_FILE_OFFSET, b.end(), 'x'); })},
      {"a dismiss of no file", REM_DISMISS_REMINDER,
       changed(dismiss, [](Bytes& b) { std::fill(b.begin() + REM_PROGRAM_DISMISS_FILE_OFFSET, b.end(), 0); })},
      {"a snooze whose record runs past the block", REM_UPDATE_REMINDER,
       changed(snooze, [&](Bytes& b) { PutU32(b, REM_PROGRAM_UPDATE_SIZE_OFFSET, (DWORD)(b.size() - record + 1)); })},
      {"a snooze shorter than its header", REM_UPDATE_REMINDER, Bytes(snooze.begin(), snooze.begin() + record - 1)},
      {"a snooze record shorter than a reminder", REM_UPDATE_REMINDER,
       changed(snooze, [&](Bytes& b) {
         b.resize(record + 10);
         PutU32(b, REM_PROGRAM_UPDATE_SIZE_OFFSET, 10);
       })},
      {"a snooze record of another version", REM_UPDATE_REMINDER,
       changed(snooze, [&](Bytes& b) { PutU32(b, record, 2); })},
      {"a request that is no dismiss nor snooze", LP_REM_GETLIST_MESSAGE_DATA,
       ReminderListBlock(m_path, AnswerPath("list.txt"), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PersonActs(c.code, c.block), 0);
    EXPECT_EQ(Journal().back(), "refused " + std::to_string(REM_STANDIN_PERSON_ACTS) + " " +
                                    std::to_string(REM_ACTS_BLOCK_OFFSET + c.block.size()));
  }
  EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, snooze), 1);
  ASSERT_TRUE(ServeUntilLanded(kSnooze));
  const std::vector<std::string> lines = Journal();
  EXPECT_EQ(Count(lines, "acts "), 1);
  EXPECT_EQ(Count(lines, "answered " + kDismiss), 0);
  EXPECT_EQ(Count(lines, "unstored "), 0);
  EXPECT_EQ(GammaInFile(), AsItWas());
  EXPECT_EQ(DeltaInFile(), Snoozed());
}

// The service is stopped while one of its sends waits for the program's
// answer (the dismiss the store refuses, the two questions whether it can
// land, the list read before it is sent again): the services host handles
// the request to stop it inside that wait. The service drops what it kept,
// its round touches nothing more, and its library stays loaded until the
// round has returned: the host goes on (the same process), and the service
// starts again in it and takes an action.
//
// The notify window arms the stop when it has served the first send of the
// case's kind; the next reply this process makes (that send's, or another
// request's made meanwhile) is held while the service is stopped. The window
// decides, as only it sees a send's message and code together.
struct StopCase {
  const char* name;
  UINT message;
  ULONG_PTR code;  // WM_COPYDATA's
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class ReminderStopTest : public ReminderLandingTest, public ::testing::WithParamInterface<StopCase> {};

INSTANTIATE_TEST_SUITE_P(, ReminderStopTest,
                         ::testing::Values(StopCase{"InTheDismiss", WM_COPYDATA, REM_DISMISS_REMINDER},
                                           StopCase{"InTheLoadQuestion", WM_IS_DATA_LOADED, 0},
                                           StopCase{"InTheOpenQuestion", WM_COPYDATA, MSG_FILE_IN_USE},
                                           StopCase{"InTheListRead", WM_COPYDATA, LP_REM_GETLIST_MESSAGE_DATA}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST_P(ReminderStopTest, TheServiceStoppedWhileItsSendWaitsEndsWithoutHarmToItsHost) {
  const DWORD host = HostProcess();
  ASSERT_NE(host, 0u);
  m_store->failing = {"reminder"};
  // The service ends while the send met waits, and its round asks nothing more.
  const Stop stop = DismissAndStopInTheSend(GetParam().message, GetParam().code);
  ASSERT_TRUE(stop.ended);
  EXPECT_TRUE(stop.inTheHeldReply) << "the service ended, but not in a held reply";
  const std::vector<std::string> lines = Journal();
  EXPECT_EQ(Count(lines, "dropped " + kDismiss), 1);
  const bool inTheDismiss = GetParam().code == REM_DISMISS_REMINDER;
  EXPECT_EQ(Count(lines, "unstored " + kDismiss), inTheDismiss ? 0 : 1) << "stopped in another send:\n"
                                                                        << ::testing::PrintToString(lines);
  m_store->failing.clear();

  // The host answers as the same process; the service runs in it again.
  ASSERT_EQ(CReminderSvcController::Start(FALSE), 0u);
  EXPECT_EQ(HostProcess(), host) << "the services host ended";
  EXPECT_EQ(PersonActs(REM_UPDATE_REMINDER, SnoozeDelta()), 1);
  ASSERT_TRUE(ServeUntilLanded(kSnooze));
  EXPECT_EQ(HostProcess(), host);
  EXPECT_EQ(GammaInFile(), AsItWas());
  EXPECT_EQ(DeltaInFile(), Snoozed());
}

// The service ends in the middle of a round that has actions for two files:
// one for a file the program does not have open, which waits, and one for
// the open file, which the program refuses (the store refuses the write).
// The stop comes while the send of the open file's action waits: each
// action is dropped once, with its file, and the round sends nothing more.
TEST_F(ReminderLandingTest, TheServiceEndingMidRoundDropsTheActionsOfEveryFileOnce) {
  const DWORD host = HostProcess();
  ASSERT_NE(host, 0u);
  const std::u16string other = AnswerPath("Other.vbd");
  std::ofstream(platform::HostPath(other)) << "";  // there, and not open
  const std::string otherFile = " " + platform::Utf16ToUtf8(other);
  const std::string openFile = " " + platform::Utf16ToUtf8(m_path);
  EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissBlock(other, m_gammaReminder, m_gammaId)), 1);
  ASSERT_TRUE(ServeUntilJournaled("waits " + kDismiss + " another file open" + otherFile));
  m_store->failing = {"reminder"};
  // The other file's action is not sent again while it waits: the first
  // dismiss served now is the open file's.
  const Stop stop = DismissAndStopInTheSend(WM_COPYDATA, REM_DISMISS_REMINDER);
  m_store->failing.clear();
  ASSERT_TRUE(stop.ended);
  EXPECT_TRUE(stop.inTheHeldReply) << "the service ended, but not in the open file's send";
  // The round has returned (nothing more was sent): the host goes on.
  EXPECT_FALSE(ProcessEnded(host)) << "the services host ended";
  EXPECT_EQ(HostProcess(), host);
  const std::vector<std::string> lines = Journal();
  EXPECT_EQ(Count(lines, "dropped " + kDismiss + otherFile), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(Count(lines, "dropped " + kDismiss + openFile), 1);
  EXPECT_EQ(Count(lines, "dropped "), 2);
  const int deinit = Find(lines, "deinit");
  EXPECT_GT(deinit, Find(lines, "dropped " + kDismiss + openFile));
  EXPECT_EQ(deinit, (int)lines.size() - 1) << "the round went on after the service ended";
  EXPECT_EQ(GammaInFile(), AsItWas());
}

// The service's own wake-ups fail: the post that starts the first send, the
// timer that times the next try, the waker's posts. Each failure is seen
// (journaled) and the wake-up made another way: the action is stored once.
struct WakeUpCase {
  const char* name;
  DWORD posts;
  DWORD timers;
  bool refusedFirst;  // the store refuses the first send: a later try must be woken
};

void PrintTo(const WakeUpCase& c, std::ostream* out) { *out << c.name; }

class ReminderWakeUpTest : public ReminderLandingTest, public ::testing::WithParamInterface<WakeUpCase> {};

INSTANTIATE_TEST_SUITE_P(, ReminderWakeUpTest,
                         ::testing::Values(WakeUpCase{"FirstPostFails", 1, 0, false},
                                           WakeUpCase{"FirstPostAndItsTimerFail", 1, 1, false},
                                           WakeUpCase{"TheWakersPostsFailToo", 3, 1, false},
                                           WakeUpCase{"TheRetryTimerFails", 0, 1, true},
                                           WakeUpCase{"EveryWakeUpFailsForAWhile", 3, 4, true}),
                         [](const ::testing::TestParamInfo<WakeUpCase>& info) { return info.param.name; });

TEST_P(ReminderWakeUpTest, AFailedPostOrTimerIsSeenAndTheActionStillLandsOnce) {
  const WakeUpCase& c = GetParam();
  if (c.refusedFirst) m_store->failing = {"reminder"};
  FailNextCalls(c.posts, c.timers);
  EXPECT_EQ(PersonActs(REM_DISMISS_REMINDER, DismissGamma()), 1);
  if (c.refusedFirst) {
    ASSERT_TRUE(ServeUntilJournaled("unstored " + kDismiss + " 0"));
    m_store->failing.clear();
  }
  ASSERT_TRUE(ServeUntilLanded(kDismiss)) << "the action waits for a wake-up that never comes";
  const std::vector<std::string> lines = Journal();
  // The posts fail before the first send; the timers too, but for the
  // retries while the store refuses, whose number the machine's pace sets.
  EXPECT_EQ(Count(lines, "post failed " + std::to_string(kQuotaError)), (int)c.posts);
  const int timerFailures = Count(lines, "timer failed " + std::to_string(kQuotaError));
  if (c.refusedFirst) {
    EXPECT_GE(timerFailures, std::min<int>(c.timers, c.posts > 0 ? 2 : 1));
    EXPECT_LE(timerFailures, (int)c.timers);
  } else {
    EXPECT_EQ(timerFailures, (int)c.timers);
  }
  ExpectStoredOnce(kDismiss);
}

// Runs only as the other program of the test above: reads the file in a
// transaction until told to stop.
TEST(ReminderLandingPeer, HoldRead) {
  const char* file = std::getenv("VORBEL_READ_HOLD_FILE");
  const char* dir = std::getenv("VORBEL_READ_HOLD_DIR");
  if (file == nullptr || dir == nullptr) GTEST_SKIP() << "the other program of the reminder landing tests";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
  std::ofstream(std::filesystem::path(dir) / "read-held") << "1";
  for (int i = 0; i < 18000 && !std::filesystem::exists(std::filesystem::path(dir) / "release-read"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace reminder_landing_test
