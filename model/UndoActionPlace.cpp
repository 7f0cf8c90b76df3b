/*
 * Writes one recorded version of a context back to the store, then brings the context list and the
 * tasks' links into line with it. Undo and Redo share one run. It saves the context row first,
 * because that save may assign a new ID, which the context's own inclusion links then carry as
 * their parent. The list changes only once the row is saved; for a context written back, the other
 * contexts' inclusions follow and, on a restore, the tasks' links come last. A failed link save
 * still lets the list follow the row, and the error is returned at the end.
 */
#include "model/UndoActionPlace.h"

#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoTree.h"
#include "platform/base/Bstr.h"
#include "storage/DataProvider.h"

namespace {

// The IDs of the contexts in the list that hold an inclusion link to `id`.
std::unique_ptr<CIntList> IncludingContexts(const CPlaceItems* places, LONG id) {
  auto list = std::make_unique<CIntList>();
  // The constructor passes -1 for a missing version, which gives an empty list here, not a null
  // one.
  if (places == nullptr || id <= 0) return list;
  for (int i = 0; i < places->GetCount(); ++i) {
    const CPlaceItem* place = places->GetAt(i);
    if (place == nullptr || place->GetID() == id) continue;
    if (place->FindRelation(id, place->GetID())) list->Add(place->GetID());
  }
  return list;
}

// Points the context's inclusion links at the contexts as they are known now.
void MapRelations(CPlaceItem* place) {
  for (int i = 0; i < place->GetRelationCount(); ++i)
    if (CPlaceRelationItem* relation = place->GetRelationAt(i))
      relation->SetPlaceID(MapUndoID(UndoRecordContext, relation->GetPlaceID()));
}

// Whether the list names the context (its IDs as they are known now).
bool Names(const CIntList* list, LONG id) {
  // The list keeps the IDs as recorded, so each is mapped at the moment of comparison: a recorded
  // 7 that was re-created as 12 matches context 12. A null list names nothing.
  for (int i = 0; list && i < list->GetCount(); ++i)
    if (MapUndoID(UndoRecordContext, list->GetAt(i)) == id) return true;
  return false;
}

HRESULT StampAndSavePlace(CDataProvider* provider, CPlaceItem* place) {
  LONGLONG version = 0;
  HRESULT hr = UndoNextVersion(provider, &version);
  if (FAILED(hr)) return hr;
  place->SetVer(version);
  return provider->SavePlace(place);
}

}  // namespace

// Both lists come from the same `places`, so an edit that keeps its ID finds the same contexts
// twice and they cancel out. Deleting context 4 while 3 and 5 include it leaves 3 and 5 in the old
// list and null for the new one.
CUndoActionPlace::CUndoActionPlace(CTodoTree* tree, CPlaceItems* places, const CPlaceItem* before,
                                   const CPlaceItem* after, CUndoAction* nested)
    : CUndoAction(UndoSubjectContext, before, after), m_pNested(nested) {
  if (before) m_nOldNoteID = before->GetNoteID();
  if (after) m_nNewNoteID = after->GetNoteID();
  m_pIncludingOld = IncludingContexts(places, before ? before->GetID() : -1);
  m_pIncludingNew = IncludingContexts(places, after ? after->GetID() : -1);
  // Runs backwards so that removing an entry does not shift those still to be visited.
  for (int i = m_pIncludingOld->GetCount() - 1; i >= 0; --i) {
    const LONG id = m_pIncludingOld->GetAt(i);
    if (m_pIncludingNew->Contains(id)) {
      m_pIncludingOld->RemoveAt(i);
      m_pIncludingNew->Remove(id);
    }
  }
  if (m_pIncludingOld->GetCount() == 0) m_pIncludingOld.reset();
  if (m_pIncludingNew->GetCount() == 0) m_pIncludingNew.reset();
  if (before != nullptr && after == nullptr) RememberHolders(tree, before->GetID());
}

void CUndoActionPlace::RememberHolders(CTodoTree* tree, LONG placeId) {
  // Without a tree the list is emptied, so no holders from an earlier run remain.
  m_holders = tree != nullptr ? tree->GetLinkHolders(TodoLinkKind::kPlace, placeId) : std::vector<TodoItemRef>();
}

CUndoActionPlace::~CUndoActionPlace() = default;

HRESULT CUndoActionPlace::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  return Run(true, provider, tree, places);
}

HRESULT CUndoActionPlace::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  return Run(false, provider, tree, places);
}

// The list is required, but the tree may be null; the steps on tasks' links are then skipped. Only
// S_OK from the context write lets the nested action run, so S_FALSE ends the run as a failure
// does. The note comes second because its action updates the context that refers to it.
HRESULT CUndoActionPlace::Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  if (provider == nullptr || places == nullptr) return E_POINTER;
  const Direction direction = GetDirection(undo);
  HRESULT hr = WritePlace(direction, provider, tree, places);
  if (hr != S_OK) return hr;
  if (m_pNested) hr = undo ? m_pNested->Undo(provider, tree, places) : m_pNested->Redo(provider, tree, places);
  return hr;
}

HRESULT CUndoActionPlace::WritePlace(const Direction& direction, CDataProvider* provider, CTodoTree* tree,
                                     CPlaceItems* places) {
  const bool useNew = direction.useNew;
  const BOOL deleted = direction.mode == WriteMode::kDelete;
  auto place = std::make_unique<CPlaceItem>();
  HRESULT hr = ReadRecord(useNew, place.get());
  if (hr != S_OK) return hr;
  std::unique_ptr<CPlaceItem> other;
  if (direction.mode == WriteMode::kReplace) {
    other = std::make_unique<CPlaceItem>();
    // If the other version cannot be read, the run goes on without looking for links to remove.
    if (ReadRecord(!useNew, other.get()) != S_OK) other.reset();
  }
  const LONG stored = GetStoredID(useNew);
  place->SetID(stored);
  place->SetDeleted(deleted);
  MapRelations(place.get());
  if (other) MapRelations(other.get());
  // Another context has this ID now: this one comes back under a new one.
  // (The context itself is there when an earlier run stopped part-way.)
  if (direction.mode == WriteMode::kRestore) {
    const CPlaceItem* holder = places->FindByID(stored);
    // An ID of 0 lets the save assign one. If 7 now belongs to a context with another UID, this
    // one is saved with 0, may come back as 12, and FollowID below records the change.
    if (holder && stored != m_nRestoredID && !(holder->GetUID() == place->GetUID())) place->SetID(0);
  }
  // The record has no NoteID: keep the note the context has now, else the
  // one it had when the action was made.
  CPlaceItem* live = place->GetID() > 0 ? places->FindByID(stored) : nullptr;
  // With the ID cleared above, `live` is null, so the note of the context now holding the old ID
  // is not taken over.
  place->SetNoteID(live ? live->GetNoteID() : MapUndoID(UndoRecordNote, useNew ? m_nNewNoteID : m_nOldNoteID));
  // The store takes the tasks' links with the context: they come back with it.
  if (deleted) RememberHolders(tree, stored);
  // A failure here returns before any link is saved or the list is changed.
  hr = StampAndSavePlace(provider, place.get());
  if (FAILED(hr)) return hr;
  if (!deleted && place->GetID() > 0 && place->GetID() != stored) FollowID(useNew, place->GetID());
  const LONG id = place->GetID();
  // Lets a repeated restore recognise the row it wrote itself; a delete clears it.
  m_nRestoredID = deleted ? 0 : id;

  // Kept apart from `hr` because the row is already written: a failure stops further link saves
  // but not the update of the list.
  HRESULT linkResult = S_OK;
  if (other) {
    for (int i = 0; i < other->GetRelationCount() && SUCCEEDED(linkResult); ++i) {
      CPlaceRelationItem* relation = other->GetRelationAt(i);
      // Links present in both versions are left to the next loop. The check comes before that loop
      // changes parent IDs, so both sides still have the parents they were read with.
      if (relation == nullptr || place->FindRelation(relation->GetPlaceID(), relation->GetParentPlaceID())) continue;
      relation->SetDeleted(TRUE);
      linkResult = provider->SavePlaceRelation(relation);
    }
  }
  for (int i = 0; i < place->GetRelationCount() && SUCCEEDED(linkResult); ++i) {
    CPlaceRelationItem* relation = place->GetRelationAt(i);
    if (relation == nullptr) continue;
    relation->SetParentPlaceID(id);
    relation->SetDeleted(deleted);
    linkResult = provider->SavePlaceRelation(relation);
    // The deleted mark is meant for the save alone; the object may go into the list afterwards.
    relation->SetDeleted(FALSE);
  }
  if (direction.mode == WriteMode::kRestore && SUCCEEDED(linkResult) && !place->IsUIDEmpty()) {
    const HRESULT removed = provider->RemoveDeletedItem(SysAllocString(place->GetUID().GetString()));
    // E_NOTIMPL counts as success here; any other failure becomes the link result and holds back
    // the inclusion and task link steps below.
    if (FAILED(removed) && removed != E_NOTIMPL) linkResult = removed;
  }

  // The list follows the file.
  live = places->FindByID(id);
  if (deleted) {
    if (tree != nullptr) {
      tree->RemovePlaceLinks(id);
      // The holders keep the stamps the file has (not those of a rolled-back restore).
      tree->TakeFileStamps(m_holders, provider);
    }
    if (live) {
      // The links to the context are dropped while the object still exists, and it is deleted only
      // after it has left the list.
      places->RemoveRelationsTo(live);
      places->Remove(live);
      live->SetAutoDelete(TRUE);
      delete live;
    }
    return FAILED(linkResult) ? linkResult : hr;
  }
  // A context already in the list is updated in place, so pointers to it stay valid. Otherwise
  // `place` is released to the list and is null from here on, which is why the steps below use
  // `id`.
  if (live) {
    place->CopyTo(live);
  } else {
    places->Add(place.release());
  }
  // Writing the old record gives back the old inclusions, the new record the new ones.
  const CIntList* add = useNew ? m_pIncludingNew.get() : m_pIncludingOld.get();
  const CIntList* remove = useNew ? m_pIncludingOld.get() : m_pIncludingNew.get();
  if (SUCCEEDED(linkResult)) linkResult = UpdateInclusions(id, add, remove, provider, places);
  if (direction.mode == WriteMode::kRestore && SUCCEEDED(linkResult) && tree != nullptr)
    linkResult = tree->RestoreLinks(TodoLinkKind::kPlace, id, m_holders, provider);
  return FAILED(linkResult) ? linkResult : hr;
}

// Adds a link only where none exists and removes one only where it does, so links already in the
// wanted state are not saved again. The first failure ends the walk, and contexts handled before
// it keep their changes.
HRESULT CUndoActionPlace::UpdateInclusions(LONG placeId, const CIntList* add, const CIntList* remove,
                                           CDataProvider* provider, CPlaceItems* places) {
  for (int i = 0; i < places->GetCount(); ++i) {
    CPlaceItem* context = places->GetAt(i);
    if (context == nullptr || context->GetID() == placeId) continue;
    bool changed = false;
    CPlaceRelationItem* link = context->FindRelation(placeId, context->GetID());
    if (Names(add, context->GetID()) && link == nullptr) {
      auto relation = std::make_unique<CPlaceRelationItem>();
      relation->SetPlaceID(placeId);
      relation->SetParentPlaceID(context->GetID());
      HRESULT hr = provider->SavePlaceRelation(relation.get());
      if (FAILED(hr)) return hr;
      // Attached only after the save worked; on failure the context is left without the link and
      // the new object is freed.
      context->AddRelation(relation.release());
      changed = true;
    } else if (Names(remove, context->GetID()) && link) {
      link->SetDeleted(TRUE);
      HRESULT hr = provider->SavePlaceRelation(link);
      if (FAILED(hr)) {
        // The link stays in the context, so it must not keep the deleted mark.
        link->SetDeleted(FALSE);
        return hr;
      }
      context->RemoveRelation(link);
      delete link;
      changed = true;
    }
    if (changed) {
      // The including context gets a new version too, since its set of links has changed.
      HRESULT hr = StampAndSavePlace(provider, context);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}
