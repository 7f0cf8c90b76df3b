/*
 * Edits the contexts a task is linked to and the tasks it depends on, in two views that share one
 * window. The rows hold pointers to the places and predecessor tasks, and their texts are fetched
 * when the lists ask for them. SetItem fills both lists; later ticks, deletions and the any/all
 * rule change the task in memory, where a stored link is only marked deleted and a new one is
 * removed and freed. A new context is different: it is saved through the provider at once, then
 * offered to undo, added to the collection and linked.
 */
#include "ui/dialogs/PnlItemPlaces.h"

#include "app/AppContext.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoActionPlace.h"
#include "model/UndoManager.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/gui/gdi/Screen.h"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/DlgDependencies.h"
#include "ui/dialogs/DlgNewContext.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/TodoItemPainter.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>

namespace {

using dialog_layout::kMargin;
// A starting width only: FitColumnToRows sets the column again whenever the list is filled or laid
// out.
constexpr int kPlaceColumnWidth = 200;
constexpr int kDependencyColumnWidth = 500;
using dialog_layout::kLinkColor;
// The moves in OnSize pass no window to insert after; these flags keep the stacking order and the
// activation as they are.
constexpr UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;

// Linked contexts first, then by caption ignoring case.
struct SortContext {
  // May be null; ComparePlaces then treats every context as unlinked and sorts by caption alone.
  const CTodoItem* task;
};

// The list passes the rows' lParam values, not their indexes, so each row must hold its CPlaceItem
// pointer. A linked "Work" comes before an unlinked "Home"; between two linked ones the caption
// decides.
int ComparePlaces(LPARAM first, LPARAM second, LPARAM context) {
  const auto* a = reinterpret_cast<const CPlaceItem*>(first);
  const auto* b = reinterpret_cast<const CPlaceItem*>(second);
  const CTodoItem* task = reinterpret_cast<const SortContext*>(context)->task;
  const auto linked = [task](const CPlaceItem* place) {
    const CTodoItemPlace* link = task != nullptr ? task->FindPlace(place->GetID()) : nullptr;
    // A link marked deleted counts as none, the same test that sets the check box in FillPlaces,
    // so ticked rows and the top group agree.
    return link != nullptr && !link->IsDeleted();
  };
  const bool la = linked(a), lb = linked(b);
  if (la != lb) return la ? -1 : 1;
  return a->GetCaption().CompareNoCase(b->GetCaption());
}

using ui_common::HorizontalLine;

}  // namespace

BEGIN_MESSAGE_MAP(CPnlItemPlaces, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_PLACES_SWITCH, &CPnlItemPlaces::OnSwitchView)
  ON_BN_CLICKED(IDC_PLACES_NEW, &CPnlItemPlaces::OnNewContext)
  ON_BN_CLICKED(IDC_PLACES_ADD, &CPnlItemPlaces::OnBtnAdd)
  ON_BN_CLICKED(IDC_PLACES_DELETE, &CPnlItemPlaces::OnBtnDelete)
  ON_STN_CLICKED(IDC_PLACES_DEPEND_OPER, &CPnlItemPlaces::OnDependOper)
  ON_NOTIFY(NM_CLICK, IDC_PLACES_LIST, &CPnlItemPlaces::OnPlacesClick)
  ON_NOTIFY(NM_CLICK, IDC_PLACES_DEPENDENCIES, &CPnlItemPlaces::OnDependenciesClick)
  ON_NOTIFY(LVN_GETDISPINFO, IDC_PLACES_LIST, &CPnlItemPlaces::OnGetDispInfo)
  ON_NOTIFY(LVN_GETDISPINFO, IDC_PLACES_DEPENDENCIES, &CPnlItemPlaces::OnGetDispInfo)
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_PLACES_DEPENDENCIES, &CPnlItemPlaces::OnDependenciesCustomDraw)
END_MESSAGE_MAP()

CPnlItemPlaces::CPnlItemPlaces(CDataProvider* provider, CPlaceItems* places, CWnd* pParent)
    : CMyDialog(IDD_PNL_ITEM_PLACES, pParent),
      m_pPlaces(places),
      m_pProvider(provider),
      m_nCheckZone(IsVGAScreen() ? 32 : 16) {
  // Stands in for an empty caption both in the row text and where DrawDependencyLines measures it,
  // so the lines fit the text shown.
  m_strUnnamed.LoadString(IDS_UNNAMED_CONTEXT);
  m_strContexts.LoadString(IDS_SWITCH_CONTEXTS);
  m_strDependency.LoadString(IDS_SWITCH_DEPENDENCY);
}

CPnlItemPlaces::~CPnlItemPlaces() = default;

void CPnlItemPlaces::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PLACES_LABEL, m_label);
  DDX_Control(pDX, IDC_PLACES_LIST, m_places);
  DDX_Control(pDX, IDC_PLACES_NEW, m_newContext);
  DDX_Control(pDX, IDC_PLACES_DEPEND_OPER, m_dependOper);
  DDX_Control(pDX, IDC_PLACES_DEPENDENCIES, m_dependencies);
  DDX_Control(pDX, IDC_PLACES_ADD, m_add);
  DDX_Control(pDX, IDC_PLACES_DELETE, m_delete);
  DDX_Control(pDX, IDC_PLACES_SWITCH, m_switch);
}

void CPnlItemPlaces::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_underlinedFont, pFont, FW_NORMAL, TRUE);
}

BOOL CPnlItemPlaces::DestroyWindow() {
  // The font is a member and outlives the window, so its handle is released here instead of
  // staying until the panel is destroyed.
  m_underlinedFont.DeleteObject();
  return CMyDialog::DestroyWindow();
}

BOOL CPnlItemPlaces::OnInitDialog() {
  CMyDialog::OnInitDialog();
  CAppContext& context = GetAppContext();
  // The list destroys its state images with itself: it gets a copy. The
  // boxes fill the check zone: the larger shared list (16 pixels, 32 on a
  // high-resolution screen), as large as the program's other check lists.
  CImageList checks;
  if (CImageList* shared = context.GetCheckStateImageList(TRUE); shared != nullptr && checks.Create(shared)) {
    m_places.SetImageList(&checks, LVSIL_STATE);
    // The list control now owns the handle. Without the detach the local object would destroy the
    // images on leaving this block.
    checks.Detach();
  }
  m_places.SetNoTapAndHold(TRUE);
  m_places.InsertColumn(0, u"Place", LVCFMT_LEFT, kPlaceColumnWidth);
  m_places.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_dependencies.InsertColumn(0, u"Dependency", LVCFMT_LEFT, kDependencyColumnWidth);
  m_dependencies.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // The underline makes the rule look like a link, so it is left out when dependencies are ignored
  // and OnDependOper would refuse the click.
  if (!IgnoresDependencies() && m_underlinedFont.GetSafeHandle() != nullptr)
    dialog_layout::SetControlFont(m_dependOper, m_underlinedFont);
  ShowView();
  UpdateDeleteButton();
  // Measured before the first layout, while the control still has its template height. OnSize uses
  // it as a lower limit, and measuring later would return the height OnSize had set itself.
  const RECT oper = dialog_layout::ChildRect(*this, IDC_PLACES_DEPEND_OPER);
  m_nDependOperMinHeight = oper.bottom - oper.top;
  // OnSize returns early until now; the LayOut call that follows does the first real layout, with
  // the controls bound and the minimum height known.
  m_bInitialized = TRUE;
  LayOut();
  return TRUE;
}

// The chosen view is kept in the application context and not in the panel, so a panel created
// later opens in the same view.
BOOL CPnlItemPlaces::IsDependenciesView() const { return GetAppContext().GetContextsPanelMode(); }

BOOL CPnlItemPlaces::IgnoresDependencies() const {
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  // Without a database configuration dependencies are in force.
  return config != nullptr && config->GetIgnoreDependencies();
}

// --- loading --------------------------------------------------------------------

void CPnlItemPlaces::SetItem(CTodoItem* task) {
  m_pItem = task;
  // The baseline for ArePlacesModified, which compares the task's current number of links with it.
  m_nPlaceCountAtLoad = task != nullptr ? task->GetPlaceCount() : 0;
  if (m_hWnd != nullptr) {
    FillPlaces();
    if (IgnoresDependencies()) {
      for (CWnd* control : {static_cast<CWnd*>(&m_dependOper), static_cast<CWnd*>(&m_dependencies),
                            static_cast<CWnd*>(&m_add), static_cast<CWnd*>(&m_delete)})
        control->ShowWindow(SW_HIDE);
    }
    ShowDependOper();
    FillDependencies();
    UpdateDeleteButton();
  }
  // These flags describe the task just loaded. m_bNewPlaceCreated is not among them: it stays set
  // when another task is shown.
  m_bPlacesModified = FALSE;
  m_bDependenciesModified = FALSE;
  m_bDependOperChanged = FALSE;
}

void CPnlItemPlaces::FillPlaces() {
  // Emptied before the checks, so that a missing task or collection leaves an empty list and not
  // the previous task's rows.
  m_places.DeleteAllItems();
  if (m_pPlaces == nullptr || m_pItem == nullptr) return;
  for (int i = 0; i < m_pPlaces->GetCount(); ++i) {
    CPlaceItem* place = m_pPlaces->GetAt(i);
    // A context hidden from this page gets no row even when the task is linked to it; the link
    // itself is untouched.
    if (place == nullptr || place->GetHideFromItemProps()) continue;
    const CTodoItemPlace* link = m_pItem->FindPlace(place->GetID());
    const BOOL checked = link != nullptr && !link->IsDeleted();
    // The text is left to OnGetDispInfo, and lParam carries the place that the sorting, toggling
    // and searching code reads back.
    m_places.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, m_places.GetItemCount(), LPSTR_TEXTCALLBACK,
                        INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK, 0,
                        reinterpret_cast<LPARAM>(place));
  }
  // A local is enough, because SortItems finishes before it returns. Sorting happens only here, so
  // a row does not jump away when it is ticked.
  SortContext sort{m_pItem};
  m_places.SortItems(&ComparePlaces, reinterpret_cast<LPARAM>(&sort));
  m_places.FitColumnToRows();
}

void CPnlItemPlaces::FillDependencies() {
  m_dependencies.DeleteAllItems();
  CTodoTree* tree = GetAppContext().GetTodoTree();
  if (m_pItem == nullptr || tree == nullptr) return;
  for (int i = 0; i < m_pItem->GetPredecessorCount(); ++i) {
    const CTodoLink* link = m_pItem->GetPredecessor(i);
    // Links marked deleted stay in the task but must not come back into the list when it is
    // refilled.
    if (link == nullptr || link->IsDeleted()) continue;
    // A predecessor no longer in the tree is not listed; its link stays.
    if (CTodoItem* predecessor = tree->FindItem(nullptr, link->GetLinkedItemID())) {
      // The row holds the predecessor task and not the link; OnBtnDelete finds the link again by
      // the task's id.
      m_dependencies.InsertItem(LVIF_TEXT | LVIF_PARAM, m_dependencies.GetItemCount(), LPSTR_TEXTCALLBACK, 0, 0, 0,
                                reinterpret_cast<LPARAM>(predecessor));
    }
  }
  m_dependencies.FitColumnToRows();
}

void CPnlItemPlaces::ShowDependOper() {
  CString text;
  if (IgnoresDependencies()) {
    text.LoadString(IDS_DEPENDENCIES_DISABLED);
  } else {
    // Zero means that all predecessors must be done; any other value shows the "any" text.
    text.LoadString(m_pItem != nullptr && m_pItem->GetDependOper() != 0 ? IDS_DEPEND_ANY : IDS_DEPEND_ALL);
  }
  m_dependOper.SetWindowText(text);
  m_dependOper.Invalidate();
  LayOut();  // the list begins below the rule's last line
}

void CPnlItemPlaces::LayOut() {
  if (!m_bInitialized) return;
  RECT client{};
  GetClientRect(&client);
  // Called directly, because a changed text or view sends no WM_SIZE although the positions depend
  // on it.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
}

// --- views ----------------------------------------------------------------------

void CPnlItemPlaces::ShowView() {
  const BOOL dependencies = IsDependenciesView();
  for (CWnd* control : {static_cast<CWnd*>(&m_label), static_cast<CWnd*>(&m_places),
                        static_cast<CWnd*>(&m_newContext)})
    control->ShowWindow(dependencies ? SW_HIDE : SW_SHOW);
  for (CWnd* control : {static_cast<CWnd*>(&m_dependOper), static_cast<CWnd*>(&m_dependencies),
                        static_cast<CWnd*>(&m_add), static_cast<CWnd*>(&m_delete)})
    control->ShowWindow(dependencies ? SW_SHOW : SW_HIDE);
  // The button names the view it leads to, not the one on screen.
  m_switch.SetWindowText(dependencies ? m_strContexts : m_strDependency);
}

void CPnlItemPlaces::OnSwitchView() {
  // The mode is changed first, since ShowView reads it back to decide which controls to show.
  GetAppContext().SetContextsPanelMode(!IsDependenciesView());
  ShowView();
  LayOut();
}

// --- contexts -------------------------------------------------------------------

BOOL CPnlItemPlaces::ArePlacesModified() {
  // With 3 links at load, a fourth one shows as a changed count. Unticking a stored link leaves
  // the count at 3, so the loop below looks for new and deleted marks. A new link that is removed
  // again restores the count and leaves no mark, and the contexts count as unmodified.
  BOOL modified = m_pItem != nullptr && m_pItem->GetPlaceCount() != m_nPlaceCountAtLoad;
  for (int i = 0; m_pItem != nullptr && !modified && i < m_pItem->GetPlaceCount(); ++i) {
    const CTodoItemPlace* link = m_pItem->GetPlace(i);
    modified = link != nullptr && (link->IsNew() || link->IsDeleted());
  }
  // The answer is worked out from the links at every call; the member only keeps the latest
  // result.
  m_bPlacesModified = modified;
  return modified;
}

void CPnlItemPlaces::SelectRow(CMyListCtrl& list, int row) {
  const int previous = list.GetSelectionMark();
  // The selection mark remembers the row selected before, or is -1 when there is none. Clearing
  // that row first keeps a single row highlighted.
  if (previous >= 0 && previous != row) list.SetItemState(previous, 0, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(row);
  list.EnsureVisible(row, FALSE);
}

void CPnlItemPlaces::OnPlacesClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* tap = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
  const int row = tap->iItem;
  // A tap below the last row arrives with index -1.
  if (row < 0 || row >= m_places.GetItemCount()) return;
  RECT bounds{};
  m_places.GetItemRect(row, &bounds, LVIR_BOUNDS);
  // The check zone, and all of the box the list draws (a little in from the row's edge).
  UINT where = 0;
  const BOOL onBox = m_places.HitTest(CPoint(tap->ptAction), &where) == row && (where & LVHT_ONITEMSTATEICON) != 0;
  // With a zone of 16, a tap 10 pixels from the row's left edge toggles. One at 40 does so only if
  // the hit test finds the state icon there, so a tap on the caption leaves the link alone.
  if (tap->ptAction.x - bounds.left > m_nCheckZone && !onBox) return;
  SelectRow(m_places, row);
  TogglePlace(row);
}

void CPnlItemPlaces::TogglePlace(int row) {
  if (m_pItem == nullptr) return;
  auto* place = reinterpret_cast<CPlaceItem*>(m_places.GetItemData(row));
  if (place == nullptr) return;
  CTodoItemPlace* link = m_pItem->FindPlace(place->GetID());
  // The box state lives in the row's state image, and the link is then made to follow it.
  const BOOL checked = STATEIMAGEMASKTOINDEX(m_places.GetItemState(row, LVIS_STATEIMAGEMASK)) == kChecked;
  m_places.SetItemState(row, INDEXTOSTATEIMAGEMASK(checked ? kUnchecked : kChecked), LVIS_STATEIMAGEMASK);
  if (!checked) {
    if (link != nullptr) {
      // An unticked stored link is still in the task; clearing its mark brings it back and avoids
      // a second link to the same place.
      link->SetDeleted(FALSE);
    } else {
      auto* added = new CTodoItemPlace();
      added->SetTodoItemID(m_pItem->GetID());
      added->SetPlaceID(place->GetID());
      // From here the task holds the link. It is freed in this method only after RemovePlace has
      // taken it out again.
      m_pItem->AddPlace(added);
    }
  } else if (link != nullptr) {
    // A new link can disappear without trace, but a stored one has to stay in the task with its
    // deleted mark, which is how ArePlacesModified notices the change.
    if (link->IsNew()) {
      m_pItem->RemovePlace(link);
      delete link;
    } else {
      link->SetDeleted(TRUE);
    }
  }
}

int CPnlItemPlaces::FindPlaceRow(const CPlaceItem* place) const {
  for (int row = 0; row < m_places.GetItemCount(); ++row) {
    // Matches by pointer, so it finds only the very object given to the row, and returns -1 for a
    // context that FillPlaces left out.
    if (reinterpret_cast<const CPlaceItem*>(m_places.GetItemData(row)) == place) return row;
  }
  return -1;
}

INT_PTR CPnlItemPlaces::RunNewContextDialog(CString& name) {
  CDlgNewContext dlg(this);
  const INT_PTR result = dlg.DoModal();
  // The caller's name is left as it was when the dialog is cancelled.
  if (result == IDOK) name = dlg.GetName();
  return result;
}

void CPnlItemPlaces::OnNewContext() {
  CString name;
  // The dialog comes last in the condition, so nobody is asked for a name when there is no task or
  // collection to use it.
  if (m_pItem == nullptr || m_pPlaces == nullptr || RunNewContextDialog(name) != IDOK) return;
  // A name already in use creates nothing. Its row is selected for the user to tick, if it has
  // one, and the message appears either way.
  if (CPlaceItem* existing = m_pPlaces->FindByCaption(name, 0)) {
    if (const int row = FindPlaceRow(existing); row >= 0) {
      SelectRow(m_places, row);
      m_places.SetFocus();
    }
    CString text;
    text.LoadString(IDS_CONTEXT_EXISTS);
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    return;
  }
  auto* place = new CPlaceItem();
  place->SetCaption(name);
  // Id, version and saving form a chain in which each step runs only if the one before succeeded,
  // so one check of hr below covers them all.
  HRESULT hr = place->GenerateUID();
  LONGLONG version = 0;
  // A missing provider becomes E_FAIL here, which is why SavePlace below can use the pointer
  // without another test.
  if (SUCCEEDED(hr)) hr = m_pProvider != nullptr ? m_pProvider->GetNextVersion(&version) : E_FAIL;
  if (SUCCEEDED(hr)) {
    place->SetVer(version);
    hr = m_pProvider->SavePlace(place);
  }
  if (FAILED(hr)) {
    // The provider's error text is fetched before anything else is done. The place can be deleted
    // because neither the collection, the task nor an undo action refers to it yet.
    CBstr error = m_pProvider != nullptr ? m_pProvider->GetLastErrorText() : CBstr();
    delete place;
    CheckResult(hr, error.Get(), nullptr);
    return;
  }
  CAppContext& context = GetAppContext();
  if (CUndoManager* undo = context.GetUndoManager()) {
    // Only the new place is given, with null on both sides of it, as nothing existed before. A
    // negative result from AddAction means that the action was not taken and must be freed here;
    // the place is kept regardless.
    auto* action = new CUndoActionPlace(context.GetTodoTree(), context.GetPlaces(), nullptr, place, nullptr);
    if (undo->AddAction(action) < 0) delete action;
  }
  // The failure path that deletes the place is behind us: from here on the collection, the link
  // and the row all rely on it.
  m_pPlaces->Add(place);
  auto* link = new CTodoItemPlace();
  link->SetTodoItemID(m_pItem->GetID());
  link->SetPlaceID(place->GetID());
  m_pItem->AddPlace(link);
  // Goes in at the top, already ticked, without a new sort; the next FillPlaces puts it in order
  // among the linked contexts.
  m_places.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 0, LPSTR_TEXTCALLBACK, INDEXTOSTATEIMAGEMASK(kChecked),
                      LVIS_STATEIMAGEMASK, 0, reinterpret_cast<LPARAM>(place));
  m_places.FitColumnToRows();  // the new row may bring the vertical scroll bar
  SelectRow(m_places, 0);
  // Set only after the place has been saved and linked, so neither a cancelled nor a failed
  // attempt leaves it on.
  m_bNewPlaceCreated = TRUE;
}

// --- predecessors -------------------------------------------------------------------

INT_PTR CPnlItemPlaces::RunDependenciesDialog(CTodoItem* task) {
  CDlgDependencies dlg(task, this);
  return dlg.DoModal();
}

void CPnlItemPlaces::OnBtnAdd() {
  if (m_pItem == nullptr) return;
  // The dialog works on the task itself, so after OK the list is simply rebuilt from the task's
  // links.
  if (RunDependenciesDialog(m_pItem) == IDOK) {
    m_bDependenciesModified = TRUE;
    FillDependencies();
  }
  // Refilling the list drops its selection, so the Delete button has to be brought up to date.
  UpdateDeleteButton();
  m_add.SetFocus();
}

void CPnlItemPlaces::OnBtnDelete() {
  CLog* log = GetLog();
  log->Enter(u"CPnlItemPlaces::OnBtnDelete()");
  const int row = m_dependencies.GetSelectionMark();
  auto* predecessor = row >= 0 ? reinterpret_cast<CTodoItem*>(m_dependencies.GetItemData(row)) : nullptr;
  // The row gives only the task, so its link is looked up by id. Without a selected row or a task
  // the link stays null and nothing is deleted.
  CTodoLink* link = predecessor != nullptr && m_pItem != nullptr ? m_pItem->FindPredecessor(predecessor->GetID())
                                                                  : nullptr;
  if (link != nullptr) {
    // The same rule as for contexts: a stored link keeps its place in the task with a deleted
    // mark, while a new one is detached first and then freed.
    if (!link->IsNew()) {
      log->Write(u"The link is not new, marking as deleted");
      link->SetDeleted(TRUE);
    } else {
      log->Write(u"The link is new, removing and deleting");
      m_pItem->RemovePredecessor(link);
      delete link;
    }
    m_bDependenciesModified = TRUE;
    // Taking out the one row is enough, as the other rows still match their links.
    m_dependencies.DeleteItem(row);
    m_dependencies.FitColumnToRows();
  }
  // Runs on every path, because removing the selected row leaves nothing for the button to act on.
  UpdateDeleteButton();
  log->Leave(u"CPnlItemPlaces::OnBtnDelete()");
}

void CPnlItemPlaces::OnDependenciesClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  UpdateDeleteButton();
}

void CPnlItemPlaces::UpdateDeleteButton() {
  m_delete.EnableWindow(m_dependencies.GetSelectedCount() > 0);
}

void CPnlItemPlaces::OnDependOper() {
  if (m_pItem == nullptr || IgnoresDependencies()) return;
  // Swaps 0 (all) and 1 (any); the task has the new value before ShowDependOper reads it for the
  // text.
  m_pItem->SetDependOper(m_pItem->GetDependOper() == 1 ? 0 : 1);
  ShowDependOper();
  m_bDependOperChanged = TRUE;
}

// --- drawing --------------------------------------------------------------------

void CPnlItemPlaces::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item;
  // Only text is supplied here, and a row without an object behind it has none.
  if ((item.mask & LVIF_TEXT) == 0 || item.lParam == 0) return;
  CString text;
  // Both lists share this handler, and lParam points to a different type in each, so the list's id
  // must be checked before the cast.
  if (pNMHDR->idFrom == IDC_PLACES_LIST) {
    text = reinterpret_cast<const CPlaceItem*>(item.lParam)->GetCaption();
  } else {
    text = reinterpret_cast<const CTodoItem*>(item.lParam)->GetCaption();
  }
  if (text.IsEmpty()) text = m_strUnnamed;
  // At most 255 characters, never half of a pair of UTF-16 units.
  int length = text.GetLength() < kRowTextSize ? text.GetLength() : kRowTextSize - 1;
  // A caption of 300 units is cut to 255; if unit 254 is the first half of a pair, it is dropped
  // too and 254 remain.
  if (length < text.GetLength() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  for (int i = 0; i < length; ++i) m_szRowText[i] = text[i];
  m_szRowText[length] = 0;
  // The list reads the text after this method has returned, so it must point to a member and not
  // to a local. The next request from either list overwrites it.
  item.pszText = m_szRowText;
}

void CPnlItemPlaces::OnDependenciesCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  // Asking for item notifications here is what makes the list send the two row stages handled
  // below.
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
    return;
  }
  // Read only after the whole-list stage has returned, since it describes a row.
  auto* task = reinterpret_cast<CTodoItem*>(draw->nmcd.lItemlParam);
  if (task == nullptr) return;
  if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
    // A selected row keeps the list's own selection colours. The lines are drawn in the later
    // post-paint stage, because text painted afterwards would cover them.
    if (!(draw->nmcd.uItemState & CDIS_SELECTED))
      CTodoItemPainter::GetRowColors(*task, GetAppContext().GetSettings(), &draw->clrText, &draw->clrTextBk);
    *pResult = CDRF_NOTIFYPOSTPAINT;
  } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
    DrawDependencyLines(*draw, *task);
  }
}

// Strike-out of a completed task, the due underline of a dated one, and the
// weekly-goal icon at the row's left.
void CPnlItemPlaces::DrawDependencyLines(const NMLVCUSTOMDRAW& draw, CTodoItem& task) {
  const int row = static_cast<int>(draw.nmcd.dwItemSpec);
  RECT label{};
  if (!m_dependencies.GetItemRect(row, &label, LVIR_LABEL)) return;
  CAppContext& context = GetAppContext();
  const CAppSettings& s = context.GetSettings();
  HDC dc = draw.nmcd.hdc;
  CString caption = task.GetCaption();
  if (caption.IsEmpty()) caption = m_strUnnamed;
  SIZE extent{};
  {
    // The text must be measured in the list's own font or the lines would not match its width; the
    // inner block ends the selection before anything is drawn.
    platform::gui::ScopedSelect font(dc, reinterpret_cast<HFONT>(m_dependencies.SendMessage(WM_GETFONT)));
    GetTextExtentPoint32(dc, caption, caption.GetLength(), &extent);
  }
  const int left = label.left + 2;
  // The line is as long as the text but stops at the column's edge: from 22, a text 150 wide would
  // end at 172, and a label ending at 160 cuts it there.
  const int right = std::min<int>(static_cast<int>(label.right), left + static_cast<int>(extent.cx));
  double due = 0.0;
  const DWORD status = task.GetDateStatus(&due);
  // A completed task gets a strike-out or nothing; the due underline is reserved for tasks still
  // open with a due value above 100.0.
  if (task.GetIsComplete() && s.m_bStrikeoutCompleteTasks) {
    HorizontalLine(dc, PS_SOLID, s.m_crCompleteItemColor, left, (label.top + label.bottom) / 2, right);
  } else if (!task.GetIsComplete() && due > 100.0) {
    // Overdue is tested first and wins over due soon, so a task with both marks uses the overdue
    // switch and colour.
    const bool overdue = (status & DATESTATUS_OVERDUE) != 0;
    const bool near = !overdue && (status & DATESTATUS_DUE_SOON) != 0;
    const BOOL underline = overdue ? s.m_bUnderlineOverDueTasks : near ? s.m_bUnderlineNearDueTasks : s.m_bUnderlineDueTasks;
    const COLORREF color = overdue ? s.m_crOverdueUnderlineColor : near ? s.m_crNeardueUnderlineColor : s.m_crDueUnderlineColor;
    // One pixel above the label's bottom edge, to stay inside this row.
    if (underline) HorizontalLine(dc, PS_DASH, color, left, label.bottom - 1, right);
  }
  if (task.IsWeeklyGoal()) {
    const BOOL large = GetItemIconSize(context) >= 32;
    if (HICON icon = context.GetGoalIcon(task.GetIsComplete(), large)) {
      const int size = large ? 32 : 16;
      // Centred vertically: in a row 40 high, a 16 pixel icon starts 12 below the top.
      DrawIconEx(dc, draw.nmcd.rc.left, draw.nmcd.rc.top + (draw.nmcd.rc.bottom - draw.nmcd.rc.top - size) / 2, icon,
                 size, size, 0, nullptr, DI_NORMAL);
    }
  }
}

HBRUSH CPnlItemPlaces::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CBrush& page = GetAppContext().GetBackgroundBrush();
  if (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_BTN) return page;
  if (nCtlColor != CTLCOLOR_STATIC) return CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // The link colour follows the same condition as the click in OnDependOper, so the rule looks
  // clickable only when it is.
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_dependOper.GetSafeHwnd() && !IgnoresDependencies())
    pDC->SetTextColor(kLinkColor);
  pDC->SetBkMode(TRANSPARENT);
  return page;
}

// --- layout -----------------------------------------------------------------------

// Portrait: each view's buttons in a row below its list. Landscape: the
// buttons in a column at the right of the list.
void CPnlItemPlaces::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (!m_bInitialized) return;
  // Taken from the whole screen and not from the panel's own shape, so a wide but low panel on a
  // portrait screen still gets the portrait layout.
  const BOOL landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
  const RECT labelRect = dialog_layout::ChildRect(*this, IDC_PLACES_LABEL);
  const RECT buttonRect = dialog_layout::ChildRect(*this, IDC_PLACES_SWITCH);
  const int labelHeight = labelRect.bottom - labelRect.top;
  const int buttonHeight = buttonRect.bottom - buttonRect.top;
  // Buttons as wide as their texts need (at least their template widths).
  auto widthOf = [](CMyButton& button) {
    RECT rc{};
    button.GetWindowRect(&rc);
    // The text's width plus 12 scaled pixels for both sides together: at a scale of one, a text of
    // 70 needs 82, and a button 60 wide grows to that.
    const int need = GetWindowTextWidth(button) + platform::gdi::ScalePixels(12);
    return std::max<int>(static_cast<int>(rc.right - rc.left), need);
  };
  const int switchWidth = std::max(widthOf(m_switch), 0);
  const int width = cx - 2 * kMargin;
  // The dependency rule as high as its wrapped text: the longest does not fit the template's two lines.
  const int operHeight = std::max(GetWindowTextHeight(m_dependOper, width), m_nDependOperMinHeight);

  if (!landscape) {
    // Works upwards from the bottom edge, so the lists get whatever height is left between the
    // label or rule and the button row.
    const int buttonsTop = cy - kMargin - buttonHeight;
    const int placesTop = kMargin + labelHeight + kMargin;
    const int dependenciesTop = kMargin + operHeight + kMargin;
    m_label.SetWindowPos(nullptr, kMargin, kMargin, width, labelHeight, kMove);
    // The controls of both views are placed each time, hidden ones included. The two views
    // overlap, as only one of them is shown.
    m_dependOper.SetWindowPos(nullptr, kMargin, kMargin, width, operHeight, kMove);
    m_places.SetWindowPos(nullptr, kMargin, placesTop, width, buttonsTop - kMargin - placesTop, kMove);
    m_dependencies.SetWindowPos(nullptr, kMargin, dependenciesTop, width, buttonsTop - kMargin - dependenciesTop,
                                kMove);
    m_switch.SetWindowPos(nullptr, cx - kMargin - switchWidth, buttonsTop, switchWidth, buttonHeight, kMove);
    // Left of the switch button, never under it (on the narrow screen).
    const int newWidth = std::min(widthOf(m_newContext), cx - 3 * kMargin - switchWidth);
    m_newContext.SetWindowPos(nullptr, kMargin, buttonsTop, newWidth, buttonHeight, kMove);
    const int addWidth = widthOf(m_add);
    // Starts where the new-context button does; the two belong to different views.
    m_add.SetWindowPos(nullptr, kMargin, buttonsTop, addWidth, buttonHeight, kMove);
    m_delete.SetWindowPos(nullptr, 2 * kMargin + addWidth, buttonsTop, widthOf(m_delete), buttonHeight, kMove);
  } else {
    // One width for all four buttons, the widest need among them, so the column and the lists stay
    // put when the view is switched.
    const int column = std::max({switchWidth, widthOf(m_newContext), widthOf(m_add), widthOf(m_delete)});
    const int listWidth = width - column - kMargin;
    const int buttonsLeft = cx - kMargin - column;
    const int placesTop = kMargin + labelHeight + kMargin;
    const int dependenciesTop = kMargin + operHeight + kMargin;
    m_label.SetWindowPos(nullptr, kMargin, kMargin, width, labelHeight, kMove);
    m_dependOper.SetWindowPos(nullptr, kMargin, kMargin, width, operHeight, kMove);
    // With the buttons beside it, the list can run down to the bottom margin.
    m_places.SetWindowPos(nullptr, kMargin, placesTop, listWidth, cy - kMargin - placesTop, kMove);
    m_dependencies.SetWindowPos(nullptr, kMargin, dependenciesTop, listWidth, cy - kMargin - dependenciesTop, kMove);
    m_newContext.SetWindowPos(nullptr, buttonsLeft, placesTop, column, buttonHeight, kMove);
    m_add.SetWindowPos(nullptr, buttonsLeft, dependenciesTop, column, buttonHeight, kMove);
    m_delete.SetWindowPos(nullptr, buttonsLeft, dependenciesTop + buttonHeight + kMargin, column, buttonHeight, kMove);
    // Pinned to the bottom of the column, away from the view's own buttons at the top and at the
    // same spot in both views.
    m_switch.SetWindowPos(nullptr, buttonsLeft, cy - kMargin - buttonHeight, column, buttonHeight, kMove);
  }
  // As wide as the rows: a wider column would bring a horizontal scroll bar over the last row.
  for (CMyListCtrl* list : {&m_places, &m_dependencies}) list->FitColumnToRows();
}
