// The quick entry's host of the storage core's message boxes (CheckResult):
// a stop box over the foreground window. Installed while the dialog runs
// (the library shares no main window with its host program) and the
// previous host put back afterwards.
#pragma once

#include "storage/MessageBoxHost.h"

class CQuickEntryMessageBoxes : public IMessageBoxHost {
 public:
  CQuickEntryMessageBoxes() = default;
  CQuickEntryMessageBoxes(const CQuickEntryMessageBoxes&) = delete;
  CQuickEntryMessageBoxes& operator=(const CQuickEntryMessageBoxes&) = delete;

  int ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) override;

 private:
  CScopedMessageBoxHost m_installed{this};
};
