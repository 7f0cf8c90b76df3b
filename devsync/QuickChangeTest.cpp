#include "devsync/QuickChangeTest.h"
#include "devsync/SyncGlobals.h"

#include "devsync/UsedFileList.h"
#include "exchange/SyncDataProvider.h"
#include "platform/base/String.h"
#include "storage/MainLog.h"

#include <memory>

namespace {

void CloseAndDelete(CSyncDataProvider* provider) {
  if (provider == nullptr) return;
  provider->Close();
  delete provider;
}

}  // namespace

BOOL DoHasModifications(LPCTSTR path, LONGLONG newerThan, LONGLONG* pCurrent) {
  CString file(path);
  BOOL bSQLite = CDataProvider::IsValidSQLiteFile(file.AllocSysString());
  BOOL bSQLCe = !bSQLite && CDataProvider::IsValidSQLCeFile(file.AllocSysString()) ? TRUE : FALSE;
  BOOL bADOCE31 = CDataProvider::GetUseADOCE31() ? TRUE : FALSE;
  CSyncDataProvider* provider = CSyncDataProvider::CreateSyncDataProvider(bADOCE31, bSQLite, bSQLCe);
  if (provider == nullptr || !provider->IsValidFile(path)) {
    CloseAndDelete(provider);
    return FALSE;
  }
  HRESULT hr = provider->OpenWithoutCheck(path, u"", u"", -1, TRUE);
  if (FAILED(hr) && bADOCE31 && !bSQLite && !bSQLCe) {
    CloseAndDelete(provider);
    provider = CSyncDataProvider::CreateSyncDataProvider(FALSE, FALSE, FALSE);
    hr = provider != nullptr ? provider->OpenWithoutCheck(path, u"", u"", -1, TRUE) : E_FAIL;
    if (SUCCEEDED(hr)) CDataProvider::SetUseADOCE31(0);
  }
  BOOL modified = FALSE;
  if (SUCCEEDED(hr)) {
    LONGLONG current = provider->GetCurrentVersion();
    GetSyncLog()->Write(u"Current timestamp: %I64i", current);
    *pCurrent = current;
    modified = current > newerThan ? TRUE : FALSE;
  }
  CloseAndDelete(provider);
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
    return FALSE;
  }
  BOOL result = FALSE;
  HANDLE lock = nullptr;
  if (!CDataProvider::TryAcquireLock(lockTries, path, &lock)) {
    log->Error(u"CDiffExtractor::HasModifications() unable to acquire the lock on the ADOCE.");
  } else {
    try {
      result = DoHasModifications(path, newerThan, pCurrent);
    } catch (...) {
      log->Error(u"Exception while processing the request.");
      result = FALSE;
    }
    CDataProvider::ReleaseLock(lock);
  }
  if (usedFiles != nullptr) usedFiles->RemoveDelayed(path);
  log->Leave(u"CDiffExtractor::HasModifications() = %i, nCurVersion: %I64i", result, *pCurrent);
  return result;
}
