// A private X server for one test, and running the desktop's tools (xdotool)
// to their end. Shared by the desktop host's tests and the end-to-end tests
// of the program on the desktop.
#pragma once

#include "tests/support/TestPeer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorbel::test {

// Runs a program from $PATH with our output and waits for its end; its exit code or -1.
inline int RunToEnd(std::vector<std::string> args) {
  ProcessSpec spec;
  spec.argv = std::move(args);
  spec.stdoutFile.clear();
  return WaitProcess(StartProcess(spec));
}

// A private X server for one test; empty display name when it cannot start.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    ProcessSpec spec;
    // -noreset: by default the server resets when its last client goes, and
    // a client that connects meanwhile (a program started again, a test's
    // own desktop program) is refused.
    spec.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x1024x24", "-nolisten", "tcp", "-noreset"};
    spec.fds = {{fds[1], 3}};
    spec.stderrFile = "/dev/null";
    pid_ = std::max(StartProcess(spec), 0);
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (pid_ && poll(&p, 1, 15000) == 1) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() { End(); }
  // Ends the server now, as the end of a desktop session does: its clients
  // lose their connection. The name stays, for messages.
  void End() {
    if (pid_) {
      kill(pid_, SIGTERM);
      kill(pid_, SIGCONT);  // a frozen server ends too
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  // A frozen server answers nothing, as a remote display whose network
  // stopped: its clients wait for it.
  void Freeze(bool frozen) {
    if (pid_) kill(pid_, frozen ? SIGSTOP : SIGCONT);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

}  // namespace vorbel::test
