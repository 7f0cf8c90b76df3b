// CVBQAppHelper: the device sync library's client of the main program's
// notify window ("VBQ_Notify_Class"): is a data file open there, which store
// it uses, its current stamp, the start and end of a sync, the new device
// stamp; and WaitWhileAppLoads, which waits out a data-file load.
//
// Every request is synchronous (at most one hour); without a main program
// every answer is 0. A path that does not fit the 259 characters of a request
// record is not sent: the answer is 0 (the file counts as not open).
//
// While a job of the program's own runs (an import, a Save As, a reload),
// the program refuses every request that would use its store, doing nothing
// (the answer NOTIFY_E_JOB_RUNNING). The sync's start and end and a new
// stamp are then asked again every second until the program takes them (at
// most an hour, and not once the process is asked to end): a start still
// refused then means the file must not be touched. The stamp is not waited
// for: its caller hears the refusal.
//
// While the program cannot read the open file's version counter, it refuses
// the stamp requests with an answer of their own (NOTIFY_E_COUNTER_UNREAD):
// nothing is asked again; the caller ends its work on the file at once and
// says why (kCounterUnreadText).
//
// Thread rules: static operations, callable from any thread.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"

class CVBQSyncMark;

class CVBQAppHelper {
 public:
  static constexpr UINT kAppTimeout = 3600000;

  // How long a refused start, end or stamp is asked again, a second apart.
  static constexpr DWORD kMaxJobWaitSeconds = 3600;
  // What a caller says of a request that the program kept refusing.
  static constexpr LPCTSTR kJobRunningText =
      u"The data file is in use by a job of the main program (an import, a copy or a reload). Try again once "
      u"it is done.";

  // What a caller says of a file whose version counter the program cannot read.
  static constexpr LPCTSTR kCounterUnreadText =
      u"The main program cannot read the data file's version counter, so its changes cannot be told: the file "
      u"is not synchronized. Close and open the file in the program, or check it, and try again.";

  static LRESULT SendToApp(COPYDATASTRUCT* data);
  static LRESULT SendFileMessage(ULONG_PTR code, DWORD parameter, LPCTSTR file, BOOL toReminderService);
  // Whether the answer is the program's refusal beside a job of its own.
  static BOOL IsRefused(LRESULT reply);
  // The refusal that the answer is: NOTIFY_E_JOB_RUNNING, NOTIFY_E_COUNTER_UNREAD,
  // or S_OK for any other answer. A low half of a stamp may read as either.
  static HRESULT RefusalOf(LRESULT reply);
  // What a caller says of a refusal (kJobRunningText, kCounterUnreadText).
  static LPCTSTR RefusalText(HRESULT refusal);
  // The program's answer, asked until it takes the start: NOTIFY_E_JOB_RUNNING
  // when it still refused as the wait ended, and the file must not then be
  // read or changed. The reminder service hears only a start the program
  // did not refuse. `mark` is taken before the start is sent and named in
  // it: the program's wait lasts while it is held (dropped again when the
  // start is refused).
  static LRESULT NotifySyncStart(DWORD mode, LPCTSTR file, BOOL toReminderService, CVBQSyncMark& mark);
  // Sent after a start the program did not refuse; asked until it is taken.
  // The start's mark is dropped once the end is answered.
  static LRESULT NotifySyncEnd(DWORD mode, LPCTSTR file, BOOL toReminderService, CVBQSyncMark& mark);
  static BOOL IsFileOpenInApp(LPCTSTR file);
  static int GetOpenFileType(LPCTSTR file);
  // The file's current stamp from the main program, asked for its low and
  // high halves until both are of one stamp: S_OK with *pStamp; S_FALSE when
  // it did not answer them all (it ended meanwhile, say): a half that did not
  // come would make up a stamp; NOTIFY_E_JOB_RUNNING when it refused (a job
  // of its own runs), or kept refusing or moving the stamp between the
  // halves; NOTIFY_E_COUNTER_UNREAD (logged) when it cannot read the file's
  // counter. A low half that reads as a refusal counts only once the
  // program's change test (MSG_FILE_HAS_MODS) says the stamp is that.
  static HRESULT GetFileTimestamp(LPCTSTR file, LONGLONG newerThan, LONGLONG* pStamp);
  // Asked until the program takes it: S_OK taken; S_FALSE no program
  // answered; NOTIFY_E_JOB_RUNNING still refused when the wait ended;
  // NOTIFY_E_COUNTER_UNREAD (logged, not asked again) when it cannot read the
  // file's counter and did not take the stamp in; E_INVALIDARG for a path
  // that does not fit.
  static HRESULT SetFileTimestamp(LPCTSTR file, LONGLONG stamp);
  // The install folder with a trailing backslash, or empty.
  static CString GetInstallFolder();
};

// Returns once the main program is not loading a data file (at once without
// a main program). Gives up after an hour of loading, and once the process is
// asked to end (CDataProvider::ExitRequested).
void WaitWhileAppLoads();
