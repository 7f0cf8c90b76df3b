// CStubDataProvider<Base>: the store slots of a data provider that a test
// fake does not play, answering E_NOTIMPL (transactions succeed and do
// nothing), so that each fake spells out only what it stands in for. Base is
// CDataProvider or one of its derived interfaces.
#pragma once

#include "storage/DataProvider.h"

// A fake derives from this and overrides the slots its test needs; a call to one of the others
// comes back as a failure code, so a caller that checks the HRESULT takes its error path. Each
// slot is marked `override`, so a signature changed in Base stops the build here instead of
// leaving a stub that nothing calls. A slot that Base declares pure and this class lacks keeps the
// fake abstract until the fake defines it.
template <class Base>
class CStubDataProvider : public Base {
 public:
  // A BOOL, not an HRESULT: E_NOTIMPL is nonzero and would read as TRUE here.
  BOOL IsValidFile(LPCTSTR) override { return FALSE; }
  HRESULT CreateDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
  HRESULT CopyDatabase(LPCTSTR, LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
  // Success lets code that brackets its writes in a transaction get as far as the writes. Nothing
  // is recorded, so a fake that stores what it is given still holds it after RollbackTransaction,
  // unless it overrides these slots too.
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
  // As in the other stubs with an out parameter, the target is not written: a caller that set its
  // LONG to 0 still finds 0 and has only the HRESULT to tell that no answer came.
  HRESULT GetMaxItemIndex(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT GetPlaceList(CPlaceItems*) override { return E_NOTIMPL; }
  HRESULT SavePlace(CPlaceItem*) override { return E_NOTIMPL; }
  HRESULT SavePlaceRelation(CPlaceRelationItem*) override { return E_NOTIMPL; }
  HRESULT GetFlagList(CFlagItems*, BOOL) override { return E_NOTIMPL; }
  HRESULT SaveFlag(CFlagItem*) override { return E_NOTIMPL; }
  HRESULT GetBookmarkList(CBookmarkList*) override { return E_NOTIMPL; }
  HRESULT SaveBookmark(CBookmarkItem*) override { return E_NOTIMPL; }
  HRESULT ReadViewIndexes(LONG, CTodoViewIndexItems*) override { return E_NOTIMPL; }
  HRESULT FindNewestStamp(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT SaveViewIndex(CTodoViewIndexItem*) override { return E_NOTIMPL; }
  HRESULT PurgeViewIndexes() override { return E_NOTIMPL; }
  HRESULT GetNote(LONG, CNoteItem*) override { return E_NOTIMPL; }
  HRESULT SaveNote(CNoteItem*) override { return E_NOTIMPL; }
  HRESULT InsertNote(CNoteItemList*) override { return E_NOTIMPL; }
  HRESULT GetReminder(LONG, CReminderItem*) override { return E_NOTIMPL; }
  HRESULT SaveReminder(CReminderItem*) override { return E_NOTIMPL; }
  HRESULT GetColorCoding(LONG, CColorCodingItem*) override { return E_NOTIMPL; }
  HRESULT SaveColorCoding(CColorCodingItem*) override { return E_NOTIMPL; }
  HRESULT GetDeletedItem(LPCTSTR, CDeletedItem*) override { return E_NOTIMPL; }
  // Succeeds like the transactions, so a start-up that registers first can go on.
  HRESULT RegisterEngineComponents() override { return S_OK; }
  HRESULT Backup() override { return E_NOTIMPL; }
  HRESULT Restore() override { return E_NOTIMPL; }
  HRESULT GetInetSyncList(CInetSyncItems*) override { return E_NOTIMPL; }
  HRESULT SaveInetSyncItem(CInetSyncItem*) override { return E_NOTIMPL; }
};
