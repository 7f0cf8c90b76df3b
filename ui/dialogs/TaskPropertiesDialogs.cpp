/*
 * Runs the properties dialog modally for the record's current item and registers one static object
 * as the program's task dialogs.
 */
#include "ui/dialogs/TaskPropertiesDialogs.h"

#include "platform/gui/WinApp.h"
#include "ui/dialogs/DlgItemProps.h"

BOOL CTaskPropertiesDialogs::ShowItemProperties(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                                                CPlaceItems* places) {
  if (record == nullptr || record->pItem == nullptr) return FALSE;
  CDlgItemProps dialog(record, provider, tree, places, AfxGetMainWnd());
  dialog.DoModal();
  return dialog.IsNewPlaceCreated();
}

namespace {
CTaskPropertiesDialogs& Installed() {
  static CTaskPropertiesDialogs dialogs;
  return dialogs;
}
}  // namespace

void CTaskPropertiesDialogs::Install() { SetTaskDialogs(&Installed()); }

void CTaskPropertiesDialogs::Uninstall() {
  // Clears the registration only while this object still holds it, so dialogs installed by someone
  // else stay.
  if (&GetTaskDialogs() == &Installed()) SetTaskDialogs(nullptr);
}
