#include "platform/system/EndSignals.h"
#include "platform/system/Process.h"
#include "tools/util/VBQUtil.h"

int main() {
  platform::WatchEndSignals([](int) { VBQUtilEndRequested(); });
  const int exitCode = VBQUtilMain(GetCommandLine());
  platform::ReportExitCode(static_cast<DWORD>(exitCode));
  return exitCode & 0xFF;
}
