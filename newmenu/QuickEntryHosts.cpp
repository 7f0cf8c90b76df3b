#include "newmenu/MessageBoxes.h"

#include "platform/gui/Activation.h"
#include "platform/gui/controls/MessageBox.h"

int CQuickEntryMessageBoxes::ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return MessageBox(GetForegroundWindow(), text, caption, type);
}
