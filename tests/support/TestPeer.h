// Other processes for tests: one place that starts them, so every test gets
// the same environment handling, output redirection and waiting.
//
//   StartTestPeer("Suite.Peer", {"VORBEL_X=1"}): this test binary started
//     again to run one test (which skips unless the variables it is given are
//     set), its standard output thrown away.
//   StartProcess(spec): any program, with the environment, redirections and
//     user the spec names.
//   WaitProcess(pid): its exit code. A child still running at the deadline
//     fails the test, naming its command line, and is killed.
//
// Running as another user (needs root): the program is executed through a
// descriptor opened here, so it runs even when the checkout lies in a folder
// that user cannot enter (as a private `mktemp -d` folder is). Before it
// starts, the child checks that it can use the folder it was given and ends
// with an exit code that NotRunReason() explains when it cannot.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {

constexpr uid_t kSameUser = static_cast<uid_t>(-1);

struct ProcessSpec {
  // argv[0] is the program; a name without '/' is looked up on $PATH.
  std::vector<std::string> argv;
  // "NAME=value" entries over this process's environment (replacing NAME).
  std::vector<std::string> env;
  // Names left out of the child's environment.
  std::vector<std::string> unsetEnv;
  // Files for the child's standard output and error; empty inherits ours.
  std::filesystem::path stdoutFile = "/dev/null";
  std::filesystem::path stderrFile;
  // Descriptors of ours handed to the child as (ours, the child's number).
  std::vector<std::pair<int, int>> fds;
  // The user (and group) the child runs as; needs root.
  uid_t user = kSameUser;
  // With `user`: a folder the child must be able to read and write.
  std::filesystem::path userFolder;
};

// The child's process id, or -1 when it could not be started.
pid_t StartProcess(const ProcessSpec& spec);
pid_t StartTestPeer(const std::string& testName, const std::vector<std::string>& extraEnv);

// Waits for the child; its exit code, or -1 when it did not exit normally
// (or not within the deadline).
inline constexpr std::chrono::seconds kProcessDeadline{180};
int WaitProcess(pid_t pid, std::chrono::milliseconds deadline = kProcessDeadline);
inline int WaitTestPeer(pid_t pid) { return WaitProcess(pid); }

// Whether the child ends within the deadline (it is not reaped).
bool EndsWithin(pid_t pid, std::chrono::milliseconds deadline);

// Where every thread of a running process is (gdb attached for a moment),
// for the message of a test whose child does not end; a line saying why not
// when gdb cannot tell.
std::string ThreadStacksOf(pid_t pid);

// Why a child started as another user never ran its program ("" when the
// exit code is not one of the helper's own).
std::string NotRunReason(int exitCode);

}  // namespace vorbel::test
