/*
 * Runs the entry between starting and stopping the screen host; failing to do either gives exit
 * code 1.
 */
#include "platform/gui/host/ScreenHost.h"
#include "platform/system/Process.h"
#include "tools/rapidentry/RapidTaskEntry.h"

int main() {
  if (FAILED(platform::host::StartScreen())) return 1;  // the host said why
  const int ended = RapidTaskEntryMain();
  const int exitCode = platform::host::StopScreen() ? ended : 1;
  platform::ReportExitCode(static_cast<DWORD>(exitCode));
  return exitCode;
}
