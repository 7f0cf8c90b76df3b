// The real program started on a private desktop as a test of its ending
// needs it: a process of its own with its standard error in a file, so that
// the test can signal it, see its exit status and read what it wrote.
#pragma once

#include "platform/base/Utf.h"
#include "platform/gui/EndRequest.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorbel::test {

// The program on `display` with `file` (and `env` over the usual
// environment), its standard error in `errors`, once its window stands
// still: its process id in `pid` and that picture in `shown`. A busy X
// server may refuse its first connection (it then ends at once): it is
// started again. False (with `pid` -1 when nothing runs) when it did not show.
inline bool StartSteadyOnDesktop(const std::string& display, const std::u16string& file,
                                 const std::vector<std::string>& env, const std::filesystem::path& errors,
                                 pid_t* pid, DesktopPicture* shown) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ProcessSpec spec;
    spec.argv = {VORBEL_PROGRAM, platform::Utf16ToUtf8(file)};
    spec.env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "VORBEL_SCREEN_SIZE=480x640"};
    spec.env.insert(spec.env.end(), env.begin(), env.end());
    spec.unsetEnv = {"VORBEL_SCREEN"};
    spec.stderrFile = errors;
    *pid = StartProcess(spec);
    if (*pid <= 0) return false;
    RECT place{};
    const bool appeared = WaitUntil(
        "the program's window on the desktop",
        [&] { return DesktopWindowPlace(display, &place) || waitpid(*pid, nullptr, WNOHANG) == *pid; }, kProgramPace);
    if (appeared && DesktopWindowPlace(display, &place)) {
      *shown = WaitForSteadyDesktop(display, kStartTimeoutMs);
      return !shown->empty();
    }
    *pid = -1;  // ended (and reaped) before it showed
  }
  return false;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How the program ended once asked to. An orderly end exits with 0 and no
// sanitizer's report, however long a busy machine makes it take; the
// program's own end bound ends it with 1, and an end that never comes leaves
// -1 (it is killed). One still running well before that bound is looked at:
// where its threads waited tells why, should it then fail.
struct AskedEnd {
  static constexpr auto kLook = platform::gui::kEndGrace - std::chrono::seconds(8);

  int status = -1;
  std::chrono::milliseconds took{};
  std::string stacks;  // where its threads waited, when it was still running
  std::string said;    // its standard error

  bool InOrder() const {
    return status == 0 && said.find("Sanitizer") == std::string::npos &&
           said.find("runtime error") == std::string::npos;
  }
  // For the message of a failure.
  std::string Account() const {
    std::string account = "exit status " + std::to_string(status) + " after " + std::to_string(took.count()) +
                          " ms; it wrote:\n" + said;
    if (!stacks.empty()) {
      account += "\nstill running " + std::to_string(kLook.count()) + " s after being asked to end, at:\n" + stacks;
    }
    return account;
  }
};

// Waits for the end of the program `pid` on `display`, asked for now; lets
// go of the desktop's mouse and reads its standard error from `errors`.
inline AskedEnd WaitForAskedEnd(pid_t pid, const std::string& display, const std::filesystem::path& errors) {
  AskedEnd end;
  const auto asked = std::chrono::steady_clock::now();
  if (!EndsWithin(pid, AskedEnd::kLook)) end.stacks = ThreadStacksOf(pid);
  end.status = WaitProcess(pid, std::chrono::milliseconds(kStartTimeoutMs));
  end.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  ReleaseDesktop(display);
  end.said = ReadText(errors);
  return end;
}

}  // namespace vorbel::test
