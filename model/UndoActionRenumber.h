// CUndoActionRenumber: the siblings that a command renumbered to make room
// for a task it placed among them (CCompleteTaskHandler::GetItemIndexAfter),
// with each one's ItemIndex before and after. Undo writes the old values
// back, Redo the new ones, each task saved with a new version stamp; the
// tasks keep their places in the tree, as renumbering keeps their order.
// A run is whole or nothing: after a failed save the siblings it wrote go
// back as they were, in memory and in the file (the step's transaction
// keeps the file from ever showing part of it).
// Recorded in the command's step before the actions of the placed task, so
// that a task moved back finds its old neighbours' indexes again.
// No byte records.
// Thread rules: the user-interface thread.
#pragma once

#include "model/UndoAction.h"

#include <vector>

class CUndoActionRenumber : public CUndoAction {
 public:
  struct Entry {
    LONG itemId;
    LONG oldIndex;
    LONG newIndex;
  };

  explicit CUndoActionRenumber(std::vector<Entry> entries);

  // S_FALSE when a task is missing (the others are written); a failed save
  // is the result, with every task as it was before the run.
  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

 private:
  HRESULT Run(bool undo, CDataProvider* provider, CTodoTree* tree);

  std::vector<Entry> m_entries;
};
