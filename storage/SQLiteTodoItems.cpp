// CSQLiteDataProvider: to-do items (pending the to-do item record).
#include "storage/SQLiteDataProvider.h"

HRESULT CSQLiteDataProvider::GetRootTodoItems(CTodoItemList*) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::GetTodoItemList(CTodoTree*) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::SaveTodoItem(CTodoItem*, BOOL) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::InsertTodoItems(CTodoTree*) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::SaveTodoItemPlace(CTodoItemPlace*) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::SaveTodoPredecessor(CTodoLink*) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::SaveIsExpanded(LONG, BOOL) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::FindTodoItemByCaption(LPCTSTR, LONG, CTodoItem*, BOOL) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::GetTodoItem(LONG, CTodoItem*, BOOL, BOOL, BOOL, BOOL) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::GetMaxItemIndex(LONG, LONG*) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::LoadTodoItems(CTodoItemList*) { return E_NOTIMPL; }
HRESULT CSQLiteDataProvider::InsertTodoItemList(const CTodoItemList&, LONG) { return E_NOTIMPL; }
