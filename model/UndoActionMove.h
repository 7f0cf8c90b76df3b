// CUndoActionMove: a task moved to another parent or position. Undo puts it
// back under its old parent at its old position with its old ItemIndex and
// gives its subtree the contexts each item had before; Redo moves it again
// and applies the move's context list again. No byte records.
// Thread rules: the user-interface thread.
#pragma once

#include "model/TodoTree.h"
#include "model/UndoAction.h"

#include <memory>

class CUndoActionMove : public CUndoAction {
 public:
  // Takes ownership of `appliedPlaceIds` and `savedPlaces`. Null for both:
  // the move left the contexts alone. Otherwise `appliedPlaceIds` is the
  // list the move gave the subtree (empty: no contexts), and `savedPlaces`
  // each task's list before it; a task with no list there keeps its
  // contexts on undo.
  CUndoActionMove(LONG itemId, LONG oldParentId, LONG newParentId, int oldPosition, int newPosition,
                  LONG oldItemIndex, LONG newItemIndex, CIntList* appliedPlaceIds, CPlaceListMap* savedPlaces);

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

  LONG GetItemID() const { return m_nItemID; }

 private:
  // A run that moved the task but failed to write its contexts moves it
  // back, so that it leaves all of the move or none.
  HRESULT Run(bool undo, CDataProvider* provider, CTodoTree* tree);
  // One move; `moved`: the task was saved and moved in the tree.
  HRESULT Move(bool undo, CDataProvider* provider, CTodoTree* tree, bool* moved);

  LONG m_nItemID;
  LONG m_nOldParentID;
  LONG m_nNewParentID;
  LONG m_nOldItemIndex;
  LONG m_nNewItemIndex;
  int m_nOldPosition;
  int m_nNewPosition;
  std::unique_ptr<CPlaceListMap> m_pSavedPlaces;
  std::unique_ptr<CIntList> m_pAppliedPlaceIDs;
};
