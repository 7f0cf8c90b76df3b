/*
 * Moves a task to its old or new parent, position and ItemIndex, first in the store and then in
 * the tree, and last sets the contexts of its subtree. Move does one such pass, and Run calls it a
 * second time in the opposite direction when the first pass moved the task but failed on the
 * contexts.
 */
#include "model/UndoActionMove.h"

#include "model/ModelHost.h"
#include "model/TodoItem.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

CUndoActionMove::CUndoActionMove(LONG itemId, LONG oldParentId, LONG newParentId, int oldPosition, int newPosition,
                                 LONG oldItemIndex, LONG newItemIndex, CIntList* appliedPlaceIds,
                                 CPlaceListMap* savedPlaces)
    : CUndoAction(UndoSubjectTodoItem, nullptr, nullptr),
      m_nItemID(itemId),
      m_nOldParentID(oldParentId),
      m_nNewParentID(newParentId),
      m_nOldItemIndex(oldItemIndex),
      m_nNewItemIndex(newItemIndex),
      m_nOldPosition(oldPosition),
      m_nNewPosition(newPosition),
      m_pSavedPlaces(savedPlaces),
      m_pAppliedPlaceIDs(appliedPlaceIds) {
  SetOperation(UndoMove);
}

HRESULT CUndoActionMove::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Run(true, provider, tree);
}

HRESULT CUndoActionMove::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems*) {
  return Run(false, provider, tree);
}

HRESULT CUndoActionMove::Run(bool undo, CDataProvider* provider, CTodoTree* tree) {
  bool moved = false;
  const HRESULT hr = Move(undo, provider, tree, &moved);
  // `moved` tells a failure after the tree changed from an earlier one, which Move has already
  // cleaned up. Inside a CRolledBackRun the rollback takes care of it instead.
  if (FAILED(hr) && moved && WritesBackOnFailure()) {
    // Moved, but the contexts not all written: back where it stood.
    bool unused = false;
    const HRESULT back = Move(!undo, provider, tree, &unused);
    if (FAILED(back)) GetLog()->Write(u"Unable to move a to-do item back, hr = 0x%.8X", static_cast<unsigned>(back));
  }
  // The first failure is the result, whether or not moving back worked.
  return hr;
}

HRESULT CUndoActionMove::Move(bool undo, CDataProvider* provider, CTodoTree* tree, bool* moved) {
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  CTodoItem* item = tree->FindItem(nullptr, MapUndoID(UndoRecordTask, m_nItemID));
  if (item == nullptr) return S_FALSE;
  const LONG parentId = MapUndoID(UndoRecordTask, undo ? m_nOldParentID : m_nNewParentID);
  const LONG itemIndex = undo ? m_nOldItemIndex : m_nNewItemIndex;
  const int position = undo ? m_nOldPosition : m_nNewPosition;
  // A parent ID of 0 or below means the top level, where `parent` stays null.
  CTodoItem* parent = parentId > 0 ? tree->FindItem(nullptr, parentId) : nullptr;
  // A parent inside the moved subtree would cut the subtree off the tree.
  if (parent && (parent == item || tree->IsInSubtree(item, parent))) return E_FAIL;

  LONGLONG version = 0;
  HRESULT hr = UndoNextVersion(provider, &version);
  if (FAILED(hr)) return hr;
  const LONG previousParentId = item->GetParentItemID();
  const LONG previousItemIndex = item->GetItemIndex();
  const LONGLONG previousVersion = item->GetVer();
  item->SetVer(version);
  item->SetParentItemID(parentId);
  item->SetItemIndex(itemIndex);
  // Saved before the tree is relinked, so a failed save needs only the three fields put back and
  // no change to the lists.
  hr = provider->SaveTodoItem(item, TRUE);
  if (FAILED(hr)) {
    item->SetParentItemID(previousParentId);
    item->SetItemIndex(previousItemIndex);
    item->SetVer(previousVersion);
    return hr;
  }
  // Must come before SetParent, since the current parent tells which list holds the task. It also
  // precedes the insertion, so `position` applies to a list without the task, even when the parent
  // stays the same.
  if (CTodoItem* current = item->GetParent())
    current->RemoveChild(item);
  else
    tree->Remove(item);
  item->SetParent(parent);
  if (parent)
    parent->InsertChildAt(position, item);
  else
    tree->InsertAt(position, item);
  if (IModelHost* host = GetModelHost()) host->SetRestoreRememberedSelection(TRUE);
  *moved = true;

  if (undo && m_pSavedPlaces) {
    // Each list under its task's ID as the task is known now: an undo since
    // may have brought a task of the subtree back under a new one.
    CPlaceListMap current;
    // A list saved under task 7 is filed under 12 if that task was re-created as 12. The saved map
    // keeps its original keys for later runs.
    for (const auto& [id, placeIds] : *m_pSavedPlaces) current[MapUndoID(UndoRecordTask, id)] = placeIds;
    // A failure from here on returns with `moved` set, which makes Run move the task back.
    return tree->SetSubtreePlaces(item, nullptr, nullptr, &current, provider);
  }
  if (!undo && m_pAppliedPlaceIDs)
    return tree->SetSubtreePlaces(item, m_pAppliedPlaceIDs.get(), nullptr, nullptr, provider);
  // The move left the contexts alone, so the result of the save stands.
  return hr;
}
