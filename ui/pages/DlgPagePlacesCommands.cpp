// The contexts page's editing commands: a new context and a renamed one
// (through the list's caption edit), the merge of a context renamed like
// another, deletion with re-assignment of its tasks, the note commands, a
// tap on a note sign and the details dialog.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/NoteItem.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoTree.h"
#include "model/UndoActionNote.h"
#include "model/UndoManager.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/WinThread.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgContextExists.h"
#include "ui/dialogs/DlgContextProps.h"
#include "ui/dialogs/DlgReassignContext.h"
#include "ui/pages/DlgPagePlaces.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/UiCommon.h"

#include <memory>
#include <vector>

namespace {

constexpr SHORT kTombstoneContext = 2;

using ui_common::LoadText;

// The task links to one context as they were before a merge or a
// re-assignment moved them: put back in memory when the file refused the
// move (the file itself is rolled back).
class CPlaceLinksSnapshot {
 public:
  // Walks the whole tree, so it must be built before ReplacePlace moves anything. Without a tree
  // it stays empty and Restore then does nothing.
  CPlaceLinksSnapshot(CTodoTree* tree, LONG placeId) : m_nPlaceID(placeId) {
    if (tree != nullptr) tree->TraversePreOrder(&Visit, nullptr, this);
  }
  // Puts version and link back for each noted task. The link is looked up by its own ID, because
  // after a move its context ID may already be the target's. If link 7 pointed to context 3 and
  // was moved to context 5, link 7 is found and set to 3 again. If it is no longer among the
  // task's links, a new one with ID 7 is made.
  void Restore() const {
    for (const Entry& entry : m_entries) {
      entry.task->SetVer(entry.ver);
      CTodoItemPlace* link = nullptr;
      for (int i = 0; i < entry.task->GetPlaceCount(); ++i)
        if (entry.task->GetPlace(i)->GetID() == entry.linkId) link = entry.task->GetPlace(i);
      if (link != nullptr) {
        link->SetPlaceID(m_nPlaceID);
        continue;
      }
      auto* again = new CTodoItemPlace();  // the move deleted it
      again->SetID(entry.linkId);
      again->SetTodoItemID(entry.task->GetID());
      again->SetPlaceID(m_nPlaceID);
      // The task takes the new link over; nothing here deletes it.
      entry.task->AddPlace(again);
    }
  }

 private:
  // The task is not owned and must outlive the snapshot. Both users keep the snapshot as a local
  // of one merge or one deletion, which removes a context but no task.
  struct Entry {
    CTodoItem* task;
    LONG linkId;
    LONGLONG ver;
  };
  static DWORD Visit(CTodoTree*, CTodoItem* task, int, void* self) {
    auto* snapshot = static_cast<CPlaceLinksSnapshot*>(self);
    if (const CTodoItemPlace* link = task->FindPlace(snapshot->m_nPlaceID))
      snapshot->m_entries.push_back({task, link->GetID(), task->GetVer()});
    return 0;
  }
  LONG m_nPlaceID;
  std::vector<Entry> m_entries;
};

}  // namespace

// --- the dialogs ---------------------------------------------------------------

INT_PTR CDlgPagePlaces::AskContextExists(CPlaceItem* existing, CPlaceItem* renamed) {
  CDlgContextExists dialog(existing, renamed, AfxGetMainWnd());
  return dialog.DoModal();
}

// The target can be null even when the answer is IDOK. OnDeleteContext then goes on with the
// deletion and moves no task.
INT_PTR CDlgPagePlaces::AskReassignContext(CPlaceItem* deleted, CPlaceItem** target) {
  CDlgReassignContext dialog(deleted, AfxGetMainWnd());
  const INT_PTR answer = dialog.DoModal();
  *target = answer == IDOK ? dialog.GetTargetPlace() : nullptr;
  return answer;
}

void CDlgPagePlaces::RunContextProps(ADJACENT_ITEM_DATA* record) {
  CDlgContextProps dialog(record, m_context.GetProvider(), m_context.GetTodoTree(), m_context.GetPlaces(),
                          AfxGetMainWnd());
  dialog.DoModal();
}

// --- new and edited captions -----------------------------------------------------

void CDlgPagePlaces::OnNewContext() {
  CancelLabelEdit();
  // The row gets item data 0 and no context is made yet. OnEndLabelEdit finds no context for that
  // 0 and so knows that the row is a new one.
  const int row = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 0, m_strNewContext, LVIS_SELECTED | LVIS_FOCUSED,
                                    LVIS_SELECTED | LVIS_FOCUSED, 0, 0);
  if (row < 0) return;
  m_list.SetFocus();
  MarkRow(row);
  m_list.EditLabel(row);
}

void CDlgPagePlaces::EditSelectedCaption() {
  CancelLabelEdit();
  const int mark = m_list.GetSelectionMark();
  if (mark < 0) return;
  m_list.SetFocus();
  m_list.EditLabel(mark);
}

void CDlgPagePlaces::OnBeginLabelEdit() {
  if (!m_context.GetSettings().m_bDisableSIP) SipShowIM(SIPF_ON);
  UpdateToolbar();
}

// The row's item data decides what the edit was. When it names no context, the row came from
// OnNewContext and goes to CreateContext. Otherwise the context is renamed, unless the edit was
// cancelled, left empty or changed nothing. A null text is the list control's sign for a cancelled
// edit.
void CDlgPagePlaces::OnEndLabelEdit(const NMLVDISPINFO& info) {
  const int row = info.item.iItem;
  CPlaceItems* places = m_context.GetPlaces();
  CPlaceItem* place = places != nullptr ? places->FindByID(static_cast<LONG>(info.item.lParam)) : nullptr;
  const BOOL cancelled = info.item.pszText == nullptr;
  const CString caption = cancelled ? CString() : CString(info.item.pszText);
  if (place == nullptr && row >= 0 && places != nullptr && m_context.GetProvider() != nullptr) {
    // A cancelled new row is passed on with the placeholder caption, which CreateContext answers
    // by taking the row away again. An untouched placeholder ends the same way.
    CreateContext(row, cancelled ? m_strNewContext : caption);
  } else if (place != nullptr && !cancelled && !caption.IsEmpty() && caption != place->GetCaption()) {
    RenameContext(place, caption);
  }
  UpdateColumnWidths();  // the captions and the rows changed
  FillInclusionList();
  SipShowIM(SIPF_OFF);
  UpdateToolbar();
}

// The row already stands in the list, so each outcome must either tie it to a saved context or
// delete it. `created` stays -1 unless a context was saved, and that -1 is what is remembered as
// the selection at the end.
void CDlgPagePlaces::CreateContext(int row, const CString& caption) {
  CPlaceItems* places = m_context.GetPlaces();
  LONG created = -1;
  if (caption == m_strNewContext) {
    m_context.ResetContextSelection();
    m_list.DeleteItem(row);
  } else if (CPlaceItem* existing = places->FindByCaption(caption, 0)) {
    m_context.ResetContextSelection();
    m_list.DeleteItem(row);
    PostMessage(WM_SELECT_ITEM, existing->GetID());
    AfxMessageBox(LoadText(IDS_CONTEXT_EXISTS), MB_OK | MB_ICONINFORMATION);
  } else {
    // Held here until the file has accepted it, so a failed save frees it and the context list
    // never sees it.
    auto place = std::make_unique<CPlaceItem>();
    place->SetCaption(caption);
    HRESULT hr = place->GenerateUID();
    if (SUCCEEDED(hr)) hr = StampAndSave(place.get());
    if (FAILED(hr)) {
      CheckResultById(hr, IDS_CONTEXT_SAVE_ERROR, 0);
      m_context.ResetContextSelection();
      m_list.DeleteItem(row);
    } else {
      RecordPlaceUndo(nullptr, place.get(), nullptr);
      m_context.SetTodoContextsChanged(TRUE);
      // The ID has to be read before release() empties the pointer in the next line. The context
      // must also be in the list before the row gets its ID and its callback text, as both are
      // resolved through it.
      created = place->GetID();
      places->Add(place.release());
      m_list.SetItemData(row, static_cast<DWORD_PTR>(created));
      m_list.SetItemText(row, 0, LPSTR_TEXTCALLBACK);
      MarkRow(row);
      SortRows();
      // Sorting may have moved the row, so its index is looked up again by ID.
      MarkRow(FindRow(created));
    }
  }
  m_list.Invalidate();
  RememberSelection(created);
}

void CDlgPagePlaces::RenameContext(CPlaceItem* place, const CString& caption) {
  CPlaceItems* places = m_context.GetPlaces();
  if (CPlaceItem* existing = places->FindByCaption(caption, place->GetID())) {
    // The list may still hold the mouse capture from the tap that ended the edit, which would keep
    // taps from the dialog.
    ReleaseCapture();
    if (AskContextExists(existing, place) != IDOK) {
      AfxMessageBox(LoadText(IDS_RENAME_CANCELLED), MB_OK | MB_ICONINFORMATION);
      return;
    }
    const LONG target = existing->GetID();
    // A successful merge has deleted `place`, so from here on neither this method nor
    // OnEndLabelEdit may touch it. Only the surviving context's ID is used.
    if (SUCCEEDED(MergeContext(place, existing))) {
      SortRows();
      PostMessage(WM_SELECT_ITEM, target);
    }
    return;
  }
  std::unique_ptr<CPlaceItem> before;
  // The copy must be taken before the caption changes. It is freed when this method returns, so
  // RecordPlaceUndo may not keep the pointer it is given; the same holds for its calls in
  // CreateContext and OnDeleteContext.
  if (m_context.GetUndoManager() != nullptr) before.reset(static_cast<CPlaceItem*>(place->Clone()));
  const CString oldCaption = place->GetCaption();
  const LONGLONG oldVer = place->GetVer();
  place->SetCaption(caption);
  const HRESULT hr = StampAndSave(place);
  if (FAILED(hr)) {
    CheckResultById(hr, IDS_CONTEXT_SAVE_ERROR, 0);
    // The version goes back along with the caption, since StampAndSave may have stamped the
    // context before the save failed.
    place->SetCaption(oldCaption);
    place->SetVer(oldVer);
    return;
  }
  m_context.SetTodoContextsChanged(TRUE);
  RecordPlaceUndo(before.get(), place, nullptr);
  SortRows();
  if (const int now = FindRow(place->GetID()); now >= 0) MarkRow(now);
}

// --- merge and delete --------------------------------------------------------------

HRESULT CDlgPagePlaces::WriteDeletion(CPlaceItem* place) {
  // Takes the next version, writes the tombstone under it, then saves the context flagged as
  // deleted. Each step runs only if the one before succeeded. The flag is taken back here only
  // when SavePlace fails; if the transaction fails later, the caller has to do it.
  CDataProvider* provider = m_context.GetProvider();
  LONGLONG version = 0;
  HRESULT hr = provider->GetNextVersion(&version);
  if (SUCCEEDED(hr)) {
    hr = provider->SaveDeletedItem(SysAllocString(place->GetUID().GetString()), kTombstoneContext,
                                   COleDateTime::GetCurrentTime().m_dt, version);
  }
  if (SUCCEEDED(hr)) {
    place->SetDeleted(TRUE);
    hr = provider->SavePlace(place);
    if (FAILED(hr)) place->SetDeleted(FALSE);
  }
  return hr;
}

HRESULT CDlgPagePlaces::MergeContext(CPlaceItem* place, CPlaceItem* existing) {
  CDataProvider* provider = m_context.GetProvider();
  CTodoTree* tree = m_context.GetTodoTree();
  // Cleared before the outcome is known, so the undo history is gone even when the merge fails.
  if (CUndoManager* undo = m_context.GetUndoManager()) undo->Clear();
  const CPlaceLinksSnapshot links(tree, place->GetID());
  // The moved links, the tombstone and the deletion stand or fall together.
  const BOOL transaction = SUCCEEDED(provider->BeginTransaction());
  HRESULT hr = tree != nullptr ? tree->ReplacePlace(place->GetID(), existing->GetID(), provider) : S_OK;
  if (SUCCEEDED(hr)) hr = WriteDeletion(place);
  // The result of closing replaces hr, so a failure at this last step also leads to the restoring
  // below.
  if (transaction) hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    // Needed although WriteDeletion resets the flag itself: it may have succeeded and the closing
    // of the transaction failed.
    place->SetDeleted(FALSE);
    links.Restore();
    CheckResultById(hr, IDS_CONTEXT_SAVE_ERROR, 0);
    return hr;
  }
  RemoveContext(place);
  return hr;
}

// Deletes `place`, so callers must be done with it. Its ID is needed for the row and the task
// links, and the object itself for the relations, so the delete comes after all of these. The
// inclusions list is left empty; OnDeleteContext and OnEndLabelEdit fill it again.
void CDlgPagePlaces::RemoveContext(CPlaceItem* place) {
  m_context.SetTodoContextsChanged(TRUE);
  m_context.ResetContextSelection();
  if (const int row = FindRow(place->GetID()); row >= 0) m_list.DeleteItem(row);
  if (CTodoTree* tree = m_context.GetTodoTree()) tree->RemovePlaceLinks(place->GetID());
  CPlaceItems* places = m_context.GetPlaces();
  places->RemoveRelationsTo(place);
  places->Remove(place);
  delete place;
  UpdateColumnWidths();
  m_inclusions.DeleteAllItems();
}

void CDlgPagePlaces::OnDeleteContext() {
  CancelLabelEdit();
  CPlaceItem* place = GetSelectedPlace();
  CDataProvider* provider = m_context.GetProvider();
  CPlaceItems* places = m_context.GetPlaces();
  if (place == nullptr || provider == nullptr) return;
  CTodoTree* tree = m_context.GetTodoTree();
  const BOOL used = tree != nullptr && tree->IsPlaceUsed(place->GetID());
  const UINT question = used ? IDS_DELETE_USED_CONTEXT_QUESTION : IDS_DELETE_CONTEXT_QUESTION;
  if (AfxMessageBox(LoadText(question), MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  BOOL recording = m_context.GetUndoManager() != nullptr;
  CPlaceItem* target = nullptr;
  // With a single context there is no other to take its tasks, so the dialog is skipped. From two
  // on it is shown, and any answer but OK leaves everything as it was.
  if (used && places->GetCount() > 1) {
    if (AskReassignContext(place, &target) != IDOK) return;
    if (CUndoManager* undo = m_context.GetUndoManager()) undo->Clear();
    recording = FALSE;  // a deletion that moves tasks cannot be undone
  }
  std::unique_ptr<CNoteItem> note;
  // The note is read while the file still has it, because the undo action needs its content. If it
  // cannot be read, the deletion is recorded without it.
  if (recording && place->GetNoteID() > 0) {
    note = std::make_unique<CNoteItem>();
    if (provider->GetNote(place->GetNoteID(), note.get()) != S_OK) note.reset();
  }

  const CPlaceLinksSnapshot links(tree, place->GetID());
  // The re-assignment, the tombstone and the deletion stand or fall together.
  const BOOL transaction = SUCCEEDED(provider->BeginTransaction());
  HRESULT hr = S_OK;
  BOOL reassignFailed = FALSE;
  if (target != nullptr) {
    // No null check on the tree is needed: a target is asked for only when `used` is true, which
    // requires a tree.
    hr = tree->ReplacePlace(place->GetID(), target->GetID(), provider);
    reassignFailed = FAILED(hr);
  }
  if (SUCCEEDED(hr)) hr = WriteDeletion(place);
  if (transaction) hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    place->SetDeleted(FALSE);
    links.Restore();
    CheckResultById(hr, reassignFailed ? IDS_REASSIGN_FAILED : IDS_CONTEXT_SAVE_ERROR, 0);
    return;
  }
  // Recorded only once the transaction has ended well, so a refused deletion leaves no action
  // behind, and before RemoveContext deletes the context the action is built from.
  if (recording) {
    place->SetDeleted(FALSE);  // the action keeps the context as it was
    CUndoAction* noteAction = note ? new CUndoActionNote(note.get(), nullptr, 0, place->GetID()) : nullptr;
    RecordPlaceUndo(place, nullptr, noteAction);
  }
  RemoveContext(place);
  FillInclusionList();
  UpdateToolbar();
}

// --- notes ---------------------------------------------------------------------------

std::unique_ptr<INoteOwner> CDlgPagePlaces::GetSelectedNoteOwner() {
  CPlaceItem* place = GetSelectedPlace();
  if (place == nullptr || m_context.GetProvider() == nullptr) return nullptr;
  return std::make_unique<CPlaceNoteOwner>(place, m_context.GetProvider());
}

UINT CDlgPagePlaces::GetNoteOwnerErrorText() const { return IDS_CONTEXT_SAVE_ERROR; }

void CDlgPagePlaces::OnEditNote() {
  CancelLabelEdit();
  CPlaceItem* place = GetSelectedPlace();
  if (place == nullptr || m_context.GetProvider() == nullptr) return;
  RememberSelection(place->GetID());
  // The note and the context's new reference and version are saved together.
  CPlaceNoteOwner owner(place, m_context.GetProvider());
  // -1 stands for a context that has no note yet.
  LONG noteId = place->HasNote() ? place->GetNoteID() : -1;
  m_bNoteDialogOpen = TRUE;
  EditNote(m_context, owner, &noteId, TRUE);
  m_bNoteDialogOpen = FALSE;
  m_list.Invalidate();
}

void CDlgPagePlaces::OnDeleteNote() {
  CancelLabelEdit();
  if (AfxMessageBox(LoadText(IDS_DELETE_NOTE_QUESTION), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  CPlaceItems* places = m_context.GetPlaces();
  // Goes by the remembered selection, not by the list's selection mark as OnEditNote does. An ID
  // of 0 or below, such as the -1 for no context, is not looked up.
  const LONG id = GetRememberedSelection();
  CPlaceItem* place = places != nullptr && id > 0 ? places->FindByID(id) : nullptr;
  if (place == nullptr || !place->HasNote() || m_context.GetProvider() == nullptr) return;
  CPlaceNoteOwner owner(place, m_context.GetProvider());
  DeleteNote(m_context, owner);
  m_list.Invalidate();
}

// Acts only on taps in the last 16 pixels of a row, 32 on a VGA screen. With rows 240 wide that is
// x from 224, or from 208 on VGA. Taps elsewhere, or while note signs are hidden, are left alone.
void CDlgPagePlaces::OnListClick(const NMITEMACTIVATE& click) {
  // The note sign's cell at the rows' right edge (left of the vertical scroll bar).
  if (click.iItem < 0 || click.ptAction.x < m_list.GetRowsWidth() - (IsVGAScreen() ? 32 : 16) || !ShowNoteSigns())
    return;
  CPlaceItems* places = m_context.GetPlaces();
  const auto rowId = static_cast<LONG>(m_list.GetItemData(click.iItem));
  CPlaceItem* place = places != nullptr ? places->FindByID(rowId) : nullptr;
  // Only the first of the two remembered values changes; the second is read and handed back as it
  // is. This happens even for a row without a note.
  m_context.SetRememberedContextSelection(place != nullptr ? rowId : -1, m_context.GetRememberedContextSelection(1));
  if (place == nullptr || !place->HasNote()) return;
  CancelLabelEdit();
  RememberSelection(rowId);
  // 0 opens the note and 2 the details dialog; with other values the tap only selects the context.
  // The page index is stored first because the dialog is modal and would be closed again before a
  // later store.
  switch (m_context.GetSettings().m_nPlaceNoteClickAction) {
    case 0:
      OnEditNote();
      break;
    case 2:
      if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetPlacePropsPageIndex(2);
      ShowContextDetails();
      break;
    default:
      break;
  }
}

// --- details ---------------------------------------------------------------------------

void CDlgPagePlaces::ShowContextDetails() {
  CancelLabelEdit();
  CPlaceItem* place = GetSelectedPlace();
  if (place == nullptr) return;
  const int mark = m_list.GetSelectionMark();
  m_adjacent.pOwner = this;
  m_adjacent.pItem = place;
  // The entry is the row's index, from which the neighbours follow. In a list of three, row 0 has
  // only a next one, row 1 has both and row 2 only a previous one.
  m_adjacent.entry = static_cast<UINT_PTR>(mark);
  m_adjacent.bHasPrevious = mark != 0;
  m_adjacent.bHasNext = mark < m_list.GetItemCount() - 1;
  ReleaseCapture();
  RunContextProps(&m_adjacent);
  // The list is filled again whatever the dialog was closed with, so captions and order match the
  // contexts as they are now.
  FillContextList();
}
