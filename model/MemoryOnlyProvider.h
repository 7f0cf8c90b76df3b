// CMemoryOnlyProvider: stands in for the open file's provider while memory
// is put back to what the file holds after the file rolled a transaction
// back (an undo or redo step whose commit, or one of whose writes, the file
// refused). The undo actions then run the other way through it exactly as
// they would through the file, and so bring the tree, the contexts and the
// manual order back, but nothing reaches the file, which already stands
// where memory is going.
//
// Every write is taken and kept nowhere. A record that comes back in memory
// must be in the file: a task or context takes the version stamp the file
// holds for it (a task also its UID and creation date, which reading its
// undo record fills in when it has none), an entry of a manual order its
// place and stamp, a link (to a context, a predecessor, an including
// context) without an ID takes the file's, and a record the file does not
// hold is refused (E_FAIL), as memory would then hold what the file does
// not. Reads go to the file, none of them one that writes (a manual order
// is read without purging it); whatever would open, close, copy or
// otherwise change the file is refused (E_NOTIMPL).
//
// Thread rules: the user-interface thread, for the length of one put-back.
#pragma once

#include "storage/DataProvider.h"

#include <functional>

class CDataItem;

class CMemoryOnlyProvider : public CDataProvider {
 public:
  explicit CMemoryOnlyProvider(CDataProvider& file);

  LPCTSTR GetProviderName() override { return m_file.GetProviderName(); }
  BOOL IsValidFile(LPCTSTR) override { return FALSE; }
  HRESULT CreateDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
  BOOL IsOpen() override { return m_file.IsOpen(); }
  HRESULT Close() override { return E_NOTIMPL; }
  HRESULT Open(LPCTSTR, LPCTSTR, LPCTSTR, LONG, BOOL) override { return E_NOTIMPL; }
  HRESULT OpenWithoutCheck(LPCTSTR, LPCTSTR, LPCTSTR, LONG, BOOL) override { return E_NOTIMPL; }
  HRESULT CopyDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
  HRESULT Reopen(BOOL) override { return E_NOTIMPL; }
  HRESULT BeginTransaction() override { return S_OK; }
  HRESULT RollbackTransaction() override { return S_OK; }
  HRESULT CommitTransaction() override { return S_OK; }

  HRESULT GetRootTodoItems(CTodoItemList* list) override { return m_file.GetRootTodoItems(list); }
  HRESULT GetTodoItemList(CTodoTree* tree) override { return m_file.GetTodoItemList(tree); }
  HRESULT SaveTodoItem(CTodoItem* item, BOOL bAddToDeleted) override;
  HRESULT InsertTodoItems(CTodoTree*) override { return E_NOTIMPL; }
  HRESULT SaveTodoItemPlace(CTodoItemPlace* place) override;
  HRESULT SaveTodoPredecessor(CTodoLink* link) override;
  HRESULT SaveIsExpanded(LONG, BOOL) override { return S_OK; }
  HRESULT FindTodoItemByCaption(LPCTSTR caption, LONG parentID, CTodoItem* item, BOOL bWithPlaces) override {
    return m_file.FindTodoItemByCaption(caption, parentID, item, bWithPlaces);
  }
  HRESULT GetTodoItem(LONG id, CTodoItem* item, BOOL bPlaces, BOOL bReminders, BOOL bPredecessors,
                      BOOL bColorCodings) override {
    return m_file.GetTodoItem(id, item, bPlaces, bReminders, bPredecessors, bColorCodings);
  }
  HRESULT GetMaxItemIndex(LONG parentID, LONG* index) override { return m_file.GetMaxItemIndex(parentID, index); }
  HRESULT GetPlaceList(CPlaceItems* places) override { return m_file.GetPlaceList(places); }
  HRESULT SavePlace(CPlaceItem* place) override;
  HRESULT SavePlaceRelation(CPlaceRelationItem* relation) override;
  HRESULT GetFlagList(CFlagItems* flags, BOOL bAllColumns) override { return m_file.GetFlagList(flags, bAllColumns); }
  HRESULT SaveFlag(CFlagItem* flag) override;
  HRESULT GetBookmarkList(CBookmarkList* bookmarks) override { return m_file.GetBookmarkList(bookmarks); }
  HRESULT SaveBookmark(CBookmarkItem* bookmark) override;
  HRESULT ReadViewIndexes(LONG viewID, CTodoViewIndexItems* items) override {
    return m_file.ReadViewIndexes(viewID, items);
  }
  HRESULT SaveViewIndex(CTodoViewIndexItem* entry) override;
  HRESULT PurgeViewIndexes() override { return S_OK; }
  HRESULT GetNote(LONG noteID, CNoteItem* note) override { return m_file.GetNote(noteID, note); }
  HRESULT SaveNote(CNoteItem* note) override;
  HRESULT InsertNote(CNoteItemList*) override { return E_NOTIMPL; }
  HRESULT GetReminder(LONG reminderID, CReminderItem* reminder) override {
    return m_file.GetReminder(reminderID, reminder);
  }
  HRESULT SaveReminder(CReminderItem* reminder) override;
  HRESULT GetColorCoding(LONG colorCodingID, CColorCodingItem* colorCoding) override {
    return m_file.GetColorCoding(colorCodingID, colorCoding);
  }
  HRESULT SaveColorCoding(CColorCodingItem* colorCoding) override;
  HRESULT GetSysProperty(LPCTSTR name, BSTR* value) override { return m_file.GetSysProperty(name, value); }
  HRESULT SetSysProperty(LPCTSTR name, BSTR value) override;
  HRESULT DumpSysProperties() override { return S_FALSE; }
  HRESULT GetDeletedItem(LPCTSTR uid, CDeletedItem* item) override { return m_file.GetDeletedItem(uid, item); }
  HRESULT SaveDeletedItem(BSTR uid, SHORT objectType, DATE deleteDate, LONGLONG version) override;
  HRESULT RemoveDeletedItem(BSTR uid) override;
  HRESULT PurgeDeletedItems(DATE) override { return S_OK; }
  HRESULT RegisterEngineComponents() override { return S_OK; }
  BSTR GetEngineVersionInfo() override { return m_file.GetEngineVersionInfo(); }
  HRESULT InitCounters() override { return S_OK; }
  HRESULT FindNewestStamp(LONGLONG* newest) override { return m_file.FindNewestStamp(newest); }
  HRESULT Backup() override { return E_NOTIMPL; }
  HRESULT Restore() override { return E_NOTIMPL; }
  HRESULT GetInetSyncList(CInetSyncItems* items) override { return m_file.GetInetSyncList(items); }
  HRESULT SaveInetSyncItem(CInetSyncItem*) override { return S_OK; }
  void* GetConnection() override { return nullptr; }

 private:
  // A link of the task `taskId` to a context (`place`) or a predecessor
  // that memory keeps without an ID takes the one of the file's row, which
  // `find` finds among the task's as the file has it.
  HRESULT AdoptLinkID(CDataItem* link, LONG taskId, BOOL place,
                      const std::function<const CDataItem*(const CTodoItem&)>& find);

  CDataProvider& m_file;
};
