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
#include "model/UndoActionTodoItem.h"
#include "model/UndoStep.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr LONG kStarredViewID = 1;  // the manual order of the starred list
constexpr LONG kIndexStep = 100;

void RaiseFlag(OutlineViewFlag flag) { RaiseOutlineViewFlag(flag); }

// The recently-completed flag and, for an item in a project, the project views.
void RaiseCompletionFlags(const CTodoItem* item) {
  RaiseFlag(OUTLINE_FLAG_RECENTLY_COMPLETED);
  if (item->GetIsProject(TRUE)) RaiseFlag(OUTLINE_FLAG_PROJECT_VIEWS);
}

// LONG is 32 bits here, unlike the host's long.
LONG ClampIndex(long long value) {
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

// A subtask as it was before the recurrence re-opened it.
struct SubtaskSnapshot {
  CTodoItem* task;
  std::unique_ptr<CTodoItem> before;
};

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
  m_pCompletedCopy = nullptr;
  m_bNextOccurrenceMade = m_bSubtasksReopened = m_bParentCompleted = FALSE;
  m_dtNow = COleDateTime::GetCurrentTime();
  if (m_pProvider == nullptr || item == nullptr) return E_FAIL;
  try {
    if (complete && m_bItemRecurs && !item->GetIsComplete()) {
      // A pattern without a rule is refused before anything is written.
      CRecurrencePattern pattern;
      pattern.LoadFromTodoItem(item);
      CString message;
      if (FAILED(pattern.ValidateRule(&message))) throw CRecurrenceException(message);
    }
    return complete ? DoCompleteTask() : DoUncompleteTask();
  } catch (const CRecurrenceException& error) {
    GetLog()->Write(u"CCompleteTaskHandler::SetComplete(): %s", error.GetMessage());
    if (IModelHost* host = GetModelHost()) host->ShowInformation(error.GetMessage());
    return E_INVALIDARG;
  }
}

void CCompleteTaskHandler::TakeSnapshot() { m_pSnapshot.reset(m_pItem->CloneEx(FALSE, TRUE, TRUE)); }

void CCompleteTaskHandler::RestoreSnapshot() {
  if (!m_pSnapshot) return;
  const BOOL dirty = m_pItem->IsDirty();
  m_pSnapshot->CopyToEx(m_pItem, FALSE, TRUE, TRUE);
  m_pItem->SetDirty(dirty);
}

CTodoItem* CCompleteTaskHandler::MakeBeforeCopy() const {
  return m_pUndoStep ? m_pItem->CloneEx(FALSE, TRUE, TRUE) : nullptr;
}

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
  if (m_bSave) return StampAndSave(m_pItem);
  m_pItem->SetDirty(TRUE);
  return S_OK;
}

void CCompleteTaskHandler::AddUndoAction(const CTodoItem* before, const CTodoItem* after,
                                         CUndoActionNote* noteAction, int position) {
  if (m_pUndoStep == nullptr) {
    delete noteAction;
    return;
  }
  auto* action = new CUndoActionTodoItem(m_pTree, before, after, noteAction);
  const bool last = position < 0 || position >= m_pUndoStep->GetActionCount();
  if ((last ? m_pUndoStep->AddAction(action) : m_pUndoStep->InsertAction(position, action)) < 0) delete action;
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
          if (child && child != m_pItem && !child->GetIsComplete()) goOn = false;
        }
        break;
      }
      default:
        break;
    }
    if (goOn) {
      CCompleteTaskHandler parentHandler(m_pUndoStep);
      parentHandler.m_pProvider = m_pProvider;
      parentHandler.m_pTree = m_pTree;
      hr = parentHandler.SetComplete(m_pParent, TRUE, m_bSave, TRUE, m_pItem);
      if (FAILED(hr)) {
        GetLog()->Write(u"CCompleteTaskHandler::DoCompleteTask() = 0x%.8x", static_cast<unsigned>(hr));
        return hr;
      }
      m_bParentCompleted = TRUE;
      parentReopenedSubtasks = parentHandler.GetSubtasksReopened();
    }
  }
  // 2. A recurring item moves to its next occurrence instead.
  if (m_bItemRecurs) {
    hr = PerformRecurrentCompletionActions();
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
  bool reminderSaved = false;
  if (reminder) {
    reminder->SetReminderState(REMINDER_STATE_DONE);
    hr = m_pProvider->SaveReminder(reminder);
    reminderSaved = SUCCEEDED(hr);
    if (FAILED(hr)) GetLog()->Write(u"Unable to save a reminder item, hr = 0x%.8X", static_cast<unsigned>(hr));
  }
  if (SUCCEEDED(hr)) hr = SaveItem();
  if (FAILED(hr)) {
    RestoreSnapshot();
    if (reminderSaved) RewriteReminder(m_pItem);
    GetLog()->Write(u"CCompleteTaskHandler::DoCompleteTask() = 0x%.8x", static_cast<unsigned>(hr));
    return hr;
  }
  if (reminder) {
    RaiseFlag(OUTLINE_FLAG_REMINDER_VIEW);
    NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder->GetID(), m_pItem);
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
    RestoreSnapshot();
    return hr;
  }
  AddUndoAction(before.get(), m_pItem, nullptr);
  return hr;
}

HRESULT CCompleteTaskHandler::PerformRecurrentCompletionActions() {
  GetLog()->Write(u"CCompleteTaskHandler::PerformRecurrentCompletionActions()");
  CRecurrencePattern pattern;
  pattern.LoadFromTodoItem(m_pItem);
  const bool unscheduled = m_pItem->IsUnscheduled() != FALSE;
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
  const double shift = next - base;

  std::unique_ptr<CTodoItem> before(MakeBeforeCopy());
  TakeSnapshot();
  std::unique_ptr<CTodoItem> copy;
  std::unique_ptr<CNoteItem> noteCopy;
  std::unique_ptr<CUndoActionNote> noteAction;
  std::unique_ptr<CTodoViewIndexItem> starEntry;  // joins the list on success
  bool reminderMoved = false;
  bool copySaved = false;  // the copy has a row of its own
  bool itemSaved = false;  // the moved item is in the file
  hr = S_OK;

  if (!m_pItem->GetRecDNCCCopy()) {
    copy.reset(m_pItem->CloneEx(FALSE, TRUE, TRUE));
    if (!copy) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && copy->HasNote()) {
      noteCopy = std::make_unique<CNoteItem>();
      hr = m_pProvider->GetNote(copy->GetNoteID(), noteCopy.get());
      if (hr == S_OK) {
        noteCopy->ResetState();
        hr = m_pProvider->SaveNote(noteCopy.get());
        if (SUCCEEDED(hr)) copy->SetNoteID(noteCopy->GetID());
      } else if (SUCCEEDED(hr)) {
        // The note is gone from the file: the copy goes without one.
        noteCopy.reset();
        copy->SetNoteID(-1);
        hr = S_OK;
      } else {
        noteCopy.reset();
      }
    }
    if (SUCCEEDED(hr)) {
      copy->ResetState();
      copy->SetRecType(-1);
      copy->SetScheduleType(unscheduled ? 0 : 1);
      copy->SetIsComplete(TRUE);
      copy->SetCompletionDateTime(m_dtNow);
      RaiseCompletionFlags(m_pItem);
      copy->SetLastModified(m_dtNow);
      RaiseFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
      copy->SetCreatedDate(m_dtNow);
      copy->SetItemIndex(GetItemIndexAfter(copy.get(), m_pItem));
      copy->CreateUID();
      copy->SetReminder(nullptr);
      // The colour coding row stays the item's; the copy is stored without one.
      copy->SetColorCoding(nullptr);
      hr = ProcessReminderItem(m_pItem, shift);
      reminderMoved = SUCCEEDED(hr) && m_pItem->GetReminder() != nullptr;
    }
    if (SUCCEEDED(hr)) {
      hr = StampAndSave(copy.get());
      copySaved = SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr) && copy->GetStarred()) {
      IModelHost* host = GetModelHost();
      CTodoViewIndexItems* entries = host ? host->GetViewIndexItems() : nullptr;
      starEntry = std::make_unique<CTodoViewIndexItem>();
      starEntry->SetViewID(kStarredViewID);
      starEntry->SetTodoItemID(copy->GetID());
      starEntry->SetUID(copy->GetUID());
      starEntry->SetItemIndex(ClampIndex(static_cast<long long>(entries ? entries->GetMaxItemIndex() : 0) + 500));
      starEntry->SetVer(copy->GetVer());
      hr = m_pProvider->SaveViewIndex(starEntry.get());
      if (FAILED(hr)) starEntry.reset();
    }
    if (SUCCEEDED(hr) && noteCopy)
      noteAction = std::make_unique<CUndoActionNote>(nullptr, noteCopy.get(), copy->GetID(), 0);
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
    reminderMoved = SUCCEEDED(hr) && m_pItem->GetReminder() != nullptr;
  }

  if (SUCCEEDED(hr)) {
    pattern.SaveToTodoItem(m_pItem);
    const double lead = m_pItem->GetLeadTime(FALSE);  // before the due date moves
    const bool hasStart = !m_pItem->IsStartDateTimeNull();
    m_pItem->SetDueDateTime(COleDateTime(next));
    if (hasStart) m_pItem->SetStartDateTime(COleDateTime(next - lead));
    RaiseFlag(OUTLINE_FLAG_DATE_VIEWS);
    m_pItem->SetLastModified(m_dtNow);
    RaiseFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
    m_pItem->SetCompletionDateTimeNull();
    RaiseCompletionFlags(m_pItem);
    hr = SaveItem();
    itemSaved = SUCCEEDED(hr) && m_bSave;
  }
  // The subtasks re-open once the item has moved; their undo actions come
  // after the copy's.
  const int subtaskActions = m_pUndoStep ? m_pUndoStep->GetActionCount() : 0;
  bool reopened = false;
  if (SUCCEEDED(hr) && ShouldReopenSubtasks()) {
    hr = ReopenSubtasks(shift);
    reopened = SUCCEEDED(hr);
  }

  if (FAILED(hr)) {
    UndoRecurringWrites(starEntry.get(), reminderMoved, itemSaved);
    // A copy that was saved goes out of the file with its note and links.
    if (copySaved) {
      copy->SetDeleted(TRUE);
      const HRESULT removed = m_pProvider->SaveTodoItem(copy.get(), FALSE);
      if (FAILED(removed)) GetLog()->Write(u"Unable to save a to-do item, hr = 0x%.8X", static_cast<unsigned>(removed));
    } else if (noteCopy && noteCopy->GetID() > 0 && copy && copy->GetNoteID() == noteCopy->GetID()) {
      noteCopy->SetDeleted(TRUE);
      const HRESULT removed = m_pProvider->SaveNote(noteCopy.get());
      if (FAILED(removed)) GetLog()->Write(u"Unable to save a note, hr = 0x%.8X", static_cast<unsigned>(removed));
    }
    GetLog()->Write(u"CCompleteTaskHandler::PerformRecurrentCompletionActions() = 0x%.8x", static_cast<unsigned>(hr));
    return hr;
  }

  // The changes are in the file: the copy joins the tree after the item.
  if (copy) {
    m_pCompletedCopy = copy.release();
    if (m_pParent) {
      m_pParent->InsertChildAt(m_pParent->GetChildIndex(m_pItem) + 1, m_pCompletedCopy);
    } else if (m_pTree) {
      m_pTree->InsertAt(m_pTree->GetIndex(m_pItem) + 1, m_pCompletedCopy);
    } else {
      // No tree to hold it: the copy lives in the file only.
      delete m_pCompletedCopy;
      m_pCompletedCopy = nullptr;
    }
    if (m_pCompletedCopy) AddUndoAction(nullptr, m_pCompletedCopy, noteAction.release(), subtaskActions);
  }
  if (starEntry) {
    IModelHost* host = GetModelHost();
    if (CTodoViewIndexItems* entries = host ? host->GetViewIndexItems() : nullptr) entries->Add(*starEntry);
  }
  m_bSubtasksReopened = reopened ? TRUE : FALSE;
  AddUndoAction(before.get(), m_pItem, nullptr);
  if (IModelHost* host = GetModelHost()) host->TaskCompleted(m_pItem, m_pCompletedCopy, m_bSubtasksReopened);
  GetLog()->Write(u"CCompleteTaskHandler::PerformRecurrentCompletionActions() = 0x%.8x", static_cast<unsigned>(hr));
  return hr;
}

bool CCompleteTaskHandler::ShouldReopenSubtasks() const {
  if (m_pTree == nullptr) return false;
  if (m_pItem->GetRecUncompleteSubtasks()) return true;
  if (!m_pItem->GetRecUncomplIfCompl()) return false;
  for (int i = 0; i < m_pItem->GetChildCount(); ++i) {
    const CTodoItem* child = m_pItem->GetChild(i);
    if (child && child != m_pTriggeringChild && !child->GetIsComplete()) return false;
  }
  return true;
}

HRESULT CCompleteTaskHandler::ReopenSubtasks(double shift) {
  std::vector<SubtaskSnapshot> subtasks;
  m_pTree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* task, int depth, void* context) -> DWORD {
        if (depth > 0)
          static_cast<std::vector<SubtaskSnapshot>*>(context)->push_back(
              {task, std::unique_ptr<CTodoItem>(task->CloneEx(FALSE, TRUE, TRUE))});
        return 0;
      },
      m_pItem, &subtasks);
  const int actions = m_pUndoStep ? m_pUndoStep->GetActionCount() : 0;
  const HRESULT hr = m_pTree->CompleteItem(m_pItem, FALSE, m_bSave, m_pUndoStep, shift);
  if (SUCCEEDED(hr)) return hr;
  // Half-way: the subtasks re-opened so far go back as they were, here and
  // in the file.
  if (m_pUndoStep) m_pUndoStep->DeleteActionsFrom(actions);
  for (SubtaskSnapshot& subtask : subtasks) {
    if (!subtask.before || RecordBytes(subtask.task) == RecordBytes(subtask.before.get())) continue;
    const BOOL dirty = subtask.task->IsDirty();
    subtask.before->CopyToEx(subtask.task, FALSE, TRUE, TRUE);
    subtask.task->SetDirty(dirty);
    if (m_bSave) WriteBack(subtask.task);
    if (RewriteReminder(subtask.task))
      NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, subtask.task->GetReminder()->GetID(), subtask.task);
  }
  return hr;
}

void CCompleteTaskHandler::UndoRecurringWrites(CTodoViewIndexItem* starEntry, bool reminderMoved, bool itemSaved) {
  if (starEntry) {
    starEntry->SetDeleted(TRUE);
    const HRESULT removed = m_pProvider->SaveViewIndex(starEntry);
    if (FAILED(removed))
      GetLog()->Write(u"Unable to save a view index, hr = 0x%.8X", static_cast<unsigned>(removed));
  }
  RestoreSnapshot();
  if (itemSaved) WriteBack(m_pItem);
  // The service was told of the move: it hears of the way back too.
  if (reminderMoved && RewriteReminder(m_pItem))
    NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, m_pItem->GetReminder()->GetID(), m_pItem);
}

void CCompleteTaskHandler::WriteBack(CTodoItem* item) {
  const HRESULT hr = m_pProvider->SaveTodoItem(item, TRUE);
  if (FAILED(hr)) GetLog()->Write(u"Unable to save a to-do item, hr = 0x%.8X", static_cast<unsigned>(hr));
}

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

LONG CCompleteTaskHandler::GetItemIndexAfter(CTodoItem* item, CTodoItem* sibling) {
  CTodoItem* parent = item ? item->GetParent() : nullptr;
  const int count = SiblingCount(m_pTree, parent);
  int siblingPosition = -1;
  for (int i = 0; sibling && i < count; ++i)
    if (SiblingAt(m_pTree, parent, i) == sibling) siblingPosition = i;
  const long long prev = sibling ? sibling->GetItemIndex() : 0;
  const int nextPosition = siblingPosition + 1;  // the first one without a (found) sibling
  CTodoItem* nextItem = nextPosition < count ? SiblingAt(m_pTree, parent, nextPosition) : nullptr;
  const long long nextIndex = nextItem ? nextItem->GetItemIndex() : 0;
  if (nextIndex - prev > 1) return ClampIndex((nextIndex + prev) >> 1);
  if (nextItem == nullptr) return ClampIndex(prev + kIndexStep);
  const long long value = (prev > nextIndex ? prev : nextIndex) + kIndexStep;
  RenumberSiblings(parent, nextPosition, ClampIndex(value + kIndexStep), kIndexStep);
  return ClampIndex(value);
}

HRESULT CCompleteTaskHandler::RenumberSiblings(CTodoItem* parent, int position, LONG index, LONG step) {
  HRESULT hr = S_OK;
  long long value = index;
  const int count = SiblingCount(m_pTree, parent);
  for (int i = position < 0 ? 0 : position; i < count; ++i) {
    CTodoItem* sibling = SiblingAt(m_pTree, parent, i);
    if (sibling == nullptr) continue;
    const LONG previousIndex = sibling->GetItemIndex();
    const LONGLONG previousVersion = sibling->GetVer();
    sibling->SetItemIndex(ClampIndex(value));
    hr = StampAndSave(sibling);
    if (FAILED(hr)) {
      sibling->SetItemIndex(previousIndex);
      sibling->SetVer(previousVersion);
      return hr;
    }
    value += step;
  }
  return hr;
}
