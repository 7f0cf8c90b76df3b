// What the storage core asks of the screen, answered by the running program:
// its message boxes over the active window and the real screen size.
// Installed by the application's start, removed at its end (what was
// installed before comes back); main thread.
#pragma once

#include "storage/MessageBoxHost.h"
#include "storage/ScreenMetrics.h"

#include <optional>

class CShellHosts : public IMessageBoxHost, public IScreenMetrics {
 public:
  void Install();
  void Uninstall();

  int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) override;
  int GetScreenWidth() override;
  int GetScreenHeight() override;

 private:
  std::optional<CScopedMessageBoxHost> m_boxesInstalled;
  std::optional<CScopedScreenMetrics> m_screenInstalled;
};
