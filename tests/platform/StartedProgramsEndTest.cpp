// The programs a test started end with it, on every way a test ends: a
// failure (at the failed test's end), the failed-test end's _exit, an abort,
// a crash, and a kill from outside (what ctest's time-out does). Each way is
// played by this binary started again as a peer, which starts a shell that
// starts a program of its own (as a test's X server or `vorbel` does) through
// the tests' starter, and a program through the platform's CreateProcess.
#include "platform/system/Process.h"
#include "tests/support/StartedPrograms.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vorbel::test;

constexpr const char* kWay = "VORBEL_ENDS_PEER_WAY";
constexpr const char* kFolder = "VORBEL_ENDS_PEER_FOLDER";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A process, told apart from a later one under the same id by its start.
struct Started {
  pid_t pid = 0;
  std::string start;
};

std::string StartOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return "";
  std::istringstream rest(stat.substr(name + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return "";  // gone, or a zombie
  return fields[19];
}

bool StillRunning(const Started& p) { return !p.start.empty() && StartOf(p.pid) == p.start; }

std::vector<Started> ReadStarted(const fs::path& file) {
  std::vector<Started> started;
  std::istringstream in(ReadFile(file));
  for (pid_t pid; in >> pid;) started.push_back({pid, StartOf(pid)});
  return started;
}

std::string Running(const std::vector<Started>& started) {
  std::string running;
  for (const Started& p : started)
    if (StillRunning(p)) running += std::to_string(p.pid) + " ";
  return running.empty() ? "none" : running;
}

}  // namespace

// Runs only as the peer: starts the programs, says which (and its keeper)
// in "started", and once the test has made "go" ends as it is told.
TEST(StartedProgramsPeer, StartsProgramsAndEnds) {
  const char* way = std::getenv(kWay);
  if (way == nullptr) GTEST_SKIP() << "the peer of the tests of the end of started programs";
  const fs::path folder = std::getenv(kFolder);
  ProcessSpec shell;
  shell.argv = {"/bin/sh", "-c", "sleep 600 & echo $! > \"$0/grandchild.new\"; mv \"$0/grandchild.new\" \"$0/grandchild\"; wait",
                folder.string()};
  const pid_t child = StartProcess(shell);
  ASSERT_GT(child, 0);
  TCHAR line[] = u"sleep 600";
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  ASSERT_TRUE(WaitUntil("the shell's program", [&] { return fs::exists(folder / "grandchild"); }));
  std::ofstream(folder / "started.new") << child << " " << ReadFile(folder / "grandchild") << " " << info.dwProcessId
                                        << "\n";
  std::ofstream(folder / "keeper") << StartedProgramsKeeper();
  fs::rename(folder / "started.new", folder / "started");
  // The test has seen them run.
  ASSERT_TRUE(WaitUntil("the test's word", [&] { return fs::exists(folder / "go"); }));

  const std::string how = way;
  if (how == "fails") {
    ADD_FAILURE() << "the failure of the peer's test (expected)";
    return;
  }
  if (how == "aborts") std::abort();
  if (how == "crashes") raise(SIGSEGV);
  if (how == "fails-and-hangs") ADD_FAILURE() << "the failure of the peer's test (expected)";
  // "fails-and-hangs" is ended by the failed-test end's _exit; "killed" by the test.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Runs only as the peer, after the failed test above: which of its programs
// still run.
TEST(StartedProgramsPeer, TellsWhatStillRuns) {
  const char* way = std::getenv(kWay);
  if (way == nullptr) GTEST_SKIP() << "the peer of the tests of the end of started programs";
  const fs::path folder = std::getenv(kFolder);
  std::ofstream(folder / "after-the-failed-test") << Running(ReadStarted(folder / "started"));
}

TEST(StartedProgramsEndTest, NothingATestStartedIsLeftHoweverItEnds) {
  for (const std::string way : {"fails", "fails-and-hangs", "aborts", "crashes", "killed"}) {
    SCOPED_TRACE(way);
    const fs::path folder = TempDir() / way;
    fs::create_directories(folder);
    ProcessSpec spec;
    spec.argv = {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=StartedProgramsPeer.*"};
    spec.env = {std::string(kWay) + "=" + way, std::string(kFolder) + "=" + folder.string(),
                "VORBEL_FAILED_TEST_END_SECONDS=1"};
    spec.stderrFile = folder / "peer-errors";  // its failures, expected, and what was ended
    const pid_t peer = StartProcess(spec);
    ASSERT_GT(peer, 0);
    ASSERT_TRUE(WaitUntil("the peer's programs", [&] { return fs::exists(folder / "started"); }));
    const std::vector<Started> started = ReadStarted(folder / "started");
    ASSERT_EQ(started.size(), 3u) << ReadFile(folder / "started");
    EXPECT_EQ(Running(started), std::to_string(started[0].pid) + " " + std::to_string(started[1].pid) + " " +
                                    std::to_string(started[2].pid) + " ")
        << "the programs did not start";
    const pid_t keeper = std::stoi(ReadFile(folder / "keeper"));
    ASSERT_GT(keeper, 0);
    std::ofstream(folder / "go").put('1');
    if (way == std::string("killed")) kill(peer, SIGKILL);
    EXPECT_NE(WaitProcess(peer), 0);
    if (way == std::string("fails")) EXPECT_EQ(ReadFile(folder / "after-the-failed-test"), "none");
    // The keeper ends once it has ended what was left.
    EXPECT_TRUE(EndsWithin(keeper, std::chrono::seconds(60))) << "the keeper did not end";
    EXPECT_EQ(Running(started), "none") << ReadFile(folder / "peer-errors");
  }
}
