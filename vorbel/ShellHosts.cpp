/*
 * Registers this one object as both message-box host and screen metrics through two scoped
 * registrations, which Uninstall ends in reverse order.
 */
#include "vorbel/ShellHosts.h"

#include "platform/gui/Activation.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Screen.h"

void CShellHosts::Install() {
  m_boxesInstalled.emplace(this);
  m_screenInstalled.emplace(this);
}

void CShellHosts::Uninstall() {
  m_screenInstalled.reset();
  m_boxesInstalled.reset();
}

int CShellHosts::ShowMessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  // Without an active window the main window owns the box; with neither, it has no owner.
  HWND owner = GetActiveWindow();
  if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = AfxGetMainWnd()->m_hWnd;
  return MessageBox(owner, text, caption, type);
}

int CShellHosts::GetScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int CShellHosts::GetScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
