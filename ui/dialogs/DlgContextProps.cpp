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
#include "ui/dialogs/DialogLayout.h"

#include <algorithm>

namespace {

constexpr COLORREF kActiveCaptionColor = 0x40000000 | COLOR_ACTIVECAPTION;
constexpr int kCaptionMaxHeight = 28;  // device pixels; twice that on a high-resolution screen
constexpr UINT kTabVersion = 0x020C;

struct TabSpec {
  UINT templateId;
  int image;
  UINT text;
};
constexpr TabSpec kTabs[CDlgContextProps::kPanelCount] = {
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
  m_strCaptionFormat.LoadString(IDS_CONTEXT_PROPS_CAPTION);
}

CDlgContextProps::~CDlgContextProps() = default;

void CDlgContextProps::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CONTEXT_PROPS_CAPTION, m_caption);
  DDX_Control(pDX, IDC_CONTEXT_PROPS_TABS, m_tabs);
}

CWnd* CDlgContextProps::GetTabPanel(int index) {
  if (index < 0 || index >= m_tabs.GetItemCount()) return nullptr;
  TCITEM item{};
  item.mask = TCIF_PARAM;
  if (!m_tabs.GetItem(index, &item)) return nullptr;
  return reinterpret_cast<CWnd*>(item.lParam);
}

BOOL CDlgContextProps::OnInitDialog() {
  CMyDialog::OnInitDialog();
  dialog_layout::FillScreen(*this);
  m_commandBar.Create(this, IDR_ITEM_PROPS_BAR, IDR_ITEM_PROPS_BAR_VGA,
                      {IDS_PREVIOUS_ITEM, IDS_NEXT_ITEM, IDS_CANCEL_THE_CHANGES});
  CAppContext& context = GetAppContext();
  m_tabs.SendMessage(CCM_SETVERSION, kTabVersion);
  m_tabs.SetImageList(context.GetTabImageList());
  CDialog* panels[kPanelCount] = {&m_general, &m_hours, &m_note};
  const BOOL images = context.GetSettings().m_bTabIcons;
  for (int i = 0; i < kPanelCount; ++i) {
    if (!panels[i]->Create(kTabs[i].templateId, &m_tabs)) panels[i] = nullptr;
    if (panels[i] != nullptr) panels[i]->ShowWindow(SW_HIDE);
    CString text;
    if (!images) text.LoadString(kTabs[i].text);
    m_tabs.InsertItem(images ? TCIF_IMAGE | TCIF_PARAM : TCIF_TEXT | TCIF_PARAM, i, images ? nullptr : text.GetString(),
                      kTabs[i].image, reinterpret_cast<LPARAM>(static_cast<CWnd*>(panels[i])));
  }
  if (m_pRecord != nullptr && m_pRecord->pItem != nullptr) LoadPlace(static_cast<CPlaceItem*>(m_pRecord->pItem));
  m_bInitialized = TRUE;
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  if (CDatabaseConfig* config = context.GetDatabaseConfig()) SelectTab(config->GetPlacePropsPageIndex());
  if (m_nCurrentTab < 0) SelectTab(kGeneral);
  m_commandBar.UpdateButtons();
  SetTimer(kUpdateTimer, kUpdatePeriodMs, nullptr);
  return TRUE;
}

// --- the context ---------------------------------------------------------------

void CDlgContextProps::LoadPlace(CPlaceItem* place) {
  m_pPlace = place;
  if (place == nullptr) return;
  m_snapshot.assign(place->GetByteSize(), 0);
  place->ToByteArray(m_snapshot.data());
  m_nSnapshotNoteID = place->GetNoteID();
  CString caption;
  caption.Format(m_strCaptionFormat, static_cast<LPCTSTR>(place->GetCaption()));
  m_caption.SetWindowText(caption);
  m_general.SetPlace(place);
  m_hours.SetPlace(place);
  m_nStoredNoteID = m_nNewNoteID = place->HasNote() ? place->GetNoteID() : -1;
  m_pNote->Reset();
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
  BOOL noteChanged = m_note.IsModified() || (m_nStoredNoteID >= 1 && noteEmpty);
  if (noteChanged) {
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
        if (!m_pNote->IsDeleted()) m_nNewNoteID = m_pNote->GetID();
        noteAction = std::make_unique<CUndoActionNote>(oldNote.get(), m_pNote->IsDeleted() ? nullptr : m_pNote.get(),
                                                       0, place->GetID());
      }
    }
  }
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
      place->SetVer(version);
      hr = m_pProvider->SavePlace(place);
    }
  }
  if (transaction) {
    if (SUCCEEDED(hr)) {
      hr = m_pProvider->CommitTransaction();
    } else {
      CBstr error = m_pProvider->GetLastErrorText();
      m_pProvider->RollbackTransaction();
      if (error.Get() != nullptr) m_pProvider->SetLastErrorText(0, error.Get());
    }
  }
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
    auto before = std::make_unique<CPlaceItem>();
    before->FromByteArray(m_snapshot.data(), m_snapshot.data() + m_snapshot.size());
    before->SetID(place->GetID());
    before->SetNoteID(oldNoteId);
    auto* action = new CUndoActionPlace(m_pTree, m_pPlaces, before.get(), place, noteAction.release());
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

void CDlgContextProps::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kUpdateTimer) UpdateCommandBar();
  CMyDialog::OnTimer(nIDEvent);
}

void CDlgContextProps::OnDestroy() {
  KillTimer(kUpdateTimer);
  CMyDialog::OnDestroy();
}

// --- tabs ----------------------------------------------------------------------

void CDlgContextProps::OnTabChange(NMHDR*, LRESULT* pResult) {
  SelectTab(m_tabs.GetCurSel());
  *pResult = 0;
}

void CDlgContextProps::HideCurrentPanel() {
  if (CWnd* panel = GetTabPanel(m_nCurrentTab)) {
    panel->SendMessage(WM_CANCELMODE);
    panel->ShowWindow(SW_HIDE);
  }
}

void CDlgContextProps::SelectTab(int index) {
  const BOOL valid = index >= 0 && index < m_tabs.GetItemCount();
  if (valid && index != m_tabs.GetCurSel()) m_tabs.SetCurSel(index);
  HideCurrentPanel();
  CWnd* panel = valid ? GetTabPanel(index) : nullptr;
  if (panel == nullptr) return;
  m_nCurrentTab = index;
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetPlacePropsPageIndex(index);
  panel->ShowWindow(SW_SHOW);
  panel->SendMessage(WM_SETFOCUS);
}

// --- drawing and layout --------------------------------------------------------

HBRUSH CDlgContextProps::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_caption.GetSafeHwnd()) {
    pDC->SetTextColor(kActiveCaptionColor);
    pDC->SetBkMode(TRANSPARENT);
    return GetAppContext().GetBackgroundBrush();
  }
  return CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// As high as the wrapped title needs, measured in the field's own text
// area (narrower than the field by its margins), at most 28 pixels.
void CDlgContextProps::LayoutCaption(int cx) {
  const int maxHeight = platform::gdi::ScalePixels(kCaptionMaxHeight);
  m_caption.SetWindowPos(nullptr, 2, 2, cx - 5 - 2, maxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT area{};
  m_caption.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  const int margins = (cx - 5 - 2) - (area.right - area.left);
  CString text;
  m_caption.GetWindowText(text);
  RECT need{0, 0, cx - 5 - 2 - std::max(margins, 0), 0};
  HDC dc = ::GetDC(m_caption.GetSafeHwnd());
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(m_caption.SendMessage(WM_GETFONT)));
  ::DrawText(dc, text, text.GetLength(), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_caption.GetSafeHwnd(), dc);
  const int height = std::min<int>(static_cast<int>(need.bottom - need.top), maxHeight);
  m_caption.SetWindowPos(nullptr, 2, 2, cx - 5 - 2, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgContextProps::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (!m_bInitialized || m_tabs.GetSafeHwnd() == nullptr) return;
  m_commandBar.Place();
  const RECT content = m_commandBar.ContentRect();
  LayoutCaption(content.right);
  const RECT caption = dialog_layout::ChildRect(*this, IDC_CONTEXT_PROPS_CAPTION);
  const int top = caption.bottom + 5;
  m_tabs.SetWindowPos(nullptr, -3, top, content.right + 4, content.bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT page{};
  m_tabs.GetClientRect(&page);
  RECT tab{};
  m_tabs.GetItemRect(0, &tab);
  page.bottom -= (tab.bottom - tab.top) + GetSystemMetrics(SM_CYEDGE);
  for (int i = 0; i < m_tabs.GetItemCount(); ++i) {
    if (CWnd* panel = GetTabPanel(i))
      panel->SetWindowPos(nullptr, page.left, page.top, page.right - page.left, page.bottom - page.top,
                          SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
