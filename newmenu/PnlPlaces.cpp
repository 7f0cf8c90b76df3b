/*
 * Lets the user tick places in a sorted list, or inherit them, which disables the list. The rows
 * hold pointers to the caller's place items, so these must outlive the panel. The caller's
 * selection and flag are read on opening and written only by OK. OK and Cancel both end in Close,
 * which tells the owner and destroys the window; PostNcDestroy then deletes the object, so it has
 * to be created with new.
 */
#include "newmenu/PnlPlaces.h"

#include "model/IntList.h"
#include "model/PlaceItems.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/gdi/ImageList.h"
#include "resources/include/newmenu.rh"
#include "storage/CommonHelpers.h"
#include "storage/MainLog.h"

namespace {

constexpr int kMargin = 5;

CPlaceItem* PlaceOf(LPARAM data) { return reinterpret_cast<CPlaceItem*>(data); }

}  // namespace

BEGIN_MESSAGE_MAP(CPnlPlaces, CMyDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_RTE_INHERIT, &CPnlPlaces::OnInheritClicked)
  ON_BN_CLICKED(IDC_RTE_PLACES_OK, &CPnlPlaces::OnOKClicked)
  ON_BN_CLICKED(IDC_RTE_PLACES_CANCEL, &CPnlPlaces::OnCancelClicked)
  ON_NOTIFY(NM_CLICK, IDC_RTE_PLACE_LIST, &CPnlPlaces::OnClickList)
END_MESSAGE_MAP()

CPnlPlaces::CPnlPlaces(CWnd* pDialog, IPlacesPanelOwner* owner, CIntList* selected, LONG* inheritPlaces,
                       CPlaceItems* places)
    : CMyDialog(IDD_RTE_PLACES, pDialog),
      m_pOwner(owner),
      m_pSelected(selected),
      m_pInheritPlaces(inheritPlaces),
      m_pPlaces(places) {}

CPnlPlaces::~CPnlPlaces() { GetLog()->Write(u"CPnlPlaces::~CPnlPlaces()"); }

void CPnlPlaces::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RTE_PLACE_LIST, m_lstPlaces);
  DDX_Control(pDX, IDC_RTE_INHERIT, m_chkInherit);
  DDX_Control(pDX, IDC_RTE_PLACES_OK, m_btnOK);
  DDX_Control(pDX, IDC_RTE_PLACES_CANCEL, m_btnCancel);
}

BOOL CPnlPlaces::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_lstPlaces.SetNoTapAndHold(TRUE);
  m_lstPlaces.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // The list destroys its state images with itself. A high-resolution
  // screen takes the boxes at twice the size.
  CImageList states;
  const BOOL vga = IsVGAScreen();
  if (states.Create(vga ? IDB_RTE_CHECK_STATES_VGA : IDB_RTE_CHECK_STATES, vga ? 32 : 16, 0, CLR_DEFAULT)) {
    m_lstPlaces.SetImageList(&states, LVSIL_STATE);
    // Without this the local object's destructor would free the images the list is still using.
    states.Detach();
  }
  m_lstPlaces.InsertColumn(0, u"Place", LVCFMT_LEFT, 150);

  if (m_pPlaces != nullptr) {
    m_lstPlaces.SetRedraw(FALSE);
    m_lstPlaces.DeleteAllItems();
    for (int i = 0; i < m_pPlaces->GetCount(); ++i) {
      CPlaceItem* place = m_pPlaces->GetAt(i);
      if (place == nullptr || place->GetHideFromItemProps()) continue;
      const BOOL chosen = m_pSelected != nullptr && m_pSelected->Contains(place->GetID());
      // The row index is the current count, not i, because skipped places leave gaps in i. The
      // caption is not stored in the row; the list asks for it through LVN_GETDISPINFO, answered
      // in OnNotify.
      m_lstPlaces.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, m_lstPlaces.GetItemCount(), LPSTR_TEXTCALLBACK,
                             INDEXTOSTATEIMAGEMASK(chosen ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK, 0,
                             reinterpret_cast<LPARAM>(place));
    }
    // SortItems hands over the rows' data, here the place pointers; null places were left out
    // above, so the comparison needs no check.
    m_lstPlaces.SortItems(&CPnlPlaces::ComparePlaces, 0);
    m_lstPlaces.FitColumnToRows();
    m_lstPlaces.SetRedraw(TRUE);
    m_lstPlaces.Invalidate();
  }
  if (m_pInheritPlaces != nullptr) m_chkInherit.SetCheck(*m_pInheritPlaces != 0 ? BST_CHECKED : BST_UNCHECKED);
  UpdateListState();
  return TRUE;
}

int CPnlPlaces::ComparePlaces(LPARAM first, LPARAM second, LPARAM) {
  return PlaceOf(first)->GetCaption().CompareNoCase(PlaceOf(second)->GetCaption());
}

void CPnlPlaces::UpdateListState() { m_lstPlaces.EnableWindow(m_chkInherit.GetCheck() != BST_CHECKED); }

void CPnlPlaces::OnInheritClicked() { UpdateListState(); }

void CPnlPlaces::ToggleItem(int row) {
  const int mark = m_lstPlaces.GetSelectionMark();
  // The row marked before loses its highlight. This also happens for a negative row, after which
  // nothing is toggled.
  if (mark >= 0 && mark != row) m_lstPlaces.SetItemState(mark, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row < 0) return;
  m_lstPlaces.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_lstPlaces.SetSelectionMark(row);
  const int image = STATEIMAGEMASKTOINDEX(m_lstPlaces.GetItemState(row, LVIS_STATEIMAGEMASK));
  // A row without a state image has index 0, which is below kChecked, so it becomes checked like
  // an unchecked one.
  m_lstPlaces.SetItemState(row, INDEXTOSTATEIMAGEMASK(image < kChecked ? kChecked : kUnchecked),
                           LVIS_STATEIMAGEMASK);
}

void CPnlPlaces::OnClickList(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const int row = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR)->iItem;
  // A click beside the rows reports -1 and is ignored.
  if (row >= 0 && row < m_lstPlaces.GetItemCount()) ToggleItem(row);
}

BOOL CPnlPlaces::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  *pResult = 0;
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == IDC_RTE_PLACE_LIST) {
    if (header->code == LVN_GETDISPINFO) {
      LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(header)->item;
      if ((item.mask & LVIF_TEXT) != 0 && item.lParam != 0) {
        // Kept in a member because the list reads the text after this method has returned, when a
        // local string would be gone.
        m_strDispText = PlaceOf(item.lParam)->GetCaption();
        item.pszText = const_cast<LPTSTR>(m_strDispText.GetString());
        return TRUE;
      }
    } else if (header->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_SPACE) {
      ToggleItem(m_lstPlaces.GetSelectionMark());
      return TRUE;
    }
  }
  return CMyDialog::OnNotify(wParam, lParam, pResult);
}

void CPnlPlaces::OnOKClicked() { OnOK(); }
void CPnlPlaces::OnCancelClicked() { OnCancel(); }

void CPnlPlaces::OnOK() {
  // The ticks are saved even while inherit is checked, so they are still there if it is switched
  // off later.
  if (m_pSelected != nullptr) {
    m_pSelected->RemoveAll();
    for (int row = 0; row < m_lstPlaces.GetItemCount(); ++row) {
      if (STATEIMAGEMASKTOINDEX(m_lstPlaces.GetItemState(row, LVIS_STATEIMAGEMASK)) == kChecked) {
        m_pSelected->Add(PlaceOf(m_lstPlaces.GetItemData(row))->GetID());
      }
    }
  }
  if (m_pInheritPlaces != nullptr) *m_pInheritPlaces = m_chkInherit.GetCheck() == BST_CHECKED ? 1 : 0;
  Close();
}

void CPnlPlaces::OnCancel() { Close(); }

void CPnlPlaces::Close() {
  if (m_pOwner != nullptr) m_pOwner->OnPlacesPanelClosed(this);
  // Cleared before DestroyWindow, which leads to PostNcDestroy; otherwise the owner would be told
  // twice.
  m_pOwner = nullptr;
  ShowWindow(SW_HIDE);
  // The object is gone after this call, so neither Close nor its callers may touch a member any
  // more.
  DestroyWindow();  // deletes the panel (PostNcDestroy)
}

void CPnlPlaces::PostNcDestroy() {
  if (m_pOwner != nullptr) m_pOwner->OnPlacesPanelClosed(this);  // destroyed with the dialog
  delete this;
}

void CPnlPlaces::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // A size message can come before DoDataExchange has attached the controls. Cancel is attached
  // last, so once it has a window the others do too.
  if (m_btnCancel.GetSafeHwnd() == nullptr) return;
  CRect inherit, button;
  m_chkInherit.GetWindowRect(&inherit);
  m_btnCancel.GetWindowRect(&button);
  const int h1 = inherit.Height();
  const int w = button.Width();
  const int h = button.Height();
  m_chkInherit.MoveWindow(kMargin, kMargin, cx - 2 * kMargin, h1);
  m_btnCancel.MoveWindow(cx - w - kMargin, cy - h - kMargin, w, h);
  // Placed from the right edge: with cx 240 and w 60, Cancel starts at 175 and OK at 110, 5 apart.
  m_btnOK.MoveWindow(cx - 2 * (w + kMargin), cy - h - kMargin, w, h);
  // Fills the space between the check box and the buttons. With cy 200 and both heights 20, the
  // list runs from 30 to 170 and the buttons start at 175.
  m_lstPlaces.MoveWindow(kMargin, h1 + 10, cx - 2 * kMargin, cy - h - (h1 + kMargin) - 15);
  m_lstPlaces.FitColumnToRows();
}
