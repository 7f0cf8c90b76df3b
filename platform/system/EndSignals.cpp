#include "platform/system/EndSignals.h"

#include "platform/system/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};

// Only the signal's number crosses, through a pipe: writing is all a handler may do.
void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t written = write(g_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

void WatchEndSignals(std::function<void(int signal)> onSignal) {
  static std::once_flag once;
  std::call_once(once, [&] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    std::thread([onSignal = std::move(onSignal)] {
      for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(g_pipe[0], &number, 1);
        if (got == 1) onSignal(number);
        else if (got < 0 && errno != EINTR) return;
      }
    }).detach();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  });
}

void EndAfter(std::chrono::milliseconds grace, UINT exitCode) {
  static std::once_flag once;
  std::call_once(once, [&] {
    // Detached, and it touches nothing that static destructors end: the
    // orderly end may run them meanwhile.
    std::thread([grace, exitCode] {
      std::this_thread::sleep_for(grace);
      std::fprintf(stderr, "%s: still running %lld s after being asked to end; ending now.\n",
                   program_invocation_short_name, static_cast<long long>(grace.count() / 1000));
      ExitProcess(exitCode);
    }).detach();
  });
}

}  // namespace platform
