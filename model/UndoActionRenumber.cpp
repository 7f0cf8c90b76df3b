#include "model/UndoActionRenumber.h"

#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/DataProvider.h"

#include <utility>

CUndoActionRenumber::CUndoActionRenumber(std::vector<Entry> entries)
    : CUndoAction(UndoSubjectTodoItems, nullptr, nullptr), m_entries(std::move(entries)) {
  SetOperation(UndoMove);
}

HRESULT CUndoActionRenumber::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Run(true, provider, tree);
}

HRESULT CUndoActionRenumber::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Run(false, provider, tree);
}

HRESULT CUndoActionRenumber::Run(bool undo, CDataProvider* provider, CTodoTree* tree) {
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  HRESULT result = S_OK;
  const size_t count = m_entries.size();
  for (size_t i = 0; i < count; ++i) {
    // Back in the reverse order of the renumbering.
    const Entry& entry = m_entries[undo ? count - 1 - i : i];
    CTodoItem* item = tree->FindItem(nullptr, MapUndoID(UndoRecordTask, entry.itemId));
    if (item == nullptr) {
      result = S_FALSE;
      continue;
    }
    const LONG index = undo ? entry.oldIndex : entry.newIndex;
    if (item->GetItemIndex() == index) continue;
    LONGLONG version = 0;
    HRESULT hr = UndoNextVersion(provider, &version);
    if (FAILED(hr)) return hr;
    const LONG previousIndex = item->GetItemIndex();
    const LONGLONG previousVersion = item->GetVer();
    item->SetItemIndex(index);
    item->SetVer(version);
    hr = provider->SaveTodoItem(item, TRUE);
    if (FAILED(hr)) {
      item->SetItemIndex(previousIndex);
      item->SetVer(previousVersion);
      return hr;
    }
  }
  return result;
}
