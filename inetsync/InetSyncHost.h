// IInetSyncHost: what the internet sync needs of the application around it:
// the "InetSync" settings, the time of the last successful logon, and message
// boxes over the main window. The application implements it and installs it
// at start (the settings live in the application layer, above this library).
//
// Without a host the sync works on the defaults (no settings stored, the
// logon time kept for the process only) and shows nothing: every message
// still goes to the log.
//
// Thread rules: install before a sync starts. The sync calls the host on its
// worker thread; ShowMessage must therefore marshal to the user-interface
// thread as the platform's message boxes do.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// The "InetSync" values the sync reads when it starts.
struct InetSyncSettings {
  CString strServer;   // host of the sync server; empty: the default host
  CString strURL;      // script path; empty: the default path
  WORD nPort = 0;      // 0: 443, or 80 when insecure
  BOOL bUseInsecure = FALSE;  // plain HTTP instead of HTTPS
  CString strDataFormat;      // "gzip" (any case) compresses the change sets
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
};

// The installed host (not owned), or null.
IInetSyncHost* GetInetSyncHost();
void SetInetSyncHost(IInetSyncHost* host);
