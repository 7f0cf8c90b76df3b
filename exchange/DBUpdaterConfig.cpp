// The database updater's [Config] applier (the per-file settings) and its
// manual-order applier (the starred view's positions). Neither has a
// conflict check: the dataset's value wins.
#include "exchange/CsvDataset.h"
#include "exchange/DBUpdater.h"
#include "model/TodoViewIndexItem.h"
#include "model/TodoViewIndexItems.h"
#include "model/UIDMap.h"
#include "platform/base/Bstr.h"
#include "storage/Log.h"
#include "storage/MainLog.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// A weight in the dataset is a number of units; the file keeps thousandths.
// -1 (not given) for a missing value or one without an integer form.
LONG WeightThousandths(double value) {
  // Scaling comes before the range test, so 2.5 gives 2500 and 0.0004 rounds to 0. The test is
  // written as a negated "inside the range" because NaN fails every comparison and so also ends up
  // as -1; casting such a value to LONG would be undefined.
  double scaled = std::round(value * 1000.0);
  if (!(scaled > -2147483648.0 && scaled < 2147483647.0)) return -1;
  return static_cast<LONG>(scaled);
}

// Folds any non-zero value to 1, so that a stored 1 and an incoming -1 compare equal and cause no
// write.
LONG AsSwitch(LONG value) { return value != 0 ? 1 : 0; }

// The text of a new BSTR, which is freed.
CString TakeText(BSTR text) { return CBstr(text).Text(); }

}  // namespace

// Works in two phases: all rows are read into local settings first, then the values that differ
// from the stored ones are written. A name that occurs twice therefore costs at most one write. A
// missing file, section or column leaves nothing to write and still counts as success; FALSE means
// that a write or the version stamp failed.
BOOL CDBUpdater::DoApplyConfig(CTextFile* file, CSyncDataProvider* provider) {
  CLog* log = GetLog();
  if (file == nullptr) {
    log->Error(u"pFile == NULL!");
    return TRUE;
  }
  log->Write(u"Locating the [Config] section...");
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, u"Config"));
  if (!dataset) {
    log->Write(u"There is no [Config] section.");
    return TRUE;
  }
  log->Write(u"Dumping config before updating...");
  provider->DumpSysProperties();
  log->Write(u"Done.");

  // The stored values, with the defaults the settings object reads them with.
  struct IntSetting {
    LPCTSTR name;
    LONG stored;
    LONG value;
  };
  // The -1 in the last place means "no row seen" for the two sort settings and the three weights.
  // A dataset value of -1 for a sort setting is consequently treated as not given.
  IntSetting sortType{u"SORT_TYPE", provider->GetPropertyInt(u"SORT_TYPE", 0), -1};
  IntSetting sortPriority{u"COMPUTEDSORTPRIORITY", provider->GetPropertyInt(u"COMPUTEDSORTPRIORITY", 2), -1};
  IntSetting ddw{u"DDW", provider->GetPropertyInt(u"DDW", 3000), -1};
  IntSetting sdw{u"SDW", provider->GetPropertyInt(u"SDW", 2000), -1};
  IntSetting wdw{u"WDW", provider->GetPropertyInt(u"WDW", 5000), -1};
  // The stored switches are normalised as well, since the later comparison is between plain
  // numbers: a stored -1 would otherwise differ from an incoming 1.
  IntSetting overdue{u"OVERDUEBOOST", AsSwitch(provider->GetPropertyInt(u"OVERDUEBOOST", 0)), 0};
  IntSetting encproj{u"ENCPROJ", AsSwitch(provider->GetPropertyInt(u"ENCPROJ", 0)), 0};
  IntSetting eptoplev{u"EPTOPLEV", AsSwitch(provider->GetPropertyInt(u"EPTOPLEV", 0)), 0};
  IntSetting prefixNot{u"EPPREFIXNOT", AsSwitch(provider->GetPropertyInt(u"EPPREFIXNOT", 1)), 0};
  // A setting without a row keeps its stored value (OVERDUEBOOST too).
  for (IntSetting* s : {&overdue, &encproj, &eptoplev, &prefixNot}) s->value = s->stored;
  CString storedPrefix = TakeText(provider->GetPropertyString(u"EPPREFIX", u""));
  CString storedSuffix = TakeText(provider->GetPropertyString(u"EPSUFFIX", u""));
  CString prefix = storedPrefix;
  CString suffix = storedSuffix;

  int nameColumn = dataset->GetColumnIndex(u"Name");
  int valueColumn = dataset->GetColumnIndex(u"Value");
  if (nameColumn < 0 || valueColumn < 0) {
    log->Error(u"One of required fields is missing in the [Config] section.");
  } else {
    int read = 0;
    while (dataset->ReadRecord()) {
      LPCTSTR name = dataset->GetStringAt(nameColumn);
      if (name == nullptr || name[0] == 0) {
        log->Error(u"Missing config param name.");
        continue;
      }
      // Counts every row that has a name, including those whose name is not recognised below.
      ++read;
      CString key(name);
      if (key.CompareNoCase(u"SORT_TYPE") == 0) {
        // The fallback is the stored value, so a row without a usable number compares equal later
        // and is not written.
        sortType.value = dataset->GetIntAt(valueColumn, sortType.stored);
      } else if (key.CompareNoCase(u"COMPUTEDSORTPRIORITY") == 0) {
        sortPriority.value = dataset->GetIntAt(valueColumn, sortPriority.stored);
      } else if (key.CompareNoCase(u"DDW") == 0) {
        // The fallback -1.0 comes back as -1000 rather than -1. That is harmless because weights
        // are accepted only above zero. A dataset value of 3 becomes 3000, which equals the
        // default used for DDW and so causes no write when none is stored.
        ddw.value = WeightThousandths(dataset->GetDoubleAt(valueColumn, -1.0));
      } else if (key.CompareNoCase(u"SDW") == 0) {
        sdw.value = WeightThousandths(dataset->GetDoubleAt(valueColumn, -1.0));
      } else if (key.CompareNoCase(u"WDW") == 0) {
        wdw.value = WeightThousandths(dataset->GetDoubleAt(valueColumn, -1.0));
      } else if (key.CompareNoCase(u"ENCPROJ") == 0) {
        // Here the fallback is the value reached so far, so an unusable later row leaves the
        // result of an earlier row of the same name in place.
        encproj.value = AsSwitch(dataset->GetIntAt(valueColumn, encproj.value));
      } else if (key.CompareNoCase(u"EPTOPLEV") == 0) {
        eptoplev.value = AsSwitch(dataset->GetIntAt(valueColumn, eptoplev.value));
      } else if (key.CompareNoCase(u"EPPREFIXNOT") == 0) {
        prefixNot.value = AsSwitch(dataset->GetIntAt(valueColumn, prefixNot.value));
      } else if (key.CompareNoCase(u"OVERDUEBOOST") == 0) {
        // Older writers send -1 for "on".
        overdue.value = AsSwitch(dataset->GetIntAt(valueColumn, overdue.value));
      } else if (key.CompareNoCase(u"EPPREFIX") == 0) {
        LPCTSTR value = dataset->GetStringAt(valueColumn);
        // Unlike the numeric settings, a row with a null value clears the text instead of keeping
        // the stored one. Only the absence of the row keeps it.
        prefix = value != nullptr ? value : u"";
      } else if (key.CompareNoCase(u"EPSUFFIX") == 0) {
        LPCTSTR value = dataset->GetStringAt(valueColumn);
        suffix = value != nullptr ? value : u"";
      } else {
        // CFGVER included: the receiving file stamps its own.
        log->Error(u"Unknown setting name (%i characters)", key.GetLength());
      }
    }
    log->Write(u"%i config params read.", read);
  }

  HRESULT hr = S_OK;
  bool failed = false;
  // The first failure sets the shared flag, and both writers then skip everything that follows.
  // Settings written before it stay, and they compare equal in a repeated run, which then
  // continues with the rest.
  auto writeInt = [&](const IntSetting& s, bool given) {
    if (failed || !given || s.value == s.stored) return;
    hr = provider->SetPropertyInt(s.name, s.value, FALSE);
    if (FAILED(hr)) {
      log->Error(u"Unable to write the setting %s (code = 0x%.8X)", s.name, hr);
      failed = true;
      return;
    }
    ++m_counters[kConfigItems];
  };
  auto writeText = [&](LPCTSTR name, const CString& value, const CString& stored) {
    if (failed || value == stored) return;
    hr = provider->SetPropertyString(name, value.AllocSysString());
    if (FAILED(hr)) {
      log->Error(u"Unable to write the setting %s (code = 0x%.8X)", name, hr);
      failed = true;
      return;
    }
    ++m_counters[kConfigItems];
  };
  // The counter is a member and need not be zero here; the difference from this snapshot tells
  // whether this call wrote something.
  LONG before = m_counters[kConfigItems];
  writeInt(sortType, sortType.value != -1);
  writeInt(sortPriority, sortPriority.value != -1);
  // Zero and negative weights are dropped here, which also covers the -1 of a missing row and a
  // tiny value that was rounded to 0.
  writeInt(ddw, ddw.value > 0);
  writeInt(sdw, sdw.value > 0);
  writeInt(wdw, wdw.value > 0);
  writeInt(overdue, true);
  writeInt(encproj, true);
  writeInt(eptoplev, true);
  writeText(u"EPPREFIX", prefix, storedPrefix);
  writeText(u"EPSUFFIX", suffix, storedSuffix);
  writeInt(prefixNot, true);

  // The condition looks at the count and not at the failure flag. If SORT_TYPE was written and
  // COMPUTEDSORTPRIORITY failed, the settings are still stamped, so that the change already made
  // carries this run's version, while the call returns FALSE.
  if (m_counters[kConfigItems] > before) {
    HRESULT stamp = TakeRunVersion(provider);
    if (SUCCEEDED(stamp)) stamp = provider->SetPropertyInt64(u"CFGVER", m_nRunVersion, FALSE);
    if (FAILED(stamp)) {
      log->Error(u"Unable to stamp the settings (code = 0x%.8X)", stamp);
      failed = true;
    }
    log->Write(u"Dumping config after updating...");
    provider->DumpSysProperties();
    log->Write(u"Done.");
  } else {
    log->Write(u"No config modifications were performed, no dump is necessary.");
  }
  return failed ? FALSE : TRUE;
}

// Turns the section's rows into entries keyed by stored to-do ID, compares them with the positions
// stored for this view, and hands the list on for saving. Stored positions of items the section
// doesn't mention are left alone. A missing section or column is a success with nothing to do; a
// failed read from the store returns FALSE.
BOOL CDBUpdater::DoUpdateTodoViewIndexes(CTextFile* file, CSyncDataProvider* provider, LPCTSTR section,
                                         LONG viewID) {
  CLog* log = GetLog();
  std::unique_ptr<CCsvDataset> dataset(GetDataset(file, section));
  if (!dataset) {
    log->Write(u"There is not [%s] section in CSV", section);
    return TRUE;
  }
  // GetCSVCTodoViewIndexes: the section's entries, one per known item.
  std::vector<std::unique_ptr<CTodoViewIndexItem>> entries;
  int uidColumn = dataset->GetColumnIndex(u"UID");
  int indexColumn = dataset->GetColumnIndex(u"ItemIndex");
  if (uidColumn < 0 || indexColumn < 0) {
    log->Error(u"One of required fields is missing in the [%s] section.", section);
  } else if (dataset->ReadRecord()) {
    // The stored UIDs are read only for a section with rows.
    CUIDMap map;
    // The UIDs come from the store at this point, so an item can receive a position only if it has
    // already been saved.
    HRESULT hr = provider->GetTodoItemUIDs(&map);
    if (FAILED(hr)) {
      log->Error(u"Error reading to-do UIDs from the database, hr = 0x%.8x", hr);
      return FALSE;
    }
    UIDIndex todos;
    todos.Fill(map);
    std::unordered_set<LONG> seen;
    LONG temporaryID = 0;
    // The condition above has already read the first row, hence the test at the end. A "continue"
    // in the body jumps to that test and so moves on to the next row.
    do {
      LPCTSTR uid = dataset->GetStringAt(uidColumn);
      if (uid == nullptr || uid[0] == 0) {
        log->Error(u"Missing to-do item UID.");
        continue;
      }
      if (!AcceptUID(uid, u"view index")) continue;
      LONG id = todos.GetID(uid);
      if (id == 0) {
        log->Write(u"The to-do item %s does not exists in the database.", uid);
        continue;
      }
      // Duplicates are detected by ID, so the same UID in another letter case is caught too. The
      // first row wins here, whereas in [Config] the last one does.
      if (!seen.insert(id).second) {
        log->Write(u"The to-do item %s has already been read once from the CSV.", uid);
        continue;
      }
      // Copies of an entry lose its dirty mark: the list holds pointers.
      auto entry = std::make_unique<CTodoViewIndexItem>();
      // New entries count down from -1, so they can't collide with stored IDs, and a negative ID
      // marks an entry that has no stored row yet.
      entry->SetID(--temporaryID);
      entry->SetTodoItemID(id);
      entry->SetItemIndex(dataset->GetIntAt(indexColumn, 0));
      entry->SetViewID(viewID);
      entry->SetDirty(TRUE);
      entries.push_back(std::move(entry));
    } while (dataset->ReadRecord());
  }
  log->Write(u"%i to-do view indexes read.", static_cast<int>(entries.size()));
  if (entries.empty()) return TRUE;

  CTodoViewIndexItems stored;
  HRESULT hr = provider->GetViewIndexes(viewID, &stored);
  if (FAILED(hr)) {
    log->Error(u"Error reading view from the db 0x%.8x, `%s`", hr, provider->GetLastErrorText().Text());
    return FALSE;
  }
  // PrepareCSVTodoViewIndexesForUpdate.
  std::unordered_map<LONG, const CTodoViewIndexItem*> byItem;
  // The map holds borrowed pointers into the stored list, which is declared first and therefore
  // outlives it. Should an item occur twice, emplace keeps the first entry.
  for (int i = 0; i < stored.GetCount(); ++i) {
    const CTodoViewIndexItem* entry = stored.GetAt(i);
    if (entry != nullptr) byItem.emplace(entry->GetTodoItemID(), entry);
  }
  int dirty = 0;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    CTodoViewIndexItem* it = e->get();
    auto found = byItem.find(it->GetTodoItemID());
    if (found == byItem.end()) {
      log->Write(u"The view index is to be added to the DB.");
    } else {
      // Taking over the stored ID turns the save into an update: an entry numbered -3 whose item
      // has the stored row 17 becomes 17. An unmatched entry keeps its negative ID and is added.
      it->SetID(found->second->GetID());
      if (it->GetItemIndex() == found->second->GetItemIndex()) {
        log->Write(u"The view item index was not modified, remove it from the update list.");
        // The entry stays in the list; clearing the mark is what makes the save loop pass over it.
        it->SetDirty(FALSE);
      } else {
        log->Write(u"The view item index data had been modified.");
        log->Write(u"To-do view indexes for view ID %i differ!\tCSV\tDB", viewID);
        log->Write(u"Item index:\t%i\t%i", it->GetItemIndex(), found->second->GetItemIndex());
      }
    }
    if (it->IsDirty()) ++dirty;
  }
  log->Write(u"%i view indexes to be updated.", dirty);
  return UpdateTodoViewIndexes(&entries, provider);
}

// Saves the marked entries one by one and goes on after a failure, unlike the settings writers, so
// one bad entry doesn't hold back the others. FALSE reports that at least one was not saved.
BOOL CDBUpdater::UpdateTodoViewIndexes(std::vector<std::unique_ptr<CTodoViewIndexItem>>* items,
                                       CSyncDataProvider* provider) {
  CLog* log = GetLog();
  bool failed = false;
  for (auto& item : *items) {
    CTodoViewIndexItem& entry = *item;
    if (!entry.IsDirty()) continue;
    log->Write(u"%s TodoItemID: %i, index: %i", entry.GetID() < 0 ? u"Adding" : u"Updating", entry.GetTodoItemID(),
               entry.GetItemIndex());
    // Asked for only once a marked entry is found, so an unchanged order takes no version here. If
    // it fails, the entry is not saved and the error branch below reports it.
    HRESULT hr = TakeRunVersion(provider);
    if (SUCCEEDED(hr)) {
      entry.SetVer(m_nRunVersion);
      hr = provider->SaveViewIndex(&entry);
    }
    if (SUCCEEDED(hr)) {
      ++m_counters[kViewIndexes];
    } else {
      log->Error(u"Unable to save the todo view index (code = 0x%.8X)", hr);
      failed = true;
    }
  }
  return failed ? FALSE : TRUE;
}
