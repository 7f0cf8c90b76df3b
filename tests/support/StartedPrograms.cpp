#include "tests/support/StartedPrograms.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace vorbel::test {
namespace {

constexpr const char* kRunsVariable = "VORBEL_TEST_RUNS";
// How long an ended program is given to go after SIGTERM, and after SIGKILL.
constexpr std::chrono::seconds kTermGrace{3};
constexpr std::chrono::seconds kKillGrace{10};

std::string g_mark;
pid_t g_keeper = -1;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of /proc/<pid>/stat after the command's name: [0] is the state,
// [19] the start time.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');
  std::vector<std::string> fields;
  if (name == std::string::npos) return fields;
  std::istringstream rest(stat.substr(name + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

bool Running(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

// Whether the process was started with `mark` among its runs. A zombie's
// environment reads empty.
bool Carries(pid_t pid, const std::string& mark) {
  const std::string environ = ReadWhole("/proc/" + std::to_string(pid) + "/environ");
  const std::string prefix = std::string(kRunsVariable) + "=";
  for (size_t at = 0; at < environ.size();) {
    size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    if (environ.compare(at, prefix.size(), prefix) == 0) {
      std::istringstream runs(environ.substr(at + prefix.size(), end - at - prefix.size()));
      for (std::string run; runs >> run;)
        if (run == mark) return true;
    }
    at = end + 1;
  }
  return false;
}

std::vector<pid_t> Marked(const std::string& mark, ProcessTicks since) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == getpid() || pid == g_keeper) continue;
    if (!Carries(static_cast<pid_t>(pid), mark)) continue;
    const std::vector<std::string> fields = StatFields(static_cast<pid_t>(pid));
    if (fields.size() < 20 || fields[0] == "Z" || std::strtoull(fields[19].c_str(), nullptr, 10) < since) continue;
    found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

std::string CommandLineOf(pid_t pid) {
  std::string line = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
  while (!line.empty() && line.back() == '\0') line.pop_back();
  for (char& c : line)
    if (c == '\0') c = ' ';
  return std::to_string(pid) + " `" + line + "`";
}

// Waits for the end of the binary whose pidfd is `binary`, then ends what it
// left running, saying so on standard error.
[[noreturn]] void Keep(pid_t binaryPid, int binary) {
  setsid();  // a Ctrl+C or hang-up of the binary's terminal does not end the keeper first
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  // Nothing of the binary's stays open here: a lock, a socket, the end of
  // a pipe whose reader waits for its close.
  if (binary >= 0 && binary != 3) {
    dup2(binary, 3);
    binary = 3;
  }
  syscall(SYS_close_range, binary >= 0 ? 4u : 3u, ~0u, 0u);
  pollfd p{binary, POLLIN, 0};
  for (;;) {
    const int ready = poll(&p, 1, 200);
    if (ready > 0 || (ready == 0 && kill(binaryPid, 0) != 0 && errno == ESRCH)) break;
  }
  const std::vector<std::string> ended = EndMarkedPrograms(g_mark);
  if (!ended.empty()) {
    std::string text = "\n[  ENDED   ] programs left running when the test binary ended:";
    for (const std::string& line : ended) text += "\n             " + line;
    text += "\n";
    (void)!write(2, text.data(), text.size());
  }
  _exit(0);
}

class FailedTestProgramsEnd : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { since_ = ProcessTicksNow(); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (!test.result()->Failed()) return;
    const std::vector<std::string> ended = EndMarkedPrograms(g_mark, since_);
    if (ended.empty()) return;
    std::fprintf(stderr, "[  ENDED   ] programs the failed test %s.%s left running:\n", test.test_suite_name(),
                 test.name());
    for (const std::string& line : ended) std::fprintf(stderr, "             %s\n", line.c_str());
    std::fflush(stderr);
  }

 private:
  ProcessTicks since_ = 0;
};

}  // namespace

const std::string& StartedProgramsMark() { return g_mark; }
pid_t StartedProgramsKeeper() { return g_keeper; }

ProcessTicks ProcessTicksNow() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const long tick = sysconf(_SC_CLK_TCK);
  return static_cast<ProcessTicks>(now.tv_sec) * tick + static_cast<ProcessTicks>(now.tv_nsec) * tick / 1000000000;
}

std::vector<std::string> EndMarkedPrograms(const std::string& mark, ProcessTicks since) {
  std::vector<std::string> ended;
  if (mark.empty()) return ended;
  // A program being started as this runs shows up in a later round; SIGKILL
  // from the second round on.
  for (int round = 0; round < 4; ++round) {
    const std::vector<pid_t> found = Marked(mark, since);
    if (found.empty()) break;
    for (pid_t pid : found) {
      if (round == 0) ended.push_back(CommandLineOf(pid));
      kill(pid, round == 0 ? SIGTERM : SIGKILL);
      kill(pid, SIGCONT);
    }
    const auto until = std::chrono::steady_clock::now() + (round == 0 ? kTermGrace : kKillGrace);
    for (;;) {
      bool left = false;
      // A child of ours stays a zombie: its starter may still wait for it.
      for (pid_t pid : found) left = left || Running(pid);
      if (!left || std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return ended;
}

void InstallStartedProgramsEnd() {
  if (!g_mark.empty()) return;
  const pid_t self = getpid();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  g_mark = "vorbel-test-" + std::to_string(self) + "-" + std::to_string(now.tv_sec) + "." + std::to_string(now.tv_nsec);
  const char* runs = std::getenv(kRunsVariable);
  const std::string value = runs != nullptr && *runs != '\0' ? std::string(runs) + " " + g_mark : g_mark;
  setenv(kRunsVariable, value.c_str(), 1);

  // The keeper is a grandchild, so that it is no child of this binary (whose
  // tree a time-out may kill) and nothing here waits for it.
  int told[2];
  if (pipe2(told, O_CLOEXEC) != 0) return;
  const pid_t middle = fork();
  if (middle == 0) {
    const int binary = static_cast<int>(syscall(SYS_pidfd_open, self, 0));  // this binary lives: it waits for us
    const pid_t keeper = fork();
    if (keeper == 0) Keep(self, binary);
    (void)!write(told[1], &keeper, sizeof keeper);
    _exit(0);
  }
  close(told[1]);
  pid_t keeper = -1;
  if (middle > 0) {
    if (read(told[0], &keeper, sizeof keeper) != static_cast<ssize_t>(sizeof keeper)) keeper = -1;
    waitpid(middle, nullptr, 0);
  }
  close(told[0]);
  g_keeper = keeper;
}

void InstallFailedTestProgramsEnd() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailedTestProgramsEnd);
}

}  // namespace vorbel::test
