// vorbel: the main program. Starts the screen (the desktop window of the
// SDL2 host, or the offscreen screen with VORBEL_SCREEN=offscreen), then runs
// the application through RunApplication and reports its full exit code
// (1 when the desktop's display went away while it ran).
#include "platform/gui/EndRequest.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/host/ScreenHost.h"
#include "platform/system/Module.h"
#include "platform/system/Process.h"
#include "storage/DataProvider.h"
#include "stores/StoreEngines.h"
#include "vorbel/ProgramMarks.h"
#include "vorbel/RunApplication.h"
#include "vorbel/VorbelApp.h"

// The installation defaults built into the program (vorbel_install_script).
extern const char kInstallScript[];

// The one application object.
CVorbelApp theApp;

int main() {
  // The moment this start began: the order of its command line among others'.
  ProcessBegan();
  // An end asked for while the program waits for another program's lock on
  // a data file stops that wait too.
  platform::gui::SetEndHook([] { CDataProvider::ExitRequested(); });
  if (FAILED(platform::host::StartScreen())) return 1;  // the host said why
  CVorbelApp::SetInstallScript(kInstallScript);
  RegisterStoreEngines();
  const int ended = RunApplication(GetModuleHandle(nullptr), nullptr, GetCommandLine(), SW_SHOWNORMAL);
  const int exitCode = platform::host::StopScreen() ? ended : 1;
  platform::ReportExitCode(static_cast<DWORD>(exitCode));
  return exitCode;
}
