// CUndoManager: the undo history of the open data file: a list of steps,
// oldest first, and a cursor on the step that Undo would undo (-1: none);
// the step after the cursor is the one Redo would redo. Every change is
// saved at once, so undo and redo write earlier or later records back
// through the data provider.
//
// Adding a step drops the redo part; when the list then holds more than
// MaxUndoCount steps (the device-wide setting, 5..100, 10 by default or out
// of range) the oldest step goes, one per insertion.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/UndoStep.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

constexpr int UNDO_COUNT_DEFAULT = 10;
constexpr int UNDO_COUNT_MIN = 5;
constexpr int UNDO_COUNT_MAX = 100;

class CUndoManager {
 public:
  CUndoManager();
  virtual ~CUndoManager();
  CUndoManager(const CUndoManager&) = delete;
  CUndoManager& operator=(const CUndoManager&) = delete;

  // Takes ownership; the index of the new step, -1 (not taken) for null.
  int AddStep(CUndoStep* step);
  // Wraps one action into a step named by the action's operation and
  // subject; the AddStep result. A refused (null) action gives -1.
  int AddAction(CUndoAction* action);

  // S_FALSE when there is nothing to undo (redo); the step's result else.
  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);
  BOOL CanUndo() const { return GetUndoStep() != nullptr; }
  BOOL CanRedo() const { return GetRedoStep() != nullptr; }
  // "Undo Complete To-do item"; empty when there is nothing to undo (redo).
  CString GetUndoCaption() const;
  CString GetRedoCaption() const;

  int GetStepCount() const { return static_cast<int>(m_steps.size()); }
  int GetCursor() const { return m_nCursor; }
  CUndoStep* GetStepAt(int index) const;  // null outside
  CUndoStep* GetUndoStep() const { return GetStepAt(m_nCursor); }
  CUndoStep* GetRedoStep() const { return GetStepAt(m_nCursor + 1); }
  // Deletes the steps from `index` on, the last one first.
  void DeleteStepsFrom(int index);
  void Clear();

  // The IDs of rows that undo or redo re-created and the store put under
  // new IDs (a store may not keep a deleted row's ID), keyed by the ID the
  // row had when its action was made: every action looks the rows it refers
  // to up through the map, once, by their original IDs (a new ID may equal
  // another row's original one, so results are never mapped again).
  // Cleared with the history.
  LONG MapID(int kind, LONG originalId) const;
  void RecordID(int kind, LONG originalId, LONG newId);

  // MaxUndoCount as the manager applies it.
  static int GetMaxUndoCount();

 private:
  std::vector<std::unique_ptr<CUndoStep>> m_steps;
  int m_nCursor = -1;
  std::map<std::pair<int, LONG>, LONG> m_ids;
};
