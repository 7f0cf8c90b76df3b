// CDiffExtractor: turns a data file into a modification dataset file: the
// records changed after a version stamp (GetModified), or a dump of the whole
// file (DumpDatabase). It drives a sync provider section by section, counts
// what was written, repairs the file's version counter when it lags behind
// its own records, and purges tombstones older than 90 days (at most daily).
//
// The dataset is appended to the output file (created when missing); callers
// that want a fresh file delete the old one first. A failed run may leave a
// partial dataset there, which callers discard.
//
// Two ways to build it:
// - with a sync provider (the main program: on the open store's connection;
//   the caller keeps the store from other threads for the run);
// - with the data file's path (the device sync library): every run opens the
//   file itself, under the inter-process data-file lock, and registers it in
//   the library's list of files in use.
//
// Results are BOOL. FALSE comes with the thread's last error set when the
// store or the output file could not be opened, and with GetLastErrorText()
// set when a section failed.
//
// Thread rules: one run at a time, on one thread; the provider and the sync
// log belong to the caller and must outlive the run.
#pragma once

#include "exchange/SyncDataProvider.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>

class CLog;
class CUsedFiles;

class CDiffExtractor {
 public:
  // One try a second: up to twelve hours.
  static constexpr int kLockTries = 43200;
  static constexpr double kTombstoneDays = 90.0;
  static constexpr double kPurgeIntervalDays = 1.0;

  CDiffExtractor(CSyncDataProvider* provider, LPCTSTR outputPath, CLog* syncLog);
  // The device build: no provider, no sync log; `usedFiles` may be null.
  CDiffExtractor(LPCTSTR dataFilePath, LPCTSTR outputPath, CUsedFiles* usedFiles);
  virtual ~CDiffExtractor();
  CDiffExtractor(const CDiffExtractor&) = delete;
  CDiffExtractor& operator=(const CDiffExtractor&) = delete;

  // Appends [SysVersions] and the records newer than nVersion. *pMaxVersion
  // (may be null) ends at the highest Ver written, at least nVersion and the
  // file's current version; *pUIDsAssigned (may be null) is TRUE when records
  // without a UID were given one (the data file changed). nDbType picks the
  // store when there is no provider: 0 by the file, 2 SQLite, 3 SQL Server
  // Compact, others the Windows CE database.
  BOOL GetModified(LONGLONG nVersion, LONGLONG* pMaxVersion, BOOL* pUIDsAssigned, BOOL bIsUTF8, int nDbType);
  // Appends a dump of every table, in UTF-8.
  BOOL DumpDatabase();

  // The sum of the eleven counters: 0 means the dataset holds no record.
  LONG GetTotalItemCount() const;
  LONG GetCounter(CSyncDataProvider::Counter counter) const { return m_counters[counter]; }
  CString GetLastErrorText() const { return m_strLastError; }

  // Tries of the data-file lock (tests use a few).
  void SetLockTries(int tries) { m_nLockTries = tries; }

 private:
  BOOL DoGetModified(LONGLONG nVersion, LONGLONG* pMaxVersion, BOOL* pUIDsAssigned, BOOL bIsUTF8, int nDbType);
  // The provider to use: the given one, or a new open one that *pOwned
  // keeps; null with the thread's last error set.
  CSyncDataProvider* AcquireProvider(int nDbType, std::unique_ptr<CSyncDataProvider>* pOwned);
  // Closes and deletes a provider made for the run.
  static void ReleaseProvider(std::unique_ptr<CSyncDataProvider>* pOwned);
  void PurgeDeletedItems(CSyncDataProvider* provider);
  void SyncLog(LPCTSTR format, ...);

  CString m_strDataFilePath;
  CString m_strOutputPath;
  CString m_strLastError;
  CLog* m_pSyncLog = nullptr;
  CSyncDataProvider* m_pProvider = nullptr;
  CUsedFiles* m_pUsedFiles = nullptr;
  LONG m_counters[CSyncDataProvider::kCounterCount] = {};
  int m_nLockTries = kLockTries;
};
