// CUndoActionNote: a note written, changed or deleted. After a successful
// write the records that refer to the note follow it: the context and the
// to-do item kept by ID get the written note's ID (0 after a delete), each
// with a new version, saved.
// Thread rules: the user-interface thread.
#pragma once

#include "model/UndoAction.h"

class CNoteItem;

class CUndoActionNote : public CUndoAction {
 public:
  // `todoItemId` and `placeId` (0 = none) refer to the note.
  CUndoActionNote(const CNoteItem* before, const CNoteItem* after, LONG todoItemId, LONG placeId);

  HRESULT Undo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;
  HRESULT Redo(CDataProvider* provider, CTodoTree* tree, CPlaceItems* places) override;

  // The task as it is known now: the ID it was re-created under, else its
  // original ID looked up once in the map.
  LONG GetTodoItemID() const;
  void SetTodoItemID(LONG id) { m_nCurrentTodoItemID = id; }
  LONG GetPlaceID() const { return m_nPlaceID; }

 private:
  HRESULT Run(bool undo, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places);

  LONG m_nTodoItemID;  // original
  LONG m_nCurrentTodoItemID = 0;
  LONG m_nPlaceID;
};
