/*
 * Writes a note back or deletes it, then brings the context and the task that refer to it into
 * line. The note goes first because a restored one may get a new ID, and the references need that
 * ID. Each reference is saved under its own new version, and a restored note is deleted again if
 * one of these saves fails.
 */
#include "model/UndoActionNote.h"

#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"

namespace {

// IDs of 0 and below all mean no note, so going from -1 to 0 is no change.
bool SameNote(LONG a, LONG b) { return a == b || (a <= 0 && b <= 0); }

// Points a context or task at the note with a new version and saves it; a
// failed save leaves it as it was.
template <class Record, class Save>
HRESULT PointAtNote(CDataProvider* provider, Record* record, LONG noteId, Save save) {
  // A missing record counts as done. So does an edit that keeps the ID: a task already pointing at
  // note 5 is not saved again when note 5 is rewritten.
  if (record == nullptr || SameNote(record->GetNoteID(), noteId)) return S_OK;
  LONGLONG version = 0;
  HRESULT hr = UndoNextVersion(provider, &version);
  if (FAILED(hr)) return hr;
  const LONG previousNote = record->GetNoteID();
  const LONGLONG previousVersion = record->GetVer();
  record->SetNoteID(noteId);
  record->SetVer(version);
  hr = save(record);
  if (FAILED(hr)) {
    record->SetNoteID(previousNote);
    record->SetVer(previousVersion);
  }
  return hr;
}

}  // namespace

CUndoActionNote::CUndoActionNote(const CNoteItem* before, const CNoteItem* after, LONG todoItemId, LONG placeId)
    : CUndoAction(UndoSubjectNote, before, after), m_nTodoItemID(todoItemId), m_nPlaceID(placeId) {}

LONG CUndoActionNote::GetTodoItemID() const {
  // A current ID, once set, is used without the map; the original is mapped only while there is
  // none.
  if (m_nCurrentTodoItemID > 0) return m_nCurrentTodoItemID;
  return m_nTodoItemID > 0 ? MapUndoID(UndoRecordTask, m_nTodoItemID) : m_nTodoItemID;
}

HRESULT CUndoActionNote::Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  return Run(true, provider, tree, places);
}

HRESULT CUndoActionNote::Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  return Run(false, provider, tree, places);
}

HRESULT CUndoActionNote::Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) {
  if (provider == nullptr) return E_POINTER;
  const Direction direction = GetDirection(undo);
  const BOOL deleted = direction.mode == WriteMode::kDelete;
  CNoteItem note;
  HRESULT hr = WriteRecord(direction.useNew, &note, deleted,
                           [provider](CDataItem* record) { return provider->SaveNote(static_cast<CNoteItem*>(record)); });
  // S_FALSE stops the run too: with no note written, no reference may change.
  if (hr != S_OK) return hr;
  // Read after the save, as the store may have assigned another ID; 0 clears the references of a
  // deleted note.
  const LONG noteId = deleted ? 0 : note.GetID();
  CPlaceItem* place = places && m_nPlaceID > 0 ? places->FindByID(MapUndoID(UndoRecordContext, m_nPlaceID)) : nullptr;
  HRESULT referenced = PointAtNote(provider, place, noteId, [provider](CPlaceItem* p) { return provider->SavePlace(p); });
  CTodoItem* item = tree && m_nTodoItemID > 0 ? tree->FindItem(nullptr, GetTodoItemID()) : nullptr;
  // The task is not tried once the context has failed.
  if (SUCCEEDED(referenced)) {
    referenced =
        PointAtNote(provider, item, noteId, [provider](CTodoItem* t) { return provider->SaveTodoItem(t, TRUE); });
  }
  if (FAILED(referenced)) {
    // A note brought back that nothing could be pointed at goes again.
    if (direction.mode == WriteMode::kRestore && WritesBackOnFailure()) {
      note.SetDeleted(TRUE);
      const HRESULT removed = provider->SaveNote(&note);
      if (FAILED(removed))
        GetLog()->Error(u"Unable to remove the note again, hr = 0x%.8X", static_cast<unsigned>(removed));
    }
    // The caller gets the failure of the reference, even if removing the note failed as well.
    return referenced;
  }
  return hr;
}
