// CMemoryDataProvider: a data provider whose property table is a map in
// memory, for tests of the provider base and of the per-file settings. Only
// the property primitives, open/close and the counters do anything; the
// record operations answer E_NOTIMPL.
//
// Switches make the property table unreadable (reads fail) or unwritable,
// and every read and write is counted or recorded.
#pragma once

#include "storage/DataProvider.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class CMemoryDataProvider : public CDataProvider {
 public:
  CMemoryDataProvider() = default;
  ~CMemoryDataProvider() override = default;

  // The property table; an absent key has no row.
  std::map<std::u16string, std::u16string> rows;
  bool failReads = false;   // GetSysProperty fails with E_FAIL
  bool failWrites = false;  // SetSysProperty fails with E_FAIL (and writes nothing)
  int reads = 0;            // GetSysProperty calls
  int dumps = 0;            // DumpSysProperties calls
  std::vector<std::u16string> writtenKeys;  // SetSysProperty calls, in order

  void SetRow(const std::u16string& key, const std::u16string& value) { rows[key] = value; }
  std::optional<std::u16string> Row(const std::u16string& key) const;

  // The open arguments are kept as a store does on a successful open.
  using CDataProvider::StoreOpenArguments;

  LPCTSTR GetProviderName() override { return u"memory"; }
  BOOL IsValidFile(LPCTSTR) override { return FALSE; }
  HRESULT CreateDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
  BOOL IsOpen() override { return m_bOpen; }
  HRESULT Close() override;
  HRESULT Open(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions, BOOL bCheckStructure) override;
  HRESULT OpenWithoutCheck(LPCTSTR path, LPCTSTR login, LPCTSTR password, LONG openOptions,
                           BOOL bInitCounters) override;
  HRESULT CopyDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
  HRESULT Reopen(BOOL) override { return m_bOpen ? S_OK : S_FALSE; }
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
  HRESULT DumpSysProperties() override;
  HRESULT GetDeletedItem(LPCTSTR, CDeletedItem*) override { return E_NOTIMPL; }
  HRESULT SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) override;
  HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE) override { return E_NOTIMPL; }
  HRESULT RegisterEngineComponents() override { return S_OK; }
  BSTR GetEngineVersionInfo() override;
  HRESULT InitCounters() override;
  HRESULT Backup() override { return E_NOTIMPL; }
  HRESULT Restore() override { return E_NOTIMPL; }
  HRESULT GetInetSyncList(CInetSyncItems*) override { return E_NOTIMPL; }
  HRESULT SaveInetSyncItem(CInetSyncItem*) override { return E_NOTIMPL; }
  void* GetConnection() override { return m_bOpen ? this : nullptr; }

 private:
  BOOL m_bOpen = FALSE;
};
