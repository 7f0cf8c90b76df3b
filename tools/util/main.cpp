#include "platform/gui/EndRequest.h"
#include "platform/system/EndSignals.h"
#include "platform/system/Process.h"
#include "tools/util/VBQUtil.h"

int main() {
  platform::WatchEndSignals([](int) {
    // What has begun and does not end in time is ended all the same, with 1:
    // no outcome to the library, which then goes by the response file (the
    // request still, when no response was written).
    platform::EndAfter(platform::gui::kEndGrace, 1);
    VBQUtilEndRequested();
  });
  const int exitCode = VBQUtilMain(GetCommandLine());
  platform::ReportExitCode(static_cast<DWORD>(exitCode));
  return exitCode & 0xFF;
}
