// CSQLiteDataProvider: the two operations on a whole to-do tree. They are the
// list operations LoadTodoItems and InsertTodoItemList plus the tree's own
// list of top-level tasks.
#include "storage/SQLiteDataProvider.h"

#if __has_include("model/TodoTree.h")
#include "model/TodoTree.h"

HRESULT CSQLiteDataProvider::GetTodoItemList(CTodoTree* tree) {
  tree->RemoveAll();
  CTodoItemList topLevel;
  HRESULT hr = LoadTodoItems(&topLevel);
  for (CTodoItem* item : topLevel) tree->Add(item);
  return hr;
}

HRESULT CSQLiteDataProvider::InsertTodoItems(CTodoTree* tree) {
  CTodoItemList topLevel;
  for (int i = 0; i < tree->GetCount(); ++i) topLevel.push_back(tree->GetAt(i));
  return InsertTodoItemList(topLevel, tree->GetItemCount(nullptr));
}

#else
#include "storage/MainLog.h"

// Built before the to-do tree exists in this program: the tree operations
// answer "not implemented"; LoadTodoItems and InsertTodoItemList do the work.
HRESULT CSQLiteDataProvider::GetTodoItemList(CTodoTree*) {
  GetLog()->Error(u"CSQLiteDataProvider::GetTodoItemList(): no to-do tree in this build");
  return E_NOTIMPL;
}

HRESULT CSQLiteDataProvider::InsertTodoItems(CTodoTree*) {
  GetLog()->Error(u"CSQLiteDataProvider::InsertTodoItems(): no to-do tree in this build");
  return E_NOTIMPL;
}

#endif
