#include "platform/gui/host/ScreenHost.h"
#include "platform/system/Process.h"
#include "tools/sound/VBQSound.h"

#include <cstdlib>

int main() {
  // The program shows no window: it never needs a display.
  setenv("VORBEL_SCREEN", "offscreen", 1);
  if (FAILED(platform::host::StartScreen())) return 1;
  const HRESULT result = VBQSoundMain(GetCommandLine());
  platform::host::StopScreen();
  platform::ReportExitCode(static_cast<DWORD>(result));
  return static_cast<int>(result) & 0xFF;
}
