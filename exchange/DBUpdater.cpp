// The database updater's run: construction, the entry with its counts, the
// provider of the device build, the section finder, [SysVersions], version
// stamps, the shared conflict and tombstone helpers and the "<Inbox>" item.
// The appliers live in the other DBUpdater*.cpp files.
#include "exchange/DBUpdater.h"

#include "exchange/CsvDataset.h"
#include "exchange/UsedFiles.h"
#include "model/DeletedItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/UIDMap.h"
#include "platform/base/Bstr.h"
#include "platform/base/OleDateTime.h"
#include "platform/system/File.h"
#include "storage/DataFileOpen.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "storage/TextFile.h"

#include <cstdarg>

namespace {

const char16_t kInboxCaption[] = u"<Inbox>";

bool IsHexDigit(TCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

CDBUpdater::TodoInfo::TodoInfo() = default;
CDBUpdater::TodoInfo::~TodoInfo() = default;

// Works on a provider the caller has already opened. With one given, ApplyModifications neither
// locks nor lists the data file, and the provider is not closed at the end of the run.
CDBUpdater::CDBUpdater(CSyncDataProvider* provider, LPCTSTR datasetPath, int syncDirection_, int conflictResolution_,
                       LONGLONG LastSyncStamp_, BOOL bIsUTF8, CLog* syncLog)
    : m_strDatasetPath(datasetPath),
      syncDirection(syncDirection_),
      conflictResolution(conflictResolution_),
      LastSyncStamp(LastSyncStamp_),
      m_pProvider(provider),
      m_bIsUTF8(bIsUTF8),
      m_pSyncLog(syncLog) {
  GetLog()->Write(u"CDBUpdater(LastSyncStamp: %I64i)", LastSyncStamp);
}

// Keeps the path of the data file instead of a provider; the run uses it to list, lock and open
// the file. The list of used files may be null.
CDBUpdater::CDBUpdater(LPCTSTR dataFilePath, LPCTSTR datasetPath, int syncDirection_, int conflictResolution_,
                       LONGLONG LastSyncStamp_, BOOL bIsUTF8, CUsedFiles* usedFiles)
    : m_strDataFilePath(dataFilePath),
      m_strDatasetPath(datasetPath),
      syncDirection(syncDirection_),
      conflictResolution(conflictResolution_),
      LastSyncStamp(LastSyncStamp_),
      m_bIsUTF8(bIsUTF8),
      m_pUsedFiles(usedFiles) {
  GetLog()->Write(u"CDBUpdater(LastSyncStamp: %I64i)", LastSyncStamp);
}

CDBUpdater::~CDBUpdater() = default;

void CDBUpdater::SyncLog(LPCTSTR format, ...) {
  if (m_pSyncLog == nullptr) return;
  va_list args;
  va_start(args, format);
  m_pSyncLog->WriteV(format, args);
  va_end(args);
}

// The outer layer of a run: it handles the lock, the used-file entry, exceptions and counts, while
// DoApplyModifications does the work. Each count pointer may be null. *pVersion is written only
// when the data file was opened and the run reached its end without an exception, so the caller
// must not rely on it otherwise.
BOOL CDBUpdater::ApplyModifications(LONG* pTodoItems, LONG* pPlaces, LONG* pTodoItemPlaces, LONG* pPlaceRelations,
                                    LONG* pConfigItems, LONG* pReminders, LONG* pTodoDependencies, LONG* pFlags,
                                    LONG* pColorCodings, LONG* pViewIndexes, int nDbType, LONGLONG* pVersion,
                                    LONG* pDeletedPlaces, LONG* pDeletedFlags, LONG* pDeletedTodoItems) {
  CLog* log = GetLog();
  log->Enter(u"CDBUpdater::ApplyModifications(nDbType: %i)", nDbType);
  // The position in this array is the counter's index in m_counters, so its order must follow that
  // of the counter constants; a swap would report one count under another's name.
  LONG* outs[kCounterCount] = {pTodoItems,   pPlaces,       pTodoItemPlaces, pPlaceRelations, pConfigItems,
                               pReminders,   pTodoDependencies, pFlags,     pColorCodings,   pViewIndexes,
                               pDeletedPlaces, pDeletedFlags, pDeletedTodoItems};
  // Zero means that the run has not taken a version stamp yet; TakeRunVersion relies on it.
  m_nRunVersion = 0;
  m_bIncomplete = false;
  for (int i = 0; i < kCounterCount; ++i) {
    m_counters[i] = 0;
    if (outs[i] != nullptr) *outs[i] = 0;
  }

  // The device build opens the file itself: under the data-file lock, and
  // listed among the files in use for as long as the run lasts.
  BOOL bAdded = FALSE;
  HANDLE hLock = nullptr;
  if (m_pProvider == nullptr) {
    if (m_pUsedFiles != nullptr) {
      bAdded = m_pUsedFiles->Add(m_strDataFilePath);
      // The run goes on without the entry. bAdded stays false, so no removal is asked for later.
      if (!bAdded) log->Error(u"CDBUpdater::ApplyModifications() unable to add the file to the used file list.");
    }
    // Without the lock nothing is opened: the entry is taken back, the counts stay at the zeros
    // set above and the caller gets FALSE.
    if (!CDataProvider::TryAcquireLock(m_nLockTries, m_strDataFilePath, &hLock)) {
      log->Error(u"CDBUpdater::ApplyModifications() unable to acquire the lock on the ADOCE.");
      if (bAdded) m_pUsedFiles->RemoveDelayed(m_strDataFilePath);
      log->Leave(u"CDBUpdater::ApplyModifications()= %i", FALSE);
      return FALSE;
    }
  }

  BOOL result = FALSE;
  try {
    result = DoApplyModifications(nDbType, pVersion);
  } catch (...) {
    log->Error(u"An unhandled exception has occured in DoApplyModifications()");
    result = FALSE;
    // Records may already be stored when the exception arrives, so the run counts as incomplete
    // while the counts below are still handed out.
    m_bIncomplete = true;
  }
  // A run that took place reports what it applied, also when it stopped part-way.
  for (int i = 0; i < kCounterCount; ++i) {
    if (outs[i] != nullptr) *outs[i] = m_counters[i];
  }
  // DoApplyModifications returns TRUE once both files were opened, even if a step failed later.
  // That failure reaches the caller through this flag alone.
  if (m_bIncomplete) result = FALSE;

  // The run's own provider is already gone here, by the normal close or by the unwinding of an
  // exception, so the lock outlasts the open file.
  if (hLock != nullptr) CDataProvider::ReleaseLock(hLock);
  if (bAdded) m_pUsedFiles->RemoveDelayed(m_strDataFilePath);
  log->Leave(u"CDBUpdater::ApplyModifications()= %i", result);
  return result;
}

std::unique_ptr<CSyncDataProvider> CDBUpdater::OpenOwnProvider(int nDbType, HRESULT* phr) {
  std::unique_ptr<CSyncDataProvider> provider;
  HRESULT hr = OpenDataFile(&CSyncDataProvider::CreateSyncDataProvider, EngineOfFile(m_strDataFilePath, nDbType),
                            AdoCeSwitch::kKeep, OpenTry(m_strDataFilePath, FALSE), &provider);
  // Any result but S_OK counts as a failure, and a success code such as S_FALSE is turned into
  // E_FAIL, so a null provider does not come with a success code.
  if (hr != S_OK) {
    GetLog()->Error(u"Error opening the VBD file, hr = 0x%.8X.", hr);
    *phr = FAILED(hr) ? hr : E_FAIL;
    return nullptr;
  }
  *phr = S_OK;
  return provider;
}

BOOL CDBUpdater::DoApplyModifications(int nDbType, LONGLONG* pVersion) {
  CLog* log = GetLog();
  HRESULT hr = S_OK;
  CSyncDataProvider* provider = m_pProvider;
  std::unique_ptr<CSyncDataProvider> owned;
  if (provider == nullptr) {
    owned = OpenOwnProvider(nDbType, &hr);
    if (!owned) return FALSE;
    provider = owned.get();
  }

  m_nInitialVersion = provider->GetCurrentVersion();
  log->Write(u"TS before applying data (ts): %I64i", m_nInitialVersion);
  SyncLog(u"\t\tDBUpdater: TS before applying data: %I64i", m_nInitialVersion);

  CTextFile file(m_strDatasetPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  // A dataset that cannot be opened does not return at once: the version is still read and the
  // run's own provider still closed below.
  if (!file.IsOpen()) {
    DWORD error = file.GetErrorCode();
    hr = error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    log->Error(u"Error opening the csv file, hr = 0x%.8X.", hr);
  } else {
    file.SetUTF8(m_bIsUTF8);
    struct Step {
      LPCTSTR text;
      BOOL (CDBUpdater::*run)(CTextFile*, CSyncDataProvider*);
    };
    // The steps run in this order, and the first to return FALSE keeps the later ones from
    // starting. They share one signature so that the loop can call them through member pointers.
    const Step steps[] = {
        {u"Going to read versions information...", &CDBUpdater::DoReadFileInfo},
        {u"Going to update places...", &CDBUpdater::DoApplyPlaces},
        {u"Going to update flags...", &CDBUpdater::DoApplyFlags},
        {u"Going to update to-do's...", &CDBUpdater::DoApplyTodos},
        {u"Going to config...", &CDBUpdater::DoApplyConfig},
    };
    bool ok = true;
    BeginBatch(provider);
    for (const Step& step : steps) {
      log->Write(u"%s", step.text);
      if (!(this->*step.run)(&file, provider)) {
        ok = false;
        break;
      }
      log->Write(u"Success.");
    }
    if (ok) {
      log->Write(u"Going to starred view...");
      // This step needs a section name and a view ID as well, so it stands outside the table. It
      // runs only when all the steps before it succeeded.
      ok = DoUpdateTodoViewIndexes(&file, provider, u"TodoView.ManualOrdering.Starred", kStarredViewID) != FALSE;
      if (ok) log->Write(u"Success.");
    }
    // Called after a failed step too, so what was applied before the failure is committed and
    // agrees with the counts that are reported.
    EndBatch();
    // Ending the batch can itself set the flag when the commit fails, so it is tested after that
    // and before the sync date is stored.
    if (ok && m_bIncomplete) ok = false;
    if (ok) {
      // Only a date for the person to read: the run stands without it.
      const HRESULT dated = provider->SetLastSyncWriteDate(COleDateTime::GetCurrentTime());
      if (FAILED(dated)) log->Error(u"Unable to store the last sync write date, hr = 0x%.8X", dated);
    } else {
      log->Write(u"Failed.");
      m_bIncomplete = true;
    }
    // Runs after a failed step as well, because an "<Inbox>" may have been created before the
    // failure. The last batch is closed by now, so its writes stand outside it.
    CheckInbox(provider);
    log->Write(u"Closing the file...");
    file.Close();
  }

  log->Write(u"Checking the timestamp after the sync...");
  // Read after CheckInbox, which can take a new stamp or give one back.
  LONGLONG after = provider->GetCurrentVersion();
  log->Write(u"TS after applying data (ts): %I64i", after);
  SyncLog(u"\t\tDBUpdater: TS after applying data: %I64i", after);
  if (pVersion != nullptr) *pVersion = after;

  if (owned) {
    log->Write(u"Closing the provider...");
    owned->Close();
    log->Write(u"Deleting the provider...");
    owned.reset();
    log->Write(u"Data provider released.");
  }
  log->Write(u"CDBUpdater::DoApplyModifications(), hr = 0x%.8X", hr);
  // hr tells only whether the data file and the dataset could be opened; a failed step is carried
  // by m_bIncomplete instead.
  return hr == S_OK ? TRUE : FALSE;
}

// The caller owns the returned reader, which has taken the column line and stands before the first
// row. Rows of sections that do not match need no skipping here: the next reader's constructor
// passes over everything up to a section line.
CCsvDataset* CDBUpdater::GetDataset(CTextFile* file, LPCTSTR name) {
  CLog* log = GetLog();
  if (file == nullptr || name == nullptr) return nullptr;
  log->Write(u"CDBUpdater::GetDataset(%s)", name);
  // From the position to the end, then (when the search did not start at
  // the top) once more from the start: sections in writer order are found
  // in one forward sweep. Every reader either consumes a section line or
  // ends its pass, so the search always ends.
  const int passes = file->GetPosition() == 0 ? 1 : 2;
  // With sections A, B and C and the position behind B, a search for A meets C, then the end, goes
  // back to 0 and finds A. A name that is not there ends the second pass with the file at 0, so
  // the next search needs a single pass.
  for (int pass = 0; pass < passes;) {
    std::unique_ptr<CCsvDataset> dataset(new CCsvDataset(file));
    if (dataset->GetName().IsEmpty()) {
      file->Seek(0);
      ++pass;
      continue;
    }
    if (dataset->GetName().CompareNoCase(name) == 0) {
      log->Write(u"CDBUpdater::GetDataset(%s) = 0x%.8X", name, S_OK);
      return dataset.release();
    }
  }
  log->Write(u"CDBUpdater::GetDataset(%s) = 0x%.8X", name, S_FALSE);
  return nullptr;
}

// Accepts exactly 38 characters: the braces, four hyphens and 32 hex digits of either case. The
// loop returns at an early terminator, so a short text is not read past its end, and the last test
// refuses a longer one.
BOOL CDBUpdater::IsValidUID(LPCTSTR uid) {
  if (uid == nullptr) return FALSE;
  static const char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  for (int i = 0; i < 38; ++i) {
    TCHAR c = uid[i];
    if (c == 0) return FALSE;
    if (kShape[i] == 'X') {
      if (!IsHexDigit(c)) return FALSE;
    } else if (c != static_cast<TCHAR>(kShape[i])) {
      return FALSE;
    }
  }
  return uid[38] == 0 ? TRUE : FALSE;
}

// Reports a bad UID and returns FALSE; leaving the row out is up to the caller.
BOOL CDBUpdater::AcceptUID(LPCTSTR uid, LPCTSTR what) {
  if (IsValidUID(uid)) return TRUE;
  // The text itself may be anything (and long): only its length is logged.
  GetLog()->Error(u"Skipping a %s row: its UID is not a valid GUID text (%i characters).", what,
                  uid != nullptr ? static_cast<int>(std::char_traits<char16_t>::length(uid)) : 0);
  return FALSE;
}

// GUID texts that differ only in letter case get the same key, so {ab...} and {AB...} meet in the
// index. Both storing and looking up must go through this function. Null gives an empty key.
std::u16string CDBUpdater::UIDKey(LPCTSTR uid) {
  std::u16string key = uid != nullptr ? uid : u"";
  for (char16_t& c : key) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return key;
}

void CDBUpdater::UIDIndex::Fill(const CUIDMap& map) {
  m_ids.reserve(static_cast<size_t>(map.GetCount()));
  for (int i = 0; i < map.GetCount(); ++i) Add(map.GetUIDAt(i), map.GetIDAt(i));
}

void CDBUpdater::UIDIndex::Add(LPCTSTR uid, LONG id) {
  if (uid == nullptr || uid[0] == 0) return;
  m_ids.emplace(UIDKey(uid), id);  // the first pair of a UID wins
}

// 0 stands for no such UID, and for a null or empty one, so an ID of 0 cannot be told from a miss.
LONG CDBUpdater::UIDIndex::GetID(LPCTSTR uid) const {
  if (uid == nullptr || uid[0] == 0) return 0;
  auto it = m_ids.find(UIDKey(uid));
  return it != m_ids.end() ? it->second : 0;
}

// Reads just the first row and returns TRUE in any case, so a dataset without this section does
// not stop the run; the members then keep the values they had. A row that lacks the numbers gives
// file version 1 and program version 2.0.
BOOL CDBUpdater::DoReadFileInfo(CTextFile* file, CSyncDataProvider*) {
  CLog* log = GetLog();
  log->Write(u"Locating the [SysVersions] section...");
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, u"SysVersions"));
  if (dataset) {
    log->Write(u"[SysVersions] found...");
    if (dataset->ReadRecord()) {
      log->Write(u"Reading [SysVersions]...");
      LPCTSTR edition = dataset->GetString(u"Edition");
      m_strEdition = edition != nullptr ? edition : u"";
      m_nFileVersion = dataset->GetInt(u"FileVersion", 1);
      m_dProgramVersion = dataset->GetDouble(u"ProgramVersion", 2.0);
    }
  }
  log->Write(u"Edition: `%s`, AppVersion: %f, CSV version: %i", m_strEdition.GetString(), m_dProgramVersion,
             m_nFileVersion);
  return TRUE;
}

void CDBUpdater::BeginBatch(CSyncDataProvider* provider) {
  m_nBatchCount = 0;
  // When no transaction can be started the pointer stays null, which turns TickBatch and EndBatch
  // into no-ops: the records are then written without a group.
  m_pBatchProvider = SUCCEEDED(provider->BeginTransaction()) ? provider : nullptr;
}

void CDBUpdater::TickBatch() {
  // The count goes up before the comparison, so call number kBatchSize is the one that commits the
  // group and opens the next.
  if (m_pBatchProvider == nullptr || ++m_nBatchCount < kBatchSize) return;
  // Kept in a local because EndBatch clears m_pBatchProvider before the new batch needs it.
  CSyncDataProvider* provider = m_pBatchProvider;
  EndBatch();
  BeginBatch(provider);
}

void CDBUpdater::EndBatch() {
  if (m_pBatchProvider == nullptr) return;
  const HRESULT hr = m_pBatchProvider->EndTransaction(S_OK);
  if (FAILED(hr)) {
    // The engine gave the group up (a full disk, say): its records are not in the file.
    GetLog()->Error(u"Unable to commit the applied records (code = 0x%.8X)", hr);
    m_bIncomplete = true;
  }
  // Cleared after a failed commit too, so a second EndBatch does nothing.
  m_pBatchProvider = nullptr;
  m_nBatchCount = 0;
}

// Takes one stamp for the run at the first need and keeps it, so the records that use it share a
// version and a run that needs none leaves the counter alone. After a failure m_nRunVersion is
// still 0, and the next call tries again.
HRESULT CDBUpdater::TakeRunVersion(CSyncDataProvider* provider) {
  if (m_nRunVersion != 0) return S_OK;
  LONGLONG version = 0;
  HRESULT hr = provider->GetNextVersion(&version);
  if (FAILED(hr)) {
    GetLog()->Error(u"Unable to get the next timestamp (code = 0x%.8X)", hr);
    return hr;
  }
  m_nRunVersion = version;
  return S_OK;
}

BOOL CDBUpdater::IncomingWins(LONGLONG storedVer, LPCTSTR what) {
  // A stored version at or below the last sync stamp means no change on this side since then. With
  // a stamp of 100, a stored 90 gives way to the incoming row, while a stored 105 is a conflict
  // that the incoming row wins only under kDesktopWins.
  if (conflictResolution == kDesktopWins || storedVer <= LastSyncStamp) return TRUE;
  CLog* log = GetLog();
  log->Write(u"The %s had been modified on both device and desktop (this: %I64i, last: %I64i).", what, storedVer,
             LastSyncStamp);
  log->Write(conflictResolution == kDeviceWins ? u"The device version wins." : u"The item shall be left intact.");
  return FALSE;
}

BOOL CDBUpdater::HasTombstone(CSyncDataProvider* provider, LPCTSTR uid) {
  CDeletedItem tombstone;
  // Only S_OK counts as found, so a failed lookup reads the same as no tombstone.
  return provider->GetDeletedItem(uid, &tombstone) == S_OK ? TRUE : FALSE;
}

HRESULT CDBUpdater::RemoveTombstone(CSyncDataProvider* provider, LPCTSTR uid) {
  HRESULT hr = provider->RemoveDeletedItem(SysAllocString(uid));
  if (FAILED(hr)) GetLog()->Error(u"Unable to remove a deleted item record (code = 0x%.8X)", hr);
  return hr;
}

// The deletion carries the stamp of the run's other records. If no stamp can be had, nothing is
// saved and the error is returned.
HRESULT CDBUpdater::WriteTombstone(CSyncDataProvider* provider, LPCTSTR uid, SHORT objectType, DATE date) {
  HRESULT hr = TakeRunVersion(provider);
  if (SUCCEEDED(hr)) hr = provider->SaveDeletedItem(SysAllocString(uid), objectType, date, m_nRunVersion);
  return hr;
}

void CDBUpdater::SetTag(CDataItem* item, LPCTSTR text) {
  // The item holds its tag through a bare pointer, so an earlier one must be freed first or it
  // would leak.
  FreeTag(item);
  item->m_pSpare = new CString(text);
}

// The cast holds only while m_pSpare is null or was set by SetTag; nothing else may be stored
// there while tags are in use.
const CString* CDBUpdater::GetTag(const CDataItem* item) { return static_cast<const CString*>(item->m_pSpare); }

void CDBUpdater::FreeTag(CDataItem* item) {
  delete static_cast<CString*>(item->m_pSpare);
  item->m_pSpare = nullptr;
}

CTodoItem* CDBUpdater::GetInbox(CSyncDataProvider* provider) {
  if (m_bInboxLookedUp) return m_pInbox.get();
  // Set before the search, so a failure is remembered as well: later calls return null at once
  // instead of searching or creating again.
  m_bInboxLookedUp = true;
  CLog* log = GetLog();
  auto item = std::make_unique<CTodoItem>();
  HRESULT hr = provider->FindTodoItemByCaption(kInboxCaption, -1, item.get(), FALSE);
  // Only S_FALSE, meaning not found, leads to a new item. An error skips the creation and reaches
  // the fallback below, so a failed search does not produce a second "<Inbox>".
  if (hr == S_FALSE) {
    log->Write(u"The %s does not exist, creating one...", kInboxCaption);
    item->Reset();
    item->SetParentItemID(-1);
    item->SetCaption(kInboxCaption);
    COleDateTime now = COleDateTime::GetCurrentTime();
    item->SetCreatedDate(now);
    item->SetLastModified(now);
    item->SetItemIndex(0);
    hr = item->CreateUID();
    LONGLONG version = 0;
    if (SUCCEEDED(hr)) hr = provider->GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      // The inbox's stamp becomes the stamp of the run. If none was taken before and the inbox
      // gets 57, TakeRunVersion hands out 57 afterwards instead of drawing 58.
      if (version > m_nRunVersion) m_nRunVersion = version;
      item->SetVer(version);
      hr = provider->SaveTodoItem(item.get(), FALSE);
    }
    bInboxCreated = SUCCEEDED(hr) ? TRUE : FALSE;
    log->Write(u"The %s creation result is 0x%.8X, inbox created: %i.", kInboxCaption, hr, bInboxCreated);
  }
  // Without an "<Inbox>" the callers fall back to the top level: items must
  // never wait for a parent that will not come.
  if (FAILED(hr) || item->GetID() < 1) {
    log->Error(u"The %s cannot be had (code = 0x%.8X); the top level takes its place.", kInboxCaption, hr);
    return nullptr;
  }
  m_pInbox = std::move(item);
  return m_pInbox.get();
}

// Returns 0 when there is no "<Inbox>", which callers must take as the top level.
LONG CDBUpdater::GetInboxID(CSyncDataProvider* provider) {
  CTodoItem* inbox = GetInbox(provider);
  return inbox != nullptr ? inbox->GetID() : 0;
}

void CDBUpdater::CheckInbox(CSyncDataProvider* provider) {
  CLog* log = GetLog();
  // A file without "<Inbox>" needs no check: creating one only to delete it
  // again would cost a version stamp on every run.
  if (!m_bInboxLookedUp) {
    CTodoItem found;
    if (provider->FindTodoItemByCaption(kInboxCaption, -1, &found, FALSE) != S_OK) return;
  }
  CTodoItem* inbox = GetInbox(provider);
  if (inbox == nullptr) return;
  // Only the answer 1 means empty. Any other result, an error included, keeps the item, so its
  // children are not lost on a failed query.
  BOOL bInboxIsEmpty = provider->IsTodoItemEmpty(inbox->GetID()) == 1 ? TRUE : FALSE;
  log->Write(u"Check if %s shall be deleted, bInboxCreated: %i, bShallDeleteInbox: %i, bInboxIsEmpty: %i.",
             kInboxCaption, bInboxCreated, bShallDeleteInbox, bInboxIsEmpty);
  SyncLog(u"\t\tDBUpdater: Inbox Created: %s, Shall Delete Inbox: %s, Inbox Is Empty: %s",
          bInboxCreated ? u"yes" : u"no", bShallDeleteInbox ? u"yes" : u"no", bInboxIsEmpty ? u"yes" : u"no");

  // An "<Inbox>" that was there before the run is deleted only when bShallDeleteInbox asks for it;
  // one made by this run goes whenever it ended up empty.
  if ((bInboxCreated || bShallDeleteInbox) && bInboxIsEmpty) {
    log->Write(u"Deleting <Inbox>...");
    HRESULT hr = S_OK;
    if (!bInboxCreated) {
      // Its tombstone must travel with this run's records.
      hr = TakeRunVersion(provider);
      if (SUCCEEDED(hr)) inbox->SetVer(m_nRunVersion);
    }
    if (SUCCEEDED(hr)) {
      inbox->SetDeleted(TRUE);
      // The second argument is TRUE only for an inbox older than this run, the case that needs a
      // tombstone.
      hr = provider->SaveTodoItem(inbox, bInboxCreated ? FALSE : TRUE);
    }
    log->Write(u"Delete <Inbox> result was 0x%.8x", hr);
    if (!bInboxCreated) {
      if (SUCCEEDED(hr)) {
        // The deletion of an older inbox is a change of its own and counts as a saved to-do;
        // removing one made in this run is not counted.
        ++m_counters[kTodoItemsSaved];
      } else {
        m_bIncomplete = true;
      }
      return;
    }
    bool changed = false;
    for (LONG counter : m_counters) changed = changed || counter != 0;
    // The stamp may be given back only if no counted record was applied. Say the counter stood at
    // 41 and the inbox took 42: with all counts at zero it returns to 41. Had another record been
    // saved with 42, a later change would receive the same number again.
    if (SUCCEEDED(hr) && !changed) {
      log->Write(u"The inbox was created and deleted. TS to be decremented (ts): %i",
                 static_cast<int>(provider->GetCurrentVersion()));
      SyncLog(u"\t\tDBUpdater: The inbox was created and deleted, current TS: %I64i, initial TS: %I64i",
              provider->GetCurrentVersion(), m_nInitialVersion);
      // A counter that cannot be read again is not where this run left it:
      // the run does not count as done.
      HRESULT counter = provider->DecrementNextVersion();
      if (SUCCEEDED(counter)) counter = provider->ReloadNextVersion(nullptr);
      if (FAILED(counter)) {
        log->Error(u"The version counter cannot be read after the inbox, hr = 0x%.8x", static_cast<unsigned>(counter));
        m_bIncomplete = true;
      }
      log->Write(u"(ts) after decrementing is: %I64i", provider->GetCurrentVersion());
    }
    return;
  }

  // Reached when the inbox stays. It is read afresh because the copy kept by GetInbox dates from
  // the first lookup, and rows applied since may have moved the item below another one.
  CTodoItem stored;
  // A parent ID above 0 means it lies under another item; it is then put back to -1, the parent
  // under which GetInbox and CheckInbox search for it.
  if (provider->GetTodoItem(inbox->GetID(), &stored, FALSE, FALSE, FALSE, FALSE) == S_OK &&
      stored.GetParentItemID() > 0) {
    log->Write(u"Setting <Inbox> to be a top level item...");
    stored.SetParentItemID(-1);
    HRESULT hr = provider->SaveTodoItem(&stored, FALSE);
    log->Write(u"Save <Inbox> result was 0x%.8x", hr);
    if (SUCCEEDED(hr)) {
      ++m_counters[kTodoItemsSaved];
    } else {
      // An inbox that could not be moved back makes the whole run report FALSE, though the records
      // already applied stay in the file.
      m_bIncomplete = true;
    }
  }
}
