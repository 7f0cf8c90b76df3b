// The real program, its data file on a slow card (every write to it held),
// asked to end (SIGTERM) at moments all through another process's add-task
// request, as the quick entry sends it: whatever the moment, the sender
// hears "stored" exactly when the file holds the task, so that a sender that
// keeps a task it was told failed never stores it twice. And a request that
// waits behind one the program has begun when the end comes is never done:
// its sender hears at once that it was cancelled, while the begun one is
// done and answered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/SlowCard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/vorbel/client/NotifyTestSupport.h"

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// An add-task request takes some twenty writes: spread over most of a second.
constexpr const char* kSlowWriteMs = "40";

// What the sender heard.
struct Answer {
  BOOL sent = FALSE;
  DWORD_PTR result = 0;
  DWORD error = 0;
  bool Stored() const { return sent && SUCCEEDED(static_cast<HRESULT>(static_cast<LONG>(result))); }
  std::string Text() const {
    char text[64];
    if (sent)
      std::snprintf(text, sizeof text, "answered 0x%08X", static_cast<unsigned>(result));
    else
      std::snprintf(text, sizeof text, "failed with error %u", static_cast<unsigned>(error));
    return text;
  }
};

// Starts the program on its file, the card's behaviour set by the given
// VORBEL_SLOW_CARD_ variables, and waits for the file to be loaded; null
// (a test failure) when it did not come so far.
HWND StartOnSlowCard(CVorbelProcess& program, const fs::path& host,
                     const std::vector<std::pair<const char*, std::string>>& card) {
  {
    const ScopedSlowCard slowCard(card);
    if (!program.Start(Quoted(PlatformPath(host)))) {
      ADD_FAILURE() << "the program did not start";
      return nullptr;
    }
  }
  const HWND notify = program.WaitForNotifyWindow(kStartTimeoutMs);
  if (notify == nullptr) {
    ADD_FAILURE() << "no notify window: " << program.EndReport();
    return nullptr;
  }
  const bool loaded = WaitUntil(
      "the program to load its file",
      [&] {
        DWORD_PTR loading = 1;
        return (SendMessageTimeout(notify, WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &loading) && loading == 0) ||
               !program.IsRunning();
      },
      kProgramPace);
  if (!loaded || !program.IsRunning()) {
    ADD_FAILURE() << "the file was not loaded: " << program.EndReport();
    return nullptr;
  }
  return notify;
}

// How often the file holds a task of that caption.
std::string TimesInFile(const fs::path& host, const std::u16string& caption) {
  const std::vector<std::string> inFile =
      ReadColumn(host, "select count(*) from TodoItems where Caption = ?", platform::Utf16ToUtf8(caption).c_str());
  return inFile.size() == 1 ? inFile[0] : "no answer";
}

// The program's threads, by id.
std::set<std::string> ThreadsOf(DWORD process) {
  std::set<std::string> threads;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
    threads.insert(entry.path().filename());
  }
  return threads;
}

// A thread of the program, not among `known`, that sleeps on a lock or a
// condition: the one that serves a request once it hands the request to the
// program's main thread and waits for its answer.
bool ANewThreadWaits(DWORD process, const std::set<std::string>& known) {
  for (const std::string& thread : ThreadsOf(process)) {
    if (known.count(thread)) continue;
    std::ifstream wchan("/proc/" + std::to_string(process) + "/task/" + thread + "/wchan");
    std::string where;
    if (std::getline(wchan, where) && where.rfind("futex", 0) == 0) return true;
  }
  return false;
}

Answer SendAddTask(HWND notify, LPCTSTR caption) {
  CTodoItem item;
  item.SetCaption(caption);
  item.SetItemIndex(0);
  notify_test::Bytes block = notify_test::AddTaskBlock(-1, 0, item, nullptr, nullptr);
  COPYDATASTRUCT cds{MSG_ADD_TASK, static_cast<DWORD>(block.size()), block.data()};
  Answer answer;
  answer.sent = SendMessageTimeout(notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 60000,
                                   &answer.result);
  answer.error = GetLastError();
  return answer;
}

}  // namespace

TEST(EndToEndAnswersAtTheEndTest, AnAddTaskRequestIsAnsweredAsTheFileHasItWheneverTheEndComes) {
  fs::create_directories(TempDir() / "files");
  int stored = 0, refused = 0;
  // From before the request reaches the program to after its commit.
  for (int afterMs : {0, 40, 120, 250, 400, 550, 750, 1100}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(afterMs) + " ms after the request was sent");
    const fs::path host = TempDir() / "files" / ("Work" + std::to_string(afterMs) + ".vbd");
    MakeDataFile(PlatformPath(host), 1);
    const fs::path slowFlag = TempDir() / "files" / ("slow" + std::to_string(afterMs));
    ASSERT_FALSE(HasFatalFailure());
    CVorbelProcess program;
    const HWND notify = StartOnSlowCard(program, host,
                                        {{"VORBEL_SLOW_CARD_MS", kSlowWriteMs}, {"VORBEL_SLOW_CARD_FLAG", slowFlag}});
    ASSERT_NE(notify, nullptr);

    const std::u16string caption = u"Sent " + platform::Utf8ToUtf16(std::to_string(afterMs));
    Answer answer;
    // The card is slow from the request on until its answer.
    std::ofstream(slowFlag).put('1');
    std::thread sender([&] { answer = SendAddTask(notify, caption.c_str()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    ASSERT_EQ(kill(static_cast<pid_t>(program.Id()), SIGTERM), 0);
    sender.join();
    fs::remove(slowFlag);  // the answer is in: the rest of the end need not be slow
    const DWORD code = program.WaitForExit(kStartTimeoutMs);
    ASSERT_NE(code, static_cast<DWORD>(STILL_ACTIVE)) << "the program did not end";
    EXPECT_EQ(code, 0u) << program.EndReport();

    const std::string inFile = TimesInFile(host, caption);
    EXPECT_EQ(inFile == "1", answer.Stored()) << "the sender heard it " << answer.Text() << " and the file holds it "
                                              << inFile << " times";
    (answer.Stored() ? stored : refused) += 1;
  }
  std::printf("Of the requests, %d were stored and %d refused.\n", stored, refused);
}

TEST(EndToEndAnswersAtTheEndTest, ARequestWaitingBehindABegunOneIsCancelledAtOnceAndTheBegunOneIsDone) {
  const fs::path host = TempDir() / "Work.vbd";
  MakeDataFile(PlatformPath(host), 1);
  const fs::path counting = TempDir() / "counting";
  const fs::path held = TempDir() / "held";
  ASSERT_FALSE(HasFatalFailure());
  CVorbelProcess program;
  // The first write to the file from the requests on is held: the first
  // request's, begun on the program's main thread, which then handles nothing else.
  const HWND notify = StartOnSlowCard(
      program, host,
      {{"VORBEL_SLOW_CARD_FLAG", counting}, {"VORBEL_SLOW_CARD_HOLD_AT", "1"}, {"VORBEL_SLOW_CARD_HELD", held}});
  ASSERT_NE(notify, nullptr);
  std::ofstream(counting).put('1');

  Answer begun, waiting;
  std::atomic<bool> waitingHeard{false};
  std::thread first([&] { begun = SendAddTask(notify, u"Begun"); });
  std::thread second;
  const auto release = [&] {
    fs::remove(held);
    first.join();
    if (second.joinable()) second.join();
  };
  if (!WaitUntil("the first request's write held", [&] { return fs::exists(held) || !program.IsRunning(); }) ||
      !fs::exists(held)) {
    release();
    FAIL() << "the first request was not held: " << program.EndReport();
  }
  const std::set<std::string> threads = ThreadsOf(program.Id());
  second = std::thread([&] {
    waiting = SendAddTask(notify, u"Waiting");
    waitingHeard = true;
  });
  EXPECT_TRUE(WaitUntil("the second request waiting for the main thread",
                        [&] { return ANewThreadWaits(program.Id(), threads) || waitingHeard.load(); }));
  EXPECT_FALSE(waitingHeard.load()) << "the second request was answered before the end: " << waiting.Text();
  EXPECT_EQ(kill(static_cast<pid_t>(program.Id()), SIGTERM), 0);
  // While the first request's write is still held.
  EXPECT_TRUE(WaitUntil("the waiting request's sender to hear", [&] { return waitingHeard.load(); }));
  release();
  const DWORD code = program.WaitForExit(kStartTimeoutMs);
  ASSERT_NE(code, static_cast<DWORD>(STILL_ACTIVE)) << "the program did not end";
  EXPECT_EQ(code, 0u) << program.EndReport();

  EXPECT_TRUE(begun.Stored()) << "the begun request: " << begun.Text();
  EXPECT_EQ(TimesInFile(host, u"Begun"), "1");
  EXPECT_FALSE(waiting.sent) << "the waiting request: " << waiting.Text();
  EXPECT_EQ(waiting.error, static_cast<DWORD>(ERROR_CANCELLED)) << "the waiting request: " << waiting.Text();
  EXPECT_EQ(TimesInFile(host, u"Waiting"), "0");
}
