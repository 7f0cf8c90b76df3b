/*
 * Undoes and redoes one change to a view's manual order by choosing between two opposite moves,
 * TakeOut and PutBack. Both find the task under its mapped ID, save the row first and touch the
 * host's list only once the save succeeded. TakeOut keeps a listed entry's current index in the
 * action, and the next PutBack writes that index.
 */
#include "model/UndoActionViewIndex.h"

#include "model/ModelHost.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "storage/DataProvider.h"

namespace {

CTodoViewIndexItems* Entries() {
  IModelHost* host = GetModelHost();
  return host ? host->GetViewIndexItems() : nullptr;
}

}  // namespace

CUndoActionViewIndex::CUndoActionViewIndex(const CTodoViewIndexItem& entry, Change change)
    : CUndoAction(UndoSubjectTodoItem, nullptr, nullptr), m_entry(entry), m_change(change) {
  // The stored entry stays undeleted, since PutBack copies it into the row it saves; TakeOut marks
  // only its own copy.
  m_entry.SetDeleted(FALSE);
  if (change == Change::kTakenOut) SetOperation(UndoDelete);
}

HRESULT CUndoActionViewIndex::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return m_change == Change::kAdded ? TakeOut(provider) : PutBack(provider, tree);
}

HRESULT CUndoActionViewIndex::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return m_change == Change::kAdded ? PutBack(provider, tree) : TakeOut(provider);
}

HRESULT CUndoActionViewIndex::TakeOut(CDataProvider* provider) {
  if (provider == nullptr) return E_POINTER;
  const LONG taskId = MapUndoID(UndoRecordTask, m_entry.GetTodoItemID());
  CTodoViewIndexItems* entries = Entries();
  CTodoViewIndexItems::POSITION node;
  CTodoViewIndexItem* listed = entries ? entries->Find(taskId, nullptr, &node) : nullptr;
  // The listed entry has the current values, but counts only when it is of the same view;
  // otherwise the stored entry serves.
  CTodoViewIndexItem row(listed && listed->GetViewID() == m_entry.GetViewID() ? *listed : m_entry);
  row.SetTodoItemID(taskId);
  row.SetDeleted(TRUE);
  const HRESULT hr = provider->SaveViewIndex(&row);
  if (FAILED(hr)) return hr;
  if (listed && listed->GetViewID() == m_entry.GetViewID()) {
    // It comes back where it stands now.
    m_entry.SetItemIndex(listed->GetItemIndex());
    // Comes last, as `listed` points into the list and its index is read just before.
    entries->RemoveAt(node);
  }
  return S_OK;
}

HRESULT CUndoActionViewIndex::PutBack(CDataProvider* provider, CTodoTree* tree) {
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  const LONG taskId = MapUndoID(UndoRecordTask, m_entry.GetTodoItemID());
  const CTodoItem* task = tree->FindItem(nullptr, taskId);
  if (task == nullptr) return S_FALSE;  // an entry of no task is of no use
  LONGLONG version = 0;
  HRESULT hr = UndoNextVersion(provider, &version);
  if (FAILED(hr)) return hr;
  CTodoViewIndexItem row(m_entry);
  row.SetTodoItemID(taskId);
  row.SetUID(task->GetUID());
  row.SetVer(version);
  hr = provider->SaveViewIndex(&row);
  if (FAILED(hr)) return hr;
  if (CTodoViewIndexItems* entries = Entries()) {
    if (CTodoViewIndexItem* listed = entries->Find(taskId))
      *listed = row;
    else
      entries->Add(row);
    // An overwritten entry may carry another index and an added one has no place yet.
    entries->Sort();
  }
  return S_OK;
}
