/*
 * Completes or reopens a task, and moves a recurring one on to its next occurrence, with a
 * completed copy left behind unless the task says otherwise. SetComplete starts a request with
 * cleared records and hands it to DoCompleteTask or DoUncompleteTask; completing may first run a
 * second handler for a recurring parent, then tries the task's own recurrence, and otherwise marks
 * it complete. Along the way the members note what was changed in memory and in the file. On
 * failure TakeBack works from these notes, so a new kind of change needs a note of its own.
 * Listeners are told by the outermost request, after success.
 */
#include "model/CompleteTaskHandler.h"

#include "model/ModelHost.h"
#include "model/NoteItem.h"
#include "model/RecurrenceException.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItem.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionRenumber.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoActionViewIndex.h"
#include "model/UndoStep.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr LONG kStarredViewID = 1;  // the manual order of the starred list
// The gap left between neighbours when indexes are handed out, so that later inserts can take a
// midpoint without renumbering.
constexpr LONG kIndexStep = 100;

void RaiseFlag(OutlineViewFlag flag) { RaiseOutlineViewFlag(flag); }

// The recently-completed flag and, for an item in a project, the project views.
void RaiseCompletionFlags(const CTodoItem* item) {
  RaiseFlag(OUTLINE_FLAG_RECENTLY_COMPLETED);
  if (item->GetIsProject(TRUE)) RaiseFlag(OUTLINE_FLAG_PROJECT_VIEWS);
}

// LONG is 32 bits here, unlike the host's long.
LONG ClampIndex(long long value) {
  // Index sums are made in long long and held at the LONG limits here instead of wrapping round:
  // 2147483600 + 100 gives 2147483647, not a negative index that would sort first.
  constexpr long long kMin = std::numeric_limits<LONG>::min(), kMax = std::numeric_limits<LONG>::max();
  return static_cast<LONG>(std::clamp(value, kMin, kMax));
}

// The siblings of an item: its parent's children or the tree's top level.
int SiblingCount(CTodoTree* tree, CTodoItem* parent) {
  return parent ? parent->GetChildCount() : tree ? tree->GetCount() : 0;
}

CTodoItem* SiblingAt(CTodoTree* tree, CTodoItem* parent, int position) {
  return parent ? parent->GetChild(position) : tree ? tree->GetAt(position) : nullptr;
}

// Serves to compare two states of a task: PutBackSubtasks takes equal records to mean that the
// subtask was not changed.
std::vector<BYTE> RecordBytes(const CTodoItem* item) {
  std::vector<BYTE> bytes(item->GetByteSize());
  if (!bytes.empty()) item->ToByteArray(bytes.data());
  return bytes;
}

}  // namespace

CCompleteTaskHandler::CCompleteTaskHandler(CUndoStep* undoStep) : m_pUndoStep(undoStep) {
  if (IModelHost* host = GetModelHost()) {
    m_pProvider = host->GetCurrentProvider();
    m_pTree = host->GetTodoTree();
  }
}

CCompleteTaskHandler::~CCompleteTaskHandler() = default;

HRESULT CCompleteTaskHandler::SetComplete(CTodoItem* item, BOOL complete, BOOL save, BOOL skipLastChildTest,
                                          CTodoItem* triggeringChild) {
  m_pItem = item;
  m_pParent = item ? item->GetParent() : nullptr;
  m_bSave = save;
  m_bSkipLastChildTest = skipLastChildTest;
  m_pTriggeringChild = triggeringChild;
  m_bItemRecurs = item && IsValidRecurrenceType(item->GetRecType());
  m_bParentRecurs = m_pParent && IsValidRecurrenceType(m_pParent->GetRecType());
  // Cleared before the early return below, so that after a refused call the handler does not still
  // report the results of the previous request.
  ForgetChanges();
  m_bNextOccurrenceMade = m_bSubtasksReopened = m_bParentCompleted = FALSE;
  m_dtNow = COleDateTime::GetCurrentTime();
  if (m_pProvider == nullptr || item == nullptr) return E_FAIL;
  // Marks where this request's undo actions begin. It is taken before a parent's request can add
  // its own, so TakeBack removes those too and leaves earlier actions in the step alone.
  m_nFirstAction = m_pUndoStep ? m_pUndoStep->GetActionCount() : 0;
  HRESULT hr = S_OK;
  try {
    if (complete && m_bItemRecurs && !item->GetIsComplete()) {
      // A pattern without a rule is refused before anything is written.
      CRecurrencePattern pattern;
      pattern.LoadFromTodoItem(item);
      CString message;
      if (FAILED(pattern.ValidateRule(&message))) throw CRecurrenceException(message);
    }
    hr = complete ? DoCompleteTask() : DoUncompleteTask();
  } catch (const CRecurrenceException& error) {
    TakeBack();  // a parent that recurred first
    GetLog()->Write(u"CCompleteTaskHandler::SetComplete(): %s", error.GetMessage());
    if (IModelHost* host = GetModelHost()) host->ShowInformation(error.GetMessage());
    return E_INVALIDARG;
  }
  // A parent's request is told of with its subtask's, once that succeeded.
  if (SUCCEEDED(hr) && !m_bNested) Announce();
  return hr;
}

// Drops the notes without reverting anything. A copy that has joined the tree survives this,
// because m_pCompletedCopy does not own it; a copy still held by m_pCopy is deleted.
void CCompleteTaskHandler::ForgetChanges() {
  m_pCompletedCopy = nullptr;
  m_pSnapshot.reset();
  m_pParentHandler.reset();
  m_renumbered.clear();
  m_reopened.clear();
  m_pCopy.reset();
  m_pNoteCopy.reset();
  m_pStarEntry.reset();
  m_bNoteCopySaved = m_bCopySaved = m_bStarListed = m_bItemSaved = false;
  m_bReminderSaved = m_bReminderAnnounced = m_bAnnounce = false;
}

// Goes up the chain first, so a parent that recurred is told of before its subtask. The flag is
// set by the recurrence path alone, and clearing it keeps a second call from telling the host
// again.
void CCompleteTaskHandler::Announce() {
  if (m_pParentHandler) m_pParentHandler->Announce();
  if (!m_bAnnounce) return;
  m_bAnnounce = false;
  if (IModelHost* host = GetModelHost()) host->TaskCompleted(m_pItem, m_pCompletedCopy, m_bSubtasksReopened);
}

// Reverts the request in memory and in the file. The parent's request comes last because it was
// made first, and the notes are dropped at the very end, since each step before reads them. Failed
// writes are logged and the remaining steps still run.
void CCompleteTaskHandler::TakeBack() {
  if (m_pUndoStep) m_pUndoStep->DeleteActionsFrom(m_nFirstAction);
  PutBackSubtasks();
  if (m_pStarEntry) {
    m_pStarEntry->SetDeleted(TRUE);
    const HRESULT removed = m_pProvider->SaveViewIndex(m_pStarEntry.get());
    if (FAILED(removed))
      GetLog()->Write(u"Unable to save a view index, hr = 0x%.8X", static_cast<unsigned>(removed));
    IModelHost* host = GetModelHost();
    CTodoViewIndexItems* entries = host ? host->GetViewIndexItems() : nullptr;
    CTodoViewIndexItems::POSITION node;
    if (m_bStarListed && entries && entries->Find(m_pStarEntry->GetTodoItemID(), nullptr, &node))
      entries->RemoveAt(node);
  }
  if (m_pSnapshot) {
    // Memory goes back first, because the two writes below store whatever the item holds at that
    // moment. Each write runs only if the matching save had succeeded; otherwise the file still
    // has the old state.
    RestoreSnapshot();
    if (m_bItemSaved) WriteBack(m_pItem);
    // The service heard of the change: it hears of the way back too.
    if (m_bReminderSaved && RewriteReminder(m_pItem) && m_bReminderAnnounced)
      NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, m_pItem->GetReminder()->GetID(), m_pItem);
  }
  RemoveCopy();
  RestoreRenumberedSiblings(TRUE);
  if (m_pParentHandler) m_pParentHandler->TakeBack();
  m_bParentCompleted = FALSE;
  ForgetChanges();
}

void CCompleteTaskHandler::RemoveCopy() {
  if (m_pCompletedCopy) {
    // The tree gives the copy back to be deleted.
    if (m_pParent) {
      m_pParent->RemoveChild(m_pCompletedCopy);
    } else if (m_pTree) {
      m_pTree->Remove(m_pCompletedCopy);
    }
    // Ownership returns from the tree to m_pCopy, so from here on a copy that had joined the tree
    // and one that had not are handled alike.
    m_pCopy.reset(m_pCompletedCopy);
    m_pCompletedCopy = nullptr;
  }
  // A copy that was saved goes out of the file with its note and links.
  if (m_bCopySaved) {
    m_pCopy->SetDeleted(TRUE);
    const HRESULT removed = m_pProvider->SaveTodoItem(m_pCopy.get(), FALSE);
    if (FAILED(removed)) GetLog()->Write(u"Unable to save a to-do item, hr = 0x%.8X", static_cast<unsigned>(removed));
  } else if (m_bNoteCopySaved) {
    // Reached when the note was saved but the copy was not: there is no stored copy for the note
    // to go out with, so it is removed by itself.
    m_pNoteCopy->SetDeleted(TRUE);
    const HRESULT removed = m_pProvider->SaveNote(m_pNoteCopy.get());
    if (FAILED(removed)) GetLog()->Write(u"Unable to save a note, hr = 0x%.8X", static_cast<unsigned>(removed));
  }
  m_pCopy.reset();
  m_bCopySaved = m_bNoteCopySaved = false;
}

// Has to run before the first change to m_pItem. RestoreSnapshot copies back with the same three
// flags; change them in both places or part of the item will not return.
void CCompleteTaskHandler::TakeSnapshot() { m_pSnapshot.reset(m_pItem->CloneEx(FALSE, TRUE, TRUE)); }

void CCompleteTaskHandler::RestoreSnapshot() {
  if (!m_pSnapshot) return;
  // The dirty mark keeps the value it has at the moment of the restore, whatever the copying does
  // to it.
  const BOOL dirty = m_pItem->IsDirty();
  m_pSnapshot->CopyToEx(m_pItem, FALSE, TRUE, TRUE);
  m_pItem->SetDirty(dirty);
}

// Gives null when there is no undo step, which spares the clone; AddUndoAction returns early in
// that case and does not look at it. The caller owns the result.
CTodoItem* CCompleteTaskHandler::MakeBeforeCopy() const {
  return m_pUndoStep ? m_pItem->CloneEx(FALSE, TRUE, TRUE) : nullptr;
}

// The version is set before the save so that it is stored with the item. If the save fails, the
// item keeps the new version in memory, and the caller has to put the old one back.
HRESULT CCompleteTaskHandler::StampAndSave(CTodoItem* item) {
  LONGLONG version = 0;
  HRESULT hr = m_pProvider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  item->SetVer(version);
  hr = m_pProvider->SaveTodoItem(item, TRUE);
  if (FAILED(hr)) GetLog()->Write(u"Unable to save a to-do item, hr = 0x%.8X", static_cast<unsigned>(hr));
  return hr;
}

HRESULT CCompleteTaskHandler::SaveItem() {
  // With m_bSave off the item is just marked dirty for a later save, and m_bItemSaved stays false
  // so that TakeBack leaves its stored row alone. The copy, the reminder and renumbered siblings
  // are written in either case.
  if (m_bSave) {
    const HRESULT hr = StampAndSave(m_pItem);
    m_bItemSaved = SUCCEEDED(hr);
    return hr;
  }
  m_pItem->SetDirty(TRUE);
  return S_OK;
}

// Takes over noteAction, also when there is no step to add to.
void CCompleteTaskHandler::AddUndoAction(const CTodoItem* before, const CTodoItem* after,
                                         CUndoActionNote* noteAction, int position) {
  if (m_pUndoStep == nullptr) {
    delete noteAction;
    return;
  }
  AddToStep(new CUndoActionTodoItem(m_pTree, before, after, noteAction), position);
}

// Takes over the action: it is deleted when there is no step or when the step refuses it with a
// negative result. A null action is accepted and adds nothing. In a step of 3 actions, position 1
// inserts, while -1 or 3 appends.
void CCompleteTaskHandler::AddToStep(CUndoAction* action, int position) {
  if (m_pUndoStep == nullptr || action == nullptr) {
    delete action;
    return;
  }
  const bool last = position < 0 || position >= m_pUndoStep->GetActionCount();
  if ((last ? m_pUndoStep->AddAction(action) : m_pUndoStep->InsertAction(position, action)) < 0) delete action;
}

CUndoAction* CCompleteTaskHandler::MakeRenumberUndoAction() const {
  std::vector<CUndoActionRenumber::Entry> entries;
  for (const RenumberedSibling& sibling : m_renumbered) {
    // Left out are the task whose index the caller records itself and siblings that have their old
    // index again. If nothing remains the result is null, which AddToStep accepts.
    if (sibling.placed || sibling.task->GetItemIndex() == sibling.itemIndex) continue;
    entries.push_back({sibling.task->GetID(), sibling.itemIndex, sibling.task->GetItemIndex()});
  }
  return entries.empty() ? nullptr : new CUndoActionRenumber(std::move(entries));
}

HRESULT CCompleteTaskHandler::DoCompleteTask() {
  GetLog()->Write(u"CCompleteTaskHandler::DoCompleteTask()");
  HRESULT hr = S_OK;
  // 1. The parent's automatic recurrence.
  BOOL parentReopenedSubtasks = FALSE;
  if (m_pParent && m_bParentRecurs && !m_pParent->GetIsComplete() &&
      (m_bSkipLastChildTest || m_pParent->GetLastChild() == m_pItem)) {
    bool goOn = false;
    switch (m_pParent->GetRecRecurWSC()) {
      case RecurWSCAnySubtask:
        goOn = true;
        break;
      case RecurWSCAllSubtasks: {
        goOn = true;
        for (int i = 0; i < m_pParent->GetChildCount(); ++i) {
          const CTodoItem* child = m_pParent->GetChild(i);
          // The task being completed is not marked complete yet, so it must not count as open.
          // With subtasks A and B done and C the current task, the parent goes on; with B still
          // open, it does not.
          if (child && child != m_pItem && !child->GetIsComplete()) goOn = false;
        }
        break;
      }
      default:
        break;
    }
    if (goOn) {
      // Kept until this request is over: when the subtask cannot be
      // completed after all, the parent goes back as well.
      m_pParentHandler = std::make_unique<CCompleteTaskHandler>(m_pUndoStep);
      m_pParentHandler->m_pProvider = m_pProvider;
      m_pParentHandler->m_pTree = m_pTree;
      m_pParentHandler->m_bNested = TRUE;
      // The parent gets the same undo step, skips the last-child test, and is told which subtask
      // set it off, so that ShouldReopenSubtasks does not take that one for unfinished.
      hr = m_pParentHandler->SetComplete(m_pParent, TRUE, m_bSave, TRUE, m_pItem);
      if (FAILED(hr)) {
        // A failed parent request has already reverted itself, so its handler is dropped and
        // nothing here needs taking back.
        m_pParentHandler.reset();
        GetLog()->Write(u"CCompleteTaskHandler::DoCompleteTask() = 0x%.8x", static_cast<unsigned>(hr));
        return hr;
      }
      m_bParentCompleted = TRUE;
      parentReopenedSubtasks = m_pParentHandler->GetSubtasksReopened();
    }
  }
  // 2. A recurring item moves to its next occurrence instead.
  if (m_bItemRecurs) {
    hr = PerformRecurrentCompletionActions();
    // Success without a next occurrence means that the pattern has ended; the item then falls
    // through and is completed for good like an ordinary task.
    if (FAILED(hr) || m_bNextOccurrenceMade) return hr;
  }
  // 3. Nothing to do.
  if (m_pItem->GetIsComplete() || parentReopenedSubtasks) return S_OK;

  std::unique_ptr<CTodoItem> before(MakeBeforeCopy());
  TakeSnapshot();
  m_pItem->SetIsComplete(TRUE);
  m_pItem->SetCompletionDateTime(m_dtNow);
  RaiseCompletionFlags(m_pItem);
  m_pItem->SetLastModified(m_dtNow);
  RaiseFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
  // The reminder first (no further alerts), then the task; a failure of
  // either leaves both as they were, in the file and here.
  CReminderItem* reminder = m_pItem->GetReminder();
  if (reminder) {
    reminder->SetReminderState(REMINDER_STATE_DONE);
    hr = m_pProvider->SaveReminder(reminder);
    m_bReminderSaved = SUCCEEDED(hr);
    if (FAILED(hr)) GetLog()->Write(u"Unable to save a reminder item, hr = 0x%.8X", static_cast<unsigned>(hr));
  }
  // Skipped when the reminder could not be saved, so hr still holds the first error and TakeBack
  // finds neither save noted.
  if (SUCCEEDED(hr)) hr = SaveItem();
  if (FAILED(hr)) {
    TakeBack();
    GetLog()->Write(u"CCompleteTaskHandler::DoCompleteTask() = 0x%.8x", static_cast<unsigned>(hr));
    return hr;
  }
  if (reminder) {
    RaiseFlag(OUTLINE_FLAG_REMINDER_VIEW);
    NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder->GetID(), m_pItem);
    // Matters when this is a parent's request whose subtask fails afterwards: TakeBack then knows
    // that the service must hear of the restored reminder as well.
    m_bReminderAnnounced = true;
  }
  AddUndoAction(before.get(), m_pItem, nullptr);
  GetLog()->Write(u"CCompleteTaskHandler::DoCompleteTask() = 0x%.8x", static_cast<unsigned>(hr));
  return hr;
}

HRESULT CCompleteTaskHandler::DoUncompleteTask() {
  GetLog()->Write(u"CCompleteTaskHandler::DoUncompleteTask()");
  std::unique_ptr<CTodoItem> before(MakeBeforeCopy());
  TakeSnapshot();
  m_pItem->SetIsComplete(FALSE);
  m_pItem->SetCompletionDateTimeNull();
  RaiseCompletionFlags(m_pItem);
  m_pItem->SetLastModified(m_dtNow);
  RaiseFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
  LONGLONG version = 0;
  // Unlike SaveItem, this draws a new version even with m_bSave off, so an item that is just
  // marked dirty carries it already.
  HRESULT hr = m_pProvider->GetNextVersion(&version);
  if (SUCCEEDED(hr)) {
    m_pItem->SetVer(version);
    if (m_bSave) {
      hr = m_pProvider->SaveTodoItem(m_pItem, TRUE);
      if (FAILED(hr)) GetLog()->Write(u"Unable to save a to-do item, hr = 0x%.8X", static_cast<unsigned>(hr));
    } else {
      m_pItem->SetDirty(TRUE);
    }
  }
  if (FAILED(hr)) {
    TakeBack();
    return hr;
  }
  // Set after the failure check: a failed save leaves it false, and TakeBack then restores the
  // item in memory without writing it.
  m_bItemSaved = m_bSave != FALSE;
  AddUndoAction(before.get(), m_pItem, nullptr);
  return hr;
}

HRESULT CCompleteTaskHandler::PerformRecurrentCompletionActions() {
  GetLog()->Write(u"CCompleteTaskHandler::PerformRecurrentCompletionActions()");
  CRecurrencePattern pattern;
  pattern.LoadFromTodoItem(m_pItem);
  const bool unscheduled = m_pItem->IsUnscheduled() != FALSE;
  // Here 0.0 stands for a missing date, both in due and start and in the next occurrence found
  // below.
  const DATE due = m_pItem->IsDueDateTimeNull() ? 0.0 : m_pItem->GetDueDateTime().m_dt;
  const DATE start = m_pItem->IsStartDateTimeNull() ? 0.0 : m_pItem->GetStartDateTime().m_dt;
  // Without a due date the pattern counts from the start date (or the
  // pattern's start, or now), and the shift is measured from there too.
  const DATE base = due > 0.0 ? due : pattern.GetBaseDate(0.0, start);
  DATE next = 0.0;
  CString message;
  HRESULT hr = pattern.TryGetNextOccurrence(base, m_dtNow.m_dt, TRUE, TRUE, 1, &next, &message);
  if (FAILED(hr)) throw CRecurrenceException(message);
  m_bNextOccurrenceMade = next != 0.0;
  if (!m_bNextOccurrenceMade) return S_OK;  // the pattern has ended
  // The distance in days by which the reminder and reopened subtasks move. A due date of 45000
  // with the next occurrence at 45007 gives 7.
  const double shift = next - base;

  std::unique_ptr<CTodoItem> before(MakeBeforeCopy());
  // Taken after the last throw in this method, so a pattern that fails leaves no change to this
  // item behind, and before the first change to it.
  TakeSnapshot();
  std::unique_ptr<CUndoActionNote> noteAction;
  hr = S_OK;

  if (!m_pItem->GetRecDNCCCopy()) {
    // Held in a member, not a local, so that TakeBack can reach the copy on any failure further
    // down.
    m_pCopy.reset(m_pItem->CloneEx(FALSE, TRUE, TRUE));
    CTodoItem* copy = m_pCopy.get();
    if (!copy) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && copy->HasNote()) {
      m_pNoteCopy = std::make_unique<CNoteItem>();
      hr = m_pProvider->GetNote(copy->GetNoteID(), m_pNoteCopy.get());
      // Compared with S_OK and not with SUCCEEDED, because another success code is how a missing
      // note shows.
      if (hr == S_OK) {
        m_pNoteCopy->ResetState();
        hr = m_pProvider->SaveNote(m_pNoteCopy.get());
        m_bNoteCopySaved = SUCCEEDED(hr);
        // The ID is taken after the save, so that the copy points to its own note and later edits
        // of the item's note do not show in it.
        if (SUCCEEDED(hr)) copy->SetNoteID(m_pNoteCopy->GetID());
      } else if (SUCCEEDED(hr)) {
        // The note is gone from the file: the copy goes without one.
        m_pNoteCopy.reset();
        copy->SetNoteID(-1);
        hr = S_OK;
      } else {
        m_pNoteCopy.reset();
      }
    }
    if (SUCCEEDED(hr)) {
      copy->ResetState();
      // The copy stands for the occurrence just finished, so it must not recur again itself.
      copy->SetRecType(-1);
      copy->SetScheduleType(unscheduled ? 0 : 1);
      copy->SetIsComplete(TRUE);
      copy->SetCompletionDateTime(m_dtNow);
      RaiseCompletionFlags(m_pItem);
      copy->SetLastModified(m_dtNow);
      RaiseFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
      copy->SetCreatedDate(m_dtNow);
      LONG index = 0;
      // This may renumber and save the siblings that follow, before the copy itself is stored;
      // m_renumbered keeps their old indexes for TakeBack and for the undo action.
      hr = GetItemIndexAfter(copy, m_pItem, &index);
      copy->SetItemIndex(index);
      copy->CreateUID();
      copy->SetReminder(nullptr);
      // The colour coding row stays the item's; the copy is stored without one.
      copy->SetColorCoding(nullptr);
    }
    if (SUCCEEDED(hr)) {
      hr = ProcessReminderItem(m_pItem, shift);
      // ProcessReminderItem saves and notifies in one go, so both flags are set together, and only
      // when there was a reminder to move.
      m_bReminderSaved = m_bReminderAnnounced = SUCCEEDED(hr) && m_pItem->GetReminder() != nullptr;
    }
    if (SUCCEEDED(hr)) {
      // The copy is stored before its star entry, places and links, because these are filled with
      // its ID.
      hr = StampAndSave(copy);
      m_bCopySaved = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr) && copy->GetStarred()) {
      IModelHost* host = GetModelHost();
      CTodoViewIndexItems* entries = host ? host->GetViewIndexItems() : nullptr;
      auto entry = std::make_unique<CTodoViewIndexItem>();
      entry->SetViewID(kStarredViewID);
      entry->SetTodoItemID(copy->GetID());
      entry->SetUID(copy->GetUID());
      // Puts the copy beyond the highest index in the list: a maximum of 1200 gives 1700, and
      // without a list it gets 500.
      entry->SetItemIndex(ClampIndex(static_cast<long long>(entries ? entries->GetMaxItemIndex() : 0) + 500));
      entry->SetVer(copy->GetVer());
      hr = m_pProvider->SaveViewIndex(entry.get());
      // Kept once it is saved, so TakeBack does not delete an entry that was not stored. It joins
      // the list in memory later, when nothing can fail any more.
      if (SUCCEEDED(hr)) m_pStarEntry = std::move(entry);
    }
    if (SUCCEEDED(hr) && m_pNoteCopy)
      noteAction = std::make_unique<CUndoActionNote>(nullptr, m_pNoteCopy.get(), copy->GetID(), 0);
    for (int i = 0; SUCCEEDED(hr) && i < copy->GetPlaceCount(); ++i) {
      CTodoItemPlace* place = copy->GetPlace(i);
      if (place == nullptr) continue;
      place->ResetState();
      place->SetTodoItemID(copy->GetID());
      hr = m_pProvider->SaveTodoItemPlace(place);
      if (FAILED(hr)) GetLog()->Write(u"Unable to save a to-do item place, hr = 0x%.8X", static_cast<unsigned>(hr));
    }
    // The copy's predecessor links go into the file too, so that it reads
    // back as it is in memory.
    for (int i = 0; SUCCEEDED(hr) && i < copy->GetPredecessorCount(); ++i) {
      CTodoLink* link = copy->GetPredecessor(i);
      if (link == nullptr) continue;
      link->ResetState();
      link->SetTodoItemID(copy->GetID());
      hr = m_pProvider->SaveTodoPredecessor(link);
    }
  } else {
    hr = ProcessReminderItem(m_pItem, shift);
    m_bReminderSaved = m_bReminderAnnounced = SUCCEEDED(hr) && m_pItem->GetReminder() != nullptr;
  }

  if (SUCCEEDED(hr)) {
    pattern.SaveToTodoItem(m_pItem);
    const double lead = m_pItem->GetLeadTime(FALSE);  // before the due date moves
    const bool hasStart = !m_pItem->IsStartDateTimeNull();
    m_pItem->SetDueDateTime(COleDateTime(next));
    // The start keeps its distance from the due date: a lead of 2 days and a next due date of
    // 45007 give a start of 45005. An item without a start date does not gain one.
    if (hasStart) m_pItem->SetStartDateTime(COleDateTime(next - lead));
    RaiseFlag(OUTLINE_FLAG_DATE_VIEWS);
    m_pItem->SetLastModified(m_dtNow);
    RaiseFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
    m_pItem->SetCompletionDateTimeNull();
    RaiseCompletionFlags(m_pItem);
    hr = SaveItem();
  }
  // The subtasks re-open once the item has moved; their undo actions come
  // after the copy's.
  int subtaskActions = m_pUndoStep ? m_pUndoStep->GetActionCount() : 0;
  bool reopened = false;
  if (SUCCEEDED(hr) && ShouldReopenSubtasks()) {
    hr = ReopenSubtasks(shift);
    reopened = SUCCEEDED(hr);
  }

  if (FAILED(hr)) {
    TakeBack();
    GetLog()->Write(u"CCompleteTaskHandler::PerformRecurrentCompletionActions() = 0x%.8x", static_cast<unsigned>(hr));
    return hr;
  }

  // The changes are in the file: the copy joins the tree after the item.
  // The siblings it renumbered go back when the copy has gone (undo runs
  // the step backwards) and are renumbered before it comes again.
  if (m_pUndoStep) {
    // The insert point moves on by what was really inserted, one or nothing. If the step had 2
    // actions and reopening added 3, the renumbering goes to position 2, the copy to 3, its star
    // entry to 4, the subtasks follow at 5 to 7, and the item's own action ends the step at 8.
    const int count = m_pUndoStep->GetActionCount();
    AddToStep(MakeRenumberUndoAction(), subtaskActions);
    subtaskActions += m_pUndoStep->GetActionCount() - count;
  }
  if (m_pCopy && (m_pParent || m_pTree)) {
    // The tree owns the copy from here on, and m_pCompletedCopy merely points to it. RemoveCopy
    // depends on this pair: one of the two pointers is null at any time.
    m_pCompletedCopy = m_pCopy.release();
    if (m_pParent) {
      m_pParent->InsertChildAt(m_pParent->GetChildIndex(m_pItem) + 1, m_pCompletedCopy);
    } else {
      m_pTree->InsertAt(m_pTree->GetIndex(m_pItem) + 1, m_pCompletedCopy);
    }
    // A null before-state records the copy as newly made.
    AddUndoAction(nullptr, m_pCompletedCopy, noteAction.release(), subtaskActions);
    // The copy's place in the starred order goes before the copy does, and
    // comes again after it.
    if (m_pStarEntry) AddToStep(new CUndoActionViewIndex(*m_pStarEntry), subtaskActions + 1);
  }
  // Without a tree to hold it, the copy lives in the file only.
  if (m_pStarEntry) {
    IModelHost* host = GetModelHost();
    if (CTodoViewIndexItems* entries = host ? host->GetViewIndexItems() : nullptr) {
      entries->Add(*m_pStarEntry);
      m_bStarListed = true;
    }
  }
  m_bSubtasksReopened = reopened ? TRUE : FALSE;
  AddUndoAction(before.get(), m_pItem, nullptr);
  // Only noted here, as the request may be a parent's whose subtask can still fail; SetComplete
  // makes the announcement.
  m_bAnnounce = true;
  GetLog()->Write(u"CCompleteTaskHandler::PerformRecurrentCompletionActions() = 0x%.8x", static_cast<unsigned>(hr));
  return hr;
}

bool CCompleteTaskHandler::ShouldReopenSubtasks() const {
  if (m_pTree == nullptr) return false;
  // The first setting reopens the subtasks whatever their state. The second does so only if all of
  // them are complete, leaving out the one that set off the recurrence, which is not marked yet;
  // an item without subtasks passes.
  if (m_pItem->GetRecUncompleteSubtasks()) return true;
  if (!m_pItem->GetRecUncomplIfCompl()) return false;
  for (int i = 0; i < m_pItem->GetChildCount(); ++i) {
    const CTodoItem* child = m_pItem->GetChild(i);
    if (child && child != m_pTriggeringChild && !child->GetIsComplete()) return false;
  }
  return true;
}

HRESULT CCompleteTaskHandler::ReopenSubtasks(double shift) {
  // Clones all descendants before CompleteItem changes them, as it may fail halfway and
  // PutBackSubtasks needs the old state. Depth 0 is the item itself, which has its own snapshot.
  m_pTree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* task, int depth, void* context) -> DWORD {
        if (depth > 0)
          static_cast<std::vector<SubtaskSnapshot>*>(context)->push_back(
              {task, std::unique_ptr<CTodoItem>(task->CloneEx(FALSE, TRUE, TRUE))});
        return 0;
      },
      m_pItem, &m_reopened);
  return m_pTree->CompleteItem(m_pItem, FALSE, m_bSave, m_pUndoStep, shift);
}

void CCompleteTaskHandler::PutBackSubtasks() {
  for (SubtaskSnapshot& subtask : m_reopened) {
    // Subtasks whose record has not changed are passed over, so they are not written again and no
    // service is notified for them. One whose clone could not be made cannot be put back.
    if (!subtask.before || RecordBytes(subtask.task) == RecordBytes(subtask.before.get())) continue;
    const BOOL dirty = subtask.task->IsDirty();
    subtask.before->CopyToEx(subtask.task, FALSE, TRUE, TRUE);
    subtask.task->SetDirty(dirty);
    if (m_bSave) WriteBack(subtask.task);
    if (RewriteReminder(subtask.task))
      NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, subtask.task->GetReminder()->GetID(), subtask.task);
  }
  m_reopened.clear();
}

void CCompleteTaskHandler::WriteBack(CTodoItem* item) {
  // Saves without drawing a new version, unlike StampAndSave, so the restored old version goes
  // into the file. A failure is just logged, as this is already the way back.
  const HRESULT hr = m_pProvider->SaveTodoItem(item, TRUE);
  if (FAILED(hr)) GetLog()->Write(u"Unable to save a to-do item, hr = 0x%.8X", static_cast<unsigned>(hr));
}

// True means that there is a reminder and it was saved, so callers may use GetReminder() without
// another null check.
bool CCompleteTaskHandler::RewriteReminder(CTodoItem* item) {
  CReminderItem* reminder = item->GetReminder();
  if (reminder == nullptr) return false;
  const HRESULT hr = m_pProvider->SaveReminder(reminder);
  if (FAILED(hr)) GetLog()->Write(u"Unable to save a reminder item, hr = 0x%.8X", static_cast<unsigned>(hr));
  return SUCCEEDED(hr);
}

HRESULT CCompleteTaskHandler::ProcessReminderItem(CTodoItem* item, double shiftDays) {
  GetLog()->Write(u"CCompleteTaskHandler::ProcessReminderItem()");
  CReminderItem* reminder = item ? item->GetReminder() : nullptr;
  if (reminder == nullptr) return S_OK;
  // Moves the alert by the same days as the due date: a reminder at 44999.5 and a shift of 7 give
  // 45006.5. If the save fails, the new values stay in memory until the caller's TakeBack restores
  // the snapshot.
  const DATE date = reminder->GetReminderDateTime() + shiftDays;
  reminder->SetReminderDateTime(date);
  reminder->SetReminderState(REMINDER_STATE_ACTIVE);
  reminder->SetNextAlertDateTime(date);
  reminder->SetAutoAlertIndex(0);
  const HRESULT hr = m_pProvider->SaveReminder(reminder);
  if (SUCCEEDED(hr)) {
    RaiseFlag(OUTLINE_FLAG_REMINDER_VIEW);
    NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder->GetID(), item);
  } else {
    GetLog()->Write(u"Unable to save a reminder item, hr = 0x%.8X", static_cast<unsigned>(hr));
  }
  return hr;
}

HRESULT CCompleteTaskHandler::GetItemIndexAfter(CTodoItem* item, CTodoItem* sibling, LONG* index) {
  CTodoItem* parent = item ? item->GetParent() : nullptr;
  const int count = SiblingCount(m_pTree, parent);
  int siblingPosition = -1;
  for (int i = 0; sibling && i < count; ++i)
    if (SiblingAt(m_pTree, parent, i) == sibling) siblingPosition = i;
  const long long prev = sibling ? sibling->GetItemIndex() : 0;
  // A sibling that is missing or not found leaves the position at -1, so the first task in the
  // list counts as the next one.
  const int nextPosition = siblingPosition + 1;  // the first one without a (found) sibling
  CTodoItem* nextItem = nextPosition < count ? SiblingAt(m_pTree, parent, nextPosition) : nullptr;
  const long long nextIndex = nextItem ? nextItem->GetItemIndex() : 0;
  // A free number between the neighbours is enough: 100 and 200 give 150. With 100 and 101 there
  // is none, and the later siblings have to move.
  if (nextIndex - prev > 1) {
    *index = ClampIndex((nextIndex + prev) >> 1);
    return S_OK;
  }
  if (nextItem == nullptr) {
    *index = ClampIndex(prev + kIndexStep);
    return S_OK;
  }
  // Starts from the larger index because the stored ones need not ascend. For 100 and 101 the new
  // index is 201 and the siblings from the next one on get 301, 401 and so forth.
  const long long value = (prev > nextIndex ? prev : nextIndex) + kIndexStep;
  *index = ClampIndex(value);
  // An earlier call may have left entries in the list; the size marks where this call's begin, so
  // a failure reverts those and no others.
  const size_t renumberedBefore = m_renumbered.size();
  const HRESULT hr = RenumberSiblings(parent, nextPosition, ClampIndex(value + kIndexStep), kIndexStep);
  // The siblings renumbered before the failing one go back as well.
  if (FAILED(hr)) {
    RestoreRenumberedFrom(renumberedBefore, TRUE);
    return hr;
  }
  // A task moved among its own siblings was renumbered with them; its new
  // index is the caller's to set and record.
  for (size_t i = renumberedBefore; i < m_renumbered.size(); ++i)
    if (m_renumbered[i].task == item) m_renumbered[i].placed = true;
  return hr;
}

HRESULT CCompleteTaskHandler::RenumberSiblings(CTodoItem* parent, int position, LONG index, LONG step) {
  HRESULT hr = S_OK;
  // Counted in long long so that adding the step cannot overflow a LONG; the value is clamped as
  // it is assigned.
  long long value = index;
  const int count = SiblingCount(m_pTree, parent);
  for (int i = position < 0 ? 0 : position; i < count; ++i) {
    CTodoItem* sibling = SiblingAt(m_pTree, parent, i);
    if (sibling == nullptr) continue;
    const RenumberedSibling before{sibling, sibling->GetItemIndex(), sibling->GetVer(), false};
    sibling->SetItemIndex(ClampIndex(value));
    hr = StampAndSave(sibling);
    if (FAILED(hr)) {
      // The failing sibling is put back here because it has no entry in m_renumbered yet. Those
      // before it are saved and listed, and the caller reverts them.
      sibling->SetItemIndex(before.itemIndex);
      sibling->SetVer(before.version);
      return hr;
    }
    m_renumbered.push_back(before);
    value += step;
  }
  return hr;
}

void CCompleteTaskHandler::RestoreRenumberedSiblings(BOOL inFile) { RestoreRenumberedFrom(0, inFile); }

void CCompleteTaskHandler::RestoreRenumberedFrom(size_t first, BOOL inFile) {
  // Works from the newest entry backwards, so a sibling that was renumbered twice ends with its
  // oldest index and version. The entry is removed last, as the reference points into the list.
  while (m_renumbered.size() > first) {
    const RenumberedSibling& sibling = m_renumbered.back();
    sibling.task->SetItemIndex(sibling.itemIndex);
    sibling.task->SetVer(sibling.version);
    if (inFile) WriteBack(sibling.task);
    m_renumbered.pop_back();
  }
}
