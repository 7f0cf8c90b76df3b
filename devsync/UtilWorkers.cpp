/*
 * Does the work of the utility's four operations: create a data file, test it for changes, extract
 * changes and apply them. Each worker opens a CWorkerFrame, clears its output texts, stops if COM
 * did not start, and returns its HRESULT through Done so that the frame can log it. The extract
 * and apply workers also wait for the program to finish loading and put their work between
 * NotifySyncStart and NotifySyncEnd, with one CVBQSyncMark passed to both. Error texts and names
 * go out as malloc copies that the receiver must release.
 */
#include "devsync/UtilWorkers.h"

#include "devsync/AppHelper.h"
#include "devsync/SyncMark.h"
#include "devsync/ApplyCounts.h"
#include "devsync/SyncFolder.h"
#include "devsync/SyncGlobals.h"
#include "devsync/SyncStore.h"
#include "devsync/UsedFileList.h"
#include "exchange/DBUpdater.h"
#include "exchange/DiffExtractor.h"
#include "platform/base/String.h"
#include "platform/com/ComInit.h"
#include "platform/system/ErrorText.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyProtocol.h"

#include <cstdlib>
#include <cstring>

namespace {

// COM for the worker's thread, and the log released at the end, so that the
// utility keeps no log object of the library.
class CWorkerFrame {
 public:
  // The frame is the first local of each worker and so is destroyed last: the objects declared
  // after it are gone before COM is closed and the log is released.
  explicit CWorkerFrame(LPCTSTR name) : m_name(name) {
    GetSyncLog()->Enter(u"%s()", name);
    m_hrCom = CoInitializeEx(nullptr, 0);
    if (FAILED(m_hrCom)) GetSyncLog()->Error(u"CoInitializeEx() failed with error 0x%.8x", m_hrCom);
  }
  ~CWorkerFrame() {
    // Only a successful CoInitializeEx may be balanced; S_FALSE, for a thread already initialised,
    // counts as success and needs its CoUninitialize too.
    if (SUCCEEDED(m_hrCom)) CoUninitialize();
    GetSyncLog()->Leave(u"%s() = 0x%.8x", m_name, m_result);
    // Must stay last, because Leave above still writes to the log.
    ReleaseLog();
  }
  CWorkerFrame(const CWorkerFrame&) = delete;
  CWorkerFrame& operator=(const CWorkerFrame&) = delete;

  HRESULT ComResult() const { return m_hrCom; }
  // Stores the result for the destructor's log line and hands it back, so a worker can return it
  // in one statement. A return without Done would be logged as S_OK.
  HRESULT Done(HRESULT result) { return m_result = result; }

 private:
  LPCTSTR m_name;
  HRESULT m_hrCom;
  HRESULT m_result = S_OK;
};

}  // namespace

// Copies the text with its end mark into malloc memory, so it must be released with free, not
// delete. "ab" takes (2 + 1) * 2 = 6 bytes. Null comes back for a null text or when memory runs
// out, so a null error text does not prove success.
LPTSTR HeapText(LPCTSTR text) {
  if (text == nullptr) return nullptr;
  size_t length = std::char_traits<char16_t>::length(text);
  auto* copy = static_cast<LPTSTR>(std::malloc((length + 1) * sizeof(TCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, (length + 1) * sizeof(TCHAR));
  return copy;
}

LPTSTR HeapErrorText(HRESULT hr) {
  if (SUCCEEDED(hr)) return nullptr;
  TCHAR buffer[512] = {};
  // No arguments are passed, so inserts such as %1 must be left as they are. The size 511 leaves
  // the last unit of the zeroed buffer as an end mark.
  DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               static_cast<DWORD>(hr), 0, buffer, 511, nullptr);
  return length == 0 ? nullptr : HeapText(buffer);
}

HRESULT DoUtilCreateVBDFile(LPCTSTR dataFile, LPTSTR* pError, LPTSTR* pCreatedName) {
  CWorkerFrame frame(u"Util_CreateVBDFile");
  if (pError != nullptr) *pError = nullptr;
  // Both outputs are cleared before the first return, so a caller finds null, not an old pointer,
  // when COM fails.
  if (pCreatedName != nullptr) *pCreatedName = nullptr;
  if (FAILED(frame.ComResult())) return frame.Done(frame.ComResult());
  CString created;
  HRESULT hr = CVBQSyncStore::DoCreateDatabase(dataFile, &created);
  GetSyncLog()->Write(u"Create db result is 0x%.8x, name: `%s`", hr,
                      created.IsEmpty() ? u"<unknown>" : created.GetString());
  // Depends on the name alone, not on hr: a name that was set is handed out even when the creation
  // reports an error.
  if (pCreatedName != nullptr && !created.IsEmpty()) *pCreatedName = HeapText(created);
  if (pError != nullptr) *pError = HeapErrorText(hr);
  return frame.Done(hr);
}

HRESULT DoUtilGetHasModifications(LPCTSTR dataFile, LONGLONG newerThan, BOOL* pChanged, LONGLONG* pCurrent,
                                  LPTSTR* pError) {
  CWorkerFrame frame(u"Util_GetHasModifications");
  if (pError != nullptr) *pError = nullptr;
  if (FAILED(frame.ComResult())) return frame.Done(frame.ComResult());
  // The last error is read after the test as its result, so a code left by earlier work must not
  // be taken for a failure.
  SetLastError(0);
  // Starts as the caller's stamp, which is what goes back when the test stores no other.
  LONGLONG current = newerThan;
  BOOL changed = FALSE;
  HRESULT hr = S_OK;
  HRESULT refusal = S_OK;
  try {
    changed = CVBQSyncFolder::IsFileDirty(dataFile, newerThan, &current, TRUE, nullptr, &refusal);
    DWORD error = GetLastError();
    // A refusal outranks the last error. Without one, error 5 becomes 0x80070005 and error 0
    // becomes S_OK.
    hr = refusal != S_OK ? refusal : error == 0 ? S_OK : HRESULT_FROM_WIN32(error);
  } catch (...) {
    GetSyncLog()->Error(u"Unhandled error while checking for mods");
  }
  // A test that the process's end cut short (the lock not waited for) finds
  // nothing, which would read as "not modified": only a change found stands.
  if (!changed && SUCCEEDED(hr) && CDataProvider::IsExitRequested()) hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
  if (pChanged != nullptr) *pChanged = changed;
  if (pCurrent != nullptr) *pCurrent = current;
  // A refusal has a text of the library's own; other failures get the system's text, and success
  // gets null.
  if (pError != nullptr) {
    *pError = refusal != S_OK ? HeapText(CVBQAppHelper::RefusalText(refusal)) : HeapErrorText(hr);
  }
  return frame.Done(hr);
}

HRESULT DoUtilGetModifications(LPCTSTR dataFile, LPCTSTR datasetFile, LONGLONG newerThan, LONGLONG* pNewStamp,
                               LPTSTR* pError, BOOL bUTF8) {
  CWorkerFrame frame(u"Util_GetModifications");
  if (pError != nullptr) *pError = nullptr;
  if (FAILED(frame.ComResult())) return frame.Done(frame.ComResult());
  CLog* log = GetSyncLog();
  log->Write(u"Data file: '%s', dataset file: '%s', newer than: %I64i, UTF-8: %i", dataFile, datasetFile, newerThan,
             bUTF8);
  CDiffExtractor extractor(dataFile, datasetFile, &g_UsedFiles);
  WaitWhileAppLoads();
  CVBQSyncMark mark;  // held while the program waits for the sync
  // A refused start returns before any extraction and sends no NotifySyncEnd.
  if (CVBQAppHelper::IsRefused(CVBQAppHelper::NotifySyncStart(SYNC_GET, dataFile, TRUE, mark))) {
    log->Error(u"%s", CVBQAppHelper::kJobRunningText);
    if (pError != nullptr) *pError = HeapText(CVBQAppHelper::kJobRunningText);
    return frame.Done(NOTIFY_E_JOB_RUNNING);
  }
  int storeType = CVBQAppHelper::GetOpenFileType(dataFile);
  LONGLONG stamp = newerThan;
  BOOL reload = FALSE;
  HRESULT hr = S_OK;
  if (extractor.GetModified(newerThan, &stamp, &reload, bUTF8, storeType)) {
    // Written only on success; after a failure the caller's variable keeps its value.
    if (pNewStamp != nullptr) *pNewStamp = stamp;
  } else {
    log->Error(u"GetModified() failed.");
    DWORD error = GetLastError();
    // E_FAIL stands in for a zero code, which would otherwise turn into S_OK.
    hr = error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  // Sent after a failed extraction too, so that each accepted start gets its end.
  // SYNC_GET_FORCE_RELOAD goes out only when GetModified set reload.
  CVBQAppHelper::NotifySyncEnd(reload ? SYNC_GET_FORCE_RELOAD : SYNC_GET, dataFile, TRUE, mark);
  if (FAILED(hr) && pError != nullptr) {
    // The extractor's own text is preferred; the system's text for hr is used only when that is
    // empty.
    CString text = extractor.GetLastErrorText();
    *pError = !text.IsEmpty() ? HeapText(text) : HeapErrorText(hr);
  }
  return frame.Done(hr);
}

HRESULT DoUtilApplyModifications(LPCTSTR dataFile, LPCTSTR datasetFile, LONGLONG lastSync, LPTSTR* pError,
                                 BOOL bUTF8) {
  CWorkerFrame frame(u"Util_ApplyModifications");
  if (pError != nullptr) *pError = nullptr;
  if (FAILED(frame.ComResult())) return frame.Done(frame.ComResult());
  CLog* log = GetSyncLog();
  SetLastError(0);
  log->Write(u"Data file: '%s', dataset file: '%s'", dataFile, datasetFile);
  WaitWhileAppLoads();
  CVBQSyncMark mark;  // held while the program waits for the sync
  if (CVBQAppHelper::IsRefused(CVBQAppHelper::NotifySyncStart(SYNC_APPLY, dataFile, TRUE, mark))) {
    log->Error(u"%s", CVBQAppHelper::kJobRunningText);
    if (pError != nullptr) *pError = HeapText(CVBQAppHelper::kJobRunningText);
    return frame.Done(NOTIFY_E_JOB_RUNNING);
  }
  int storeType = CVBQAppHelper::GetOpenFileType(dataFile);
  log->Write(u"Dataset: '%s', UTF-8: %i", datasetFile, bUTF8);
  CDBUpdater updater(dataFile, datasetFile, 1, 0, lastSync, bUTF8, &g_UsedFiles);
  LONG counts[kApplyCountCount] = {};
  // The updater fills the counts by position, and storeType and a null stand between counts[9] and
  // counts[10]. ApplyCountsShowChanges reads the same array, so the order must stay in step with
  // it.
  BOOL applied = updater.ApplyModifications(&counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5],
                                            &counts[6], &counts[7], &counts[8], &counts[9], storeType, nullptr,
                                            &counts[10], &counts[11], &counts[12]);
  HRESULT hr = S_OK;
  DWORD endMode = SYNC_APPLY;
  if (!applied) {
    hr = E_FAIL;
  } else {
    // SYNC_APPLY_NO_RELOAD needs both a successful update and counts that show no change. A failed
    // update keeps SYNC_APPLY from above, the same end as one that changed data.
    endMode = ApplyCountsShowChanges(counts) ? SYNC_APPLY : SYNC_APPLY_NO_RELOAD;
  }
  CVBQAppHelper::NotifySyncEnd(endMode, dataFile, TRUE, mark);
  // hr is S_OK or E_FAIL here, so the caller gets null or the system's general text for E_FAIL.
  if (pError != nullptr) *pError = HeapErrorText(hr);
  return frame.Done(hr);
}
