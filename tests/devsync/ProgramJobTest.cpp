// The library beside a job of the main program's own (an import, a Save As,
// a reload): the program refuses every request that would use its store
// (NOTIFY_E_JOB_RUNNING) and keeps nothing of it. The library takes no
// refusal for an answer: a sync's start, its end and a new stamp are asked
// again until the program takes them, and the file is read or changed only
// after a start it took; a start still refused when the process is asked to
// end touches nothing and says why; a stamp check that was refused neither
// makes up a stamp nor opens the file beside the job: the sync service is
// asked to call back, the desktop's change test hears why.
#include "devsync/AppHelper.h"
#include "devsync/SyncMark.h"
#include "devsync/UtilWorkers.h"
#include "exchange/DiffExtractor.h"
#include "storage/ExitRequest.h"
#include "tests/devsync/DevSyncFixture.h"
#include "tests/devsync/FakeMainProgram.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/Wait.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace devsync_test;
using vorbel::test::TempDir;
using vorbel::test::WaitUntil;

const std::string kStart = std::to_string(MSG_SYNC_START);
const std::string kEnd = std::to_string(MSG_SYNC_END);
const std::string kLow = std::to_string(MSG_GET_TIMESTAMP);
const std::string kHigh = std::to_string(MSG_GET_TIMESTAMP_HI);
const std::string kSet = std::to_string(MSG_SET_TIMESTAMP);
const std::string kHasMods = std::to_string(MSG_FILE_HAS_MODS);
const std::string kRefused = "R";
// For a sync host process to come as far as its start, on a busy machine.
constexpr std::chrono::milliseconds kHostPace = std::chrono::minutes(2);

// A desktop file with one task, "From the desktop", and all its changes as a
// dataset at `out`.
bool DesktopChanges(const std::filesystem::path& desktop, const std::filesystem::path& out, BOOL utf8) {
  MakeDataFile(desktop, {u"From the desktop"});
  CDiffExtractor extractor(PlatformPathOfHost(desktop).c_str(), PlatformPathOfHost(out).c_str(), nullptr);
  LONGLONG highest = 0;
  return extractor.GetModified(0, &highest, nullptr, utf8, 0) != FALSE;
}

class ProgramJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = TempDir() / "Device.vbd";
    devicePath_ = PlatformPathOfHost(device_);
    MakeDataFile(device_, {u"Buy milk", u"Call Ann"});
  }

  std::filesystem::path device_;
  std::u16string devicePath_;
};

// A start, an end and a new stamp that the program refuses twice are sent a
// third time, and taken then; the call returns only once it was taken.
TEST_F(ProgramJobTest, TheSyncsStartEndAndNewStampAreAskedAgainUntilTheJobEnds) {
  const struct {
    const char* what;
    const std::string& code;
    std::function<LRESULT(const std::u16string&)> send;
  } requests[] = {
      {"the start", kStart,
       [](const std::u16string& file) {
         CVBQSyncMark mark;
         return CVBQAppHelper::NotifySyncStart(SYNC_GET, file.c_str(), FALSE, mark);
       }},
      {"the end", kEnd,
       [](const std::u16string& file) {
         CVBQSyncMark mark;
         return CVBQAppHelper::NotifySyncEnd(SYNC_GET, file.c_str(), FALSE, mark);
       }},
      {"the new stamp", kSet,
       [](const std::u16string& file) {
         CVBQAppHelper::SetFileTimestamp(file.c_str(), 42);
         return LRESULT{0};
       }},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.what);
    FakeMainProgram program({devicePath_});
    program.RunJob(2);
    const LRESULT reply = request.send(devicePath_);
    EXPECT_FALSE(CVBQAppHelper::IsRefused(reply));
    EXPECT_EQ(program.StoreRequests(),
              (std::vector<std::string>{request.code + kRefused, request.code + kRefused, request.code}));
  }
}

// A download while the program runs a job: the initial scan asks to be
// called back, the read waits for a start the program takes, and the read,
// its end and the confirmation's new stamp all come after the job.
TEST_F(ProgramJobTest, ADownloadBesideTheJobReadsTheFileOnlyAfterTheProgramTookItsStart) {
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
  FakeMainProgram program({devicePath_});
  program.TellStamp(CurrentVersion(device_));
  program.RunJob();
  std::map<std::string, std::string> down;
  const std::filesystem::path stream = TempDir() / "stream.bin";
  std::thread host([&] { down = RunHost({"download", device_.string(), stream.string(), "1"}); });
  const bool waited = WaitUntil(
      "the start refused twice", [&] { return program.Refusals(MSG_SYNC_START) >= 2; }, kHostPace);
  program.EndJob();
  host.join();
  ASSERT_TRUE(waited) << "the download did not wait for the program to take its start";
  EXPECT_EQ(down["notify"], "0");
  EXPECT_EQ(down["notify.flags"], std::to_string(ONF_CALL_BACK));
  EXPECT_EQ(down["get"], "0x00140001");
  Stream read;
  ASSERT_TRUE(ParseStream(LoadBytes(stream), &read));
  EXPECT_NE(read.dataset.find(Utf16Bytes(u"Buy milk")), std::string::npos);
  // Refused: the stamp's halves and the start; then taken in order.
  std::vector<std::string> heard = program.StoreRequests();
  ASSERT_GE(heard.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 2),
            (std::vector<std::string>{kLow + kRefused, kHigh + kRefused}));
  std::vector<std::string> rest(heard.begin() + 2, heard.end());
  const auto taken = std::find(rest.begin(), rest.end(), kStart);
  ASSERT_NE(taken, rest.end());
  EXPECT_EQ(std::vector<std::string>(rest.begin(), taken),
            std::vector<std::string>(taken - rest.begin(), kStart + kRefused));
  EXPECT_EQ(std::vector<std::string>(taken, rest.end()), (std::vector<std::string>{kStart, kEnd, kSet}));
}

// An upload while the program runs a job: applied only once the program took
// its start, the file as it was until then; its end after it.
TEST_F(ProgramJobTest, AnUploadBesideTheJobIsAppliedOnlyAfterTheProgramTookItsStart) {
  const std::filesystem::path desktop = TempDir() / "Desktop.vbd";
  const std::filesystem::path changes = TempDir() / "changes.csv";
  ASSERT_TRUE(DesktopChanges(desktop, changes, FALSE));
  const std::filesystem::path stream = TempDir() / "upload.bin";
  StoreBytes(stream, Utf16Bytes(MappingsTable(PlatformPathOfHost(desktop), devicePath_, 0, CurrentVersion(device_))) +
                         LoadBytes(changes));
  const std::string before = LoadBytes(device_);
  FakeMainProgram program({devicePath_});
  program.RunJob();
  std::map<std::string, std::string> up;
  std::thread host([&] { up = RunHost({"upload", stream.string(), "1"}); });
  const bool waited = WaitUntil(
      "the start refused twice", [&] { return program.Refusals(MSG_SYNC_START) >= 2; }, kHostPace);
  const bool unchanged = LoadBytes(device_) == before;
  program.EndJob();
  host.join();
  ASSERT_TRUE(waited) << "the upload did not wait for the program to take its start";
  EXPECT_TRUE(unchanged) << "applied beside the program's job";
  EXPECT_EQ(up["reset"], "0x00000000");
  const std::vector<std::string> tasks = Tasks(device_);
  EXPECT_TRUE(std::any_of(tasks.begin(), tasks.end(),
                          [](const std::string& row) { return row.rfind("From the desktop|", 0) == 0; }));
  const std::vector<std::string> heard = program.StoreRequests();
  ASSERT_GE(heard.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.end() - 2),
            std::vector<std::string>(heard.size() - 2, kStart + kRefused));
  EXPECT_EQ(std::vector<std::string>(heard.end() - 2, heard.end()), (std::vector<std::string>{kStart, kEnd}));
}

// The initial scan of a changed file while the program's job runs: the host
// calls back, and once the job is over the file is answered as changed.
TEST_F(ProgramJobTest, AStampCheckBesideTheJobAsksToBeCalledBackUntilTheProgramTellsTheStamp) {
  WriteMappings(1, {{u"\\desktop\\Work.vbd", devicePath_}});
  FakeMainProgram program({devicePath_});
  program.TellStamp(CurrentVersion(device_));
  program.RunJob(4);  // the two halves, twice
  auto notified = RunHost({"notify", device_.string(), "1", "1", "5"});
  EXPECT_EQ(notified["callbacks"], "2");
  EXPECT_EQ(notified["notify"], "1");
  EXPECT_EQ(notified["notify.changed"], "1");
  EXPECT_EQ(program.StoreRequests(), (std::vector<std::string>{kLow + kRefused, kHigh + kRefused, kLow + kRefused,
                                                               kHigh + kRefused, kLow, kHigh, kLow}));
}

// The desktop's change test while the program refuses the stamp, as the
// remote function answers it in the sync host and as the utility does: the
// refusal and why, no stamp made up of refusals, the file not opened beside
// the program and the utility not run. Beside a job, and with a counter the
// program cannot read, which is not asked again.
TEST_F(ProgramJobTest, TheDesktopsChangeTestThatTheProgramRefusesHearsWhy) {
  const struct {
    const char* what;
    std::function<void(FakeMainProgram&)> refuse;
    HRESULT hr;
    LPCTSTR why;
    std::string refused;  // how the program kept a refused request
  } cases[] = {
      {"beside a job", [](FakeMainProgram& program) { program.RunJob(); }, NOTIFY_E_JOB_RUNNING,
       CVBQAppHelper::kJobRunningText, kRefused},
      {"a counter it cannot read", [](FakeMainProgram& program) { program.LoseCounter(); }, NOTIFY_E_COUNTER_UNREAD,
       CVBQAppHelper::kCounterUnreadText, "U"},
  };
  // Where the library would look for the utility there is none.
  std::filesystem::create_directories(TempDir() / "windows");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMainProgram program({devicePath_});
    program.TellStamp(CurrentVersion(device_));
    c.refuse(program);
    const std::filesystem::path in = TempDir() / "rapi.in";
    const std::filesystem::path out = TempDir() / "rapi.out";
    StoreBytes(in, RapiBuffer().U32(1).U64(0).Text(devicePath_).bytes);
    std::map<std::string, std::string> answered;
    {
      const vorbel::test::ScopedEnv windows("VORBEL_WINDOWS", (TempDir() / "windows").string());
      answered = RunHost({"rapi", "GetHasModifications", in.string(), out.string()});
    }
    EXPECT_EQ(answered["rapi"], "0x00000000");
    const std::string bytes = LoadBytes(out);
    ASSERT_GE(bytes.size(), 20u);
    DWORD changed = 1, hr = 0;
    LONGLONG current = -1;
    std::memcpy(&changed, bytes.data() + 4, 4);
    std::memcpy(&current, bytes.data() + 8, 8);
    std::memcpy(&hr, bytes.data() + 16, 4);
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(hr, static_cast<DWORD>(c.hr));
    EXPECT_NE(bytes.find(Utf16Bytes(c.why)), std::string::npos);

    BOOL changedHere = TRUE;
    LONGLONG currentHere = -1;
    LPTSTR error = nullptr;
    const HRESULT hrHere = DoUtilGetHasModifications(devicePath_.c_str(), 0, &changedHere, &currentHere, &error);
    const std::u16string text = error != nullptr ? error : u"";
    std::free(error);
    EXPECT_EQ(hrHere, c.hr);
    EXPECT_EQ(text, c.why);
    EXPECT_FALSE(changedHere);
    EXPECT_EQ(currentHere, 0);
    EXPECT_EQ(program.StoreRequests(),
              (std::vector<std::string>{kLow + c.refused, kHigh + c.refused, kLow + c.refused, kHigh + c.refused}));
  }
}

// The stamp's halves around the program's jobs, its own changes and a
// counter it cannot read: a low half that reads as a refusal is the stamp's
// only when it is the stamp's; a pair that a refusal or a moving stamp may
// have split is asked again; a program that keeps refusing is heard as
// refusing, one that cannot read its counter at once.
TEST_F(ProgramJobTest, TheStampIsOneTheProgramToldWholeWhateverCameBetweenItsHalves) {
  constexpr DWORD kRefusalWord = static_cast<DWORD>(NOTIFY_E_JOB_RUNNING);
  constexpr DWORD kUnreadWord = static_cast<DWORD>(NOTIFY_E_COUNTER_UNREAD);
  const std::string kUnread = "U";
  constexpr LONGLONG kHigh3 = LONGLONG{3} << 32;
  // A job that refuses the low half and ends, and another that begins once
  // the high half was told and refuses the next low half: each low half
  // reads as the refusal, the high half between them as told.
  const auto jobsAroundTheHighHalf = [](FakeMainProgram& program) {
    program.RunJob(1);
    program.RunJobAfterTaking(MSG_GET_TIMESTAMP_HI, 1);
  };
  const struct {
    const char* what;
    LONGLONG stamp;
    std::function<void(FakeMainProgram&)> arrange;
    HRESULT hr;
    LONGLONG told;
    std::vector<std::string> heard;
  } cases[] = {
      {"a low half that reads as the refusal", kHigh3 | kRefusalWord, [](FakeMainProgram&) {}, S_OK,
       kHigh3 | kRefusalWord, {kLow, kHigh, kLow, kHasMods, kHasMods}},
      {"two jobs around the high half, the low half below the refusal's word", kHigh3 | 7, jobsAroundTheHighHalf,
       S_OK, kHigh3 | 7, {kLow + kRefused, kHigh, kLow + kRefused, kHasMods, kLow, kHigh, kLow}},
      {"two jobs around the high half, the low half above the refusal's word", kHigh3 | 0xFFFFFFF0,
       jobsAroundTheHighHalf, S_OK, kHigh3 | 0xFFFFFFF0,
       {kLow + kRefused, kHigh, kLow + kRefused, kHasMods, kHasMods, kLow, kHigh, kLow}},
      {"the stamp moves past its low half's end between the halves", (LONGLONG{4} << 32) - 1,
       [](FakeMainProgram& program) { program.TellStampAfterTaking(MSG_GET_TIMESTAMP, LONGLONG{4} << 32); }, S_OK,
       LONGLONG{4} << 32, {kLow, kHigh, kLow, kLow, kHigh, kLow}},
      {"a job that begins once the high half was told and goes on", kHigh3 | 7,
       [](FakeMainProgram& program) { program.RunJobAfterTaking(MSG_GET_TIMESTAMP_HI, 0); }, NOTIFY_E_JOB_RUNNING,
       -1, {kLow, kHigh, kLow + kRefused, kLow + kRefused, kHigh + kRefused}},
      {"a counter the program cannot read", kHigh3 | 7, [](FakeMainProgram& program) { program.LoseCounter(); },
       NOTIFY_E_COUNTER_UNREAD, -1, {kLow + kUnread, kHigh + kUnread}},
      {"a low half that reads as the counter's refusal", kHigh3 | kUnreadWord, [](FakeMainProgram&) {}, S_OK,
       kHigh3 | kUnreadWord, {kLow, kHigh, kLow, kHasMods, kHasMods}},
      {"the counter lost once the high half was told", kHigh3 | 7,
       [](FakeMainProgram& program) { program.LoseCounterAfterTaking(MSG_GET_TIMESTAMP_HI); },
       NOTIFY_E_COUNTER_UNREAD, -1, {kLow, kHigh, kLow + kUnread, kLow + kUnread, kHigh + kUnread}},
      {"the counter lost once the high half was told, the low half its refusal's word", kHigh3 | kUnreadWord,
       [](FakeMainProgram& program) { program.LoseCounterAfterTaking(MSG_GET_TIMESTAMP_HI); },
       NOTIFY_E_COUNTER_UNREAD, -1, {kLow, kHigh, kLow + kUnread, kHasMods + kUnread}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMainProgram program({devicePath_});
    program.TellStamp(c.stamp);
    c.arrange(program);
    LONGLONG current = -1;
    EXPECT_EQ(CVBQAppHelper::GetFileTimestamp(devicePath_.c_str(), 0, &current), c.hr);
    EXPECT_EQ(current, c.told);
    EXPECT_EQ(program.StoreRequests(), c.heard);
  }
}

// A utility's read or apply whose start the program still refuses as the
// process is asked to end: nothing read or changed, no end sent, and the
// answer says why.
TEST_F(ProgramJobTest, AStartStillRefusedAtTheProcesssEndTouchesNothingAndSaysWhy) {
  const std::filesystem::path dataset = TempDir() / "upload.csv";
  ASSERT_TRUE(DesktopChanges(TempDir() / "Desktop.vbd", dataset, TRUE));
  const std::string deviceBytes = LoadBytes(device_);
  const std::filesystem::path read = TempDir() / "read.csv";
  const struct {
    const char* what;
    std::function<HRESULT(LPTSTR*)> run;
  } works[] = {
      {"apply",
       [&](LPTSTR* error) {
         return DoUtilApplyModifications(devicePath_.c_str(), PlatformPathOfHost(dataset).c_str(), 0, error, TRUE);
       }},
      {"read",
       [&](LPTSTR* error) {
         LONGLONG stamp = 0;
         return DoUtilGetModifications(devicePath_.c_str(), PlatformPathOfHost(read).c_str(), 0, &stamp, error, TRUE);
       }},
  };
  for (const auto& work : works) {
    SCOPED_TRACE(work.what);
    FakeMainProgram program({devicePath_});
    program.RunJob();
    HRESULT hr = S_OK;
    LPTSTR error = nullptr;
    std::thread worker([&] { hr = work.run(&error); });
    EXPECT_TRUE(WaitUntil(
        "the start refused twice", [&] { return program.Refusals(MSG_SYNC_START) >= 2; }, kHostPace));
    {
      const CScopedExitRequest ending(TRUE);
      worker.join();
    }
    const std::u16string text = error != nullptr ? error : u"";
    std::free(error);
    EXPECT_EQ(hr, NOTIFY_E_JOB_RUNNING);
    EXPECT_EQ(text, CVBQAppHelper::kJobRunningText);
    EXPECT_EQ(LoadBytes(device_), deviceBytes);
    EXPECT_FALSE(std::filesystem::exists(read) && std::filesystem::file_size(read) > 0);
    const std::vector<std::string> heard = program.StoreRequests();
    EXPECT_EQ(heard, std::vector<std::string>(heard.size(), kStart + kRefused)) << "more than the start was sent";
  }
}

}  // namespace
