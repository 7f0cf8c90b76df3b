// CTodoViewIndexItems: the entries of one manually ordered view, as copies,
// kept in ascending ItemIndex order by Sort. ItemIndex values are spaced 500
// apart; MakeRoomAfter and MoveItemsAfter renumber and save entries through
// the store.
// Thread rules: not locked; one thread at a time.
#pragma once

#include "model/IntList.h"
#include "model/ModelStore.h"
#include "model/TodoViewIndexItem.h"

#include <list>

class CTodoViewIndexItems {
 public:
  using POSITION = std::list<CTodoViewIndexItem>::iterator;

  void Add(const CTodoViewIndexItem& entry) { m_items.push_back(entry); }
  void RemoveAt(POSITION node) { m_items.erase(node); }
  void RemoveAll() { m_items.clear(); }
  CTodoViewIndexItem* GetAt(int position);  // null outside
  int GetCount() const { return static_cast<int>(m_items.size()); }

  // The entry of a task and the number of entries before it; null (position
  // 0) when there is none or the ID is 0.
  CTodoViewIndexItem* Find(LONG todoItemId, int* position = nullptr, POSITION* node = nullptr);
  LONG GetMaxItemIndex() const;  // 0 for an empty list or when all are negative
  void Sort();  // stable, ItemIndex ascending
  // -1, 0 or 1 by the two tasks' ItemIndex; a task without an entry comes last.
  int Compare(LONG todoItemIdA, LONG todoItemIdB);

  // Frees the ItemIndex half-way above the lower of anchor and second and
  // returns it; the entries at or above it move up by 1000 and are saved.
  // The walk stops at the first failing store call.
  LONG MakeRoomAfter(IModelStore* store, CTodoViewIndexItem* anchor, CTodoViewIndexItem* second = nullptr);
  // Places the listed tasks right after the anchor task, in list order.
  // Returns the first failing store call's result, else S_OK.
  HRESULT MoveItemsAfter(IModelStore* store, const CIntList& todoItemIds, LONG anchorTodoItemId);

 private:
  std::list<CTodoViewIndexItem> m_items;
};
