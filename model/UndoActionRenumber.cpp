/*
 * Applies a recorded set of sibling indexes in either direction, saving each changed task on its
 * own. Run keeps the earlier index and version of every task it has saved, so that a later failure
 * can be answered by writing those back.
 */
#include "model/UndoActionRenumber.h"

#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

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
  struct Written {
    CTodoItem* item;
    LONG index;
    LONGLONG version;
  };
  std::vector<Written> written;
  HRESULT result = S_OK;
  HRESULT hr = S_OK;
  const size_t count = m_entries.size();
  for (size_t i = 0; i < count; ++i) {
    // Back in the reverse order of the renumbering.
    const Entry& entry = m_entries[undo ? count - 1 - i : i];
    CTodoItem* item = tree->FindItem(nullptr, MapUndoID(UndoRecordTask, entry.itemId));
    if (item == nullptr) {
      // Held apart from `hr`, so that later successful saves do not hide the missing task.
      result = S_FALSE;
      continue;
    }
    const LONG index = undo ? entry.oldIndex : entry.newIndex;
    // A task already at the wanted index uses up no version and has nothing to write back.
    if (item->GetItemIndex() == index) continue;
    LONGLONG version = 0;
    hr = UndoNextVersion(provider, &version);
    if (FAILED(hr)) break;
    const Written before{item, item->GetItemIndex(), item->GetVer()};
    item->SetItemIndex(index);
    item->SetVer(version);
    hr = provider->SaveTodoItem(item, TRUE);
    if (FAILED(hr)) {
      // This task never reached `written`, so its old values are put back here, in memory only.
      item->SetItemIndex(before.index);
      item->SetVer(before.version);
      break;
    }
    written.push_back(before);
  }
  if (SUCCEEDED(hr)) return result;
  // Without write-back, the tasks already saved keep their new indexes and the error is returned
  // at once.
  if (!WritesBackOnFailure()) return hr;
  // A part of a renumbering would stand in no order that ever stood: the
  // siblings written go back as they were, last first.
  for (auto it = written.rbegin(); it != written.rend(); ++it) {
    CTodoItem* item = it->item;
    // The values just saved are held in case the write-back fails: for a task moved from 10 to 20,
    // a failed save of 10 leaves 20 in memory.
    const LONG index = item->GetItemIndex();
    const LONGLONG version = item->GetVer();
    item->SetItemIndex(it->index);
    item->SetVer(it->version);
    const HRESULT back = provider->SaveTodoItem(item, TRUE);
    if (FAILED(back)) {
      // Memory keeps what the file has.
      item->SetItemIndex(index);
      item->SetVer(version);
      GetLog()->Write(u"Unable to save a to-do item, hr = 0x%.8X", static_cast<unsigned>(back));
    }
  }
  // The caller gets the failure that stopped the run; write-back errors are only logged.
  return hr;
}
