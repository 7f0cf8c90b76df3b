// The real program started on a private desktop as a test of its ending
// needs it: a process of its own with its standard error in a file, so that
// the test can signal it, see its exit status and read what it wrote.
#pragma once

#include "platform/base/Utf.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <sys/wait.h>

#include <filesystem>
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

}  // namespace vorbel::test
