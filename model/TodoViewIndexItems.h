// CTodoViewIndexItems: the entries of one manually ordered view, as copies,
// kept in ascending ItemIndex order by Sort. ItemIndex values are spaced 500
// apart; MakeRoomAfter and MoveItemsAfter renumber and save entries through
// the store, all of them or, after a failure, none.
// Thread rules: not locked; one thread at a time.
#pragma once

#include "model/IntList.h"
#include "model/ModelStore.h"
#include "model/TodoViewIndexItem.h"

#include <list>
#include <vector>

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

  // The entries a renumbering changed, as they were before it (in the order
  // it changed them), for PutBack.
  using Former = std::vector<CTodoViewIndexItem>;

  // Frees the ItemIndex half-way above the lower of anchor and second, into
  // *index; the entries at or above it move up by 1000 and are saved, with
  // one new stamp. `former` (may be null) receives them as they were, for a
  // caller whose own change fails after this. A failed store call is the
  // result: the entries moved so far are then as they were, here and in
  // the file, and *index is not set.
  [[nodiscard]] HRESULT MakeRoomAfter(IModelStore* store, CTodoViewIndexItem* anchor, CTodoViewIndexItem* second,
                                      LONG* index, Former* former = nullptr);
  // Places the listed tasks right after the anchor task, in list order,
  // pushing the entries that follow it; one new stamp. `former` as above.
  // A failed store call is the result, with every entry as it was, here
  // and in the file.
  [[nodiscard]] HRESULT MoveItemsAfter(IModelStore* store, const CIntList& todoItemIds, LONG anchorTodoItemId,
                                       Former* former = nullptr);
  // Gives the entries their ItemIndex and stamp as in `former`, the last
  // change first; with a store, their rows too (a failed save is logged).
  // A caller that rolls its transaction back passes no store.
  void PutBack(IModelStore* store, const Former& former);

 private:
  // Gives one entry the index and stamp and saves it; kept in `former` as
  // it was, or left as it was when the save fails.
  static HRESULT Place(IModelStore* store, CTodoViewIndexItem* entry, LONG index, LONGLONG version, Former* former);

  std::list<CTodoViewIndexItem> m_items;
};
