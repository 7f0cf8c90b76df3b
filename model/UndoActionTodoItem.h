// CUndoActionTodoItem: a to-do item created, edited or deleted, with its
// context and predecessor links (inside its byte record) and the nested
// actions of its note, reminder and colour coding. Undo and Redo write the
// task row and its links back, then put the task into the tree (insert,
// copy over, or unlink and delete), then run the nested actions; a run that
// fails after the row was written goes back the other way.
//
// A task that comes back under a new ID (the store gave its row another)
// takes its place in the starred order along.
//
// The byte records carry no IDs of the reminder and the colour coding, so
// the action takes them from its nested actions: the record written and the
// task in the tree keep the rows they belong to (no second row, no orphan).
//
// The links other tasks hold to the task (it is their predecessor) are no
// part of its record, and the store deletes them with the task: an action
// that takes the task out of the tree remembers who held them, and one that
// puts it back gives them back, in the file as in memory.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/TodoTree.h"
#include "model/UndoAction.h"

#include <memory>
#include <vector>

class CTodoItem;
class CUndoActionColorCoding;
class CUndoActionNote;
class CUndoActionReminder;

class CUndoActionTodoItem : public CUndoAction {
 public:
  // Either item may be null. Takes ownership of `noteAction`; makes the
  // reminder and colour coding actions when either item has one, and
  // records both items' positions among their siblings.
  CUndoActionTodoItem(CTodoTree* tree, const CTodoItem* before, const CTodoItem* after,
                      CUndoActionNote* noteAction = nullptr);
  ~CUndoActionTodoItem() override;

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

  int GetOldPosition() const { return m_nOldPosition; }
  int GetNewPosition() const { return m_nNewPosition; }
  CUndoActionNote* GetNoteAction() const { return m_pNoteAction.get(); }
  CUndoActionReminder* GetReminderAction() const { return m_pReminderAction.get(); }
  CUndoActionColorCoding* GetColorCodingAction() const { return m_pColorCodingAction.get(); }

  // The position of the tree's item with the item's ID among its siblings
  // (the children of the parent named by ParentItemID, else the top-level
  // items); -1 when absent.
  static int GetItemPosition(CTodoTree* tree, const CTodoItem* item);

 private:
  // A run that fails after it wrote the task row runs the other way, so
  // that it leaves all of the task as it was or none.
  HRESULT Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);
  // One run; `applied`: the task row was written and the tree follows it.
  HRESULT RunOnce(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places, BOOL* applied);
  // Writes one version of the task row and its links, then the tree
  // (`applied`: the row was written and the tree follows it).
  HRESULT WriteItem(const Direction& direction, CDataProvider* provider, CTodoTree* tree, BOOL* applied);
  // Before the task `id` leaves the file: the subtasks the tree holds under
  // it now (put back by a step that then stopped part-way and is being
  // taken back) leave it first, each with its subtree, so that the file
  // loses what the tree drops.
  static HRESULT DeleteSubtasks(CDataProvider* provider, CTodoTree* tree, LONG id, LONGLONG version);
  // The tasks of the tree that depend on the task `id` now.
  void RememberDependents(CTodoTree* tree, LONG id);
  // Gives the reminder and colour coding of `item` the IDs of their rows.
  void AdoptSubRecordIDs(CTodoItem* item, bool useNew, bool reminder, bool coding) const;
  // Puts the written item into the tree; TRUE when the tree took it over.
  BOOL ApplyToTree(CTodoTree* tree, CTodoItem* item, int position, const CTodoItem* other) const;

  std::unique_ptr<CUndoActionNote> m_pNoteAction;
  std::unique_ptr<CUndoActionReminder> m_pReminderAction;
  std::unique_ptr<CUndoActionColorCoding> m_pColorCodingAction;
  // The tasks that depended on this one when it last left the tree.
  std::vector<TodoItemRef> m_dependents;
  LONG m_nRestoredID = 0;  // the row this action's last run wrote back
  int m_nOldPosition = -1;
  int m_nNewPosition = -1;
};
