/*
 * Loads the note an owner points at, changes it in memory and writes note and owner back together.
 * EditNote, DeleteNote and PasteToNote end in SaveNoteAndOwner, except when the note to delete is
 * already gone and the owner is saved alone. The owner object keeps the earlier values of its task
 * or context from SaveWithNote on, so Restore has an effect only after that call. Undo is recorded
 * last, once the save has succeeded, from a clone taken before the change.
 */
#include "ui/pages/EditNote.h"

#include "app/AppContext.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/TodoItem.h"
#include "model/UndoActionNote.h"
#include "model/UndoManager.h"
#include "platform/base/Bstr.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/DialogCodes.h"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "ui/pages/TaskDialogs.h"
#include "ui/pages/UiCommon.h"

#include <memory>

namespace {

using ui_common::LoadText;

using ui_common::ShowProviderError;

// Saves the note (deleted or not) and then its owner in one transaction.
// On any failure both are rolled back in the file and the owner restored in
// memory. `failedStep` tells which save failed (0 the note, 1 the owner or
// the commit).
HRESULT SaveNoteAndOwner(CDataProvider* provider, CNoteItem& note, INoteOwner& owner, int* failedStep) {
  *failedStep = 0;
  HRESULT hr = provider->BeginTransaction();
  // Nothing has been changed at this point, so there is nothing to end or restore.
  if (FAILED(hr)) return hr;
  hr = provider->SaveNote(&note);
  if (SUCCEEDED(hr)) {
    *failedStep = 1;
    // The ID is read after SaveNote, so the owner gets the one the note has once saved.
    hr = owner.SaveWithNote(note.IsDeleted() ? -1 : note.GetID());
  }
  // Runs after a failed save too, with that result, so that a transaction once begun is ended on
  // either path.
  hr = provider->EndTransaction(hr);
  // At step 0 the owner was not touched yet, so only step 1 needs its old values back.
  if (FAILED(hr) && *failedStep == 1) owner.Restore();
  return hr;
}

// EditNote passes a null `before` for an added note, and a deleted one comes with a null `after`.
// Without an undo manager the change stands but is not recorded.
void RecordNoteUndo(CAppContext& context, const CNoteItem* before, const CNoteItem* after, const INoteOwner& owner) {
  if (CUndoManager* undo = context.GetUndoManager())
    undo->AddAction(new CUndoActionNote(before, after, owner.GetTaskID(), owner.GetPlaceID()));
}

}  // namespace

// --- owners ------------------------------------------------------------------

CTaskNoteOwner::CTaskNoteOwner(CTodoItem* task, CDataProvider* provider, BOOL touchLastModified)
    : m_pTask(task), m_pProvider(provider), m_bTouchLastModified(touchLastModified) {}

LONG CTaskNoteOwner::GetNoteID() const { return m_pTask->GetNoteID(); }

LONG CTaskNoteOwner::GetTaskID() const { return m_pTask->GetID(); }

HRESULT CTaskNoteOwner::SaveWithNote(LONG noteId) {
  // The old values are taken before the first call that can fail. A Restore after a failed
  // GetNextVersion then just writes back what is already there.
  m_nOldNoteID = m_pTask->GetNoteID();
  m_nOldVer = m_pTask->GetVer();
  m_dOldLastModified = m_pTask->GetLastModified();
  m_bSaved = TRUE;
  LONGLONG version = 0;
  HRESULT hr = m_pProvider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  m_pTask->SetNoteID(noteId);
  m_pTask->SetVer(version);
  if (m_bTouchLastModified) {
    m_pTask->SetLastModified(COleDateTime::GetCurrentTime());
    RaiseOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED);
  }
  return m_pProvider->SaveTodoItem(m_pTask, TRUE);
}

void CTaskNoteOwner::Restore() {
  // Without an earlier SaveWithNote the old fields hold only their initial -1 and 0, which must
  // not reach the task.
  if (!m_bSaved) return;
  m_pTask->SetNoteID(m_nOldNoteID);
  m_pTask->SetVer(m_nOldVer);
  // Written back even when LastModified was not touched; the task then gets the value it already
  // has.
  m_pTask->SetLastModified(COleDateTime(m_dOldLastModified));
}

CPlaceNoteOwner::CPlaceNoteOwner(CPlaceItem* place, CDataProvider* provider) : m_pPlace(place), m_pProvider(provider) {}

LONG CPlaceNoteOwner::GetNoteID() const { return m_pPlace->GetNoteID(); }

LONG CPlaceNoteOwner::GetPlaceID() const { return m_pPlace->GetID(); }

// Follows the same order as the task's version, with no modification time to keep or set.
HRESULT CPlaceNoteOwner::SaveWithNote(LONG noteId) {
  m_nOldNoteID = m_pPlace->GetNoteID();
  m_nOldVer = m_pPlace->GetVer();
  m_bSaved = TRUE;
  LONGLONG version = 0;
  HRESULT hr = m_pProvider->GetNextVersion(&version);
  if (FAILED(hr)) return hr;
  m_pPlace->SetNoteID(noteId);
  m_pPlace->SetVer(version);
  return m_pProvider->SavePlace(m_pPlace);
}

void CPlaceNoteOwner::Restore() {
  if (!m_bSaved) return;
  m_pPlace->SetNoteID(m_nOldNoteID);
  m_pPlace->SetVer(m_nOldVer);
}

// --- editing -----------------------------------------------------------------

BOOL EditNote(CAppContext& context, INoteOwner& owner, LONG* noteId, BOOL isContext) {
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr || noteId == nullptr) return FALSE;
  const LONG ownerNoteId = owner.GetNoteID();
  auto note = std::make_unique<CNoteItem>();
  std::unique_ptr<CNoteItem> before;  // the note as loaded
  HRESULT hr = S_OK;
  if (ownerNoteId >= 1) {
    hr = provider->GetNote(ownerNoteId, note.get());
    if (FAILED(hr)) {
      ShowProviderError(hr, provider);
      return FALSE;
    }
    if (hr == S_FALSE) {  // the reference points at nothing: start afresh
      // A fresh object, so that nothing left in the first one by the failed lookup is carried into
      // the new note.
      note = std::make_unique<CNoteItem>();
    } else {
      // Cloned before the editor opens, because the editor is handed `note` itself.
      before.reset(static_cast<CNoteItem*>(note->Clone()));
    }
  }
  // A reference to a missing note counts as new as well, so the caption says add although
  // ownerNoteId is above 0.
  const BOOL isNew = before == nullptr;

  CString heading = LoadText(isNew ? IDS_NOTE_ADD : IDS_NOTE_EDIT);
  heading += u" ";
  heading += LoadText(isContext ? IDS_NOTE_OF_CONTEXT : IDS_NOTE_OF_TASK);
  BOOL modified = FALSE;
  if (GetTaskDialogs().ShowNote(note.get(), heading, &modified) != IDOK) return FALSE;

  const BOOL emptied = note->IsEmpty();
  // An unchanged note is not saved, unless it is empty and the owner refers to it. Example: the
  // owner holds 7, note 7 is missing, and OK is pressed on the empty editor. `modified` is FALSE,
  // yet the work goes on so that the 7 is replaced by -1.
  if (!modified && !(ownerNoteId > 0 && emptied)) return FALSE;
  if (emptied) {
    if (isNew && ownerNoteId < 1) return FALSE;  // nothing was there, nothing to keep
    note->SetDeleted(TRUE);  // also drops a reference to a note that is gone
  }
  int failedStep = 0;
  hr = SaveNoteAndOwner(provider, *note, owner, &failedStep);
  if (FAILED(hr)) {
    GetLog()->Error(u"EditNote(): saving the %s failed: 0x%.8x", failedStep == 0 ? u"note" : u"owner",
                    static_cast<unsigned>(hr));
    ShowProviderError(hr, provider);
    return FALSE;
  }
  *noteId = note->IsDeleted() ? -1 : note->GetID();
  RecordNoteUndo(context, before.get(), note->IsDeleted() ? nullptr : note.get(), owner);
  return TRUE;
}

HRESULT DeleteNote(CAppContext& context, INoteOwner& owner) {
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr) return E_UNEXPECTED;
  const LONG noteId = owner.GetNoteID();
  // S_FALSE passes SUCCEEDED, so a caller that must know whether a note was there has to compare
  // with S_OK.
  if (noteId < 1) return S_FALSE;
  auto note = std::make_unique<CNoteItem>();
  HRESULT hr = provider->GetNote(noteId, note.get());
  std::unique_ptr<CNoteItem> before;
  int failedStep = 0;
  // Tested against S_OK because S_FALSE is a success code too. A failed read enters neither branch
  // and goes straight to the error message below.
  if (hr == S_OK) {
    before.reset(static_cast<CNoteItem*>(note->Clone()));
    note->SetDeleted(TRUE);
    hr = SaveNoteAndOwner(provider, *note, owner, &failedStep);
  } else if (hr == S_FALSE) {  // the note is gone already: only the reference goes
    hr = owner.SaveWithNote(-1);
    if (FAILED(hr)) owner.Restore();
  }
  if (FAILED(hr)) {
    ShowProviderError(hr, provider);
    return hr;
  }
  // `before` is set only when the note was found; clearing a reference to a missing note is not
  // recorded.
  if (before) RecordNoteUndo(context, before.get(), nullptr, owner);
  return hr;
}

HRESULT PasteToNote(CAppContext& context, INoteOwner& owner, LPCTSTR text, UINT failureTextId) {
  CDataProvider* provider = context.GetProvider();
  if (provider == nullptr) return E_UNEXPECTED;
  if (text == nullptr || *text == 0) return S_FALSE;
  auto note = std::make_unique<CNoteItem>();
  std::unique_ptr<CNoteItem> before;
  const LONG ownerNoteId = owner.GetNoteID();
  if (ownerNoteId >= 1) {
    const HRESULT hr = provider->GetNote(ownerNoteId, note.get());
    if (FAILED(hr)) return hr;  // read failures stop quietly, as the page does
    if (hr == S_FALSE) note = std::make_unique<CNoteItem>();  // a reference to nothing: a new note
  }
  CString combined = note->GetNote();
  if (!combined.IsEmpty()) {
    // Cloned before SetNote so that undo gets the old text. Pasting "Eggs" to "Milk" gives "Milk",
    // a line break and "Eggs"; an empty note becomes just "Eggs", with no break in front.
    before.reset(static_cast<CNoteItem*>(note->Clone()));
    combined += u"\r\n";
  }
  combined += text;
  note->SetNote(combined);

  int failedStep = 0;
  const HRESULT hr = SaveNoteAndOwner(provider, *note, owner, &failedStep);
  if (FAILED(hr)) {
    // A failed commit counts as step 1, so it is shown with the caller's text as well.
    CheckResultById(hr, failedStep == 0 ? IDS_TASK_NOTE_SAVE_ERROR : failureTextId, 0);
    return hr;
  }
  RecordNoteUndo(context, before.get(), note.get(), owner);
  return hr;
}
