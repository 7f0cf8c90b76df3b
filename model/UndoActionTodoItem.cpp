#include "model/UndoActionTodoItem.h"

#include "model/ModelHost.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoActionColorCoding.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionReminder.h"
#include "platform/base/Bstr.h"
#include "storage/DataProvider.h"

#include <cmath>

namespace {

constexpr double kOneSecond = 1.0 / 86400.0;

double DateValue(const COleDateTime& date) { return CTodoItem::IsDateSet(date) ? date.m_dt : 0.0; }

// Drops the item's context links from `first` on and its predecessor links
// from `firstPredecessor` on: the ones a failed save left unwritten.
void DropUnwrittenLinks(CTodoItem* item, int first, int firstPredecessor) {
  while (item->GetPlaceCount() > first) {
    CTodoItemPlace* place = item->GetPlace(item->GetPlaceCount() - 1);
    item->RemovePlace(place);
    delete place;
  }
  while (item->GetPredecessorCount() > firstPredecessor) {
    CTodoLink* link = item->GetPredecessor(item->GetPredecessorCount() - 1);
    item->RemovePredecessor(link);
    delete link;
  }
}

}  // namespace

CUndoActionTodoItem::CUndoActionTodoItem(CTodoTree* tree, const CTodoItem* before, const CTodoItem* after,
                                         CUndoActionNote* noteAction)
    : CUndoAction(UndoSubjectTodoItem, before, after), m_pNoteAction(noteAction) {
  const CReminderItem* oldReminder = before ? before->GetReminder() : nullptr;
  const CReminderItem* newReminder = after ? after->GetReminder() : nullptr;
  if (oldReminder || newReminder) m_pReminderAction = std::make_unique<CUndoActionReminder>(oldReminder, newReminder);
  const CColorCodingItem* oldCoding = before ? before->GetColorCoding() : nullptr;
  const CColorCodingItem* newCoding = after ? after->GetColorCoding() : nullptr;
  if (oldCoding || newCoding) m_pColorCodingAction = std::make_unique<CUndoActionColorCoding>(oldCoding, newCoding);
  m_nOldPosition = GetItemPosition(tree, before);
  m_nNewPosition = GetItemPosition(tree, after);
}

CUndoActionTodoItem::~CUndoActionTodoItem() = default;

int CUndoActionTodoItem::GetItemPosition(CTodoTree* tree, const CTodoItem* item) {
  if (tree == nullptr || item == nullptr) return -1;
  const LONG parentId = item->GetParentItemID();
  if (parentId > 0) {
    // The item's own parent pointer saves a search of the whole tree.
    CTodoItem* parent = item->GetParent();
    if (parent == nullptr || parent->GetID() != parentId) parent = tree->FindItem(nullptr, parentId);
    if (parent) return parent->FindChildIndex(item->GetID());
  }
  return tree->FindIndex(item->GetID());
}

HRESULT CUndoActionTodoItem::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  return Run(true, provider, tree, places);
}

HRESULT CUndoActionTodoItem::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  return Run(false, provider, tree, places);
}

HRESULT CUndoActionTodoItem::Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  const Direction direction = GetDirection(undo);
  HRESULT hr = WriteItem(direction, provider, tree);
  if (hr != S_OK) return hr;
  CUndoAction* nested[] = {m_pNoteAction.get(), m_pReminderAction.get(), m_pColorCodingAction.get()};
  for (CUndoAction* action : nested) {
    if (action == nullptr) continue;
    hr = undo ? action->Undo(provider, tree, places) : action->Redo(provider, tree, places);
    if (FAILED(hr)) break;
  }
  // The nested writes may have put a row under a new ID.
  if (direction.mode != WriteMode::kDelete) {
    if (CTodoItem* live = tree->FindItem(nullptr, GetStoredID(direction.useNew)))
      AdoptSubRecordIDs(live, direction.useNew);
  }
  return hr;
}

void CUndoActionTodoItem::AdoptSubRecordIDs(CTodoItem* item, bool useNew) const {
  if (CReminderItem* reminder = item->GetReminder()) {
    const LONG id = m_pReminderAction ? m_pReminderAction->GetStoredID(useNew) : -1;
    if (id > 0) reminder->SetID(id);
    reminder->SetTodoItemID(item->GetID());
  }
  if (CColorCodingItem* coding = item->GetColorCoding()) {
    const LONG id = m_pColorCodingAction ? m_pColorCodingAction->GetStoredID(useNew) : -1;
    if (id > 0) coding->SetID(id);
    coding->SetTodoItemID(item->GetID());
  }
}

HRESULT CUndoActionTodoItem::WriteItem(const Direction& direction, CDataProvider* provider, CTodoTree* tree) {
  const bool useNew = direction.useNew;
  const BOOL deleted = direction.mode == WriteMode::kDelete;
  auto item = std::make_unique<CTodoItem>(nullptr);
  HRESULT hr = ReadRecord(useNew, item.get());
  if (hr != S_OK) return hr;
  std::unique_ptr<CTodoItem> other;
  if (direction.mode == WriteMode::kReplace) {
    other = std::make_unique<CTodoItem>(nullptr);
    if (ReadRecord(!useNew, other.get()) != S_OK) other.reset();
  }
  const LONG stored = GetStoredID(useNew);
  item->SetID(stored);
  item->SetDeleted(deleted);
  LONGLONG version = 0;
  hr = UndoNextVersion(provider, &version);
  if (FAILED(hr)) return hr;
  item->SetVer(version);
  AdoptSubRecordIDs(item.get(), useNew);
  hr = provider->SaveTodoItem(item.get(), TRUE);
  if (FAILED(hr)) return hr;  // nothing written, the tree stays as it is
  if (!deleted && item->GetID() > 0 && item->GetID() != stored) FollowID(useNew, item->GetID());
  const LONG id = item->GetID();

  // The links: on replace, the other version's links the target lacks go
  // first; then every link of the target.
  HRESULT linkResult = S_OK;
  if (other) {
    for (int i = 0; i < other->GetPlaceCount() && SUCCEEDED(linkResult); ++i) {
      CTodoItemPlace* place = other->GetPlace(i);
      if (place == nullptr || item->FindPlace(place->GetPlaceID())) continue;
      place->SetTodoItemID(id);
      place->SetDeleted(TRUE);
      linkResult = provider->SaveTodoItemPlace(place);
    }
    for (int i = 0; i < other->GetPredecessorCount() && SUCCEEDED(linkResult); ++i) {
      CTodoLink* link = other->GetPredecessor(i);
      if (link == nullptr || item->FindPredecessor(link->GetLinkedItemID())) continue;
      link->SetTodoItemID(id);
      link->SetDeleted(TRUE);
      linkResult = provider->SaveTodoPredecessor(link);
    }
  }
  int placesWritten = 0;
  for (; placesWritten < item->GetPlaceCount() && SUCCEEDED(linkResult); ++placesWritten) {
    CTodoItemPlace* place = item->GetPlace(placesWritten);
    if (place == nullptr) continue;
    place->SetTodoItemID(id);
    place->SetDeleted(deleted);
    linkResult = provider->SaveTodoItemPlace(place);
    if (FAILED(linkResult)) break;
  }
  int predecessorsWritten = 0;
  for (; SUCCEEDED(linkResult) && predecessorsWritten < item->GetPredecessorCount(); ++predecessorsWritten) {
    CTodoLink* link = item->GetPredecessor(predecessorsWritten);
    if (link == nullptr) continue;
    link->SetTodoItemID(id);
    link->SetDeleted(deleted);
    linkResult = provider->SaveTodoPredecessor(link);
    if (FAILED(linkResult)) break;
  }
  if (FAILED(linkResult) && !deleted) {
    // The tree shows what the file holds.
    DropUnwrittenLinks(item.get(), placesWritten, predecessorsWritten);
  }
  if (direction.mode == WriteMode::kRestore && SUCCEEDED(linkResult) && !item->IsUIDEmpty()) {
    const HRESULT removed = provider->RemoveDeletedItem(SysAllocString(item->GetUID().GetString()));
    if (FAILED(removed) && removed != E_NOTIMPL) linkResult = removed;
  }
  for (int i = 0; i < item->GetPlaceCount(); ++i)
    if (item->GetPlace(i)) item->GetPlace(i)->SetDeleted(FALSE);
  for (int i = 0; i < item->GetPredecessorCount(); ++i)
    if (item->GetPredecessor(i)) item->GetPredecessor(i)->SetDeleted(FALSE);

  const int position = useNew ? m_nNewPosition : m_nOldPosition;
  if (ApplyToTree(tree, item.get(), position, other.get())) item.release();
  return FAILED(linkResult) ? linkResult : hr;
}

BOOL CUndoActionTodoItem::ApplyToTree(CTodoTree* tree, CTodoItem* item, int position, const CTodoItem* other) const {
  IModelHost* host = GetModelHost();
  const LONG parentId = item->GetParentItemID();
  CTodoItem* parent = parentId > 0 ? tree->FindItem(nullptr, parentId) : nullptr;
  if (parentId >= 0 && item->GetParent() == nullptr) item->SetParent(parent);
  CTodoItem* existing = tree->FindItem(nullptr, item->GetID());
  BOOL taken = FALSE;
  if (item->IsDeleted()) {
    if (existing) {
      if (CTodoItem* owner = existing->GetParent())
        owner->RemoveChild(existing);
      else
        tree->Remove(existing);
      existing->SetAutoDelete(TRUE);
      delete existing;
      if (host) host->SetRestoreRememberedSelection(TRUE);
    }
  } else if (existing == nullptr) {
    if (parent)
      parent->InsertChildAt(position, item);
    else
      tree->InsertAt(position, item);
    taken = TRUE;
    if (host) host->SetRestoreRememberedSelection(TRUE);
  } else {
    item->CopyToEx(existing, FALSE, TRUE, TRUE);
  }
  if (host == nullptr) return taken;
  host->SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  const bool complete = item->GetIsComplete() != FALSE;
  const bool project = item->GetIsProject() != FALSE;
  bool goals, projects, completed, dates, projectViews;
  if (other) {
    const bool otherComplete = other->GetIsComplete() != FALSE;
    const bool otherProject = other->GetIsProject() != FALSE;
    goals = item->GetGoalFor() != other->GetGoalFor();
    projects = project != otherProject;
    completed = complete != otherComplete;
    dates = std::fabs(DateValue(item->GetDueDateTime()) - DateValue(other->GetDueDateTime())) > kOneSecond;
    projectViews = completed || projects;
  } else {
    goals = item->GetGoalFor() != 0;
    projects = project;
    completed = complete;
    dates = item->GetScheduleType() != 0 || !item->IsDueDateTimeNull();
    projectViews = complete && project;
  }
  if (goals) host->SetOutlineViewFlag(OUTLINE_FLAG_FIRST_VIEW, TRUE);
  if (projects) host->SetOutlineViewFlag(OUTLINE_FLAG_SECOND_VIEW, TRUE);
  if (completed) host->SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_COMPLETED, TRUE);
  if (dates) host->SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
  if (projectViews) host->SetOutlineViewFlag(OUTLINE_FLAG_PROJECT_VIEWS, TRUE);
  if (m_pReminderAction) host->SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
  return taken;
}
