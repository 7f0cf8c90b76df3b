// CScriptedSyncProvider: a sync provider without an engine, for tests of the
// shared [Config] writer, the factories and the difference extractor. Its
// property table is a map; the export slots write small fixed sections, raise
// the max version to `highestVer`, and fail on demand; every call is recorded.
#pragma once

#include "exchange/SyncDataProvider.h"

#include <map>
#include <string>
#include <vector>

class CScriptedSyncProvider : public CSyncDataProvider {
 public:
  CScriptedSyncProvider() = default;
  ~CScriptedSyncProvider() override = default;

  std::map<std::u16string, std::u16string> rows;  // the property table
  std::vector<std::u16string> calls;              // slot and purge calls, in order
  std::map<std::u16string, HRESULT> failures;     // slot name -> its result
  LONGLONG highestVer = 0;                        // the slots raise the max version to it
  LONG missingUIDs = 0;                           // slot 3 reports it
  HRESULT purgeResult = S_OK;
  DATE purgeCutOff = 0;
  BOOL openResultFails = FALSE;
  bool throwInPlaces = false;

  LPCTSTR GetProviderName() override { return providerName.c_str(); }
  std::u16string providerName = u"scripted";

  // --- CDataProvider ---
  BOOL IsValidFile(LPCTSTR) override { return FALSE; }
  HRESULT CreateDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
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
  HRESULT CopyDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
  HRESULT Reopen(BOOL) override { return S_OK; }
  HRESULT BeginTransaction() override { return S_OK; }
  HRESULT RollbackTransaction() override { return S_OK; }
  HRESULT CommitTransaction() override { return S_OK; }
  HRESULT GetRootTodoItems(CTodoItemList*) override { return E_NOTIMPL; }
  HRESULT GetTodoItemList(CTodoTree*) override { return E_NOTIMPL; }
  HRESULT SaveTodoItem(CTodoItem*, BOOL) override { return E_NOTIMPL; }
  HRESULT InsertTodoItems(CTodoTree*) override { return E_NOTIMPL; }
  HRESULT SaveTodoItemPlace(CTodoItemPlace*) override { return E_NOTIMPL; }
  HRESULT SaveTodoPredecessor(CTodoLink*) override { return E_NOTIMPL; }
  HRESULT SaveIsExpanded(LONG, BOOL) override { return E_NOTIMPL; }
  HRESULT FindTodoItemByCaption(LPCTSTR, LONG, CTodoItem*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetTodoItem(LONG, CTodoItem*, BOOL, BOOL, BOOL, BOOL) override { return E_NOTIMPL; }
  HRESULT GetMaxItemIndex(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT GetPlaceList(CPlaceItems*) override { return E_NOTIMPL; }
  HRESULT SavePlace(CPlaceItem*) override { return E_NOTIMPL; }
  HRESULT SavePlaceRelation(CPlaceRelationItem*) override { return E_NOTIMPL; }
  HRESULT GetFlagList(CFlagItems*, BOOL) override { return E_NOTIMPL; }
  HRESULT SaveFlag(CFlagItem*) override { return E_NOTIMPL; }
  HRESULT GetBookmarkList(CBookmarkList*) override { return E_NOTIMPL; }
  HRESULT SaveBookmark(CBookmarkItem*) override { return E_NOTIMPL; }
  HRESULT GetViewIndexes(LONG, CTodoViewIndexItems*) override { return E_NOTIMPL; }
  HRESULT SaveViewIndex(CTodoViewIndexItem*) override { return E_NOTIMPL; }
  HRESULT PurgeViewIndexes() override { return E_NOTIMPL; }
  HRESULT GetNote(LONG, CNoteItem*) override { return E_NOTIMPL; }
  HRESULT SaveNote(CNoteItem*) override { return E_NOTIMPL; }
  HRESULT InsertNote(CNoteItemList*) override { return E_NOTIMPL; }
  HRESULT GetReminder(LONG, CReminderItem*) override { return E_NOTIMPL; }
  HRESULT SaveReminder(CReminderItem*) override { return E_NOTIMPL; }
  HRESULT GetColorCoding(LONG, CColorCodingItem*) override { return E_NOTIMPL; }
  HRESULT SaveColorCoding(CColorCodingItem*) override { return E_NOTIMPL; }
  HRESULT GetSysProperty(LPCTSTR name, BSTR* value) override;
  HRESULT SetSysProperty(LPCTSTR name, BSTR value) override;
  HRESULT DumpSysProperties() override { return S_OK; }
  HRESULT GetDeletedItem(LPCTSTR, CDeletedItem*) override { return E_NOTIMPL; }
  HRESULT SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) override;
  HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE date) override;
  HRESULT RegisterEngineComponents() override { return S_OK; }
  BSTR GetEngineVersionInfo() override;
  HRESULT InitCounters() override {
    LoadNextVersion();
    return S_OK;
  }
  HRESULT Backup() override { return E_NOTIMPL; }
  HRESULT Restore() override { return E_NOTIMPL; }
  HRESULT GetInetSyncList(CInetSyncItems*) override { return E_NOTIMPL; }
  HRESULT SaveInetSyncItem(CInetSyncItem*) override { return E_NOTIMPL; }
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
