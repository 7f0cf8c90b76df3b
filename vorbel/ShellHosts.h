// What the storage core asks of the screen, answered by the running program:
// its message boxes over the active window and the real screen size.
// Installed by the application's start, removed at its end; main thread.
#pragma once

#include "storage/MessageBoxHost.h"
#include "storage/ScreenMetrics.h"

class CShellHosts : public IMessageBoxHost, public IScreenMetrics {
 public:
  void Install();
  void Uninstall();

  int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) override;
  int GetScreenWidth() override;
  int GetScreenHeight() override;
};
