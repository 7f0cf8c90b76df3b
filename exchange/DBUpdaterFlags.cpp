// The database updater's flag step: [Flags] and [Flags.Deleted] matched with
// the stored flags by UID, decided by the shared conflict and tombstone
// rules, and written.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "exchange/DatasetFormat.h"
#include "model/FlagItem.h"
#include "model/FlagItems.h"
#include "platform/base/OleDateTime.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <cstring>
#include <unordered_map>
#include <vector>

// Reads flags and flag deletions from a CSV exchange file into one list, compares them with the
// stored flags and writes back what has to change. GetCSVFlags marks its items dirty and gives
// them negative temporary IDs. PrepareCSVFlagsForUpdate then swaps in the IDs of stored flags and
// clears the dirty mark on items to be left alone, and UpdateFlags saves what is still dirty. The
// steps must run in that order, because the last one relies on the marks and IDs set before it. A
// file that yields no items ends the step with TRUE before the database is read.
BOOL CDBUpdater::DoApplyFlags(CTextFile* file, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  std::unique_ptr<CFlagItems> csvFlags(GetCSVFlags(file));
  if (!csvFlags) return TRUE;
  CFlagItems dbFlags;
  HRESULT hr = provider->GetFlagList(&dbFlags, TRUE);
  if (FAILED(hr)) {
    log->Error(u"Error reading the Flag list from the DB, hr = 0x%.8X.", hr);
    return FALSE;
  }
  log->Write(u"Preparing the Flags for update...");
  if (!PrepareCSVFlagsForUpdate(csvFlags.get(), &dbFlags, provider)) {
    hr = E_FAIL;
  } else {
    log->Write(u"Updating Flags...");
    if (!UpdateFlags(csvFlags.get(), provider)) hr = E_FAIL;
  }
  log->Write(u"CDBUpdater::DoApplyFlags() = 0x%.8X", hr);
  return FAILED(hr) ? FALSE : TRUE;
}

// Puts both sections into one list, where a deletion differs from a normal flag by its deleted
// mark. The caller owns the result, which is null when no usable row was found. A missing section
// or required column is logged and does not fail the step.
CFlagItems* CDBUpdater::GetCSVFlags(CTextFile* file) {
  CLog* log = GetLog();
  auto list = std::make_unique<CFlagItems>();
  std::unordered_map<std::u16string, CFlagItem*> read;
  // Counts down, so items get -1, -2 and so on in reading order. A negative ID means the flag has
  // no stored row yet; UpdateFlags reports such items as added.
  LONG temporaryID = 0;
  // Both sections share this check, so a UID listed under [Flags] and again under [Flags.Deleted]
  // is kept as a normal flag and its deletion is skipped.
  auto firstTime = [&](LPCTSTR uid) {
    if (read.count(UIDKey(uid)) == 0) return true;
    log->Write(u"The flag %s has already been read form the CSV.", uid);
    return false;
  };

  log->Write(u"Locating the [Flags] section...");
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, u"Flags"));
  if (dataset) {
    int uidColumn = dataset->GetColumnIndex(u"UID");
    int captionColumn = dataset->GetColumnIndex(u"Caption");
    if (uidColumn < 0 || captionColumn < 0) {
      log->Error(u"One of required fields is missing in the [Flags] section.");
    } else {
      int hideColumn = dataset->GetColumnIndex(u"HideInSelector");
      int indexColumn = dataset->GetColumnIndex(u"Index");
      int shortcutColumn = dataset->GetColumnIndex(u"Shortcut");
      int iconColumn = dataset->GetColumnIndex(u"Icon");
      int count = 0;
      while (dataset->ReadRecord()) {
        LPCTSTR uid = dataset->GetStringAt(uidColumn);
        if (uid == nullptr || uid[0] == 0) {
          log->Error(u"Missing flag UID.");
          continue;
        }
        // The UID is recorded only once the item is built, so a rejected row does not block a
        // later row.
        if (!AcceptUID(uid, u"flag") || !firstTime(uid)) continue;
        auto flag = std::make_unique<CFlagItem>();
        flag->SetID(--temporaryID);
        flag->SetUID(uid);
        LPCTSTR caption = dataset->GetStringAt(captionColumn);
        flag->SetCaption(caption != nullptr ? caption : u"");
        flag->SetHideInSelector(dataset->GetIntAt(hideColumn, 0) != 0 ? 1 : 0);
        flag->SetIndex(dataset->GetIntAt(indexColumn, 0));
        flag->SetShortcut(dataset->GetIntAt(shortcutColumn, 0));
        LPCTSTR icon = dataset->GetStringAt(iconColumn);
        if (icon != nullptr && icon[0] != 0) {
          // n digits give n/2 bytes (a lone last digit is dropped).
          size_t length = std::char_traits<char16_t>::length(icon);
          // The buffer starts zeroed, so a byte that ReadHexBytes does not fill stays 0. With 5
          // digits the length is 5 / 2 = 2 bytes.
          std::vector<BYTE> bytes(length / 2, 0);
          ReadHexBytes(icon, bytes.data(), static_cast<int>(bytes.size()), true);
          flag->SetIcon(bytes.data(), static_cast<DWORD>(bytes.size()));
        }
        flag->SetDirty(TRUE);
        // The pointer has to be recorded before release() on the next line, which empties the
        // unique_ptr and hands the item to the list.
        read.emplace(UIDKey(uid), flag.get());
        list->Add(flag.release());
        ++count;
      }
      log->Write(u"%i flags read.", count);
    }
  }

  log->Write(u"Locating the [Flags.Deleted] section...");
  dataset.reset(GetDataset(file, u"Flags.Deleted"));
  if (!dataset) {
    log->Write(u"There is no [Flags.Deleted] section.");
  } else {
    int uidColumn = dataset->GetColumnIndex(u"FlagUID");
    if (uidColumn < 0) {
      log->Error(u"One of required fields is missing in the [Flags.Deleted] section.");
    } else {
      int count = 0;
      while (dataset->ReadRecord()) {
        LPCTSTR uid = dataset->GetStringAt(uidColumn);
        if (uid == nullptr || uid[0] == 0) {
          log->Error(u"Missing deleted flag UID.");
          continue;
        }
        if (!AcceptUID(uid, u"deleted flag") || !firstTime(uid)) continue;
        auto flag = std::make_unique<CFlagItem>();
        flag->SetID(--temporaryID);
        flag->SetUID(uid);
        flag->SetDeleted(TRUE);
        flag->SetDirty(TRUE);
        read.emplace(UIDKey(uid), flag.get());
        list->Add(flag.release());
        ++count;
      }
      log->Write(u"%i deleted flags read.", count);
    }
  }
  log->Write(u"GetCSVFlags() = 0x%.8X", list->GetCount() > 0 ? S_OK : S_FALSE);
  if (list->GetCount() == 0) return nullptr;
  return list.release();
}

// Decides for each CSV item whether it is written, by leaving or clearing its dirty mark; items
// stay in the list either way. FALSE is returned only for a null list. A tombstone that cannot be
// removed drops that one item and sets m_bIncomplete instead.
BOOL CDBUpdater::PrepareCSVFlagsForUpdate(CFlagItems* csvFlags, CFlagItems* dbFlags, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  if (csvFlags == nullptr || dbFlags == nullptr) {
    log->Error(u"Either Csv(%p) or Db(%p) flags are undefined.", static_cast<void*>(csvFlags),
               static_cast<void*>(dbFlags));
    return FALSE;
  }
  log->Write(u"%i flags defined.", csvFlags->GetCount());
  std::unordered_map<std::u16string, CFlagItem*> stored;
  for (int i = 0; i < dbFlags->GetCount(); ++i) {
    CFlagItem* flag = dbFlags->GetAt(i);
    // Stored flags without a UID cannot be matched and are left out. If two share a key, emplace
    // keeps the first.
    if (flag != nullptr && !flag->IsUIDEmpty()) stored.emplace(UIDKey(flag->GetUID()), flag);
  }
  for (int i = csvFlags->GetCount() - 1; i >= 0; --i) {
    CFlagItem* flag = csvFlags->GetAt(i);
    if (flag == nullptr) continue;
    log->Write(u"Processing flag %s...", flag->GetUID().GetString());
    auto found = stored.find(UIDKey(flag->GetUID()));
    if (found != stored.end()) {
      CFlagItem* dbFlag = found->second;
      // From here on the item stands for the stored row: a temporary -2 becomes, say, 15, and
      // UpdateFlags reports an update instead of an addition.
      flag->SetID(dbFlag->GetID());
      // A deletion of a stored flag stays dirty without a version check; IncomingWins is asked
      // only about changed data.
      if (flag->IsDeleted()) {
        log->Write(u"The flag is to be deleted from the DB.");
        continue;
      }
      log->Write(u"The flag exists in the DB, check if it was modified...");
      if (IsFlagModified(flag, dbFlag)) {
        log->Write(u"The flag data had been modified.");
        if (!IncomingWins(dbFlag->GetVer(), u"flag")) flag->SetDirty(FALSE);
      } else {
        log->Write(u"The flag was not modified, remove it from the update list.");
        flag->SetDirty(FALSE);
      }
      continue;
    }
    if (flag->IsDeleted()) {
      // With a tombstone present the deletion is already known and there is nothing to write.
      // Without one the item stays dirty, so that UpdateFlags records the deletion and its
      // tombstone.
      if (HasTombstone(provider, flag->GetUID())) {
        log->Write(u"The flag is deleted and it does not exist in the DB - ignore it.");
        flag->SetDirty(FALSE);
      }
      continue;
    }
    if (HasTombstone(provider, flag->GetUID())) {
      // The flag was deleted here but the file still has it. From desktop to device the file
      // prevails: the tombstone goes and the flag is added again. In any other direction the
      // deletion stands.
      if (syncDirection == kDesktopToDevice) {
        if (FAILED(RemoveTombstone(provider, flag->GetUID()))) {
          flag->SetDirty(FALSE);
          m_bIncomplete = true;
          continue;
        }
      } else {
        flag->SetDirty(FALSE);
        log->Write(u"The flag shall not be added to the DB.");
        continue;
      }
    }
    log->Write(u"The flag is to be added to the DB.");
  }
  int dirty = 0;
  for (int i = 0; i < csvFlags->GetCount(); ++i) {
    if (csvFlags->GetAt(i) != nullptr && csvFlags->GetAt(i)->IsDirty()) ++dirty;
  }
  log->Write(u"%i flags to be updated.", dirty);
  log->Write(u"PrepareCSVFlagsForUpdate() = %i", TRUE);
  return TRUE;
}

// The order of the tests matters: icon presence and length are compared before memcmp, which
// therefore runs only on icons of equal, non-zero length.
BOOL CDBUpdater::IsFlagModified(CFlagItem* csvFlag, CFlagItem* dbFlag) {
  bool differs = csvFlag->GetHideInSelector() != dbFlag->GetHideInSelector() ||
                 csvFlag->GetIndex() != dbFlag->GetIndex() || csvFlag->GetShortcut() != dbFlag->GetShortcut() ||
                 (csvFlag->GetIcon() != nullptr) != (dbFlag->GetIcon() != nullptr) ||
                 csvFlag->GetCaption() != dbFlag->GetCaption() ||
                 csvFlag->GetIconLength() != dbFlag->GetIconLength() ||
                 (csvFlag->GetIconLength() > 0 &&
                  std::memcmp(csvFlag->GetIcon(), dbFlag->GetIcon(), csvFlag->GetIconLength()) != 0);
  if (differs) LogFlagDifferences(csvFlag, dbFlag);
  return differs ? TRUE : FALSE;
}

// Logs the fields that differ. For icons only presence is reported, so two icons with different
// bytes produce just the heading line.
void CDBUpdater::LogFlagDifferences(CFlagItem* csvFlag, CFlagItem* dbFlag) {
  CLog* log = GetLog();
  if (!log->IsEnabled()) return;
  log->Write(u"Flag %s differs!\tCSV\tDB", csvFlag->GetUID().GetString());
  if (csvFlag->GetHideInSelector() != dbFlag->GetHideInSelector())
    log->Write(u"HideInSelector:\t%i\t%i", csvFlag->GetHideInSelector(), dbFlag->GetHideInSelector());
  if (csvFlag->GetIndex() != dbFlag->GetIndex()) log->Write(u"Index:\t%i\t%i", csvFlag->GetIndex(), dbFlag->GetIndex());
  if (csvFlag->GetShortcut() != dbFlag->GetShortcut())
    log->Write(u"Shortcut:\t%i\t%i", csvFlag->GetShortcut(), dbFlag->GetShortcut());
  if ((csvFlag->GetIcon() != nullptr) != (dbFlag->GetIcon() != nullptr))
    log->Write(u"HasIcon:\t%i\t%i", csvFlag->GetIcon() != nullptr, dbFlag->GetIcon() != nullptr);
  if (csvFlag->GetCaption() != dbFlag->GetCaption())
    log->Write(u"Caption:\t`%s`\t`%s`", csvFlag->GetCaption().GetString(), dbFlag->GetCaption().GetString());
}

// Saves the dirty items one by one. A failure is remembered and the loop goes on, so the other
// flags are still written although the result is FALSE.
BOOL CDBUpdater::UpdateFlags(CFlagItems* csvFlags, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  const DATE now = COleDateTime::GetCurrentTime();
  bool failed = false;
  for (int i = 0; i < csvFlags->GetCount(); ++i) {
    CFlagItem* flag = csvFlags->GetAt(i);
    if (flag == nullptr || !flag->IsDirty()) continue;
    log->Write(u"%s UID: %s, '%s', id: %i", flag->IsDeleted() ? u"Deleting" : flag->GetID() < 0 ? u"Adding" : u"Updating",
               flag->GetUID().GetString(), flag->GetCaption().GetString(), flag->GetID());
    // Must succeed before m_nRunVersion is stamped on the flag; otherwise the flag is skipped.
    HRESULT hr = TakeRunVersion(provider);
    if (FAILED(hr)) {
      failed = true;
      continue;
    }
    TickBatch();
    flag->SetVer(m_nRunVersion);
    hr = provider->SaveFlag(flag);
    if (FAILED(hr)) {
      log->Error(u"Unable to save the flag (code = 0x%.8X)", hr);
      failed = true;
      continue;
    }
    if (flag->IsDeleted()) {
      ++m_counters[kDeletedFlags];
      // The tombstone follows a successful save, so a deletion that failed leaves none behind. If
      // only the tombstone fails, the deletion is still counted but the step reports failure.
      HRESULT tomb = WriteTombstone(provider, flag->GetUID(), DeletedFlag, now);
      if (FAILED(tomb)) {
        log->Error(u"Unable to add a deleted flag record (code = 0x%.8X)", tomb);
        failed = true;
      }
    } else {
      ++m_counters[kFlagsSaved];
    }
  }
  log->Write(u"UpdateFlags(), hr = 0x%.8X", failed ? E_FAIL : S_OK);
  return failed ? FALSE : TRUE;
}
