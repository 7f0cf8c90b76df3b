// CUndoStep: one user command in the undo history (completing a task,
// moving a task, deleting a context). It owns the undo actions of the
// records the command changed, in the order the changes were made; Undo
// runs them last to first, Redo first to last, in one transaction. When
// one fails, or the file refuses the commit, the transaction is rolled back
// and memory follows without writing: every action that ran (the failed one
// from wherever it stopped) runs the other way through a provider that keeps
// nothing and reads back what the file holds (CMemoryOnlyProvider). Memory
// and the file then stand where they stood before the run, the manager's
// cursor does not move, and the step can be run again whole.
//
// Where the file takes no transaction, an action that fails leaves memory
// as the file has it (writing back what it wrote), and the actions that ran
// before it are written back, last first.
//
// The operation and subject words ("Complete", "To-do item") come from the
// string table, loaded once for the process by the first step.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/UndoAction.h"
#include "platform/base/String.h"
#include "resources/include/undo_strings.rh"

#include <memory>
#include <vector>

class CUndoStep {
 public:
  // Remembers the application's remembered outline item at this moment.
  CUndoStep(int operation, int subject);
  virtual ~CUndoStep();  // deletes every action
  CUndoStep(const CUndoStep&) = delete;
  CUndoStep& operator=(const CUndoStep&) = delete;

  int GetOperation() const { return m_nOperation; }
  int GetSubject() const { return m_nSubject; }
  // Set the code and return the previous one.
  int SetOperation(int operation);
  int SetSubject(int subject);
  LONG GetRememberedOutlineItemID() const { return m_nRememberedOutlineItemID; }

  int GetActionCount() const { return static_cast<int>(m_actions.size()); }
  CUndoAction* GetAction(int position) const;  // null outside
  // Takes ownership; returns the action's position, -1 (not taken) for null.
  int AddAction(CUndoAction* action);
  // Inserts before the action at `position` (0 always accepted); -1 (not
  // taken) for null or a position outside 0..count-1.
  int InsertAction(int position, CUndoAction* action);
  // Deletes the actions from `position` on, the last one first.
  void DeleteActionsFrom(int position);

  // "Complete To-do item": the operation word, a blank and the subject word;
  // empty for an unknown operation.
  CString GetName() const;

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);

  // The words, loaded on first use; empty outside the known codes.
  static CString GetOperationWord(int operation);
  static CString GetSubjectWord(int subject);

 private:
  // The action run `k`-th (0: first) by Undo or by Redo.
  CUndoAction* ActionInRunOrder(bool undo, int k) const;
  HRESULT Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);
  // Runs the actions in run order until one fails; answers how many ran
  // before it (all: none failed), with the last result in `hr`.
  int RunActions(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places, HRESULT* hr);
  // Runs the first `count` actions of the run the other way, the last first,
  // through `provider`. Failures are logged; `written` (the file's own
  // provider) stops at the first, else each action goes on to bring its
  // records back to what the file holds.
  void TakeBack(bool undo, int count, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places, bool written);

  int m_nOperation;
  int m_nSubject;
  std::vector<std::unique_ptr<CUndoAction>> m_actions;
  LONG m_nRememberedOutlineItemID = -1;
};
