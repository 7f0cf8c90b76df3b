// What the whole-tree loads of the stores share: the child rows of a file
// (context links, reminders, colour codings, predecessor links) grouped by
// owning to-do item, and the hierarchy built from the items that have a
// parent. Both take time linear in the rows.
//
// Thread rules: as the store's.
#pragma once

#include "model/TodoItem.h"
#include "model/TodoTree.h"

#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

// A working list (ordered by owning item) cut into one list per item, so that
// handing an item its rows does not walk the rows of every other item; the
// rows one item takes are the ones the walk over the whole list would give it.
template <class Record>
class RowsOfItems {
 public:
  explicit RowsOfItems(std::list<Record*>* rows) {
    while (!rows->empty()) {
      Record* row = rows->front();
      LONG id = row != nullptr ? row->GetTodoItemID() : 0;
      auto [group, added] = m_groups.try_emplace(id);
      if (added) m_order.push_back(id);
      group->second.splice(group->second.end(), *rows, rows->begin());
    }
  }
  ~RowsOfItems() {
    for (auto& [id, group] : m_groups) {
      for (Record* record : group) delete record;
    }
  }
  RowsOfItems(const RowsOfItems&) = delete;
  RowsOfItems& operator=(const RowsOfItems&) = delete;

  // The rows of the item, or an empty list.
  std::list<Record*>& Of(LONG todoItemID) {
    auto found = m_groups.find(todoItemID);
    return found != m_groups.end() ? found->second : m_none;
  }
  // Moves the rows no item took back into `rows`, in the order they were read.
  void GiveBack(std::list<Record*>* rows) {
    for (LONG id : m_order) rows->splice(rows->end(), m_groups[id]);
  }

 private:
  std::unordered_map<LONG, std::list<Record*>> m_groups;
  std::vector<LONG> m_order;
  std::list<Record*> m_none;
};

// Hangs the items of `pending` (items with a parent, in row order, so that
// siblings keep their order) under their parents, starting from the tree's
// top level; `attached` gets the running count. Every item reachable from a
// top-level item ends in the tree; what stays in `pending` (an item in a
// cycle of parents, or under a parent that is not there) is left non-null.
inline void AttachPendingChildren(CTodoTree* tree, std::vector<CTodoItem*>& pending,
                                  const std::function<void(LONG attached)>& progress) {
  std::unordered_map<LONG, std::vector<size_t>> childrenOf;
  for (size_t i = 0; i < pending.size(); ++i) childrenOf[pending[i]->GetParentItemID()].push_back(i);
  LONG attached = 0;
  std::vector<CTodoItem*> parents;
  for (int i = 0; i < tree->GetCount(); ++i) parents.push_back(tree->GetAt(i));
  while (!parents.empty()) {
    CTodoItem* parent = parents.back();
    parents.pop_back();
    auto found = childrenOf.find(parent->GetID());
    if (found == childrenOf.end()) continue;
    for (size_t index : found->second) {
      CTodoItem* child = pending[index];
      if (child == nullptr) continue;
      pending[index] = nullptr;
      child->SetParent(parent);
      parent->AddChild(std::unique_ptr<CTodoItem>(child));
      parents.push_back(child);
      progress(++attached);
    }
  }
}
