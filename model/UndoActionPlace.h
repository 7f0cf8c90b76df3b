// CUndoActionPlace: a context created, edited or deleted, with its own
// inclusion links (inside its byte record) and the links by which other
// contexts include it. Undo and Redo write the context row and its links
// back, bring the context list into line, then run the nested action (the
// context's note).
//
// The context record carries no NoteID, so the action keeps it: a context
// written back keeps its note (the live context's, else the one it had).
//
// The store takes the tasks' links to a deleted context with it, so the
// action remembers which tasks held one and links them again when it writes
// the context back.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/IntList.h"
#include "model/TodoTree.h"
#include "model/UndoAction.h"

#include <memory>
#include <vector>

class CPlaceItem;

class CUndoActionPlace : public CUndoAction {
 public:
  // Takes ownership of `nested`. Walks `places` for the other contexts that
  // include the old context but not the new one, and the reverse.
  CUndoActionPlace(CTodoTree* tree, CPlaceItems* places, const CPlaceItem* before, const CPlaceItem* after,
                   CUndoAction* nested);
  ~CUndoActionPlace() override;

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

  // The contexts that included the old context but not the new one, and the
  // contexts that include the new one but not the old one (null: none).
  const CIntList* GetIncludingOld() const { return m_pIncludingOld.get(); }
  const CIntList* GetIncludingNew() const { return m_pIncludingNew.get(); }

 private:
  HRESULT Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);
  HRESULT WritePlace(const Direction& direction, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);
  // Makes the other contexts include (or stop including) the written one.
  HRESULT UpdateInclusions(LONG placeId, const CIntList* add, const CIntList* remove, CDataProvider* provider,
                           CPlaceItems* places);
  // The tasks linked to the context, before it goes.
  void RememberHolders(CTodoTree* tree, LONG placeId);

  std::vector<TodoItemRef> m_holders;

  std::unique_ptr<CUndoAction> m_pNested;
  std::unique_ptr<CIntList> m_pIncludingOld;
  std::unique_ptr<CIntList> m_pIncludingNew;
  LONG m_nRestoredID = 0;  // the row this action's last run wrote back
  LONG m_nOldNoteID = -1;
  LONG m_nNewNoteID = -1;
};
