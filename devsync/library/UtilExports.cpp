// The in-process workers that vbqutil calls by name.
#include "devsync/UtilWorkers.h"
#include "devsync/library/LibraryState.h"
#include "storage/DataProvider.h"

#define DEVSYNC_EXPORT extern "C" __attribute__((visibility("default")))

DEVSYNC_EXPORT HRESULT Util_CreateVBDFile(LPCWSTR dataFile, LPWSTR* pError, LPWSTR* pCreatedName) {
  CLibraryState state;
  return DoUtilCreateVBDFile(dataFile, pError, pCreatedName);
}

DEVSYNC_EXPORT HRESULT Util_GetHasModifications(LPCWSTR dataFile, LONGLONG newerThan, BOOL* pChanged,
                                                LONGLONG* pCurrent, LPWSTR* pError) {
  CLibraryState state;
  return DoUtilGetHasModifications(dataFile, newerThan, pChanged, pCurrent, pError);
}

DEVSYNC_EXPORT HRESULT Util_GetModifications(LPCWSTR dataFile, LPCWSTR datasetFile, LONGLONG newerThan,
                                             LONGLONG* pNewStamp, LPWSTR* pError, BOOL bUTF8) {
  CLibraryState state;
  return DoUtilGetModifications(dataFile, datasetFile, newerThan, pNewStamp, pError, bUTF8);
}

DEVSYNC_EXPORT HRESULT Util_ApplyModifications(LPCWSTR dataFile, LPCWSTR datasetFile, LONGLONG lastSync,
                                               LPWSTR* pError, BOOL bUTF8) {
  CLibraryState state;
  return DoUtilApplyModifications(dataFile, datasetFile, lastSync, pError, bUTF8);
}

// The utility is asked to end: a worker that has not taken the data file's
// lock does not wait for it any longer, and no other wait for the file begins.
DEVSYNC_EXPORT void Util_ExitRequested() { CDataProvider::ExitRequested(); }
