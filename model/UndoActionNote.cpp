#include "model/UndoActionNote.h"

#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "storage/DataProvider.h"

namespace {

bool SameNote(LONG a, LONG b) { return a == b || (a <= 0 && b <= 0); }

}  // namespace

CUndoActionNote::CUndoActionNote(const CNoteItem* before, const CNoteItem* after, LONG todoItemId, LONG placeId)
    : CUndoAction(UndoSubjectNote, before, after), m_nTodoItemID(todoItemId), m_nPlaceID(placeId) {}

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
  if (hr != S_OK) return hr;
  const LONG noteId = deleted ? 0 : note.GetID();
  CPlaceItem* place = places && m_nPlaceID > 0 ? places->FindByID(m_nPlaceID) : nullptr;
  if (place && !SameNote(place->GetNoteID(), noteId)) {
    LONGLONG version = 0;
    hr = UndoNextVersion(provider, &version);
    if (FAILED(hr)) return hr;
    const LONG previousNote = place->GetNoteID();
    const LONGLONG previousVersion = place->GetVer();
    place->SetNoteID(noteId);
    place->SetVer(version);
    hr = provider->SavePlace(place);
    if (FAILED(hr)) {
      place->SetNoteID(previousNote);
      place->SetVer(previousVersion);
      return hr;
    }
  }
  CTodoItem* item = tree && m_nTodoItemID > 0 ? tree->FindItem(nullptr, m_nTodoItemID) : nullptr;
  if (item && !SameNote(item->GetNoteID(), noteId)) {
    LONGLONG version = 0;
    hr = UndoNextVersion(provider, &version);
    if (FAILED(hr)) return hr;
    const LONG previousNote = item->GetNoteID();
    const LONGLONG previousVersion = item->GetVer();
    item->SetNoteID(noteId);
    item->SetVer(version);
    hr = provider->SaveTodoItem(item, TRUE);
    if (FAILED(hr)) {
      item->SetNoteID(previousNote);
      item->SetVer(previousVersion);
      return hr;
    }
  }
  return hr;
}
