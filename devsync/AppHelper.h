// CVBQAppHelper: the device sync library's client of the main program's
// notify window ("VBQ_Notify_Class"): is a data file open there, which store
// it uses, its current stamp, the start and end of a sync, the new device
// stamp; and WaitWhileAppLoads, which waits out a data-file load.
//
// Every request is synchronous (at most one hour); without a main program
// every answer is 0. A path that does not fit the 259 characters of a request
// record is not sent: the answer is 0 (the file counts as not open).
//
// Thread rules: static operations, callable from any thread.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"

class CVBQAppHelper {
 public:
  static constexpr UINT kAppTimeout = 3600000;

  static LRESULT SendToApp(COPYDATASTRUCT* data);
  static LRESULT SendFileMessage(ULONG_PTR code, DWORD parameter, LPCTSTR file, BOOL toReminderService);
  static LRESULT NotifySyncStart(DWORD mode, LPCTSTR file, BOOL toReminderService);
  static LRESULT NotifySyncEnd(DWORD mode, LPCTSTR file, BOOL toReminderService);
  static BOOL IsFileOpenInApp(LPCTSTR file);
  static int GetOpenFileType(LPCTSTR file);
  // The file's current stamp from the main program, asked for its low and
  // high halves; FALSE when it did not answer both (it ended meanwhile, say):
  // a half that did not come would make up a stamp.
  static BOOL GetFileTimestamp(LPCTSTR file, LONGLONG newerThan, LONGLONG* pStamp);
  static void SetFileTimestamp(LPCTSTR file, LONGLONG stamp);
  // The install folder with a trailing backslash, or empty.
  static CString GetInstallFolder();
};

// Returns once the main program is not loading a data file (at once without
// a main program). Gives up after an hour of loading, and once the process is
// asked to end (CDataProvider::ExitRequested).
void WaitWhileAppLoads();
