#include "model/UndoActionTodoItem.h"

#include "model/ModelHost.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoActionColorCoding.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionReminder.h"
#include "platform/base/Bstr.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr double kOneSecond = 1.0 / 86400.0;

double DateValue(const COleDateTime& date) { return CTodoItem::IsDateSet(date) ? date.m_dt : 0.0; }

std::vector<CTodoItemPlace*> LinksOf(const CTodoItem* item, const CTodoItemPlace*) {
  std::vector<CTodoItemPlace*> links;
  for (int i = 0; item && i < item->GetPlaceCount(); ++i)
    if (item->GetPlace(i)) links.push_back(item->GetPlace(i));
  return links;
}

std::vector<CTodoLink*> LinksOf(const CTodoItem* item, const CTodoLink*) {
  std::vector<CTodoLink*> links;
  for (int i = 0; item && i < item->GetPredecessorCount(); ++i)
    if (item->GetPredecessor(i)) links.push_back(item->GetPredecessor(i));
  return links;
}

LONG KeyOf(const CTodoItemPlace* link) { return link->GetPlaceID(); }
LONG KeyOf(const CTodoLink* link) { return link->GetLinkedItemID(); }
void Detach(CTodoItem* item, CTodoItemPlace* link) { item->RemovePlace(link); }
void Detach(CTodoItem* item, CTodoLink* link) { item->RemovePredecessor(link); }
void Attach(CTodoItem* item, CTodoItemPlace* link) { item->AddPlace(link); }
void Attach(CTodoItem* item, CTodoLink* link) { item->AddPredecessor(link); }

// Writes one kind of link of the task `id`: the other version's links that
// the target lacks are saved deleted, then every target link. `inFile`
// follows what the file holds: the other version's links before the run
// (none when there is no other version), changed by each save that worked.
template <class Link, class Save>
HRESULT WriteLinks(const CTodoItem* target, const CTodoItem* other, LONG id, BOOL deleted, Save save,
                   std::set<LONG>* inFile) {
  std::set<LONG> targetKeys;
  for (const Link* link : LinksOf(target, static_cast<const Link*>(nullptr))) targetKeys.insert(KeyOf(link));
  const std::vector<Link*> otherLinks = LinksOf(other, static_cast<const Link*>(nullptr));
  for (const Link* link : otherLinks) inFile->insert(KeyOf(link));
  for (Link* link : otherLinks) {
    if (targetKeys.count(KeyOf(link))) continue;
    link->SetTodoItemID(id);
    link->SetDeleted(TRUE);
    const HRESULT hr = save(link);
    if (FAILED(hr)) return hr;
    inFile->erase(KeyOf(link));
  }
  for (Link* link : LinksOf(target, static_cast<const Link*>(nullptr))) {
    link->SetTodoItemID(id);
    link->SetDeleted(deleted);
    const HRESULT hr = save(link);
    link->SetDeleted(FALSE);
    if (FAILED(hr)) return hr;
    if (deleted)
      inFile->erase(KeyOf(link));
    else
      inFile->insert(KeyOf(link));
  }
  return S_OK;
}

// Points the item's references at the rows as they are known now (the
// store may have re-created some under new IDs).
void MapReferences(CTodoItem* item) {
  if (item->GetParentItemID() > 0) item->SetParentItemID(MapUndoID(UndoRecordTask, item->GetParentItemID()));
  if (item->GetNoteID() > 0) item->SetNoteID(MapUndoID(UndoRecordNote, item->GetNoteID()));
  for (CTodoItemPlace* place : LinksOf(item, static_cast<const CTodoItemPlace*>(nullptr)))
    place->SetPlaceID(MapUndoID(UndoRecordContext, place->GetPlaceID()));
  for (CTodoLink* link : LinksOf(item, static_cast<const CTodoLink*>(nullptr)))
    link->SetLinkedItemID(MapUndoID(UndoRecordTask, link->GetLinkedItemID()));
}

// After a failed link write: the item keeps exactly the links the file has.
template <class Link>
void KeepLinksInFile(CTodoItem* item, const CTodoItem* other, const std::set<LONG>& inFile) {
  std::set<LONG> kept;
  for (Link* link : LinksOf(item, static_cast<const Link*>(nullptr))) {
    if (inFile.count(KeyOf(link))) {
      kept.insert(KeyOf(link));
      continue;
    }
    Detach(item, link);
    delete link;
  }
  for (const Link* link : LinksOf(other, static_cast<const Link*>(nullptr))) {
    if (!inFile.count(KeyOf(link)) || kept.count(KeyOf(link))) continue;
    auto* copy = static_cast<Link*>(link->Clone());
    copy->SetTodoItemID(item->GetID());
    copy->SetDeleted(FALSE);
    Attach(item, copy);
  }
}

// Gives the entry of the task `from` in the manual order the task `to`,
// in the file (the old row deleted, then the new one written; a failure
// leaves the file and the list as they were) and in the open file's list.
HRESULT MoveViewIndexEntry(CDataProvider* provider, LONG from, const CTodoItem* to) {
  IModelHost* host = GetModelHost();
  CTodoViewIndexItems* entries = host ? host->GetViewIndexItems() : nullptr;
  CTodoViewIndexItem* entry = entries ? entries->Find(from) : nullptr;
  if (entry == nullptr) return S_OK;
  CTodoViewIndexItem row(*entry);
  row.SetDeleted(TRUE);
  HRESULT hr = provider->SaveViewIndex(&row);
  if (FAILED(hr)) return hr;
  row.SetDeleted(FALSE);
  row.SetTodoItemID(to->GetID());
  row.SetUID(to->GetUID());
  hr = provider->SaveViewIndex(&row);
  if (FAILED(hr) && CUndoAction::WritesBackOnFailure()) {
    CTodoViewIndexItem back(*entry);
    back.SetDeleted(FALSE);
    const HRESULT restored = provider->SaveViewIndex(&back);
    if (FAILED(restored)) GetLog()->Write(u"Unable to save a view index, hr = 0x%.8X", static_cast<unsigned>(restored));
    return hr;
  }
  // The row replaced a stale one of the new ID (a task deleted long ago).
  CTodoViewIndexItems::POSITION stale;
  if (entries->Find(to->GetID(), nullptr, &stale)) entries->RemoveAt(stale);
  entry->SetTodoItemID(to->GetID());
  entry->SetUID(to->GetUID());
  return S_OK;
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
  // A task leaving the tree: the others' links to it go with it.
  if (before != nullptr && after == nullptr) RememberDependents(tree, before->GetID());
}

void CUndoActionTodoItem::RememberDependents(CTodoTree* tree, LONG id) {
  m_dependents = tree != nullptr ? tree->GetLinkHolders(TodoLinkKind::kPredecessor, id) : std::vector<TodoItemRef>();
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
  BOOL applied = FALSE;
  const HRESULT hr = RunOnce(undo, provider, tree, places, &applied);
  if (FAILED(hr) && applied && WritesBackOnFailure()) {
    // The task was written but not all that goes with it: the run the other
    // way writes the version that stood, so that no part of this one stays.
    BOOL unused = FALSE;
    const HRESULT back = RunOnce(!undo, provider, tree, places, &unused);
    if (FAILED(back)) GetLog()->Write(u"Unable to take a to-do item back, hr = 0x%.8X", static_cast<unsigned>(back));
  }
  return hr;
}

HRESULT CUndoActionTodoItem::RunOnce(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places,
                                     BOOL* applied) {
  if (provider == nullptr || tree == nullptr) return E_POINTER;
  const Direction direction = GetDirection(undo);
  // The reminder and colour coding as the file has them before the run.
  std::unique_ptr<CReminderItem> fileReminder;
  std::unique_ptr<CColorCodingItem> fileCoding;
  if (const CTodoItem* live = tree->FindItem(nullptr, GetStoredID(direction.useNew))) {
    if (live->GetReminder()) fileReminder.reset(static_cast<CReminderItem*>(live->GetReminder()->Clone()));
    if (live->GetColorCoding()) fileCoding.reset(static_cast<CColorCodingItem*>(live->GetColorCoding()->Clone()));
  }
  HRESULT hr = WriteItem(direction, provider, tree, applied);
  bool reminderWritten = m_pReminderAction == nullptr;
  bool codingWritten = m_pColorCodingAction == nullptr;
  if (hr == S_OK) {
    CUndoAction* nested[] = {m_pNoteAction.get(), m_pReminderAction.get(), m_pColorCodingAction.get()};
    for (CUndoAction* action : nested) {
      if (action == nullptr) continue;
      hr = undo ? action->Undo(provider, tree, places) : action->Redo(provider, tree, places);
      if (FAILED(hr)) break;
      if (action == m_pReminderAction.get()) reminderWritten = true;
      if (action == m_pColorCodingAction.get()) codingWritten = true;
    }
  }
  if (!*applied || direction.mode == WriteMode::kDelete) return hr;
  CTodoItem* live = tree->FindItem(nullptr, GetStoredID(direction.useNew));
  if (live == nullptr) return hr;
  // A sub-record whose write did not happen stays as the file has it; one
  // that was written may have got a new row ID.
  if (!reminderWritten) live->SetReminder(std::move(fileReminder));
  if (!codingWritten) live->SetColorCoding(std::move(fileCoding));
  AdoptSubRecordIDs(live, direction.useNew, reminderWritten, codingWritten);
  return hr;
}

void CUndoActionTodoItem::AdoptSubRecordIDs(CTodoItem* item, bool useNew, bool reminder, bool coding) const {
  if (CReminderItem* sub = reminder ? item->GetReminder() : nullptr) {
    const LONG id = m_pReminderAction ? m_pReminderAction->GetStoredID(useNew) : -1;
    if (id > 0) sub->SetID(id);
    sub->SetTodoItemID(item->GetID());
  }
  if (CColorCodingItem* sub = coding ? item->GetColorCoding() : nullptr) {
    const LONG id = m_pColorCodingAction ? m_pColorCodingAction->GetStoredID(useNew) : -1;
    if (id > 0) sub->SetID(id);
    sub->SetTodoItemID(item->GetID());
  }
}

HRESULT CUndoActionTodoItem::WriteItem(const Direction& direction, CDataProvider* provider, CTodoTree* tree,
                                       BOOL* applied) {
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
  MapReferences(item.get());
  if (other) MapReferences(other.get());
  // A row of another task has this ID now: the task comes back under a new
  // one. (The task itself is there when an earlier run stopped part-way.)
  if (direction.mode == WriteMode::kRestore) {
    const CTodoItem* holder = tree->FindItem(nullptr, stored);
    if (holder && stored != m_nRestoredID && !(holder->GetUID() == item->GetUID())) item->SetID(0);
  }
  LONGLONG version = 0;
  hr = UndoNextVersion(provider, &version);
  if (FAILED(hr)) return hr;
  item->SetVer(version);
  AdoptSubRecordIDs(item.get(), useNew, true, true);
  if (direction.mode == WriteMode::kRestore && m_pNoteAction && item->HasNote()) {
    // The note row comes back after the task: until then the task has none,
    // so a failed note write leaves no reference to a missing note.
    item->SetNoteID(-1);
  }
  if (deleted) {
    hr = DeleteSubtasks(provider, tree, stored, version);
    if (FAILED(hr)) return hr;
    RememberDependents(tree, stored);
  }
  hr = provider->SaveTodoItem(item.get(), TRUE);
  if (FAILED(hr)) return hr;  // nothing written, the tree stays as it is
  if (!deleted && item->GetID() > 0 && item->GetID() != stored) {
    // Re-created under a new ID: its note, reminder and colour coding follow,
    // and so does its place in the starred order, unless another task holds
    // the old ID now (an entry that cannot follow stays where it was, in
    // memory as in the file, and the task comes back without its place).
    FollowID(useNew, item->GetID());
    if (m_pNoteAction) m_pNoteAction->SetTodoItemID(item->GetID());
    if (m_pReminderAction) m_pReminderAction->SetTodoItemID(item->GetID());
    if (m_pColorCodingAction) m_pColorCodingAction->SetTodoItemID(item->GetID());
    if (tree->FindItem(nullptr, stored) == nullptr) {
      const HRESULT moved = MoveViewIndexEntry(provider, stored, item.get());
      if (FAILED(moved)) GetLog()->Write(u"Unable to save a view index, hr = 0x%.8X", static_cast<unsigned>(moved));
    }
  }
  const LONG id = item->GetID();
  m_nRestoredID = deleted ? 0 : id;

  // The links: on replace, the other version's links the target lacks go
  // first; then every link of the target.
  std::set<LONG> placesInFile, predecessorsInFile;
  HRESULT linkResult = WriteLinks<CTodoItemPlace>(
      item.get(), other.get(), id, deleted,
      [provider](CTodoItemPlace* link) { return provider->SaveTodoItemPlace(link); }, &placesInFile);
  if (SUCCEEDED(linkResult)) {
    linkResult = WriteLinks<CTodoLink>(
        item.get(), other.get(), id, deleted, [provider](CTodoLink* link) { return provider->SaveTodoPredecessor(link); },
        &predecessorsInFile);
  } else {
    for (const CTodoLink* link : LinksOf(other.get(), static_cast<const CTodoLink*>(nullptr)))
      predecessorsInFile.insert(KeyOf(link));
  }
  if (FAILED(linkResult) && !deleted) {
    // The tree shows what the file holds.
    KeepLinksInFile<CTodoItemPlace>(item.get(), other.get(), placesInFile);
    KeepLinksInFile<CTodoLink>(item.get(), other.get(), predecessorsInFile);
  }
  if (direction.mode == WriteMode::kRestore && SUCCEEDED(linkResult) && !item->IsUIDEmpty()) {
    const HRESULT removed = provider->RemoveDeletedItem(SysAllocString(item->GetUID().GetString()));
    if (FAILED(removed) && removed != E_NOTIMPL) linkResult = removed;
  }

  const int position = useNew ? m_nNewPosition : m_nOldPosition;
  if (ApplyToTree(tree, item.get(), position, other.get())) item.release();
  *applied = TRUE;
  // The dependents keep the stamps the file has (not those of a rolled-back restore).
  if (deleted) tree->TakeFileStamps(m_dependents, provider);
  if (direction.mode == WriteMode::kRestore && SUCCEEDED(linkResult))
    linkResult = tree->RestoreLinks(TodoLinkKind::kPredecessor, id, m_dependents, provider);
  return FAILED(linkResult) ? linkResult : hr;
}

HRESULT CUndoActionTodoItem::DeleteSubtasks(CDataProvider* provider, CTodoTree* tree, LONG id, LONGLONG version) {
  CTodoItem* live = tree->FindItem(nullptr, id);
  while (live != nullptr && live->GetChildCount() > 0) {
    CTodoItem* child = live->GetChild(live->GetChildCount() - 1);
    const LONGLONG previousVersion = child->GetVer();
    child->SetDeleted(TRUE);
    child->SetVer(version);
    const HRESULT hr = provider->SaveTodoItem(child, TRUE);  // the store takes its subtree along
    if (FAILED(hr)) {
      child->SetDeleted(FALSE);
      child->SetVer(previousVersion);
      return hr;
    }
    tree->Discard(child);
  }
  return S_OK;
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
      tree->Discard(existing);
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
