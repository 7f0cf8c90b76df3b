// CUndoActionViewIndex: an entry of the manual order of a view (the starred
// list's) that a command added (a task starred, or the completed copy of a
// starred task) or took out (its task deleted). Taking the command back
// takes an added entry out again and puts a taken one back where it stood;
// making it again does the opposite, in the file and in the open file's
// list of entries (IModelHost::GetViewIndexItems).
//
// The entry names its task by the task's original ID, looked up in the undo
// manager's map on every run: a task that undo or redo re-created under a
// new ID keeps its entry. Taking the entry out remembers where it stood (it
// may have been moved since), and putting it back puts it there with a new
// version stamp. An added entry is recorded in the command's step after the
// task's own action, a taken one before every task action: either way the
// entry is out before its task goes and back once the task is there again.
// No byte records: an entry has no row ID of its own.
// Thread rules: the user-interface thread.
#pragma once

#include "model/TodoViewIndexItem.h"
#include "model/UndoAction.h"

class CUndoActionViewIndex : public CUndoAction {
 public:
  enum class Change { kAdded, kTakenOut };
  explicit CUndoActionViewIndex(const CTodoViewIndexItem& entry, Change change = Change::kAdded);

  // Take the entry out (an added one) or put it back (a taken one).
  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

 private:
  // Deletes the entry's row and takes it out of the list; a failed delete
  // leaves the list as it is.
  HRESULT TakeOut(CDataProvider* provider);
  // Saves the entry again and puts it into the list in its order; S_FALSE
  // (nothing written) when its task is not in the tree.
  HRESULT PutBack(CDataProvider* provider, CTodoTree* tree);

  CTodoViewIndexItem m_entry;  // as it stood when last taken out
  Change m_change;
};
