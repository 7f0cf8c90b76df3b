// IInetSyncHost: what the internet sync needs of the application around it:
// the "InetSync" settings, the time of the last successful logon, the session
// identifier of an unfinished run, message boxes over the main window and the
// progress window a run works behind. The application implements it and
// installs it at start (the settings and windows live above this library).
//
// Without a host the sync works on the defaults (no settings stored, the
// logon time and session kept for the process only), shows nothing (every
// message still goes to the log) and runs without a progress window.
//
// Thread rules: install before a sync starts. The sync calls the host on its
// worker thread; ShowMessage must therefore marshal to the user-interface
// thread as the platform's message boxes do.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

using HWND = struct HWND__*;

// The "InetSync" values the sync reads when it starts.
struct InetSyncSettings {
  CString strServer;   // host of the sync server; empty: the default host
  CString strURL;      // script path; empty: the default path
  WORD nPort = 0;      // 0: 443, or 80 when insecure
  BOOL bUseInsecure = FALSE;  // plain HTTP instead of HTTPS
  CString strDataFormat;      // "gzip" (any case) compresses the change sets
  CString strProxyUID;        // proxy credentials of a run
  CString strProxyPWD;
  BOOL bLogEnabled = FALSE;   // "InetSyncLogEnabled": each run writes the sync log
};

class IInetSyncHost {
 public:
  virtual ~IInetSyncHost() = default;
  virtual InetSyncSettings GetInetSyncSettings() = 0;
  // The last successful logon ("Lsldt"); 0.0 when there was none.
  virtual DATE GetLastLogonTime() = 0;
  virtual void SetLastLogonTime(DATE time) = 0;
  // A modal box owned by the main window (MB_* type bits), after which the
  // main window is brought to the foreground. Answers the button pressed.
  virtual int ShowMessage(LPCTSTR text, LPCTSTR caption, UINT type) = 0;

  // "ActiveSessionID": set while a run that got past its logon goes on.
  virtual CString GetActiveSessionID();
  virtual void SetActiveSessionID(LPCTSTR id);
  // While set, the application leaves its data alone (a run applies changes).
  virtual void SetDataBeingLoaded(BOOL /*loading*/) {}
  // Runs proc(param) on a new worker thread and returns when it has ended.
  // *window receives the handle of the progress window titled `caption`
  // before proc starts (null without one). FALSE when no thread could start.
  virtual BOOL RunBehindProgress(unsigned (*proc)(void*), void* param, LPCTSTR caption, HWND* window);
};

// The installed host (not owned), or null.
IInetSyncHost* GetInetSyncHost();
void SetInetSyncHost(IInetSyncHost* host);
// Installs a host (or null) and answers the one it replaced.
IInetSyncHost* ExchangeInetSyncHost(IInetSyncHost* host);

using CScopedInetSyncHost = platform::ScopedHook<&ExchangeInetSyncHost>;
