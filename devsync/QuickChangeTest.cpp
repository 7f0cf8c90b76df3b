/*
 * Tells whether a data file has a newer version stamp than the one given, by opening it and
 * reading the stamp. HasModifications enters the path in the used-files list, then takes the
 * data-file lock, then calls DoHasModifications, and undoes these steps in reverse order. A
 * failure at any of these steps is reported as not modified.
 */
#include "devsync/QuickChangeTest.h"
#include "devsync/SyncGlobals.h"

#include "devsync/UsedFileList.h"
#include "exchange/SyncDataProvider.h"
#include "platform/base/String.h"
#include "storage/DataFileOpen.h"
#include "storage/MainLog.h"

#include <memory>

BOOL DoHasModifications(LPCTSTR path, LONGLONG newerThan, LONGLONG* pCurrent) {
  // A store that does not know the file fails its try before any open; a
  // file that opens only with ADO CE 3.0 keeps the process on ADO CE 3.0.
  auto open = [path](CDataProvider& store, BOOL) {
    return store.IsValidFile(path) ? store.OpenWithoutCheck(path, u"", u"", -1, TRUE) : E_FAIL;
  };
  std::unique_ptr<CSyncDataProvider> provider;
  HRESULT hr = OpenDataFile(&CSyncDataProvider::CreateSyncDataProvider, EngineOfFile(path),
                            AdoCeSwitch::kClearAfterFallback, open, &provider);
  BOOL modified = FALSE;
  // Another success code than S_OK also counts as not read. *pCurrent then keeps what the caller
  // put there, which is why HasModifications presets it to newerThan.
  if (hr == S_OK) {
    LONGLONG current = provider->GetCurrentVersion();
    GetSyncLog()->Write(u"Current timestamp: %I64i", current);
    *pCurrent = current;
    // Strictly above: a current stamp of 100 against newerThan 100 is no change.
    modified = current > newerThan ? TRUE : FALSE;
  }
  if (provider) provider->Close();
  return modified;
}

BOOL HasModifications(LPCTSTR path, LONGLONG newerThan, LONGLONG* pCurrent, CUsedFileList* usedFiles,
                      int lockTries) {
  CLog* log = GetSyncLog();
  *pCurrent = newerThan;
  log->Enter(u"CDiffExtractor::HasModifications(nNewerThan: %I64i)", newerThan);
  BOOL added = usedFiles != nullptr ? usedFiles->Add(path) : TRUE;
  if (!added) {
    log->Write(u"The file is already being read/written, returning not modified.");
    log->Leave(u"CDiffExtractor::HasModifications() = 0, nCurVersion: %I64i", *pCurrent);
    // Returns without RemoveDelayed, because the list entry belongs to the other user of the file.
    return FALSE;
  }
  BOOL result = FALSE;
  HANDLE lock = nullptr;
  if (!CDataProvider::TryAcquireLock(lockTries, path, &lock)) {
    log->Error(u"CDiffExtractor::HasModifications() unable to acquire the lock on the ADOCE.");
  } else {
    // Catching everything here makes sure that the lock is released and the list entry removed
    // below.
    try {
      result = DoHasModifications(path, newerThan, pCurrent);
    } catch (...) {
      log->Error(u"Exception while processing the request.");
      result = FALSE;
    }
    CDataProvider::ReleaseLock(lock);
  }
  // Also reached when the lock was not acquired, since Add has already entered the path.
  if (usedFiles != nullptr) usedFiles->RemoveDelayed(path);
  log->Leave(u"CDiffExtractor::HasModifications() = %i, nCurVersion: %I64i", result, *pCurrent);
  return result;
}
