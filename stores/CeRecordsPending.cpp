// CCeDataProvider: the record operations of the to-do items, contexts,
// notes, reminders, colour codings, flags and view indexes are still to
// come; until then they answer "not implemented" and the stores are not
// registered with the provider factory.
#include "stores/CeDataProvider.h"

// Gives the provider's record methods bodies that return E_NOTIMPL at once. The parameters are
// unnamed and untouched: no list is filled, no output number is written and no member changes, so
// the calls may come in any order with the same result. E_NOTIMPL is a failure code, so a caller
// has to test the HRESULT before it uses anything it passed in.
HRESULT CCeDataProvider::BeginTransaction() { return E_NOTIMPL; }
HRESULT CCeDataProvider::RollbackTransaction() { return E_NOTIMPL; }
// Fails as BeginTransaction does, so a caller cannot take a save for committed.
HRESULT CCeDataProvider::CommitTransaction() { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetRootTodoItems(CTodoItemList*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetTodoItemList(CTodoTree*) { return E_NOTIMPL; }
// The item is not altered, so it has the same ID after the call as before.
HRESULT CCeDataProvider::SaveTodoItem(CTodoItem*, BOOL) { return E_NOTIMPL; }
HRESULT CCeDataProvider::InsertTodoItems(CTodoTree*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveTodoItemPlace(CTodoItemPlace*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveTodoPredecessor(CTodoLink*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveIsExpanded(LONG, BOOL) { return E_NOTIMPL; }
HRESULT CCeDataProvider::FindTodoItemByCaption(LPCTSTR, LONG, CTodoItem*, BOOL) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetTodoItem(LONG, CTodoItem*, BOOL, BOOL, BOOL, BOOL) { return E_NOTIMPL; }
// The LONG behind the pointer keeps its old value: a caller's 0 is still 0 afterwards, which does
// not mean that the list is empty.
HRESULT CCeDataProvider::GetMaxItemIndex(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetPlaceList(CPlaceItems*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SavePlace(CPlaceItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SavePlaceRelation(CPlaceRelationItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetFlagList(CFlagItems*, BOOL) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveFlag(CFlagItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetBookmarkList(CBookmarkList*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveBookmark(CBookmarkItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetViewIndexes(LONG, CTodoViewIndexItems*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveViewIndex(CTodoViewIndexItem*) { return E_NOTIMPL; }
// Deletes nothing; stored view indexes stay as they are.
HRESULT CCeDataProvider::PurgeViewIndexes() { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetNote(LONG, CNoteItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveNote(CNoteItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::InsertNote(CNoteItemList*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetReminder(LONG, CReminderItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveReminder(CReminderItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::GetColorCoding(LONG, CColorCodingItem*) { return E_NOTIMPL; }
HRESULT CCeDataProvider::SaveColorCoding(CColorCodingItem*) { return E_NOTIMPL; }
