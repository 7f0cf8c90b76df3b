/*
 * Runs a dialog that edits one context in place: the panels work directly on the object held in
 * m_pPlace, so the way back is a byte snapshot taken when the context is loaded. LoadPlace fills
 * the panels and the note. ApplyChanges collects pending edits, saves note and context, then
 * records the undo step. RestorePlace copies the snapshot back on cancel or when the data is taken
 * away. Paging is ApplyChanges followed by a fresh LoadPlace, so each step moves the point that
 * Cancel returns to.
 */
#include "ui/dialogs/DlgContextProps.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/PlaceItem.h"
#include "model/UndoActionNote.h"
#include "model/UndoActionPlace.h"
#include "model/UndoManager.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "resources/include/contexts_page.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/PropsDialogFrame.h"

#include <algorithm>

namespace {

// The row order must match the Panel enum and the panels array in OnInitDialog, because one index
// selects the tab, the window and the value kept by the configuration.
constexpr CPropsDialogFrame::Tab kContextTabs[CDlgContextProps::kPanelCount] = {
    {IDD_PNL_PLACE_GENERAL, 8, IDS_TAB_GENERAL},
    {IDD_PNL_PLACE_HOURS, 7, IDS_TAB_HOURS},
    {IDD_PNL_NOTE, 1, IDS_TAB_NOTES},
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgContextProps, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_NOTIFY(TCN_SELCHANGE, IDC_CONTEXT_PROPS_TABS, &CDlgContextProps::OnTabChange)
  ON_COMMAND(ID_PREV_ITEM, &CDlgContextProps::OnPreviousItem)
  ON_UPDATE_COMMAND_UI(ID_PREV_ITEM, &CDlgContextProps::OnUpdatePreviousItem)
  ON_COMMAND(ID_NEXT_ITEM, &CDlgContextProps::OnNextItem)
  ON_UPDATE_COMMAND_UI(ID_NEXT_ITEM, &CDlgContextProps::OnUpdateNextItem)
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgContextProps::OnCancelChanges)
  ON_UPDATE_COMMAND_UI(ID_CANCEL_CHANGES, &CDlgContextProps::OnUpdateCancelChanges)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgContextProps::CDlgContextProps(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree,
                                   CPlaceItems* places, CWnd* pParent)
    : CMyDialog(IDD_CONTEXT_PROPS, pParent),
      m_general(nullptr),
      m_hours(nullptr),
      m_note(TRUE, nullptr),
      m_pRecord(record),
      m_pProvider(provider),
      m_pTree(tree),
      m_pPlaces(places) {
  HoldTasks(Holds::kFileLists);
  m_strCaptionFormat.LoadString(IDS_CONTEXT_PROPS_CAPTION);
}

CDlgContextProps::~CDlgContextProps() = default;

void CDlgContextProps::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CONTEXT_PROPS_CAPTION, m_caption);
  DDX_Control(pDX, IDC_CONTEXT_PROPS_TABS, m_tabs);
}

CWnd* CDlgContextProps::GetTabPanel(int index) { return m_frame.GetPanel(index); }

// The panels must exist before LoadPlace, which hands them the context and the note text.
// m_bInitialized is set only after that, so the first layout runs once, through the OnSize call
// here, with everything in place.
BOOL CDlgContextProps::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_inPlaceEdit.Hold();
  CAppContext& context = GetAppContext();
  CDialog* panels[kPanelCount] = {&m_general, &m_hours, &m_note};
  m_frame.Create(panels, kContextTabs, kPanelCount);
  if (m_pRecord != nullptr && m_pRecord->pItem != nullptr) LoadPlace(static_cast<CPlaceItem*>(m_pRecord->pItem));
  m_bInitialized = TRUE;
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  if (CDatabaseConfig* config = context.GetDatabaseConfig()) SelectTab(config->GetPlacePropsPageIndex());
  // m_nCurrentTab is still -1 when there is no configuration or its saved page was refused;
  // General is then the fallback.
  if (m_nCurrentTab < 0) SelectTab(kGeneral);
  m_commandBar.UpdateButtons();
  SetTimer(kUpdateTimer, kUpdatePeriodMs, nullptr);
  return TRUE;
}

// --- the context ---------------------------------------------------------------

void CDlgContextProps::LoadPlace(CPlaceItem* place) {
  m_pPlace = place;
  if (place == nullptr) return;
  // The snapshot has to be taken before the panels get the context, since from then on they may
  // change it.
  m_snapshot.assign(place->GetByteSize(), 0);
  place->ToByteArray(m_snapshot.data());
  // The note ID is remembered beside the bytes, and RestorePlace sets it explicitly after reading
  // them back.
  m_nSnapshotNoteID = place->GetNoteID();
  CString caption;
  caption.Format(m_strCaptionFormat, static_cast<LPCTSTR>(place->GetCaption()));
  m_caption.SetWindowText(caption);
  m_general.SetPlace(place);
  m_hours.SetPlace(place);
  // -1 stands for "no note" in both IDs. They differ only while ApplyChanges has created or
  // removed a note and not yet linked the result to the context.
  m_nStoredNoteID = m_nNewNoteID = place->HasNote() ? place->GetNoteID() : -1;
  m_pNote->Reset();
  // Only S_OK keeps what was read. Starting from S_FALSE sends a context without a note, or a
  // dialog without a provider, through ResetState as well, so text of the context shown before
  // cannot remain.
  HRESULT hr = S_FALSE;
  if (m_nStoredNoteID >= 1 && m_pProvider != nullptr) hr = m_pProvider->GetNote(m_nStoredNoteID, m_pNote.get());
  if (hr != S_OK) m_pNote->ResetState();
  m_note.SetNoteText(m_pNote->IsNew() ? nullptr : static_cast<LPCTSTR>(m_pNote->GetNote()));
  if (m_bInitialized) {
    RECT client{};
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.right, client.bottom);
  }
}

// Works in four stages: finish pending edits, save the note, save the context with its new
// version, then either put memory back or add the undo action. The note goes first because the
// context stores its ID. Without a context or provider it returns S_OK, so OK still closes the
// dialog.
HRESULT CDlgContextProps::ApplyChanges() {
  CLog* log = GetLog();
  log->Enter(u"CDlgContextProps::ApplyChanges()");
  HRESULT hr = S_OK;
  CPlaceItem* place = m_pPlace;
  if (place == nullptr || m_pProvider == nullptr) {
    log->Leave(u"CDlgContextProps::ApplyChanges() = 0x%.8x", hr);
    return hr;
  }
  // A pending edit ends and the hours grid reaches the context.
  if (CWnd* panel = GetTabPanel(m_nCurrentTab)) panel->SendMessage(WM_CANCELMODE);
  // Read only after the panel has handled WM_CANCELMODE; asked earlier, it would miss an edit
  // which that message completes.
  const BOOL placeChanged = IsPlaceModified();

  // What memory gives back when the file does not take the change.
  const LONGLONG oldVer = place->GetVer();
  const LONG oldNoteId = place->GetNoteID();
  const LONG oldStoredNoteId = m_nStoredNoteID;
  const LONG oldNewNoteId = m_nNewNoteID;
  const LONG oldNoteObjectId = m_pNote->GetID();
  const BOOL oldNoteDeleted = m_pNote->IsDeleted();

  // The note and the context are one transaction: a failure leaves the file as it was.
  const BOOL transaction = SUCCEEDED(m_pProvider->BeginTransaction());
  std::unique_ptr<CNoteItem> oldNote;
  std::unique_ptr<CUndoActionNote> noteAction;
  const BOOL noteEmpty = m_note.IsEmpty();
  // An empty box over a stored note counts as a change by itself. With stored ID 12 and no text
  // left, the deletion branch below is taken even if the panel reports no modification.
  BOOL noteChanged = m_note.IsModified() || (m_nStoredNoteID >= 1 && noteEmpty);
  if (noteChanged) {
    // The copy for undo must be made before SetNote overwrites the text. A new note has no earlier
    // state, so oldNote stays null and the undo action receives null for it.
    if (!m_pNote->IsNew()) {
      oldNote = std::make_unique<CNoteItem>();
      m_pNote->CopyTo(oldNote.get());
    }
    CString text;
    m_note.GetNoteText(text);
    m_pNote->SetNote(text);
    if (noteEmpty) {
      if (!m_pNote->IsNew() || m_nStoredNoteID > 0) {
        m_pNote->SetDeleted(TRUE);
        m_nNewNoteID = -1;
      } else {
        noteChanged = FALSE;  // nothing was there, nothing to keep
        oldNote.reset();
      }
    }
    if (noteChanged) {
      hr = m_pProvider->SaveNote(m_pNote.get());
      if (SUCCEEDED(hr)) {
        // The ID is read back only after SaveNote, so that an ID given by the save reaches the
        // context. A deleted note keeps the -1 set above.
        if (!m_pNote->IsDeleted()) m_nNewNoteID = m_pNote->GetID();
        noteAction = std::make_unique<CUndoActionNote>(oldNote.get(), m_pNote->IsDeleted() ? nullptr : m_pNote.get(),
                                                       0, place->GetID());
      }
    }
  }
  // Only a note that appeared or vanished changes the link, such as -1 to 41 or 12 to -1. Editing
  // the text of note 12 leaves both IDs at 12 and skips this.
  if (SUCCEEDED(hr) && m_nNewNoteID != m_nStoredNoteID) {
    place->SetNoteID(m_nNewNoteID);
    m_nStoredNoteID = m_nNewNoteID;
  }
  // A note travels with its context: its change is the context's change too.
  const BOOL anything = placeChanged || noteChanged;
  if (SUCCEEDED(hr) && anything) {
    LONGLONG version = 0;
    hr = m_pProvider->GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      // The version is set before SavePlace so that the saved record carries it; the failure
      // branch below puts oldVer back.
      place->SetVer(version);
      hr = m_pProvider->SavePlace(place);
    }
  }
  // EndTransaction is given the outcome so far and its own result replaces it, so a failure while
  // ending also reaches the branch that restores memory.
  if (transaction) hr = m_pProvider->EndTransaction(hr);
  // The IDs must go back as well as the version. If a new note was saved as 41 and the context
  // then failed, keeping 41 would make the next try treat the note as already stored and linked.
  // The panels are left alone, so the typed edits survive.
  if (FAILED(hr)) {
    place->SetVer(oldVer);
    place->SetNoteID(oldNoteId);
    m_nStoredNoteID = oldStoredNoteId;
    m_nNewNoteID = oldNewNoteId;
    m_pNote->SetID(oldNoteObjectId);
    m_pNote->SetDeleted(oldNoteDeleted);
    log->Leave(u"CDlgContextProps::ApplyChanges() = 0x%.8x", hr);
    return hr;
  }

  CUndoManager* undo = GetAppContext().GetUndoManager();
  if (anything && undo != nullptr) {
    // The context was edited in place, so its former state exists only in the snapshot. The ID and
    // the former note link are set explicitly on the rebuilt copy.
    auto before = std::make_unique<CPlaceItem>();
    before->FromByteArray(m_snapshot.data(), m_snapshot.data() + m_snapshot.size());
    before->SetID(place->GetID());
    before->SetNoteID(oldNoteId);
    // The note action is released into the context's action, which makes one undo step of both. It
    // is null when the note did not change.
    auto* action = new CUndoActionPlace(m_pTree, m_pPlaces, before.get(), place, noteAction.release());
    // A negative result means that the manager did not take the action, so it is deleted here.
    if (undo->AddAction(action) < 0) delete action;
  }
  log->Leave(u"CDlgContextProps::ApplyChanges() = 0x%.8x", hr);
  return hr;
}

void CDlgContextProps::ShowFailure(HRESULT hr) {
  CBstr error = m_pProvider != nullptr ? m_pProvider->GetLastErrorText() : CBstr();
  CheckResult(hr, error.Get(), nullptr);
}

void CDlgContextProps::RestorePlace() {
  if (m_pPlace == nullptr || m_snapshot.empty()) return;
  // The current ID is saved and set again around FromByteArray, so the object keeps its identity
  // whatever the bytes hold.
  const LONG id = m_pPlace->GetID();
  m_pPlace->FromByteArray(m_snapshot.data(), m_snapshot.data() + m_snapshot.size());
  m_pPlace->SetID(id);
  m_pPlace->SetNoteID(m_nSnapshotNoteID);
  // The snapshot is what the file holds: its links are stored ones.
  for (int i = 0; i < m_pPlace->GetRelationCount(); ++i) m_pPlace->GetRelationAt(i)->SetID(1);
}

// --- commands ------------------------------------------------------------------

void CDlgContextProps::OnOK() {
  const HRESULT hr = ApplyChanges();
  if (FAILED(hr)) {
    ShowFailure(hr);  // the dialog stays, with the edits, for another try or Cancel
    return;
  }
  EndDialog(IDOK);
}

void CDlgContextProps::OnCancel() {
  RestorePlace();
  EndDialog(IDCANCEL);
}

void CDlgContextProps::OnCancelChanges() { OnCancel(); }

// The order matters: RestorePlace works through m_pPlace, so it must run before the pointer is
// cleared. With m_pPlace null, a later RestorePlace or ApplyChanges returns without touching the
// context.
void CDlgContextProps::LetGoOfTasks() {
  RestorePlace();
  m_pPlace = nullptr;
  m_general.SetPlace(nullptr);
  m_hours.SetPlace(nullptr);
  m_pTree = nullptr;
  m_pPlaces = nullptr;
}

// Nothing moves unless the save succeeded; on failure the context and its edits stay on screen.
// The owner answers nonzero after putting the neighbour into the record. On zero the same context
// is loaded again, which renews its snapshot.
void CDlgContextProps::MoveToAdjacent(int direction) {
  const HRESULT hr = ApplyChanges();
  if (FAILED(hr)) {
    ShowFailure(hr);
  } else if (m_pRecord != nullptr && m_pRecord->pOwner != nullptr) {
    const LRESULT moved = m_pRecord->pOwner->SendMessage(WM_GET_ADJACENT_ITEM, static_cast<WPARAM>(direction),
                                                         reinterpret_cast<LPARAM>(m_pRecord));
    // Staying on the context, the saved state becomes the one Cancel goes back to.
    LoadPlace(moved != 0 ? static_cast<CPlaceItem*>(m_pRecord->pItem) : m_pPlace);
  }
  UpdateCommandBar();
}

void CDlgContextProps::OnPreviousItem() { MoveToAdjacent(0); }
void CDlgContextProps::OnNextItem() { MoveToAdjacent(1); }

void CDlgContextProps::OnUpdatePreviousItem(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pRecord != nullptr && m_pRecord->pOwner != nullptr && m_pRecord->bHasPrevious);
}

void CDlgContextProps::OnUpdateNextItem(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pRecord != nullptr && m_pRecord->pOwner != nullptr && m_pRecord->bHasNext);
}

void CDlgContextProps::OnUpdateCancelChanges(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsPlaceModified() || m_note.IsModified() || GetAppContext().GetSettings().m_bCancelAlwaysEnabled);
}

// The buttons are refreshed by polling every 500 ms, so "Cancel the changes" follows edits made
// inside the panels.
void CDlgContextProps::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kUpdateTimer) UpdateCommandBar();
  CMyDialog::OnTimer(nIDEvent);
}

// Undoes what OnInitDialog started: the hold on in-place editing and the timer.
void CDlgContextProps::OnDestroy() {
  m_inPlaceEdit.Release();
  KillTimer(kUpdateTimer);
  CMyDialog::OnDestroy();
}

// --- tabs ----------------------------------------------------------------------

void CDlgContextProps::OnTabChange(NMHDR*, LRESULT* pResult) {
  SelectTab(m_tabs.GetCurSel());
  *pResult = 0;
}

void CDlgContextProps::HideCurrentPanel() { m_frame.HidePanel(m_nCurrentTab); }

// The frame updates m_nCurrentTab through the argument. When it refuses the index, the page
// remembered in the configuration stays as it was.
void CDlgContextProps::SelectTab(int index) {
  if (!m_frame.SelectTab(index, m_nCurrentTab)) return;
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetPlacePropsPageIndex(index);
}

// --- drawing and layout --------------------------------------------------------

HBRUSH CDlgContextProps::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (HBRUSH brush = m_frame.CaptionColor(pDC, pWnd)) return brush;
  return CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CDlgContextProps::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // Size messages can arrive while the window is being created, before the panels exist; they are
  // ignored until OnInitDialog has finished loading.
  if (m_bInitialized) m_frame.Layout();
}
