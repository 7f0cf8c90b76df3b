/*
 * Writes a colour coding row back in the version and mode that GetDirection picks. The row's task
 * ID is renewed just before the save, as the task may have another ID by now.
 */
#include "model/UndoActionColorCoding.h"

#include "model/ColorCodingItem.h"
#include "storage/DataProvider.h"

CUndoActionColorCoding::CUndoActionColorCoding(const CColorCodingItem* before, const CColorCodingItem* after)
    : CUndoAction(UndoSubjectReminder, before, after) {
  SetRecordKind(UndoRecordColorCoding);
}

HRESULT CUndoActionColorCoding::Undo(CDataProvider* provider, CTodoTree*, CPlaceItems*) {
  return Run(true, provider);
}

HRESULT CUndoActionColorCoding::Redo(CDataProvider* provider, CTodoTree*, CPlaceItems*) {
  return Run(false, provider);
}

HRESULT CUndoActionColorCoding::Run(bool undo, CDataProvider* provider) {
  if (provider == nullptr) return E_POINTER;
  const Direction direction = GetDirection(undo);
  CColorCodingItem coding;
  return WriteRecord(direction.useNew, &coding, direction.mode == WriteMode::kDelete, [this, provider](CDataItem* record) {
    auto* written = static_cast<CColorCodingItem*>(record);
    // An ID from SetTodoItemID is taken unmapped; otherwise the one in the bytes is looked up in
    // the map.
    written->SetTodoItemID(m_nTodoItemID > 0 ? m_nTodoItemID : MapUndoID(UndoRecordTask, written->GetTodoItemID()));
    return provider->SaveColorCoding(written);
  });
}
