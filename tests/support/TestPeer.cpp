/*
 * Starts child processes, waits for them with a deadline and reports on those that hang. A start
 * builds the child's arguments and environment first, then takes one of two ways: posix_spawn for
 * the same user, or fork and ExecAsUser for another one. Both record the command line under the
 * process id, and WaitProcess takes it out again for its failure message. Every child that was
 * started needs a WaitProcess, since EndsWithin only watches and does not reap.
 */
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

extern char** environ;

namespace vorbel::test {
namespace {

// Exit codes of a child that ended before its program ran.
constexpr int kCannotUseFolder = 125;
constexpr int kCannotSwitchUser = 126;
constexpr int kCannotExecute = 127;

// "A=1" gives "A"; an entry without '=' is its own name, because substr then gets npos as the
// length.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The command lines of the children started and not yet waited for, so that
// a wait that times out can say what it waited for.
std::mutex g_childrenLock;
std::map<pid_t, std::string> g_children;

// A failed start (-1) passes through unrecorded, so callers can hand on the result of fork as it
// is.
pid_t Started(pid_t pid, const std::vector<std::string>& argv) {
  if (pid <= 0) return pid;
  std::string line;
  for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
  std::lock_guard<std::mutex> guard(g_childrenLock);
  g_children[pid] = line;
  return pid;
}

// Removes the entry as well, since the system may give the id to a later process once this one is
// reaped. A second call for the same id gets the "process 1234" form.
std::string TakeCommandLine(pid_t pid) {
  std::lock_guard<std::mutex> guard(g_childrenLock);
  auto found = g_children.find(pid);
  if (found == g_children.end()) return "process " + std::to_string(pid);
  std::string line = found->second;
  g_children.erase(found);
  return line;
}

// Entries in spec.env win over unsetEnv, as they are added after the filtering: unsetEnv {"A"}
// with env {"A=2"} yields A=2. Inherited entries of the same name are dropped first, because with
// duplicates getenv would find the older one.
std::vector<std::string> ChildEnvironment(const ProcessSpec& spec) {
  std::vector<std::string> dropped = spec.unsetEnv;
  for (const std::string& entry : spec.env) dropped.push_back(NameOf(entry));
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (std::find(dropped.begin(), dropped.end(), NameOf(entry)) == dropped.end()) env.push_back(std::move(entry));
  }
  env.insert(env.end(), spec.env.begin(), spec.env.end());
  return env;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive them and
// stay unchanged. exec needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Between fork and exec only async-signal-safe calls: everything is prepared before.
[[noreturn]] void ExecAsUser(const ProcessSpec& spec, int program, char* const* argv, char* const* envp) {
  // The pairs are applied in order, each seeing the ones before: {3,4},{4,5} puts our 3 on both 4
  // and 5. The output files come afterwards and win, so a pair for the child's 1 takes effect only
  // with stdoutFile emptied, as its default is /dev/null.
  for (auto [ours, theirs] : spec.fds)
    if (dup2(ours, theirs) < 0) _exit(kCannotExecute);
  // Opened before the switch of user, so the files need to be writable for us and not for the
  // other user.
  for (auto [file, fd] : {std::pair{&spec.stdoutFile, 1}, std::pair{&spec.stderrFile, 2}}) {
    if (file->empty()) continue;
    int opened = open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (opened < 0 || dup2(opened, fd) < 0) _exit(kCannotExecute);
    close(opened);
  }
  // The order matters: after setuid the process no longer has the right to change its groups. The
  // group id is the same number as the user id.
  if (setgroups(0, nullptr) != 0 || setgid(spec.user) != 0 || setuid(spec.user) != 0) _exit(kCannotSwitchUser);
  // access goes by the real user id, which setuid, called as root, has changed too, so the answer
  // is the other user's.
  if (!spec.userFolder.empty() && access(spec.userFolder.c_str(), R_OK | W_OK | X_OK) != 0) _exit(kCannotUseFolder);
  fexecve(program, argv, envp);
  _exit(kCannotExecute);
}

}  // namespace

pid_t StartProcess(const ProcessSpec& spec) {
  if (spec.argv.empty()) return -1;
  std::vector<std::string> args = spec.argv;
  std::vector<std::string> env = ChildEnvironment(spec);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  if (spec.user != kSameUser) {
    // Opened as a path, without a search of $PATH. Close-on-exec keeps the descriptor out of the
    // started program.
    int program = open(args[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (program < 0) return -1;
    pid_t pid = fork();
    // ExecAsUser does not return, so only the parent goes on. What fails in the child from here on
    // shows as its exit code, not as a -1 from this function.
    if (pid == 0) ExecAsUser(spec, program, argv.data(), envp.data());
    close(program);
    return Started(pid, spec.argv);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Carried out in the child in the order they are added, so the output files win over the pairs
  // here too.
  for (auto [ours, theirs] : spec.fds) posix_spawn_file_actions_adddup2(&actions, ours, theirs);
  if (!spec.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, spec.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!spec.stderrFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, spec.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const bool onPath = args[0].find('/') == std::string::npos;
  int rc = onPath ? posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data())
                  : posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? Started(pid, spec.argv) : -1;
}

pid_t StartTestPeer(const std::string& testName, const std::vector<std::string>& extraEnv) {
  ProcessSpec spec;
  // /proc/self/exe resolves to a full path, so the same binary is started whatever the current
  // folder or $PATH.
  spec.argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + testName};
  spec.env = extraEnv;
  return StartProcess(spec);
}

// A pidfd turns readable when its process ends, which allows a wait with a time limit, something
// waitpid lacks.
bool EndsWithin(pid_t pid, std::chrono::milliseconds deadline) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return true;  // gone already, or no pidfd: waitpid decides
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, static_cast<int>(deadline.count()));
  } while (ready < 0 && errno == EINTR);
  close(fd);
  // Only 0, poll's time-out, means that the child still runs.
  return ready != 0;
}

std::string ThreadStacksOf(pid_t pid) {
  char path[] = "/tmp/vorbel-stacks-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "(no file for the threads' stacks)";
  close(fd);
  ProcessSpec spec;
  spec.argv = {"gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt 30"};
  spec.stdoutFile = path;
  spec.stderrFile = "/dev/null";
  const pid_t gdb = StartProcess(spec);
  // gdb is reaped right here and not by WaitProcess, so its entry must be dropped by hand.
  TakeCommandLine(gdb);
  if (gdb > 0 && !EndsWithin(gdb, std::chrono::seconds(60))) kill(gdb, SIGKILL);  // not WaitProcess: no stacks of gdb
  int status = -1;
  // Reaps gdb, killed or not. Its exit status matters only when the file is empty; otherwise
  // whatever it wrote is returned, even if it was cut short.
  const bool told = gdb > 0 && waitpid(gdb, &status, 0) == gdb && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(path);
  std::string stacks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path);
  if (stacks.empty()) {
    return told ? "(gdb found no threads: the process had ended)" : "(gdb could not tell where the threads are)";
  }
  return stacks;
}

int WaitProcess(pid_t pid, std::chrono::milliseconds deadline) {
  // Stops a failed start here: waitpid(-1) would reap any child, and kill(-1) would signal every
  // process we may signal.
  if (pid <= 0) return -1;
  const std::string commandLine = TakeCommandLine(pid);
  const bool ended = EndsWithin(pid, deadline);
  if (!ended) {
    ADD_FAILURE() << "waited " << deadline.count() << " ms for the end of `" << commandLine
                  << "`, in vain: killed; its threads were at\n"
                  << ThreadStacksOf(pid);
    // Only after the stacks are read, as gdb needs the process alive. The waitpid below then reaps
    // the killed child.
    kill(pid, SIGKILL);
  }
  int status = 0;
  // A child that missed the deadline gives -1 even if it exited with 0 while gdb was looking.
  if (waitpid(pid, &status, 0) != pid || !ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Goes by the number alone: a program that itself exits with 126 gets the same text, so ask only
// about children started with `user` set.
std::string NotRunReason(int exitCode) {
  switch (exitCode) {
    case kCannotUseFolder:
      return "the other user cannot use the folder it was given";
    case kCannotSwitchUser:
      return "could not switch to the other user";
    case kCannotExecute:
      return "the program could not be run as the other user";
    default:
      return "";
  }
}

}  // namespace vorbel::test
