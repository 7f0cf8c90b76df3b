// CScriptedSyncProvider: a sync provider without an engine, for tests of the
// shared [Config] writer, the factories and the difference extractor. Its
// property table is a map; the export slots write small fixed sections, raise
// the max version to `highestVer`, and fail on demand; every call is recorded.
#pragma once

#include "exchange/SyncDataProvider.h"

#include "tests/support/StubDataProvider.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CScriptedSyncProvider : public CStubDataProvider<CSyncDataProvider> {
 public:
  CScriptedSyncProvider() = default;
  ~CScriptedSyncProvider() override = default;

  std::map<std::u16string, std::u16string> rows;  // the property table
  std::vector<std::u16string> calls;              // slot and purge calls, in order
  std::map<std::u16string, HRESULT> failures;     // slot or property name -> its result
  std::set<std::u16string> unreadable;            // properties whose read fails (E_FAIL)
  LONGLONG highestVer = 0;                        // the slots raise the max version to it
  LONG missingUIDs = 0;                           // slot 3 reports it
  HRESULT purgeResult = S_OK;
  DATE purgeCutOff = 0;
  BOOL openResultFails = FALSE;
  bool throwInPlaces = false;

  LPCTSTR GetProviderName() override { return providerName.c_str(); }
  std::u16string providerName = u"scripted";

  // --- CDataProvider ---
  BOOL IsOpen() override { return m_bOpen; }
  HRESULT Close() override {
    m_bOpen = FALSE;
    return S_OK;
  }
  HRESULT Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG options, BOOL) override {
    return OpenWithoutCheck(path, login, password, options, TRUE);
  }
  HRESULT OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG options, BOOL) override {
    if (openResultFails) return E_FAIL;
    m_bOpen = TRUE;
    StoreOpenArguments(path, login, password, options);
    return S_OK;
  }
  HRESULT Reopen(BOOL) override { return S_OK; }
  HRESULT GetSysProperty(LPCTSTR name, BSTR* value) override;
  HRESULT SetSysProperty(LPCTSTR name, BSTR value) override;
  HRESULT DumpSysProperties() override { return S_OK; }
  HRESULT SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) override;
  HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE date) override;
  BSTR GetEngineVersionInfo() override;
  HRESULT InitCounters() override { return ReloadCounters(); }
  // Its rows are what the export slots write.
  HRESULT FindNewestStamp(LONGLONG* newest) override {
    *newest = highestVer;
    return S_OK;
  }
  void* GetConnection() override { return this; }

  // --- CSyncDataProvider ---
  HRESULT GetTodoItemUIDs(CUIDMap*) override { return E_NOTIMPL; }
  HRESULT GetPlaceUIDs(CUIDMap*) override { return E_NOTIMPL; }
  HRESULT GetTodoItemIDsWithReminders(CIntList*) override { return E_NOTIMPL; }
  HRESULT GetModifiedPlaces(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                            LONG* pMissingUIDCount) override;
  HRESULT GetModifiedFlags(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                           LONG* pMissingUIDCount) override;
  HRESULT GetModifiedTodoItems(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion,
                               LONG* pMissingUIDCount) override;
  HRESULT GetModifiedConfig(CTextFile* file, LONGLONG nVersion, LONGLONG* pMaxVersion) override;
  HRESULT GetModifiedTodoViewIndexes(CTextFile* file, LONG viewID, LPCTSTR sectionLine, LONGLONG nVersion,
                                     LONGLONG* pMaxVersion) override;
  HRESULT MoveChildTodoItems(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT IsTodoItemEmpty(LONG) override { return E_NOTIMPL; }
  HRESULT GetModifiedCount(LONGLONG, LONG*, LONG*, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT DumpDatabase(CTextFile* file) override;

 private:
  // Records the call, writes "[section]", a column line and `rowCount` rows
  // unless the slot is set to fail, raises the max version.
  HRESULT Section(const char16_t* slot, CTextFile* file, const char16_t* section, int rowCount,
                  LONGLONG* pMaxVersion);

  BOOL m_bOpen = FALSE;
};
