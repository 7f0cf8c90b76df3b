// CUndoActionColorCoding: a task's colour coding written, changed or
// deleted; used nested inside the task's CUndoActionTodoItem. Only the row
// is written back; the task action puts the coding into the tree.
// Thread rules: the user-interface thread.
#pragma once

#include "model/UndoAction.h"

class CColorCodingItem;

class CUndoActionColorCoding : public CUndoAction {
 public:
  CUndoActionColorCoding(const CColorCodingItem* before, const CColorCodingItem* after);

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

  // The task the record belongs to, when the store gave the task a new ID
  // (0: the ID inside the record).
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }

 private:
  HRESULT Run(bool undo, CDataProvider* provider);

  LONG m_nTodoItemID = 0;
};
