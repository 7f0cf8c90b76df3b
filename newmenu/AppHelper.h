// CVBQAppHelper (the quick entry's): its client of the main program's notify
// window ("VBQ_Notify_Class"): is a data file open there, and the lists of
// contexts and top-level tasks written into a file the caller names.
//
// Requests wait at most 10 s; without a main program, on a time-out, or for
// a path that does not fit the 259 characters of a request, the answer is 0.
//
// Thread rules: static operations, any thread.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"

class CVBQAppHelper {
 public:
  static constexpr UINT kAppTimeout = 10000;

  static LRESULT SendToApp(COPYDATASTRUCT* data);
  static LRESULT SendFileMessage(ULONG_PTR code, DWORD parameter, LPCTSTR file);
  static BOOL IsFileOpenInApp(LPCTSTR file);
  // 1: the main program has the file open; 0: it has not, or no main program
  // runs; -1: a main program runs but did not answer in time.
  static int QueryFileOpenInApp(LPCTSTR file);
  // 1 when the main program wrote the list into `output`.
  static LRESULT RequestPlaces(LPCTSTR file, LPCTSTR output, DWORD flag);
  static LRESULT RequestRootItems(LPCTSTR file, LPCTSTR output);
};
