/*
 * Exports the changes of a data file as sections appended to one output file, or dumps the file
 * whole. GetModified() wraps the run: an object built from a path first enters the file in the
 * used list and takes the lock. DoGetModified() then gets a provider, writes the version section
 * and asks the provider for places, flags, to-do items, config and starred order, stopping at the
 * first failure. One *pMaxVersion runs through those calls and is finally compared with the
 * provider's own version. Old tombstones are purged only after the export; provider, lock and list
 * entry are given up in that order.
 */
#include "exchange/DiffExtractor.h"

#include "exchange/DatasetWriter.h"
#include "exchange/UsedFiles.h"
#include "platform/base/Bstr.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Printf.h"
#include "platform/system/File.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "storage/DataFileOpen.h"
#include "storage/FileVersionInfo.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "storage/TextFile.h"

#include <cstdarg>
#include <cstring>
#include <memory>

namespace {

constexpr LONG kStarredViewID = 1;

// The running program's own four version parts.
void AppendProgramVersion(std::u16string& line) {
  // One element longer than the size passed below and zero-filled, so the path stays terminated
  // even when it is cut at MAX_PATH.
  TCHAR path[MAX_PATH + 1] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  CFileVersionInfo info(path);
  const WORD* parts = info.GetVersionParts();
  platform::FormatAppend(line, u"%i.%i.%i.%i,", parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace

CDiffExtractor::CDiffExtractor(CSyncDataProvider* provider, LPCTSTR outputPath, CLog* syncLog)
    : m_strOutputPath(outputPath), m_pSyncLog(syncLog), m_pProvider(provider) {}

CDiffExtractor::CDiffExtractor(LPCTSTR dataFilePath, LPCTSTR outputPath, CUsedFiles* usedFiles)
    : m_strDataFilePath(dataFilePath), m_strOutputPath(outputPath), m_pUsedFiles(usedFiles) {}

CDiffExtractor::~CDiffExtractor() {
  for (LONG& counter : m_counters) counter = 0;
}

LONG CDiffExtractor::GetTotalItemCount() const {
  LONG total = 0;
  for (LONG counter : m_counters) total += counter;
  return total;
}

void CDiffExtractor::SyncLog(LPCTSTR format, ...) {
  // An object built from a data file path has no sync log, so its calls end here.
  if (m_pSyncLog == nullptr) return;
  va_list args;
  va_start(args, format);
  m_pSyncLog->WriteV(format, args);
  va_end(args);
}

BOOL CDiffExtractor::GetModified(LONGLONG nVersion, LONGLONG* pMaxVersion, BOOL* pUIDsAssigned, BOOL bIsUTF8,
                                 int nDbType) {
  CLog* log = GetLog();
  log->Enter(u"CDiffExtractor::GetModified(NewerThan: %I64i, bIsUTF8: %i, nDbType: %i)", nVersion, bIsUTF8, nDbType);
  // Zeroed before the lock is tried, so a run that fails early reports 0 items and not the counts
  // of the run before.
  for (LONG& counter : m_counters) counter = 0;

  BOOL bAdded = FALSE;
  HANDLE hLock = nullptr;
  // With a given provider the store is already open under the caller's control, so neither the
  // list entry nor the lock is taken.
  if (m_pProvider == nullptr) {
    if (m_pUsedFiles != nullptr) bAdded = m_pUsedFiles->Add(m_strDataFilePath);
    if (!CDataProvider::TryAcquireLock(m_nLockTries, m_strDataFilePath, &hLock)) {
      log->Error(u"CDiffExtractor::GetModified() unable to acquire the lock on the ADOCE.");
      // The entry is withdrawn only when this run's Add() reported success, here and at the normal
      // end.
      if (bAdded) m_pUsedFiles->RemoveDelayed(m_strDataFilePath);
      log->Leave(u"CDiffExtractor::GetModified(out pMaxVersion: %I64i) = %i", 0LL, FALSE);
      return FALSE;
    }
  }

  BOOL result = FALSE;
  // Catching everything here guarantees that the lock and the list entry below are released.
  // Unwinding has by then destroyed the output file object and a provider made for the run.
  // *pMaxVersion may already have been raised, so it means nothing when the result is FALSE.
  try {
    result = DoGetModified(nVersion, pMaxVersion, pUIDsAssigned, bIsUTF8, nDbType);
  } catch (...) {
    log->Error(u"An unhandled error in CDiffExtractor::DoGetModified()");
    result = FALSE;
  }

  // Comes after DoGetModified() has closed its own provider, so the lock covers the whole time the
  // file is open.
  if (hLock != nullptr) CDataProvider::ReleaseLock(hLock);
  if (bAdded) m_pUsedFiles->RemoveDelayed(m_strDataFilePath);
  log->Leave(u"CDiffExtractor::GetModified(out pMaxVersion: %I64i) = %i",
             pMaxVersion != nullptr ? *pMaxVersion : 0LL, result);
  return result;
}

CSyncDataProvider* CDiffExtractor::AcquireProvider(int nDbType, std::unique_ptr<CSyncDataProvider>* pOwned) {
  if (m_pProvider != nullptr) return m_pProvider;
  HRESULT hr = OpenDataFile(&CSyncDataProvider::CreateSyncDataProvider, EngineOfFile(m_strDataFilePath, nDbType),
                            AdoCeSwitch::kKeep, OpenWithoutCheckTry(m_strDataFilePath), pOwned);
  if (FAILED(hr)) {
    // The provider is destroyed before the error is set, because its clean-up could change the
    // thread's last error.
    pOwned->reset();
    SetLastError(static_cast<DWORD>(hr));
    return nullptr;
  }
  return pOwned->get();
}

void CDiffExtractor::ReleaseProvider(std::unique_ptr<CSyncDataProvider>* pOwned) {
  // *pOwned is empty when the caller's provider is in use, so that one is never closed or deleted
  // here.
  if (!*pOwned) return;
  GetLog()->Write(u"Releasing the provider...");
  (*pOwned)->Close();
  pOwned->reset();
}

BOOL CDiffExtractor::DoGetModified(LONGLONG nVersion, LONGLONG* pMaxVersion, BOOL* pUIDsAssigned, BOOL bIsUTF8,
                                   int nDbType) {
  CLog* log = GetLog();
  // Starts at the caller's stamp because the sections only ever raise it; with no changes it still
  // holds nVersion for the comparison at the end.
  if (pMaxVersion != nullptr) {
    *pMaxVersion = nVersion;
    SyncLog(u"\t\tDiffExtr: pMaxVersion is set to: %I64i", *pMaxVersion);
  }
  if (pUIDsAssigned != nullptr) *pUIDsAssigned = FALSE;

  std::unique_ptr<CSyncDataProvider> owned;
  CSyncDataProvider* provider = AcquireProvider(nDbType, &owned);
  if (provider == nullptr) return FALSE;

  auto file = std::make_unique<CTextFile>(m_strOutputPath, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL);
  if (!file->IsOpen()) {
    // Read before the provider is released, since closing it could overwrite the thread's last
    // error.
    DWORD error = file->GetErrorCode();
    ReleaseProvider(&owned);
    SetLastError(error);
    return FALSE;
  }
  file->SetUTF8(bIsUTF8);
  file->SeekBytes(file->GetSize());  // a dataset is appended to what the file holds

  BOOL result = TRUE;
  {
    // The block ends this writer, with everything flushed, before the provider's sections put
    // their own text into the same file. If the header cannot be written, result turns FALSE and
    // no section is attempted.
    log->Write(u"Writing versions...");
    CDatasetWriter writer(file.get());
    writer.WriteLine(u"[SysVersions]");
    writer.WriteLine(u"FileVersion,ProgramVersion,Edition");
    std::u16string& line = writer.Line();
    // The same number as kDatasetFileVersion; change the two together.
    line += u"3,";
    AppendProgramVersion(line);
    line += u"PPC";
    writer.EndLine();
    if (FAILED(writer.Flush())) result = FALSE;
  }

  provider->ResetCounters();
  LONG missing = 0;
  // Called before each section's result is checked: a section that fails may already have stored
  // new UIDs, and the caller must still learn that the data file changed. The flag is only ever
  // set, so a later section without missing UIDs does not clear it.
  auto noteMissing = [&]() {
    if (missing > 0 && pUIDsAssigned != nullptr) *pUIDsAssigned = TRUE;
  };
  // Copies an inclusive range and so depends on the order of the Counter enum: kPlaces to
  // kPlaceRelations takes counters 0, 1 and 2. It also runs before the result is checked, so a
  // failed section's counts are kept.
  auto copy = [&](CSyncDataProvider::Counter first, CSyncDataProvider::Counter last) {
    for (int c = first; c <= last; ++c) m_counters[c] = provider->GetCounter(static_cast<CSyncDataProvider::Counter>(c));
  };
  auto fail = [&](LPCTSTR format, HRESULT hr) {
    log->Error(format, hr);
    // The text must be taken now, because a provider made for this run is gone once
    // DoGetModified() returns.
    m_strLastError = provider->GetLastErrorText().Text();
    result = FALSE;
  };
  auto afterSection = [&](LPCTSTR format) {
    if (pMaxVersion != nullptr) SyncLog(format, *pMaxVersion);
  };

  bool sectionsDone = false;
  if (result) {
    HRESULT hr;
    log->Write(u"Obtaining modified places...");
    hr = provider->GetModifiedPlaces(file.get(), nVersion, pMaxVersion, &missing);
    noteMissing();
    copy(CSyncDataProvider::kPlaces, CSyncDataProvider::kPlaceRelations);
    if (FAILED(hr)) {
      fail(u"Error obtaining places 0x%.8x", hr);
    } else {
      afterSection(u"\t\tDiffExtr: pMaxVersion after obtaining places: %I64i");
      log->Write(u"Obtaining modified flags...");
      // Reset so that noteMissing() judges this section's count alone, even if the provider leaves
      // the value untouched.
      missing = 0;
      hr = provider->GetModifiedFlags(file.get(), nVersion, pMaxVersion, &missing);
      noteMissing();
      copy(CSyncDataProvider::kFlags, CSyncDataProvider::kDeletedFlags);
      if (FAILED(hr)) {
        fail(u"Error obtaining flags 0x%.8x", hr);
      } else {
        afterSection(u"\t\tDiffExtr: pMaxVersion after obtaining flags: %I64i");
        log->Write(u"Obtaining modified to-do items...");
        missing = 0;
        hr = provider->GetModifiedTodoItems(file.get(), nVersion, pMaxVersion, &missing);
        noteMissing();
        copy(CSyncDataProvider::kTodoItems, CSyncDataProvider::kTodoDependencies);
        if (FAILED(hr)) {
          fail(u"Error obtaining items 0x%.8x", hr);
        } else {
          afterSection(u"\t\tDiffExtr: pMaxVersion after obtaining to-do items: %I64i");
          log->Write(u"Obtaining modified configuration items...");
          hr = provider->GetModifiedConfig(file.get(), nVersion, pMaxVersion);
          copy(CSyncDataProvider::kConfig, CSyncDataProvider::kConfig);
          if (FAILED(hr)) {
            fail(u"Error obtaining modified config 0x%.8x", hr);
          } else {
            afterSection(u"\t\tDiffExtr: pMaxVersion after obtaining config: %I64i");
            // Set before the starred section, so a failure there or in the counter repair makes
            // the run return FALSE but does not stop the purge and the read date below.
            sectionsDone = true;
            log->Write(u"Obtaining modified starred items...");
            hr = provider->GetModifiedTodoViewIndexes(file.get(), kStarredViewID,
                                                      u"[TodoView.ManualOrdering.Starred]", nVersion, pMaxVersion);
            copy(CSyncDataProvider::kViewIndexes, CSyncDataProvider::kViewIndexes);
            if (FAILED(hr)) {
              fail(u"Error obtaining modified to-do view indexes 0x%.8x", hr);
            } else {
              afterSection(u"\t\tDiffExtr: pMaxVersion after obtaining starred: %I64i");
              log->Write(u"Checking timestamp value...");
              // Suppose the sections leave *pMaxVersion at 120. A current version of 150 moves it
              // to 150, so the next run starts from there; 110 raises the file's counter to 121
              // and leaves *pMaxVersion at 120; 120 needs nothing. Since *pMaxVersion began at
              // nVersion, a caller's stamp above the file's counter leads to the repair as well. A
              // null pointer skips the whole check.
              if (pMaxVersion != nullptr) {
                LONGLONG current = provider->GetCurrentVersion();
                if (current > *pMaxVersion) {
                  *pMaxVersion = current;
                  SyncLog(u"\t\tDiffExtr: setting pMaxVersion to: %I64i", *pMaxVersion);
                } else if (current < *pMaxVersion) {
                  // The file's counter lags behind its own records: the next
                  // stamp must be above every Ver in the file.
                  LONGLONG next = *pMaxVersion + 1;
                  log->Write(u"Wrong TS system setting in the file %I64i, setting it to %I64i", current, next);
                  SyncLog(u"\t\tDiffExtr: Wrong TS system setting in the file %I64i, setting it to %I64i", current,
                          next);
                  // Raised from what the file holds, in memory too, where
                  // the next stamp comes from. A counter the file could not
                  // read or store would stamp changes below what was sent
                  // after a restart: the run fails, to be run again.
                  hr = provider->RaiseNextVersion(next);
                  if (FAILED(hr)) fail(u"Error repairing the version counter 0x%.8x", hr);
                  SyncLog(u"\t\tDiffExtr: new provider time stamp is: %I64i", provider->GetCurrentVersion());
                }
              }
            }
          }
        }
      }
    }
  }

  if (sectionsDone) {
    // Must follow the sections: the tombstones removed here have by then had their chance to be
    // written to the dataset.
    PurgeDeletedItems(provider);
    log->Write(u"Setting last read date...");
    // Only a date for the person to read: the run stands without it.
    const HRESULT dated = provider->SetLastSyncReadDate(COleDateTime::GetCurrentTime());
    if (FAILED(dated)) log->Error(u"Unable to store the last sync read date, hr = 0x%.8X", dated);
  }

  file->Close();
  ReleaseProvider(&owned);
  return result;
}

void CDiffExtractor::PurgeDeletedItems(CSyncDataProvider* provider) {
  CLog* log = GetLog();
  log->Write(u"Checking last purge deleted date...");
  DATE now = COleDateTime::GetCurrentTime();
  // Starting from now makes the age 0, so when the stored date cannot be read nothing is purged in
  // this run.
  DATE lastPurge = now;
  try {
    lastPurge = provider->GetLastPurgeDate();
  } catch (...) {
    log->Error(u"Error obtaining last purge date");
    lastPurge = now;
  }
  // DATE values count days. With now at 45000.5 and the last purge at 44999.0 the gap is 1.5, so
  // tombstones are purged with the limit 44910.5. A gap of exactly 1.0 does not purge.
  if (now - lastPurge > kPurgeIntervalDays) {
    log->Write(u"Purging deleted items...");
    HRESULT hr = provider->PurgeDeletedItems(now - kTombstoneDays);
    // A failed purge is only logged and leaves the result of the export as it was; the purge date
    // is not moved, so the next run tries again.
    log->Write(u"PurgeDeletedItems() returned 0x%.8X", hr);
    // A date that stays older only brings the next purge sooner.
    if (SUCCEEDED(hr)) {
      const HRESULT dated = provider->SetLastPurgeDate(now);
      if (FAILED(dated)) log->Error(u"Unable to store the last purge date, hr = 0x%.8X", dated);
    }
  }
}

BOOL CDiffExtractor::DumpDatabase() {
  CLog* log = GetLog();
  log->Enter(u"CDiffExtractor::DumpDatabase()");
  std::unique_ptr<CSyncDataProvider> owned;
  // Type 0 lets the file itself decide the engine when there is no given provider.
  CSyncDataProvider* provider = AcquireProvider(0, &owned);
  if (provider == nullptr) {
    log->Leave(u"CDiffExtractor::DumpDatabase() = %i", FALSE);
    return FALSE;
  }
  BOOL result = FALSE;
  CTextFile file(m_strOutputPath, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (file.IsOpen()) {
    file.SetUTF8(TRUE);
    file.SeekBytes(file.GetSize());
    // Stays a failure if the provider throws, so an interrupted dump returns FALSE while the file
    // and provider are still closed below.
    HRESULT hr = E_FAIL;
    try {
      hr = provider->DumpDatabase(&file);
    } catch (...) {
      log->Error(u"An unhandled error in CDiffExtractor::DumpDatabase()");
    }
    result = SUCCEEDED(hr) ? TRUE : FALSE;
    file.Close();
  } else {
    // Nothing is written when the output cannot be opened.
    DWORD error = file.GetErrorCode();
    // The error is saved first and set again afterwards, so that closing the provider cannot hide
    // why the output did not open.
    ReleaseProvider(&owned);
    SetLastError(error);
    log->Leave(u"CDiffExtractor::DumpDatabase() = %i", FALSE);
    return FALSE;
  }
  ReleaseProvider(&owned);
  log->Leave(u"CDiffExtractor::DumpDatabase() = %i", result);
  return result;
}
