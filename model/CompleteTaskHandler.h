// CCompleteTaskHandler: completes or re-opens one to-do item. Beyond the
// flag: a recurring task moves to its next occurrence and leaves a completed
// copy behind, a recurring parent may recur because its last open subtask
// was checked off, the reminder is switched off or moved, the change gets a
// version stamp and is saved at once, and each changed record is added to
// the caller's undo step.
//
// A request that fails leaves memory as it was and takes back what it had
// already written (the completed copy with its note, links and star entry,
// the moved item and reminder, the re-opened subtasks), so the file and the
// tree agree; no undo action is recorded for it. A recurrence pattern without a rule (CRecurrenceException)
// is reported before anything changes: its message is shown through the
// model host and SetComplete returns E_INVALIDARG.
//
// One handler serves one request and lives on the caller's stack; the
// provider and the tree are the open file's (IModelHost).
// Thread rules: the user-interface thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Types.h"

#include <memory>

class CDataProvider;
class CNoteItem;
class CTodoItem;
class CTodoTree;
class CTodoViewIndexItem;
class CUndoActionNote;
class CUndoStep;

// What WM_TASK_COMPLETED carries (wParam points at it for the call).
struct TASK_COMPLETED_DATA {
  CTodoItem* item;
  CTodoItem* completedCopy;  // null without a copy
  BOOL subtasksReopened;
};

class CCompleteTaskHandler {
 public:
  // `undoStep` (not owned) receives the undo actions; null: no undo.
  explicit CCompleteTaskHandler(CUndoStep* undoStep = nullptr);
  virtual ~CCompleteTaskHandler();
  CCompleteTaskHandler(const CCompleteTaskHandler&) = delete;
  CCompleteTaskHandler& operator=(const CCompleteTaskHandler&) = delete;

  // Completes (complete) or re-opens the item. `save`: save each change
  // (else mark the item dirty). `skipLastChildTest`: a parent may recur for
  // any child, not only for its last one. `triggeringChild`: the subtask
  // whose completion makes this (parent) item recur. E_FAIL without a
  // provider or an item.
  HRESULT SetComplete(CTodoItem* item, BOOL complete, BOOL save, BOOL skipLastChildTest, CTodoItem* triggeringChild);

  // Moves the item's reminder by the shift and arms it again; saved at once.
  HRESULT ProcessReminderItem(CTodoItem* item, double shiftDays);
  // An ItemIndex for `item` directly after `sibling` (first when null) among
  // its siblings; renumbers and saves the following siblings when there is
  // no room.
  LONG GetItemIndexAfter(CTodoItem* item, CTodoItem* sibling);
  // ItemIndex = index, index + step, ... from `position` on, each saved.
  HRESULT RenumberSiblings(CTodoItem* parent, int position, LONG index, LONG step);

  CTodoItem* GetCompletedCopy() const { return m_pCompletedCopy; }
  BOOL GetNextOccurrenceMade() const { return m_bNextOccurrenceMade; }
  BOOL GetSubtasksReopened() const { return m_bSubtasksReopened; }
  BOOL GetParentCompleted() const { return m_bParentCompleted; }

 private:
  // The steps of SetComplete. They throw CRecurrenceException when the
  // pattern gives no next occurrence; SetComplete turns it into its result.
  HRESULT DoCompleteTask();
  HRESULT DoUncompleteTask();
  HRESULT PerformRecurrentCompletionActions();
  // The item as it was before the request, to put back after a failure.
  void TakeSnapshot();
  void RestoreSnapshot();
  // A copy of the item without children, for the undo action.
  CTodoItem* MakeBeforeCopy() const;
  HRESULT StampAndSave(CTodoItem* item);
  // Saves the item (save flag) or marks it dirty.
  HRESULT SaveItem();
  // The recurrence re-opens the item's subtasks (always, or when all but
  // the triggering child are complete).
  bool ShouldReopenSubtasks() const;
  // Re-opens the subtasks and moves their dates by the shift; a failure
  // puts back, here and in the file, every subtask it had changed.
  HRESULT ReopenSubtasks(double shift);
  // Takes back what a failed recurring completion wrote (`itemSaved`: the
  // moved item too).
  void UndoRecurringWrites(CTodoViewIndexItem* starEntry, bool reminderMoved, bool itemSaved);
  // After a failure has put a task back in memory: writes its row, or its
  // reminder (false without one or when the save fails), to the file as it
  // was, under its old version (to the file nothing happened).
  void WriteBack(CTodoItem* item);
  bool RewriteReminder(CTodoItem* item);
  // Appends the action to the step, or inserts it at `position`.
  void AddUndoAction(const CTodoItem* before, const CTodoItem* after, CUndoActionNote* noteAction,
                     int position = -1);

  CUndoStep* m_pUndoStep;
  CTodoItem* m_pItem = nullptr;
  CTodoItem* m_pParent = nullptr;
  CTodoItem* m_pCompletedCopy = nullptr;
  CTodoItem* m_pTriggeringChild = nullptr;
  CDataProvider* m_pProvider = nullptr;
  CTodoTree* m_pTree = nullptr;
  COleDateTime m_dtNow;
  BOOL m_bItemRecurs = FALSE;
  BOOL m_bNextOccurrenceMade = FALSE;
  BOOL m_bParentRecurs = FALSE;
  BOOL m_bSubtasksReopened = FALSE;
  BOOL m_bParentCompleted = FALSE;
  BOOL m_bSave = FALSE;
  BOOL m_bSkipLastChildTest = FALSE;
  std::unique_ptr<CTodoItem> m_pSnapshot;
};
