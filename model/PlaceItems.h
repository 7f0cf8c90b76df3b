// CPlaceItems: the list of all contexts of the data file, with the lookups
// and the included-context sets that the to-do list builder uses. When it
// owns its contexts (the default) it deletes them on RemoveAll and
// destruction.
//
// Included-context set: a CIntList of PlaceIDs without repetitions, built by
// walking a context's inclusions down to a depth of 100. An array of sets
// has one entry per selected context; an entry may be null (an ID that is no
// context) or PLACE_SET_NONE, placed there by the caller for "(none)".
//
// Thread rules: not locked; one thread at a time.
#pragma once

#include "model/IntList.h"
#include "model/ModelStore.h"
#include "model/PlaceItem.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Context-selection markers: tasks without contexts, and "(multiple)...".
constexpr LONG NO_CONTEXT_ID = -111;
constexpr LONG MULTIPLE_CONTEXTS_ID = -222;
// The "(none)" entry of an array of included-context sets.
inline CIntList* const PLACE_SET_NONE = reinterpret_cast<CIntList*>(static_cast<std::intptr_t>(NO_CONTEXT_ID));

class CPlaceItems {
 public:
  CPlaceItems() = default;
  CPlaceItems(const CPlaceItems&) = delete;
  CPlaceItems& operator=(const CPlaceItems&) = delete;
  ~CPlaceItems() { RemoveAll(); }

  void SetAutoDelete(BOOL owns) { m_bAutoDelete = owns ? TRUE : FALSE; }
  void RemoveAll();
  void Add(CPlaceItem* place) { m_items.push_back(place); }
  void Remove(CPlaceItem* place);  // unlinks, does not delete
  // Unlinks the context and, when asked, deletes it with its relation links.
  void RemoveByID(LONG placeId, BOOL deleteIt);
  CPlaceItem* GetAt(int index) const;
  int GetCount() const { return static_cast<int>(m_items.size()); }

  CPlaceItem* FindByID(LONG placeId) const;  // null for 0
  CPlaceItem* FindByUID(LPCTSTR uid) const;  // ignoring case; null for an empty text
  // An exact match first, then one ignoring case; the excluded ID is skipped.
  CPlaceItem* FindByCaption(LPCTSTR caption, LONG excludedId) const;

  // The old ID becomes the new one in the contexts and in every relation.
  void ReplacePlaceID(LONG oldId, LONG newId);
  void ReplaceNoteID(LONG oldId, LONG newId);
  // Unlinks and deletes every relation from or to the context.
  void RemoveRelationsTo(const CPlaceItem* place);
  // Gives contexts without a UID a new one and saves every context that had
  // none or no version with a new version. The first failure ends the run.
  HRESULT AssignMissingUIDs(IModelStore* store);

  // Walks context C's inclusions into `set` (see the header comment): C
  // joins when it is open (any time, on the day 0..6, or now), and its
  // included contexts are walked whether or not C joined.
  void AddIncludedPlaces(const CPlaceItem* place, CIntList* set, BOOL anyTime, int dayIndex, int* depth) const;
  // A new set (the caller deletes it), or null for no restriction at all.
  CIntList* BuildIncludedPlaceSet(const CPlaceItem* place, BOOL anyTime, int dayIndex) const;
  // One entry per distinct selected ID, in order; returns the entries written.
  int BuildIncludedPlaceSets(CIntList** sets, CIntList* unionSet, const CIntList& selectedIds, BOOL anyTime,
                             int dayIndex) const;
  // Deletes the sets (not null, not PLACE_SET_NONE), then the array (new[]).
  static void FreeIncludedPlaceSets(CIntList** sets, int count);

 private:
  // Smallest depth at which each closed context was walked for one set.
  using WalkMemo = std::unordered_map<const CPlaceItem*, int>;
  void Walk(const CPlaceItem* place, CIntList* set, BOOL anyTime, int dayIndex, int* depth, WalkMemo* memo) const;

  BOOL m_bAutoDelete = TRUE;
  std::vector<CPlaceItem*> m_items;
};
