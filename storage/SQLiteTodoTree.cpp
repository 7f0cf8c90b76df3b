// CSQLiteDataProvider: the two operations on a whole to-do tree. They are the
// list operations LoadTodoItems and InsertTodoItemList plus the tree's own
// list of top-level tasks.
#include "model/RecordArena.h"
#include "model/TodoTree.h"
#include "storage/SQLiteDataProvider.h"

HRESULT CSQLiteDataProvider::GetTodoItemList(CTodoTree* tree) {
  tree->RemoveAll();
  CTodoItemList topLevel;
  // The tasks, their links and texts in large blocks that go when the tree goes.
  CRecordArena arena;
  HRESULT hr = LoadTodoItems(&topLevel);
  for (CTodoItem* item : topLevel) tree->Add(item);
  return hr;
}

HRESULT CSQLiteDataProvider::InsertTodoItems(CTodoTree* tree) {
  CTodoItemList topLevel;
  for (int i = 0; i < tree->GetCount(); ++i) topLevel.push_back(tree->GetAt(i));
  return InsertTodoItemList(topLevel, tree->GetItemCount(nullptr));
}
