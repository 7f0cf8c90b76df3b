#include "model/TodoViewIndexItems.h"

#include "platform/base/Utf.h"

#include <algorithm>

namespace {
constexpr LONG kNoEntryIndex = 0x0FFFFFFF;
constexpr LONG kStep = 500;
}  // namespace

CTodoViewIndexItem* CTodoViewIndexItems::GetAt(int position) {
  if (position < 0 || position >= GetCount()) return nullptr;
  auto it = m_items.begin();
  std::advance(it, position);
  return &*it;
}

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
  return ia < ib ? -1 : ia > ib ? 1 : 0;
}

LONG CTodoViewIndexItems::MakeRoomAfter(IModelStore* store, CTodoViewIndexItem* anchor,
                                        CTodoViewIndexItem* second) {
  LONG base = anchor->GetItemIndex();
  if (second && second->GetItemIndex() < base) base = second->GetItemIndex();
  const CString anchorUid = anchor->GetUID();
  bool haveVersion = false;
  LONGLONG version = 0;
  for (CTodoViewIndexItem& entry : m_items) {
    const bool push = entry.GetItemIndex() > base ||
                      (entry.GetItemIndex() == base && &entry != second &&
                       platform::CompareNoCase(entry.GetUID().view(), anchorUid.view()) >= 0);
    if (!push) continue;
    if (!haveVersion) {
      if (store == nullptr || FAILED(store->GetNextVersion(&version))) break;
      haveVersion = true;
    }
    entry.SetItemIndex(entry.GetItemIndex() + 2 * kStep);
    entry.SetVer(version);
    if (FAILED(store->SaveViewIndex(&entry))) break;
  }
  return base + kStep;
}

HRESULT CTodoViewIndexItems::MoveItemsAfter(IModelStore* store, const CIntList& todoItemIds,
                                            LONG anchorTodoItemId) {
  if (todoItemIds.GetCount() == 0 || anchorTodoItemId < 1 || store == nullptr) return S_OK;
  if (Find(anchorTodoItemId) == nullptr) return S_OK;
  Sort();
  LONGLONG version;
  HRESULT hr = store->GetNextVersion(&version);
  if (FAILED(hr)) return hr;

  POSITION anchor;
  Find(anchorTodoItemId, nullptr, &anchor);
  const LONG base = anchor->GetItemIndex();
  LONG limit = base + (todoItemIds.GetCount() + 1) * kStep;
  HRESULT result = S_OK;
  for (auto it = std::next(anchor); it != m_items.end() && it->GetItemIndex() < limit; ++it) {
    it->SetItemIndex(limit);
    it->SetVer(version);
    hr = store->SaveViewIndex(&*it);
    if (FAILED(hr)) {
      result = hr;
      break;
    }
    limit += kStep;
  }
  // The listed tasks take the freed slots even when a push failed, as the
  // order the user asked for is still the best one to keep in memory.
  for (int i = 0; i < todoItemIds.GetCount(); ++i) {
    CTodoViewIndexItem* entry = Find(todoItemIds.GetAt(i));
    if (entry == nullptr) continue;
    entry->SetItemIndex(base + (i + 1) * kStep);
    entry->SetVer(version);
    hr = store->SaveViewIndex(entry);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}
