// CTaskPropertiesDialogs: the dialogs subsystem's answer to the task pages'
// ITaskDialogs: Task Properties is CDlgItemProps over the main window. The
// application installs it at start and takes it out at its end.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/TaskDialogs.h"

class CTaskPropertiesDialogs : public ITaskDialogs {
 public:
  BOOL ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                          CPlaceItems* places) override;

  static void Install();
  static void Uninstall();
};
