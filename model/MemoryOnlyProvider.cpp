/*
 * Answers save calls for records the file already holds, without passing the save on to it. Where
 * the file assigns a value, such as a link ID, a version stamp or a view position, the matching
 * row is read back through m_file and the value copied into the record in memory. The row must
 * therefore be in the file before the save is made here; a lookup that finds none gives E_FAIL.
 * Records marked deleted succeed with no lookup.
 */
#include "model/MemoryOnlyProvider.h"

#include "model/BookmarkItem.h"
#include "model/ColorCodingItem.h"
#include "model/FlagItem.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/PlaceRelationItem.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoLink.h"
#include "model/TodoViewIndexItems.h"

#include <functional>

namespace {

// A record memory keeps must have a row in the file: one without an ID has none.
HRESULT Kept(const CDataItem* record) { return record->IsDeleted() || record->GetID() > 0 ? S_OK : E_FAIL; }

}  // namespace

CMemoryOnlyProvider::CMemoryOnlyProvider(CDataProvider& file) : m_file(file) {
  // Every record saved takes the file's stamp in place of the one handed
  // out here, which only follows the file's counter.
  m_nNextVersion = file.GetCurrentVersion() + 1;
}

HRESULT CMemoryOnlyProvider::SaveTodoItem(CTodoItem* item, BOOL) {
  if (item->IsDeleted()) return S_OK;
  if (item->GetID() <= 0) return E_FAIL;
  CTodoItem row(nullptr);
  // Only S_OK counts as found, so another success code such as S_FALSE also ends in E_FAIL.
  if (m_file.GetTodoItem(item->GetID(), &row, FALSE, FALSE, FALSE, FALSE) != S_OK) return E_FAIL;
  item->SetVer(row.GetVer());
  // Reading a record gives a task without a UID or creation date new ones,
  // which the file does not hold.
  item->SetUID(row.GetUID());
  if (row.IsCreatedDateNull())
    item->SetCreatedDateNull();
  else
    item->SetCreatedDate(row.GetCreatedDate());
  return S_OK;
}

HRESULT CMemoryOnlyProvider::SaveTodoItemPlace(CTodoItemPlace* place) {
  return AdoptLinkID(place, place->GetTodoItemID(), TRUE, [place](const CTodoItem& row) -> const CDataItem* {
    return row.FindPlace(place->GetPlaceID());
  });
}

HRESULT CMemoryOnlyProvider::SaveTodoPredecessor(CTodoLink* link) {
  return AdoptLinkID(link, link->GetTodoItemID(), FALSE, [link](const CTodoItem& row) -> const CDataItem* {
    return row.FindPredecessor(link->GetLinkedItemID());
  });
}

// Gives a new link the ID of its stored row, found by the task and the other end of the link. A
// link that already has an ID is left alone.
HRESULT CMemoryOnlyProvider::AdoptLinkID(CDataItem* link, LONG taskId, BOOL place,
                                         const std::function<const CDataItem*(const CTodoItem&)>& find) {
  if (link->IsDeleted() || link->GetID() > 0) return S_OK;
  CTodoItem row(nullptr);
  // `place` picks which list is loaded with the task, and it must be the one `find` searches: TRUE
  // for context links, FALSE for predecessors.
  if (m_file.GetTodoItem(taskId, &row, place, FALSE, !place, FALSE) != S_OK) return E_FAIL;
  const CDataItem* stored = find(row);
  if (stored == nullptr) return E_FAIL;
  link->SetID(stored->GetID());
  return S_OK;
}

HRESULT CMemoryOnlyProvider::SavePlace(CPlaceItem* place) {
  if (place->IsDeleted()) return S_OK;
  CPlaceItems stored;
  // The ID is tested first, so a place without one fails before the list is read.
  if (place->GetID() <= 0 || FAILED(m_file.GetPlaceList(&stored))) return E_FAIL;
  const CPlaceItem* row = stored.FindByID(place->GetID());
  if (row == nullptr) return E_FAIL;
  place->SetVer(row->GetVer());
  return S_OK;
}

HRESULT CMemoryOnlyProvider::SavePlaceRelation(CPlaceRelationItem* relation) {
  if (relation->IsDeleted() || relation->GetID() > 0) return S_OK;
  CPlaceItems stored;
  if (FAILED(m_file.GetPlaceList(&stored))) return E_FAIL;
  // Relations are looked up under the parent: for place 7 included in place 3, the relations of
  // place 3 are searched for the pair (7, 3).
  const CPlaceItem* including = stored.FindByID(relation->GetParentPlaceID());
  const CPlaceRelationItem* row =
      including ? including->FindRelation(relation->GetPlaceID(), relation->GetParentPlaceID()) : nullptr;
  if (row == nullptr) return E_FAIL;
  relation->SetID(row->GetID());
  return S_OK;
}

// Matches by view and task, not by the entry's own ID, then takes over the position and stamp the
// file holds.
HRESULT CMemoryOnlyProvider::SaveViewIndex(CTodoViewIndexItem* entry) {
  if (entry->IsDeleted()) return S_OK;
  CTodoViewIndexItems stored;
  if (FAILED(m_file.ReadViewIndexes(entry->GetViewID(), &stored))) return E_FAIL;
  const CTodoViewIndexItem* row = stored.Find(entry->GetTodoItemID());
  if (row == nullptr) return E_FAIL;
  entry->SetItemIndex(row->GetItemIndex());
  entry->SetVer(row->GetVer());
  return S_OK;
}

// These five kinds are not looked up and keep their stamps: ID 12 gives S_OK, while ID 0 gives
// E_FAIL unless the record is deleted.
HRESULT CMemoryOnlyProvider::SaveFlag(CFlagItem* flag) { return Kept(flag); }
HRESULT CMemoryOnlyProvider::SaveBookmark(CBookmarkItem* bookmark) { return Kept(bookmark); }
HRESULT CMemoryOnlyProvider::SaveNote(CNoteItem* note) { return Kept(note); }
HRESULT CMemoryOnlyProvider::SaveReminder(CReminderItem* reminder) { return Kept(reminder); }
HRESULT CMemoryOnlyProvider::SaveColorCoding(CColorCodingItem* colorCoding) { return Kept(colorCoding); }

// Nothing is stored, but the call still owns the BSTR and must free it, or each call would leak
// one; the two tombstone calls below do the same.
HRESULT CMemoryOnlyProvider::SetSysProperty(LPCTSTR, BSTR value) {
  SysFreeString(value);
  return S_OK;
}

HRESULT CMemoryOnlyProvider::SaveDeletedItem(BSTR uid, SHORT, DATE, LONGLONG) {
  SysFreeString(uid);
  return S_OK;
}

HRESULT CMemoryOnlyProvider::RemoveDeletedItem(BSTR uid) {
  SysFreeString(uid);
  return S_OK;
}
