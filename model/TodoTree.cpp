// The top-level list, the two walks, lookups and in-memory updates.
#include "model/TodoTree.h"

#include "model/ModelHost.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoViewIndexItems.h"

#include <algorithm>
#include <utility>

CTodoTree::CTodoTree() { m_items.reserve(10); }

CTodoTree::~CTodoTree() { RemoveAll(); }

CTodoItem* CTodoTree::GetAt(int position) const {
  if (position < 0 || position >= GetCount()) return nullptr;
  return m_items[static_cast<size_t>(position)];
}

// Looks at top-level items only; FindItem searches the subtrees as well.
int CTodoTree::FindIndex(LONG id) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] && m_items[i]->GetID() == id) return static_cast<int>(i);
  return -1;
}

int CTodoTree::GetIndex(const CTodoItem* item) const {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void CTodoTree::Add(CTodoItem* item) { m_items.push_back(item); }

void CTodoTree::InsertAt(int position, CTodoItem* item) {
  // A position equal to the count is an append too, so nothing is lost by treating it as outside.
  if (position < 0 || position >= GetCount())
    m_items.push_back(item);
  else
    m_items.insert(m_items.begin() + position, item);
}

void CTodoTree::Remove(CTodoItem* item) {
  int index = GetIndex(item);
  if (index >= 0) m_items.erase(m_items.begin() + index);
}

void CTodoTree::RemoveByID(LONG id, BOOL deleteIt) {
  int index = FindIndex(id);
  if (index < 0) return;
  CTodoItem* item = m_items[static_cast<size_t>(index)];
  // Unlinked before the delete, so that the list at no time holds a pointer to a deleted item.
  m_items.erase(m_items.begin() + index);
  if (deleteIt) {
    // The item owns its subtree from now on.
    item->SetAutoDelete(TRUE);
    delete item;
  }
}

void CTodoTree::RemoveAll() {
  // A tree that does not own its items only forgets them here, and whoever does own them must
  // delete them.
  if (m_bAutoDelete)
    for (CTodoItem* item : m_items) delete item;
  m_items.clear();
}

// --- walks ---

DWORD CTodoTree::PreOrder(TODOTREE_VISITOR visitor, CTodoItem* item, int depth, void* context) {
  // The item is read again after the visitor returns, so a pre-order visitor must not delete it.
  // Unlinking it from its parent would also move the next sibling into its slot, which the loop
  // then steps past. Visitors that remove items belong in PostOrder.
  if (DWORD result = visitor(this, item, depth, context)) return result;
  // The visitor may unlink children, so the count is read on every step.
  for (int i = 0; i < item->GetChildCount(); ++i) {
    CTodoItem* child = item->GetChild(i);
    if (!child) continue;
    if (DWORD result = PreOrder(visitor, child, depth + 1, context)) return result;
  }
  return 0;
}

DWORD CTodoTree::PostOrder(TODOTREE_VISITOR visitor, CTodoItem* item, int depth, void* context) {
  // Last to first, so that a visitor may unlink the child it sees.
  for (int i = item->GetChildCount() - 1; i >= 0; --i) {
    // The visitor may have removed more than the child it saw, so the index can lie past the end
    // by now.
    if (i >= item->GetChildCount()) continue;
    CTodoItem* child = item->GetChild(i);
    if (!child) continue;
    if (DWORD result = PostOrder(visitor, child, depth + 1, context)) return result;
  }
  // Nothing touches the item after this call, which is what lets DeleteIfMarked delete it.
  return visitor(this, item, depth, context);
}

DWORD CTodoTree::TraversePreOrder(TODOTREE_VISITOR visitor, CTodoItem* start, void* context) {
  if (!visitor) return 0;
  if (start) return PreOrder(visitor, start, 0, context);
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (!m_items[i]) continue;
    if (DWORD result = PreOrder(visitor, m_items[i], 0, context)) return result;
  }
  return 0;
}

DWORD CTodoTree::TraversePostOrder(TODOTREE_VISITOR visitor, CTodoItem* start, void* context) {
  if (!visitor) return 0;
  if (start) return PostOrder(visitor, start, 0, context);
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (i >= GetCount()) continue;
    CTodoItem* item = m_items[static_cast<size_t>(i)];
    if (!item) continue;
    if (DWORD result = PostOrder(visitor, item, 0, context)) return result;
  }
  return 0;
}

// --- lookups and tests ---

namespace {

struct FindContext {
  LONG id;
  CTodoItem* found;
};

DWORD FindVisitor(CTodoTree*, CTodoItem* item, int, void* context) {
  auto* find = static_cast<FindContext*>(context);
  if (item->GetID() != find->id) return 0;
  find->found = item;
  // Nonzero ends the walk, so the first match in pre-order wins.
  return 1;
}

struct OpenContext {
  CTodoItem* self;
  BOOL visibleOnly;
  BOOL excludeSelf;
};

DWORD OpenDescendantVisitor(CTodoTree*, CTodoItem* item, int, void* context) {
  auto* open = static_cast<OpenContext*>(context);
  // 0 only means "go on": the walk still enters the children of an excluded, complete or hidden
  // item, and an open task below one of them is found.
  if (open->excludeSelf && item == open->self) return 0;
  if (item->GetIsComplete()) return 0;
  if (open->visibleOnly && (item->GetHideInToDo(TRUE) || item->GetHideInToDoThisTask())) return 0;
  return 1;
}

DWORD CountVisitor(CTodoTree*, CTodoItem*, int, void* context) {
  ++*static_cast<int*>(context);
  return 0;
}

DWORD PlaceUsedVisitor(CTodoTree*, CTodoItem* item, int, void* context) {
  return item->FindPlace(*static_cast<LONG*>(context)) ? 1 : 0;
}

}  // namespace

CTodoItem* CTodoTree::FindItem(CTodoItem* start, LONG id) {
  FindContext find{id, nullptr};
  TraversePreOrder(FindVisitor, start, &find);
  return find.found;
}

CTodoItem* CTodoTree::FindItem(const TodoItemRef& ref) {
  CTodoItem* task = FindItem(nullptr, ref.id);
  if (task != nullptr && (ref.uid.IsEmpty() || task->GetUID() == ref.uid)) return task;
  // Without a UID the ID is the only evidence, and it has failed.
  if (ref.uid.IsEmpty()) return nullptr;
  // The ID may belong to another task by now. For a ref with ID 7 and UID X, when task 7 has UID Y
  // and task 12 has X, this second walk returns task 12.
  std::pair<const CString*, CTodoItem*> search{&ref.uid, nullptr};
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* s = static_cast<std::pair<const CString*, CTodoItem*>*>(context);
        if (!(item->GetUID() == *s->first)) return 0;
        s->second = item;
        return 1;
      },
      nullptr, &search);
  return search.second;
}

// Compares IDs, not pointers, and the start item counts as part of its own subtree.
BOOL CTodoTree::IsInSubtree(CTodoItem* start, const CTodoItem* item) {
  if (!start || !item) return FALSE;
  return FindItem(start, item->GetID()) ? TRUE : FALSE;
}

BOOL CTodoTree::HasOpenDescendant(CTodoItem* item, BOOL visibleOnly, BOOL excludeSelf) {
  if (!item) return FALSE;
  OpenContext open{item, visibleOnly, excludeSelf};
  return TraversePreOrder(OpenDescendantVisitor, item, &open) ? TRUE : FALSE;
}

// The start item is counted too; null counts the whole tree.
int CTodoTree::GetItemCount(CTodoItem* start) {
  int count = 0;
  TraversePreOrder(CountVisitor, start, &count);
  return count;
}

BOOL CTodoTree::IsPlaceUsed(LONG placeId) { return TraversePreOrder(PlaceUsedVisitor, nullptr, &placeId) ? TRUE : FALSE; }

BOOL CTodoTree::ArePredecessorsComplete(const CTodoItem* item) {
  if (!item || !item->HasPredecessors()) return TRUE;
  // With operator 1 a single complete predecessor is enough; with any other value one open
  // predecessor blocks. One complete and one open predecessor thus give TRUE in the first case and
  // FALSE in the second.
  const BOOL anyOne = item->GetDependOper() == 1;
  for (int i = 0; i < item->GetPredecessorCount(); ++i) {
    CTodoLink* link = item->GetPredecessor(i);
    if (!link) continue;
    // Each link costs a walk from the top of the tree; the list builders use the overload with an
    // index instead.
    CTodoItem* predecessor = FindItem(nullptr, link->GetLinkedItemID());
    if (!predecessor) continue;  // links to tasks that are gone do not count
    if (anyOne && predecessor->GetIsComplete()) return TRUE;
    if (!anyOne && !predecessor->GetIsComplete()) return FALSE;
  }
  // Reaching the end means that no complete predecessor was found under the any-one rule, or no
  // open one under the other.
  return anyOne ? FALSE : TRUE;
}

// --- whole-tree updates in memory ---

void CTodoTree::ReplacePlaceID(LONG oldId, LONG newId) {
  for (CTodoItem* item : m_items)
    if (item) item->ReplacePlaceIDInSubtree(oldId, newId);
}

void CTodoTree::ReplaceNoteID(LONG oldId, LONG newId) {
  for (CTodoItem* item : m_items)
    if (item) item->ReplaceNoteIDInSubtree(oldId, newId);
}

void CTodoTree::ReplaceFlagID(LONG oldId, LONG newId) {
  for (CTodoItem* item : m_items)
    if (item) item->ReplaceFlagIDInSubtree(oldId, newId);
}

void CTodoTree::RemovePlaceLinks(LONG placeId) {
  // A visitor is a plain function pointer, so these lambdas cannot capture and get their data
  // through `context`.
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        item->RemovePlaceLinksTo(*static_cast<LONG*>(context));
        return 0;
      },
      nullptr, &placeId);
}

void CTodoTree::RemovePredecessorLinks(const CTodoItem* target) {
  if (!target) return;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        item->RemovePredecessorLinksTo(static_cast<const CTodoItem*>(context));
        return 0;
      },
      nullptr, const_cast<CTodoItem*>(target));
}

void CTodoTree::RemovePredecessorLinksTo(const std::set<LONG>& ids) {
  if (ids.empty()) return;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        const auto& gone = *static_cast<const std::set<LONG>*>(context);
        // Last to first, so that a removal does not shift links still to be tested.
        for (int i = item->GetPredecessorCount() - 1; i >= 0; --i) {
          CTodoLink* link = item->GetPredecessor(i);
          if (link == nullptr || !gone.count(link->GetLinkedItemID())) continue;
          // Taken out of the item before the delete, so the item is not left with a dangling link.
          item->RemovePredecessor(link);
          delete link;
        }
        return 0;
      },
      nullptr, const_cast<std::set<LONG>*>(&ids));
}

std::vector<TodoItemRef> CTodoTree::GetLinkHolders(TodoLinkKind kind, LONG id) {
  if (id <= 0) return {};
  struct Search {
    TodoLinkKind kind;
    LONG id;
    std::vector<TodoItemRef> holders;
  } search{kind, id, {}};
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* s = static_cast<Search*>(context);
        const CDataItem* link = s->kind == TodoLinkKind::kPlace ? static_cast<const CDataItem*>(item->FindPlace(s->id))
                                                                : item->FindPredecessor(s->id);
        // A link marked deleted no longer counts as held. The UID is stored beside the ID so that
        // FindItem can find the task even under another ID.
        if (link != nullptr && !link->IsDeleted()) s->holders.push_back({item->GetID(), item->GetUID()});
        return 0;
      },
      nullptr, &search);
  // A member of a local is not moved on return by itself; without std::move the vector would be
  // copied.
  return std::move(search.holders);
}

void CTodoTree::FillViewIndexUIDs(CTodoViewIndexItems* entries) {
  if (!entries) return;
  TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* list = static_cast<CTodoViewIndexItems*>(context);
        // Tasks without an entry are passed over, and entries whose task is not in the tree keep
        // the UID they have.
        if (CTodoViewIndexItem* entry = list->Find(item->GetID())) entry->SetUID(item->GetUID());
        return 0;
      },
      nullptr, entries);
}

void CTodoTree::SwapItems(CTodoItem* a, CTodoItem* b) {
  // Only siblings can be swapped; two top-level items pass because both parents are null.
  if (!a || !b || a == b || a->GetParent() != b->GetParent()) return;
  CTodoItem* parent = a->GetParent();
  if (!parent) {
    int ia = GetIndex(a), ib = GetIndex(b);
    if (ia < 0 || ib < 0) return;
    std::swap(m_items[static_cast<size_t>(ia)], m_items[static_cast<size_t>(ib)]);
    return;
  }
  int ia = parent->GetChildIndex(a), ib = parent->GetChildIndex(b);
  if (ia < 0 || ib < 0) return;
  // Take both out and put them back in each other's place, lower place first.
  if (ia > ib) {
    std::swap(ia, ib);
    std::swap(a, b);
  }
  // Removing the higher place first keeps the lower index valid, and filling the lower first makes
  // the higher one fit again. With children p, a, q, b the places are 1 and 3: p, q remain, then b
  // goes in at 1 and a at 3, giving p, b, q, a.
  parent->RemoveChild(b);
  parent->RemoveChild(a);
  parent->InsertChildAt(ia, b);
  parent->InsertChildAt(ib, a);
}

void CTodoTree::Discard(CTodoItem* item, BOOL dropLinksToIt) {
  if (item == nullptr) return;
  if (dropLinksToIt) {
    // The IDs are gathered first because the links to drop may sit anywhere in the tree, not just
    // in this subtree.
    std::set<LONG> ids;
    TraversePreOrder(
        [](CTodoTree*, CTodoItem* task, int, void* context) -> DWORD {
          static_cast<std::set<LONG>*>(context)->insert(task->GetID());
          return 0;
        },
        item, &ids);
    RemovePredecessorLinksTo(ids);
  }
  IModelHost* host = GetModelHost();
  // Another tree can hold tasks with the same IDs, so only the open file's tree may touch the open
  // file's starred order.
  if (CTodoViewIndexItems* entries = host && host->GetTodoTree() == this ? host->GetViewIndexItems() : nullptr) {
    TraversePreOrder(
        [](CTodoTree*, CTodoItem* task, int, void* context) -> DWORD {
          auto* list = static_cast<CTodoViewIndexItems*>(context);
          CTodoViewIndexItems::POSITION node;
          if (list->Find(task->GetID(), nullptr, &node)) list->RemoveAt(node);
          return 0;
        },
        item, entries);
  }
  // The walks above needed the subtree alive; from here on it is taken apart. Unlinking comes
  // before the delete so that neither parent nor list keeps the pointer.
  if (CTodoItem* parent = item->GetParent())
    parent->RemoveChild(item);
  else
    Remove(item);
  // As in RemoveByID, this makes the delete take the children along.
  item->SetAutoDelete(TRUE);
  delete item;
}

DWORD CTodoTree::DeleteIfMarked(CTodoTree* tree, CTodoItem* item, int, void*) {
  if (!item->IsDeleted() || tree == nullptr) return 0;
  // Needs the post-order walk: the children have been visited already, and the item is gone when
  // this returns. Children that are not marked themselves go with their parent.
  tree->Discard(item);
  return 0;
}

// The result is null when there is neither an argument nor a host, so callers must test it.
CDataProvider* CTodoTree::ProviderOrCurrent(CDataProvider* provider) {
  if (provider) return provider;
  IModelHost* host = GetModelHost();
  return host ? host->GetCurrentProvider() : nullptr;
}
