// What the quick entry gives the storage core while its dialog runs (the
// library shares no main window or program with its host): the core's
// message boxes (CheckResult), a stop box over the foreground window; and
// the size of the screen it runs on, by which IsVGAScreen picks the size of
// the dialog's pictures (without it the core takes the default
// high-resolution screen, and a small screen's lists got pictures twice the
// size they are laid out for). Installed for the object's life; what was
// installed before comes back afterwards.
#pragma once

#include "storage/MessageBoxHost.h"
#include "storage/ScreenMetrics.h"

class CQuickEntryHosts : public IMessageBoxHost, public IScreenMetrics {
 public:
  CQuickEntryHosts() = default;
  CQuickEntryHosts(const CQuickEntryHosts&) = delete;
  CQuickEntryHosts& operator=(const CQuickEntryHosts&) = delete;

  int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) override;
  int GetScreenWidth() override;
  int GetScreenHeight() override;

 private:
  CScopedMessageBoxHost m_boxesInstalled{this};
  CScopedScreenMetrics m_screenInstalled{this};
};
