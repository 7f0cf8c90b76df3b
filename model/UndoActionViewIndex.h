// CUndoActionViewIndex: an entry that a command added to the manual order of
// a view (the starred list's: a task starred, or the completed copy of a
// starred task), so that undo takes it out again and redo puts it back
// where it stood, in the file and in the open file's list of entries
// (IModelHost::GetViewIndexItems).
//
// The entry names its task by the task's original ID, looked up in the undo
// manager's map on every run: a task that undo or redo re-created under a
// new ID keeps its entry. Undo remembers where the entry stood when it took
// it out (it may have been moved since), and redo puts it back there with
// a new version stamp. Recorded in the command's step after the task's own
// action, so that undo takes the entry out before the task goes and redo
// puts it back once the task is there again.
// No byte records: an entry has no row ID of its own.
// Thread rules: the user-interface thread.
#pragma once

#include "model/TodoViewIndexItem.h"
#include "model/UndoAction.h"

class CUndoActionViewIndex : public CUndoAction {
 public:
  explicit CUndoActionViewIndex(const CTodoViewIndexItem& added);

  // Deletes the entry's row and takes it out of the list; a failed delete
  // leaves the list as it is.
  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  // Saves the entry again and puts it into the list in its order; S_FALSE
  // (nothing written) when its task is not in the tree.
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

 private:
  CTodoViewIndexItem m_entry;  // as it stood when last taken out
};
