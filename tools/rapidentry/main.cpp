#include "platform/gui/host/ScreenHost.h"
#include "platform/system/Process.h"
#include "tools/rapidentry/RapidTaskEntry.h"

int main() {
  if (FAILED(platform::host::StartScreen())) return 1;  // the host said why
  const int exitCode = RapidTaskEntryMain();
  platform::host::StopScreen();
  platform::ReportExitCode(static_cast<DWORD>(exitCode));
  return exitCode;
}
