/*
 * Keeps a flat list of context pointers, finds contexts in it, rewrites their IDs, relations and
 * versions, and works out which contexts a selection reaches through inclusions. Relations name
 * contexts by ID, so an inclusion is followed by looking that ID up in the list again. The set
 * builders go through Walk, which adds open contexts to a set while a depth counter and a memo
 * bound the recursion. The memo describes the walks for one set and must not be carried over to
 * another.
 */
#include "model/PlaceItems.h"

#include "platform/base/Utf.h"

#include <algorithm>

namespace {
// Walk turns back at this depth. The starting context is at depth 0, so a chain of inclusions is
// followed through 100 contexts and the 101st is left out.
constexpr int kMaxInclusionDepth = 100;
}

void CPlaceItems::RemoveAll() {
  if (m_bAutoDelete)
    for (CPlaceItem* place : m_items) delete place;
  m_items.clear();
}

void CPlaceItems::Remove(CPlaceItem* place) {
  auto it = std::find(m_items.begin(), m_items.end(), place);
  if (it != m_items.end()) m_items.erase(it);
}

void CPlaceItems::RemoveByID(LONG placeId, BOOL deleteIt) {
  CPlaceItem* place = FindByID(placeId);
  if (place == nullptr) return;
  Remove(place);
  if (deleteIt) {
    place->SetAutoDelete(TRUE);
    delete place;
  }
}

CPlaceItem* CPlaceItems::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

CPlaceItem* CPlaceItems::FindByID(LONG placeId) const {
  if (placeId == 0) return nullptr;
  for (CPlaceItem* place : m_items)
    if (place && place->GetID() == placeId) return place;
  return nullptr;
}

CPlaceItem* CPlaceItems::FindByUID(LPCTSTR uid) const {
  if (uid == nullptr || *uid == 0) return nullptr;
  for (CPlaceItem* place : m_items)
    if (place && platform::CompareNoCase(place->GetUID().view(), uid) == 0) return place;
  return nullptr;
}

CPlaceItem* CPlaceItems::FindByCaption(LPCTSTR caption, LONG excludedId) const {
  const std::u16string_view wanted = caption ? std::u16string_view(caption) : std::u16string_view();
  // Two full passes, so that an exact match late in the list beats a looser one before it: with
  // "Home" ahead of "home", a search for "home" gives the second.
  for (CPlaceItem* place : m_items)
    if (place && place->GetID() != excludedId && place->GetCaption().view() == wanted) return place;
  for (CPlaceItem* place : m_items)
    if (place && place->GetID() != excludedId && platform::CompareNoCase(place->GetCaption().view(), wanted) == 0)
      return place;
  return nullptr;
}

void CPlaceItems::ReplacePlaceID(LONG oldId, LONG newId) {
  for (CPlaceItem* place : m_items) {
    if (place == nullptr) continue;
    if (place->GetID() == oldId) place->SetID(newId);
    // A relation can name the old ID at either end, and the context holding it may be a different
    // one, so the relations of every context are gone through.
    for (int i = 0; i < place->GetRelationCount(); ++i) {
      CPlaceRelationItem* relation = place->GetRelationAt(i);
      if (relation == nullptr) continue;
      if (relation->GetPlaceID() == oldId) relation->SetPlaceID(newId);
      if (relation->GetParentPlaceID() == oldId) relation->SetParentPlaceID(newId);
    }
  }
}

void CPlaceItems::ReplaceNoteID(LONG oldId, LONG newId) {
  for (CPlaceItem* place : m_items)
    if (place && place->GetNoteID() == oldId) place->SetNoteID(newId);
}

void CPlaceItems::RemoveRelationsTo(const CPlaceItem* target) {
  if (target == nullptr) return;
  const LONG id = target->GetID();
  for (CPlaceItem* place : m_items) {
    if (place == nullptr) continue;
    // Counts down because a deletion moves the later relations to lower indexes; counting up would
    // skip the one after it.
    for (int i = place->GetRelationCount() - 1; i >= 0; --i) {
      CPlaceRelationItem* relation = place->GetRelationAt(i);
      if (relation && (relation->GetPlaceID() == id || relation->GetParentPlaceID() == id))
        place->DeleteRelationAt(i);
    }
  }
}

HRESULT CPlaceItems::AssignMissingUIDs(IModelStore* store) {
  if (store == nullptr) return S_OK;
  HRESULT hr = S_OK;
  for (CPlaceItem* place : m_items) {
    if (place == nullptr) continue;
    const bool hadUID = !place->IsUIDEmpty();
    // A context is left alone when it has both a UID and a version above 0. One with a UID but no
    // version keeps that UID and is just saved.
    if (!hadUID) {
      hr = place->GenerateUID();
      if (FAILED(hr)) return hr;
    } else if (place->GetVer() > 0) {
      continue;
    }
    LONGLONG version;
    hr = store->GetNextVersion(&version);
    const LONGLONG previous = place->GetVer();
    if (SUCCEEDED(hr)) {
      place->SetVer(version);
      hr = store->SavePlace(place);
    }
    if (FAILED(hr)) {
      // The context keeps what the file has.
      place->SetVer(previous);
      // A UID made in this run is taken back, so that the next run makes one again. Contexts saved
      // before the failure keep theirs.
      if (!hadUID) place->SetUID(u"");
      return hr;
    }
  }
  return hr;
}

void CPlaceItems::AddIncludedPlaces(const CPlaceItem* place, CIntList* set, BOOL anyTime, int dayIndex,
                                    int* depth) const {
  WalkMemo memo;
  Walk(place, set, anyTime, dayIndex, depth, &memo);
}

// Contexts that join the set are never walked again (the set holds them).
// A closed context is walked again only when it is reached at a smaller depth
// than before: from an equal or greater depth the walk could reach nothing
// that the earlier one did not, so skipping it keeps the result and keeps
// cycles and diamonds of closed contexts from going exponential.
void CPlaceItems::Walk(const CPlaceItem* place, CIntList* set, BOOL anyTime, int dayIndex, int* depth,
                       WalkMemo* memo) const {
  if (place == nullptr || set->Contains(place->GetID()) || *depth >= kMaxInclusionDepth) return;
  auto seen = memo->find(place);
  // A closed context first walked at depth 5 is skipped at 5 or deeper but walked again at 3,
  // where two more levels fit under the limit.
  if (seen != memo->end() && seen->second <= *depth) return;
  (*memo)[place] = *depth;
  ++*depth;
  BOOL open;
  // A valid day wins over anyTime: with day 2 and anyTime set, IsOpenOnDay(2) still decides.
  if (dayIndex >= 0 && dayIndex <= 6)
    open = place->IsOpenOnDay(dayIndex);
  else
    open = anyTime || place->IsOpenNow();
  if (open) set->Add(place->GetID());
  for (int i = 0; i < place->GetRelationCount(); ++i) {
    const CPlaceRelationItem* relation = place->GetRelationAt(i);
    if (relation == nullptr) continue;
    if (const CPlaceItem* included = FindByID(relation->GetPlaceID()))
      Walk(included, set, anyTime, dayIndex, depth, memo);
  }
  --*depth;
}

CIntList* CPlaceItems::BuildIncludedPlaceSet(const CPlaceItem* place, BOOL anyTime, int dayIndex) const {
  const bool dayGiven = dayIndex >= 0 && dayIndex <= 6;
  if (place && FindByID(place->GetID()) != nullptr) {
    auto* set = new CIntList;
    int depth = 0;
    WalkMemo memo;
    Walk(place, set, anyTime, dayIndex, &depth, &memo);
    return set;
  }
  // Every context would be in this set, so null stands for no restriction and saves the walk.
  if (anyTime && !dayGiven) return nullptr;
  auto* set = new CIntList;
  WalkMemo memo;
  for (const CPlaceItem* each : m_items) {
    int depth = 0;
    Walk(each, set, anyTime, dayIndex, &depth, &memo);
  }
  return set;
}

int CPlaceItems::BuildIncludedPlaceSets(CIntList** sets, CIntList* unionSet, const CIntList& selectedIds,
                                        BOOL anyTime, int dayIndex) const {
  CIntList handled;
  int written = 0;
  for (int i = 0; i < selectedIds.GetCount(); ++i) {
    const LONG id = selectedIds.GetAt(i);
    // Selecting 5, 7, 5 writes two entries, so the array needs room for the distinct IDs, not for
    // the repetitions.
    if (handled.Contains(id)) continue;
    handled.Add(id);
    CIntList*& entry = sets[written++];
    entry = nullptr;
    if (id == NO_CONTEXT_ID || id == 0) continue;
    const CPlaceItem* place = FindByID(id);
    if (place == nullptr) continue;
    entry = BuildIncludedPlaceSet(place, anyTime, dayIndex);
    if (unionSet && entry)
      for (int k = 0; k < entry->GetCount(); ++k)
        if (!unionSet->Contains(entry->GetAt(k))) unionSet->Add(entry->GetAt(k));
  }
  return written;
}

void CPlaceItems::FreeIncludedPlaceSets(CIntList** sets, int count) {
  if (sets == nullptr) return;
  // PLACE_SET_NONE is a number cast to a pointer, with no object behind it to delete.
  for (int i = 0; i < count; ++i)
    if (sets[i] != nullptr && sets[i] != PLACE_SET_NONE) delete sets[i];
  delete[] sets;
}

