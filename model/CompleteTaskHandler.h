// CCompleteTaskHandler: completes or re-opens one to-do item. Beyond the
// flag: a recurring task moves to its next occurrence and leaves a completed
// copy behind, a recurring parent may recur because its last open subtask
// was checked off, the reminder is switched off or moved, the change gets a
// version stamp and is saved at once, and each changed record is added to
// the caller's undo step (with the siblings that its completed copy had
// renumbered and the copy's place in the starred order).
//
// A request that fails leaves memory as it was and takes back what it had
// already written (the completed copy with its note, links and star entry,
// the renumbered siblings, the moved item and reminder, the re-opened
// subtasks, and a parent it made recur), so the file and the tree agree; no
// undo action is recorded for it. A recurrence pattern without a rule
// (CRecurrenceException) is reported before anything changes: its message is
// shown through the model host and SetComplete returns E_INVALIDARG. The
// application hears of recurring completions (IModelHost::TaskCompleted)
// only once the whole request has succeeded.
//
// One handler serves one request and lives on the caller's stack; the
// provider and the tree are the open file's (IModelHost).
// Thread rules: the user-interface thread.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CDataProvider;
class CNoteItem;
class CTodoItem;
class CTodoTree;
class CTodoViewIndexItem;
class CUndoAction;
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
  // its siblings, into *index. Without room between the two, the following
  // siblings are renumbered and saved: a failed save is the result, and the
  // siblings are then as they were, here and in the file.
  [[nodiscard]] HRESULT GetItemIndexAfter(CTodoItem* item, CTodoItem* sibling, LONG* index);
  // An undo action of the siblings renumbered so far (their indexes before
  // and as they are now), for the step of a command that succeeded; null
  // when none was renumbered. Tasks placed by GetItemIndexAfter are left to
  // the command's own actions. The caller owns the action.
  [[nodiscard]] CUndoAction* MakeRenumberUndoAction() const;
  // ItemIndex = index, index + step, ... from `position` on, each saved; a
  // failure leaves the failing sibling as it was and stops.
  HRESULT RenumberSiblings(CTodoItem* parent, int position, LONG index, LONG step);
  // Puts the siblings renumbered so far back as they were: for a caller
  // whose own change failed after GetItemIndexAfter. `inFile`: their rows
  // too (under their old stamps); a caller inside a transaction that it
  // rolls back leaves the file to the rollback.
  void RestoreRenumberedSiblings(BOOL inFile);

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
  // Forgets what the previous request changed (it stays as it is).
  void ForgetChanges();
  // Takes back, here and in the file, everything this request changed and
  // recorded: after a failure of its own, or of the subtask whose
  // completion made this (parent) request.
  void TakeBack();
  // Tells the application of the recurring completions of the request, a
  // parent's before its child's.
  void Announce();
  // A copy of the item without children, for the undo action.
  CTodoItem* MakeBeforeCopy() const;
  HRESULT StampAndSave(CTodoItem* item);
  // Saves the item (save flag) or marks it dirty.
  HRESULT SaveItem();
  // The recurrence re-opens the item's subtasks (always, or when all but
  // the triggering child are complete).
  bool ShouldReopenSubtasks() const;
  // Re-opens the subtasks and moves their dates by the shift, keeping each
  // as it was for PutBackSubtasks.
  HRESULT ReopenSubtasks(double shift);
  // Puts back, here and in the file, every subtask the re-opening changed.
  void PutBackSubtasks();
  // Takes the completed copy out of the tree and the file, with its note.
  void RemoveCopy();
  // Puts back the siblings renumbered from the `first` recorded on.
  void RestoreRenumberedFrom(size_t first, BOOL inFile);
  // After a failure has put a task back in memory: writes its row, or its
  // reminder (false without one or when the save fails), to the file as it
  // was, under its old version (to the file nothing happened).
  void WriteBack(CTodoItem* item);
  bool RewriteReminder(CTodoItem* item);
  // Appends the action to the step, or inserts it at `position`.
  void AddUndoAction(const CTodoItem* before, const CTodoItem* after, CUndoActionNote* noteAction,
                     int position = -1);
  void AddToStep(CUndoAction* action, int position);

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

  // What the request changed, kept until the next one so that TakeBack can
  // put it back.
  struct RenumberedSibling {
    CTodoItem* task;
    LONG itemIndex;
    LONGLONG version;
    bool placed;  // the task GetItemIndexAfter was placing
  };
  struct SubtaskSnapshot {
    CTodoItem* task;
    std::unique_ptr<CTodoItem> before;
  };
  BOOL m_bNested = FALSE;      // completes the parent for a subtask's request
  int m_nFirstAction = 0;      // the undo step's actions before the request
  std::unique_ptr<CTodoItem> m_pSnapshot;
  std::unique_ptr<CCompleteTaskHandler> m_pParentHandler;  // made the parent recur
  std::vector<RenumberedSibling> m_renumbered;
  std::vector<SubtaskSnapshot> m_reopened;
  std::unique_ptr<CTodoItem> m_pCopy;          // the completed copy until the tree holds it
  std::unique_ptr<CNoteItem> m_pNoteCopy;
  std::unique_ptr<CTodoViewIndexItem> m_pStarEntry;  // the copy's entry in the starred order
  bool m_bNoteCopySaved = false;
  bool m_bCopySaved = false;
  bool m_bStarListed = false;
  bool m_bItemSaved = false;
  bool m_bReminderSaved = false;
  bool m_bReminderAnnounced = false;  // the reminder service heard of it
  bool m_bAnnounce = false;           // a recurring completion to tell of
};
