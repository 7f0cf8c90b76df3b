/*
 * Answers the provider interface from in-memory maps, so a test decides beforehand what each read,
 * write or export returns. Properties live in `rows`, with `unreadable` and `failures` consulted
 * for the result. The export methods set their counters and go through Section, which records the
 * call and then fails or writes placeholder rows. The config export instead runs the base class
 * writer, which reads its settings back through GetSysProperty.
 */
#include "tests/exchange/ScriptedSyncProvider.h"

#include "exchange/DatasetWriter.h"
#include "platform/base/Bstr.h"

#include <stdexcept>

// Frees the string already in `*value`, so the caller must pass null or a BSTR it owns. Past the
// pointer check a new string comes back even on failure: empty with S_FALSE for an unknown name,
// empty with E_FAIL for an unreadable one.
HRESULT CScriptedSyncProvider::GetSysProperty(LPCTSTR name, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  SysFreeString(*value);
  const std::u16string key = name != nullptr ? name : u"";
  auto it = rows.find(key);
  *value = SysAllocString(it != rows.end() && unreadable.count(key) == 0 ? it->second.c_str() : u"");
  if (unreadable.count(key) != 0) return E_FAIL;
  return it != rows.end() ? S_OK : S_FALSE;
}

HRESULT CScriptedSyncProvider::SetSysProperty(LPCTSTR name, BSTR value) {
  std::u16string text = value != nullptr ? value : u"";
  // The argument is consumed on the failure path too, so its text has to be copied before this.
  SysFreeString(value);
  if (auto failure = failures.find(name); failure != failures.end()) return failure->second;
  rows[name] = text;
  return S_OK;
}

HRESULT CScriptedSyncProvider::SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) {
  SysFreeString(uid);
  return E_NOTIMPL;
}

HRESULT CScriptedSyncProvider::RemoveDeletedItem(BSTR uid) {
  SysFreeString(uid);
  return E_NOTIMPL;
}

HRESULT CScriptedSyncProvider::PurgeDeletedItems(DATE date) {
  calls.push_back(u"purge");
  purgeCutOff = date;
  return purgeResult;
}

BSTR CScriptedSyncProvider::GetEngineVersionInfo() { return SysAllocString(u"scripted"); }

HRESULT CScriptedSyncProvider::Section(const char16_t* slot, CTextFile* file, const char16_t* section,
                                       int rowCount, LONGLONG* pMaxVersion) {
  calls.push_back(slot);
  auto failure = failures.find(slot);
  // Checked before the writer exists, so a failing slot leaves the file untouched although the
  // call is already recorded.
  if (failure != failures.end()) {
    SetLastErrorText(0, u"scripted failure");
    return failure->second;
  }
  CDatasetWriter writer(file);
  writer.WriteLine(section);
  writer.WriteLine(u"UID");
  for (int i = 0; i < rowCount; ++i) writer.WriteLine(u"{row}");
  if (pMaxVersion != nullptr && highestVer > *pMaxVersion) *pMaxVersion = highestVer;
  return writer.Flush();
}

HRESULT CScriptedSyncProvider::GetModifiedPlaces(CTextFile* file, LONGLONG, LONGLONG* pMaxVersion,
                                                 LONG* pMissingUIDCount) {
  // Thrown before Section runs, so `calls` gets no "places" entry.
  if (throwInPlaces) throw std::runtime_error("scripted");
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = missingUIDs;
  // Set ahead of Section, so the counts stand even if the slot then fails.
  m_counters[kPlaces] = 2;
  m_counters[kDeletedPlaces] = 1;
  m_counters[kPlaceRelations] = 0;
  return Section(u"places", file, u"[Places]", 2, pMaxVersion);
}

HRESULT CScriptedSyncProvider::GetModifiedFlags(CTextFile* file, LONGLONG, LONGLONG* pMaxVersion,
                                                LONG* pMissingUIDCount) {
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = 0;
  m_counters[kFlags] = 1;
  m_counters[kDeletedFlags] = 0;
  return Section(u"flags", file, u"[Flags]", 1, pMaxVersion);
}

HRESULT CScriptedSyncProvider::GetModifiedTodoItems(CTextFile* file, LONGLONG, LONGLONG* pMaxVersion,
                                                    LONG* pMissingUIDCount) {
  if (pMissingUIDCount != nullptr) *pMissingUIDCount = 0;
  m_counters[kTodoItems] = 3;
  m_counters[kDeletedTodoItems] = 0;
  m_counters[kTodoItemPlaces] = 0;
  m_counters[kTodoDependencies] = 0;
  return Section(u"todo", file, u"[TodoItems]", 3, pMaxVersion);
}

HRESULT CScriptedSyncProvider::GetModifiedConfig(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion) {
  calls.push_back(u"config");
  auto failure = failures.find(u"config");
  if (failure != failures.end()) return failure->second;
  return CSyncDataProvider::GetModifiedConfig(file, nVersion, pMaxVersion);
}

HRESULT CScriptedSyncProvider::GetModifiedTodoViewIndexes(CTextFile* file, LONG, LPCTSTR sectionLine, LONGLONG,
                                                          LONGLONG* pMaxVersion) {
  m_counters[kViewIndexes] = 0;
  return Section(u"starred", file, sectionLine, 0, pMaxVersion);
}

HRESULT CScriptedSyncProvider::DumpDatabase(CTextFile* file) {
  return Section(u"dump", file, u"[Places]", 1, nullptr);
}
