// What the internet sync asks of the running program: the "InetSync"
// settings, the logon time and session of a run, message boxes over the main
// window, the data-being-loaded mark and the progress window a run works
// behind. Installed by the application's start, removed at its end.
//
// Thread rules: Install and Uninstall on the main thread; the sync calls the
// rest from its worker thread (the message boxes reach the main window's
// thread through the platform).
#pragma once

#include "inetsync/InetSyncHost.h"

class CInetSyncHostImpl : public IInetSyncHost {
 public:
  static void Install();
  static void Uninstall();

  InetSyncSettings GetInetSyncSettings() override;
  DATE GetLastLogonTime() override;
  void SetLastLogonTime(DATE time) override;
  int ShowMessage(LPCTSTR text, LPCTSTR caption, UINT type) override;
  CString GetActiveSessionID() override;
  void SetActiveSessionID(LPCTSTR id) override;
  void SetDataBeingLoaded(BOOL loading) override;
  BOOL RunBehindProgress(unsigned (*proc)(void*), void* param, LPCTSTR caption, HWND* window) override;
};
