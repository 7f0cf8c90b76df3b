// The in-process workers of the device sync library, which vbqutil calls in
// a process of its own for the remote functions: create a data file, the
// quick change test, the changes since a stamp as a dataset file, and
// applying a dataset file.
//
// Every text handed out is a new block of the process heap (malloc) that
// the caller frees with free(); null when there is none.
//
// Once the process is asked to end (CDataProvider::ExitRequested), a worker
// that has not taken the data file's lock does not wait for it: its work is
// not begun and it fails (a change test: with ERROR_CANCELLED, not with "not
// modified"); one that has taken it runs to its end.
//
// Thread rules: each runs on the calling thread; one at a time per file
// (the data-file lock keeps other processes out).
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

HRESULT DoUtilCreateVBDFile(LPCTSTR dataFile, LPTSTR* pError, LPTSTR* pCreatedName);
HRESULT DoUtilGetHasModifications(LPCTSTR dataFile, LONGLONG newerThan, BOOL* pChanged, LONGLONG* pCurrent,
                                  LPTSTR* pError);
HRESULT DoUtilGetModifications(LPCTSTR dataFile, LPCTSTR datasetFile, LONGLONG newerThan, LONGLONG* pNewStamp,
                               LPTSTR* pError, BOOL bUTF8);
HRESULT DoUtilApplyModifications(LPCTSTR dataFile, LPCTSTR datasetFile, LONGLONG lastSync, LPTSTR* pError,
                                 BOOL bUTF8);

// A heap copy of the text (null for null).
LPTSTR HeapText(LPCTSTR text);
// The system's message for a failed result as a heap text; null for success
// or when the system has none.
LPTSTR HeapErrorText(HRESULT hr);
