#include "platform/gui/host/DisplayLoss.h"

#include "platform/system/Process.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

// Last: Xlib's macros (None, Status...) would clash with names above.
#include <X11/Xlib.h>

namespace platform::host {
namespace {

// Xlib exits when this returns, so it never does.
int EndTheProgram(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "%s: the display \"%s\" is gone (its X server ended or the connection broke); ending.\n",
               program_invocation_short_name, name != nullptr ? name : "");
  ExitProcess(1);
}

}  // namespace

void EndOnDisplayLoss() {
  static std::once_flag once;
  std::call_once(once, [] { XSetIOErrorHandler(EndTheProgram); });
}

}  // namespace platform::host
