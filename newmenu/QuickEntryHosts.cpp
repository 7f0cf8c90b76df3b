/*
 * Answers the storage core's requests for message boxes and screen size straight from the system,
 * with the foreground window owning each box.
 */
#include "newmenu/QuickEntryHosts.h"

#include "platform/gui/Activation.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Screen.h"

int CQuickEntryHosts::ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return MessageBox(GetForegroundWindow(), text, caption, type);
}

int CQuickEntryHosts::GetScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int CQuickEntryHosts::GetScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
