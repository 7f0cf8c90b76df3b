/*
 * Keeps a manual task order as a list of entries with spaced index numbers. Moves go through
 * Place, which saves an entry and notes its former state. If a step fails, PutBack uses these
 * notes to undo the earlier ones in memory and store; on success they are appended to the caller's
 * list. The list follows the index numbers after Sort, not after every change.
 */
#include "model/TodoViewIndexItems.h"

#include "platform/base/Utf.h"
#include "storage/MainLog.h"

#include <algorithm>

namespace {
// Ranks a task without an entry behind those with ordinary index numbers.
constexpr LONG kNoEntryIndex = 0x0FFFFFFF;
constexpr LONG kStep = 500;
}  // namespace

CTodoViewIndexItem* CTodoViewIndexItems::GetAt(int position) {
  if (position < 0 || position >= GetCount()) return nullptr;
  auto it = m_items.begin();
  std::advance(it, position);
  return &*it;
}

// A missing task also gives position 0 and leaves node unset, so callers must test the returned
// pointer first.
CTodoViewIndexItem* CTodoViewIndexItems::Find(LONG todoItemId, int* position, POSITION* node) {
  if (position) *position = 0;
  if (todoItemId == 0) return nullptr;
  int index = 0;
  for (auto it = m_items.begin(); it != m_items.end(); ++it, ++index) {
    if (it->GetTodoItemID() == todoItemId) {
      if (position) *position = index;
      if (node) *node = it;
      return &*it;
    }
  }
  return nullptr;
}

// Starts from 0, which is therefore the result for an empty list.
LONG CTodoViewIndexItems::GetMaxItemIndex() const {
  LONG max = 0;
  for (const CTodoViewIndexItem& entry : m_items) max = std::max(max, entry.GetItemIndex());
  return max;
}

void CTodoViewIndexItems::Sort() {
  m_items.sort([](const CTodoViewIndexItem& a, const CTodoViewIndexItem& b) {
    return a.GetItemIndex() < b.GetItemIndex();
  });
}

int CTodoViewIndexItems::Compare(LONG todoItemIdA, LONG todoItemIdB) {
  const CTodoViewIndexItem* a = Find(todoItemIdA);
  const CTodoViewIndexItem* b = Find(todoItemIdB);
  const LONG ia = a ? a->GetItemIndex() : kNoEntryIndex;
  const LONG ib = b ? b->GetItemIndex() : kNoEntryIndex;
  // Two tasks without entries compare as equal.
  return ia < ib ? -1 : ia > ib ? 1 : 0;
}

// A failed save puts the entry back at once and notes nothing, so former holds just the changes
// that were saved.
HRESULT CTodoViewIndexItems::Place(IModelStore* store, CTodoViewIndexItem* entry, LONG index, LONGLONG version,
                                   Former* former) {
  const CTodoViewIndexItem before(*entry);
  entry->SetItemIndex(index);
  entry->SetVer(version);
  const HRESULT hr = store->SaveViewIndex(entry);
  if (FAILED(hr)) {
    entry->SetItemIndex(before.GetItemIndex());
    entry->SetVer(before.GetVer());
    return hr;
  }
  former->push_back(before);
  return hr;
}

// Frees an index by pushing entries up by 1000. With second at 500 and the anchor at 1000, base is
// 500, the anchor goes to 2000 and *index becomes 1000, between the two. *index is set on success
// alone.
HRESULT CTodoViewIndexItems::MakeRoomAfter(IModelStore* store, CTodoViewIndexItem* anchor,
                                           CTodoViewIndexItem* second, LONG* index, Former* former) {
  if (store == nullptr || anchor == nullptr || index == nullptr) return E_POINTER;
  LONG base = anchor->GetItemIndex();
  if (second && second->GetItemIndex() < base) base = second->GetItemIndex();
  const CString anchorUid = anchor->GetUID();
  bool haveVersion = false;
  LONGLONG version = 0;
  HRESULT hr = S_OK;
  Former changed;
  for (CTodoViewIndexItem& entry : m_items) {
    const bool push = entry.GetItemIndex() > base ||
                      (entry.GetItemIndex() == base && &entry != second &&
                       platform::CompareNoCase(entry.GetUID().view(), anchorUid.view()) >= 0);
    if (!push) continue;
    // The version is fetched for the first entry to be pushed and shared by the rest; with nothing
    // to push, none is used up.
    if (!haveVersion) {
      hr = store->GetNextVersion(&version);
      if (FAILED(hr)) break;
      haveVersion = true;
    }
    hr = Place(store, &entry, entry.GetItemIndex() + 2 * kStep, version, &changed);
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) {
    PutBack(store, changed);
    return hr;
  }
  *index = base + kStep;
  if (former) former->insert(former->end(), changed.begin(), changed.end());
  return S_OK;
}

HRESULT CTodoViewIndexItems::MoveItemsAfter(IModelStore* store, const CIntList& todoItemIds,
                                            LONG anchorTodoItemId, Former* former) {
  if (todoItemIds.GetCount() == 0 || anchorTodoItemId < 1 || store == nullptr) return S_OK;
  if (Find(anchorTodoItemId) == nullptr) return S_OK;
  // The loop below walks on from the anchor and stops at the first index that is high enough,
  // which needs ascending order.
  Sort();
  LONGLONG version;
  HRESULT hr = store->GetNextVersion(&version);
  if (FAILED(hr)) return hr;

  POSITION anchor;
  Find(anchorTodoItemId, nullptr, &anchor);
  const LONG base = anchor->GetItemIndex();
  // Leaves one step per task and one for the next entry. With the anchor at 1000 and two tasks,
  // limit is 2500: followers at 1500 and 2000 go to 2500 and 3000, and the tasks take 1500 and
  // 2000.
  LONG limit = base + (todoItemIds.GetCount() + 1) * kStep;
  Former changed;
  for (auto it = std::next(anchor); SUCCEEDED(hr) && it != m_items.end() && it->GetItemIndex() < limit; ++it) {
    hr = Place(store, &*it, limit, version, &changed);
    limit += kStep;
  }
  for (int i = 0; SUCCEEDED(hr) && i < todoItemIds.GetCount(); ++i) {
    CTodoViewIndexItem* entry = Find(todoItemIds.GetAt(i));
    // A listed task without an entry is passed over, and its index stays free.
    if (entry != nullptr) hr = Place(store, entry, base + (i + 1) * kStep, version, &changed);
  }
  if (FAILED(hr)) {
    PutBack(store, changed);
    return hr;
  }
  if (former) former->insert(former->end(), changed.begin(), changed.end());
  return S_OK;
}

void CTodoViewIndexItems::PutBack(IModelStore* store, const Former& former) {
  // An entry changed twice goes back to what it was before the first.
  for (auto it = former.rbegin(); it != former.rend(); ++it) {
    CTodoViewIndexItem* entry = Find(it->GetTodoItemID());
    if (entry == nullptr) continue;
    entry->SetItemIndex(it->GetItemIndex());
    entry->SetVer(it->GetVer());
    // Without a store the undo is done in memory alone.
    if (store == nullptr) continue;
    const HRESULT hr = store->SaveViewIndex(entry);
    // A failed save is logged and the loop goes on, so the remaining entries are still put back.
    if (FAILED(hr)) GetLog()->Write(u"Unable to save a view index, hr = 0x%.8X", static_cast<unsigned>(hr));
  }
}
