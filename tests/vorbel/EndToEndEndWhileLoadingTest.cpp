// The real program asked to end (SIGTERM) while a large data file loads
// behind the progress window: the load stops where it is and the program
// ends in order, with 0, long before the file would have loaded; the file
// is left as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "app/AppMessages.h"
#include "platform/gui/Message.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DataFileReads.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndTestSupport.h"

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

// Large enough that its load under the sanitizers takes seconds, so that the
// end is asked for while the tasks are read.
constexpr int kTasks = 200000;

}  // namespace

TEST(EndToEndEndWhileLoadingTest, ASignalDuringTheLoadStopsItAndTheProgramEndsInOrder) {
  fs::create_directories(TempDir() / "files");
  const fs::path host = TempDir() / "files" / "Large.vbd";
  MakeLargeDataFile(host, kTasks);
  ASSERT_FALSE(HasFatalFailure());
  // A reminder of no task: a load that reads the whole file deletes it, one
  // that stops on the way leaves it.
  ASSERT_EQ(ReadColumn(host, "select count(*) from Reminders"), std::vector<std::string>{"0"});
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(host.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int rc = sqlite3_exec(db, "insert into Reminders (TodoItemID, Reminder) values (987654321, 0)", nullptr,
                                nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
  }

  CVorbelProcess program;
  ASSERT_TRUE(program.Start(Quoted(PlatformPath(host))));
  ASSERT_NE(program.WaitForNotifyWindow(kStartTimeoutMs), nullptr) << "the program did not start";
  // The main thread answers "loading" from the progress window's wait.
  bool loading = false;
  ASSERT_TRUE(WaitUntil(
      "the program to say it loads the file",
      [&] {
        DWORD_PTR answer = 0;
        loading = SendMessageTimeout(program.NotifyWindow(), WM_IS_DATA_LOADED, 0, 0, SMTO_NORMAL, 10000, &answer) &&
                  answer != 0;
        return loading || !program.IsRunning();
      },
      kProgramPace));
  ASSERT_TRUE(loading) << "the program ended before it loaded";
  ASSERT_EQ(kill(static_cast<pid_t>(program.Id()), SIGTERM), 0);

  // Past the program's own bound for an end asked for by a signal (20 s),
  // after which it ends with 1.
  const auto asked = std::chrono::steady_clock::now();
  const DWORD code = program.WaitForExit(kStartTimeoutMs);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  ASSERT_NE(code, static_cast<DWORD>(STILL_ACTIVE)) << "the program did not end";
  EXPECT_EQ(code, 0u) << "the end was not in order; it took " << took.count() << " ms";
  EXPECT_EQ(ReadColumn(host, "select count(*) from TodoItems"), std::vector<std::string>{std::to_string(kTasks)});
  EXPECT_EQ(ReadColumn(host, "select TodoItemID from Reminders"), std::vector<std::string>{"987654321"})
      << "the load ran to its end before the program ended";
  EXPECT_FALSE(fs::exists(DocumentsDir() / "Vorbel.vbd")) << "a new data file was made while the program ended";
}
