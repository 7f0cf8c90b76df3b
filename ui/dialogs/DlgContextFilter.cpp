/*
 * Shows the contexts as a checklist together with an AND/OR rule, and stores both in the database
 * configuration on OK. Each row carries its context ID as item data; captions are looked up from
 * that ID when the list asks for text, and the state image is the check mark. The rule and the
 * marks live in the dialog until OnOK, so cancelling stores nothing. The row for "no context"
 * follows the rule: it is inserted for OR and removed for AND. OnInitDialog must finish building
 * the list before OnSize may place anything.
 */
#include "ui/dialogs/DlgContextFilter.h"

#include "app/AppContext.h"
#include "model/PlaceItems.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/pages/DisplayHelpers.h"

namespace {

using dialog_layout::kMargin;
constexpr int kContextColumnWidth = 200;
using dialog_layout::kLinkColor;
constexpr int kClosedSignImage = 2;
// The labels that act as links; OnInitDialog underlines them and OnCtlColor gives them the link
// colour.
constexpr int kLinkIds[] = {IDC_FILTER_OPERATION, IDC_FILTER_ALL, IDC_FILTER_NONE, IDC_FILTER_INVERT};

// The icon size a flag of the application context stands for.
int IconSizeOf(BOOL highResolution) { return highResolution ? 32 : 16; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgContextFilter, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgContextFilter::OnCancelChanges)
  ON_STN_CLICKED(IDC_FILTER_OPERATION, &CDlgContextFilter::OnOperation)
  ON_STN_CLICKED(IDC_FILTER_ALL, &CDlgContextFilter::OnAll)
  ON_STN_CLICKED(IDC_FILTER_NONE, &CDlgContextFilter::OnNone)
  ON_STN_CLICKED(IDC_FILTER_INVERT, &CDlgContextFilter::OnInvert)
  ON_NOTIFY(LVN_GETDISPINFO, IDC_FILTER_LIST, &CDlgContextFilter::OnGetDispInfo)
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_FILTER_LIST, &CDlgContextFilter::OnCustomDraw)
  ON_NOTIFY(NM_CLICK, IDC_FILTER_LIST, &CDlgContextFilter::OnRowClick)
END_MESSAGE_MAP()

CDlgContextFilter::CDlgContextFilter(const CPlaceCountMap* counts, CWnd* pParent)
    : CMyDialog(IDD_CONTEXT_FILTER, pParent), m_pCounts(counts) {
  m_strUnnamed.LoadString(IDS_UNNAMED_CONTEXT);
  m_strAnd.LoadString(IDS_OPERATION_AND);
  m_strOr.LoadString(IDS_OPERATION_OR);
  m_strNone.LoadString(IDS_CONTEXT_NONE);
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  // Without a configuration the rule starts as 1, the value OnOperation sets when it turns to OR.
  m_nOperation = config != nullptr ? config->GetTodoSelPlacesOper() : 1;
  m_nIconSize = GetItemIconSize(GetAppContext());
}

CDlgContextFilter::~CDlgContextFilter() = default;

void CDlgContextFilter::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FILTER_TITLE, m_title);
  DDX_Control(pDX, IDC_FILTER_LIST, m_list);
  DDX_Control(pDX, IDC_FILTER_OPERATION, m_operation);
  DDX_Control(pDX, IDC_FILTER_ALL, m_all);
  DDX_Control(pDX, IDC_FILTER_NONE, m_none);
  DDX_Control(pDX, IDC_FILTER_INVERT, m_invert);
}

void CDlgContextFilter::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  // Made from the dialog's font as it arrives, ahead of OnInitDialog, which gives it to the links.
  dialog_layout::CreateFontVariant(m_underlinedFont, pFont, FW_NORMAL, TRUE);
}

BOOL CDlgContextFilter::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // The count is appended once here, as OnGetDispInfo copies this string unchanged for its row.
  // The other rows get their counts each time their text is asked for.
  if (m_pCounts != nullptr) {
    CString count;
    count.Format(u" (%i)", static_cast<int>(CountOf(NO_CONTEXT_ID)));
    m_strNone += count;
  }
  m_commandBar.Create(this);
  SHSipPreference(m_hWnd, SIP_DOWN);
  SipShowIM(SIPF_OFF);

  CAppContext& context = GetAppContext();
  // The list destroys its state images with itself: it gets a copy.
  const BOOL large = IconSizeOf(IsVGAScreen()) >= IconSizeOf(context.IsHighResolution());
  CImageList checks;
  if (CImageList* shared = context.GetCheckStateImageList(large); shared != nullptr && checks.Create(shared)) {
    m_list.SetImageList(&checks, LVSIL_STATE);
    // The list owns the images now; if still attached, the local object would destroy them at the
    // end of this block.
    checks.Detach();
  }
  m_list.InsertColumn(0, u"Place", LVCFMT_LEFT, kContextColumnWidth);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);

  if (const CPlaceItems* places = context.GetPlaces()) {
    CDatabaseConfig* config = context.GetDatabaseConfig();
    const CIntList* selected = config != nullptr ? config->GetTodoSelPlaces() : nullptr;
    for (int i = 0; i < places->GetCount(); ++i) {
      const CPlaceItem* place = places->GetAt(i);
      if (place == nullptr) continue;
      // With no configuration or no stored selection, the rows start unchecked.
      const BOOL checked = selected != nullptr && selected->Contains(place->GetID());
      // The text is left to OnGetDispInfo, and the ID goes in as item data, which sorting, drawing
      // and OnOK rely on.
      m_list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 0, LPSTR_TEXTCALLBACK,
                        INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK, 0, place->GetID());
    }
    m_list.SortItems(&CDlgContextFilter::CompareContexts, 0);
    // Inserted at index 0 after the sort, so it stands first whatever the captions are.
    if (IsOrOperation()) InsertNoneRow();
  }
  ShowOperation();
  if (m_underlinedFont.GetSafeHandle() != nullptr) {
    for (int id : kLinkIds) {
      if (CWnd* label = GetDlgItem(id)) dialog_layout::SetControlFont(*label, m_underlinedFont);
    }
  }
  // Must be set before the call below, as OnSize returns early without it.
  m_bInitialized = TRUE;
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  return TRUE;
}

// The list passes the item data of two rows, that is, their context IDs. The function is static,
// so it fetches the places from the application context. An ID that can't be resolved compares as
// equal.
int CDlgContextFilter::CompareContexts(LPARAM first, LPARAM second, LPARAM) {
  const CPlaceItems* places = GetAppContext().GetPlaces();
  if (places == nullptr) return 0;
  const CPlaceItem* a = places->FindByID(static_cast<LONG>(first));
  const CPlaceItem* b = places->FindByID(static_cast<LONG>(second));
  if (a == nullptr || b == nullptr) return 0;
  return a->GetCaption().CompareNoCase(b->GetCaption());
}

// A context missing from the map counts as 0, as does every context when no map was given.
LONG CDlgContextFilter::CountOf(LONG placeId) const {
  if (m_pCounts == nullptr) return 0;
  const auto found = m_pCounts->find(placeId);
  return found != m_pCounts->end() ? found->second : 0;
}

// Searches by ID rather than assuming a position; -1 means the row is absent.
int CDlgContextFilter::FindNoneRow() const {
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (static_cast<LONG>(m_list.GetItemData(row)) == NO_CONTEXT_ID) return row;
  }
  return -1;
}

// The "(none)" row exists only while the rule is OR; it comes back checked
// only when the stored selection holds it.
void CDlgContextFilter::InsertNoneRow() {
  // Keeps the row unique however often this is called.
  if (FindNoneRow() >= 0) return;
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  const CIntList* selected = config != nullptr ? config->GetTodoSelPlaces() : nullptr;
  const BOOL checked = selected != nullptr && selected->Contains(NO_CONTEXT_ID);
  m_list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 0, LPSTR_TEXTCALLBACK,
                    INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK, 0, NO_CONTEXT_ID);
}

void CDlgContextFilter::RemoveNoneRow() {
  // The row's check mark goes with it, so under AND the "no context" ID can't reach the stored
  // selection.
  if (const int row = FindNoneRow(); row >= 0) m_list.DeleteItem(row);
}

BOOL CDlgContextFilter::IsChecked(int row) const {
  // The check mark is a state image index held in the high bits of the item state; index 2, for
  // instance, is stored as 0x2000.
  return STATEIMAGEMASKTOINDEX(m_list.GetItemState(row, LVIS_STATEIMAGEMASK)) == kChecked;
}

void CDlgContextFilter::SetChecked(int row, BOOL checked) {
  // The mask limits the change to the state image, so selection and focus stay as they are.
  m_list.SetItemState(row, INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK);
}

void CDlgContextFilter::MarkRows(Marks marks) {
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    // All gives TRUE and None gives FALSE for each row. Under Invert a checked row gives FALSE and
    // an unchecked one TRUE.
    SetChecked(row, marks == Marks::All || (marks == Marks::Invert && !IsChecked(row)));
  }
}

void CDlgContextFilter::ShowOperation() { m_operation.SetWindowText(IsOrOperation() ? m_strOr : m_strAnd); }

// Flips the rule between 0 (AND) and 1 (OR) and brings the list into line with it. The
// configuration is untouched until OnOK.
void CDlgContextFilter::OnOperation() {
  if (IsOrOperation()) {
    m_nOperation = 0;
    RemoveNoneRow();
  } else {
    m_nOperation = 1;
    InsertNoneRow();
  }
  m_list.FitColumnToRows();
  ShowOperation();
}

void CDlgContextFilter::OnAll() { MarkRows(Marks::All); }
void CDlgContextFilter::OnNone() { MarkRows(Marks::None); }
void CDlgContextFilter::OnInvert() { MarkRows(Marks::Invert); }

void CDlgContextFilter::OnRowClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const int row = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR)->iItem;
  // A click below the last row reports -1 and changes nothing.
  if (row < 0 || row >= m_list.GetItemCount()) return;
  const int previous = m_list.GetNextItem(-1, LVNI_SELECTED);
  // Selection is moved by hand: the old row is cleared first, so the highlight ends on the clicked
  // row alone.
  if (previous >= 0 && previous != row) m_list.SetItemState(previous, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // A click anywhere in the row toggles its mark, not just one on the check box.
  SetChecked(row, !IsChecked(row));
}

void CDlgContextFilter::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item;
  // Only the text was left to a callback, so requests for anything else need no answer.
  if ((item.mask & LVIF_TEXT) == 0) return;
  CString text;
  if (static_cast<LONG>(item.lParam) == NO_CONTEXT_ID) {
    text = m_strNone;
  } else {
    const CPlaceItems* places = GetAppContext().GetPlaces();
    const CPlaceItem* place = places != nullptr ? places->FindByID(static_cast<LONG>(item.lParam)) : nullptr;
    if (place == nullptr) return;
    if (m_pCounts != nullptr) {
      // With counts given, a context captioned "Home" that has 4 entries reads "Home (4)".
      text.Format(u"%s (%i)", static_cast<LPCTSTR>(place->GetCaption()), static_cast<int>(CountOf(place->GetID())));
    } else {
      text = place->IsCaptionEmpty() ? m_strUnnamed : place->GetCaption();
    }
  }
  // At most 255 characters, never half of a pair of UTF-16 units.
  int length = text.GetLength() < kRowTextSize ? text.GetLength() : kRowTextSize - 1;
  // 0xD800 to 0xDBFF is the first unit of a pair. If a 300-unit caption is cut to 255 and unit 254
  // is 0xD83D, the length drops to 254 and the whole pair is left out.
  if (length < text.GetLength() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  for (int i = 0; i < length; ++i) m_szRowText[i] = text[i];
  m_szRowText[length] = 0;
  // The list reads the text after this handler has returned, so it points to a member buffer and
  // not to the local string.
  item.pszText = m_szRowText;
}

// Asks for drawing notices step by step: the paint stage requests item notices, and each item
// requests one after it is painted. Those two cases return at once, since falling through to
// CDRF_DODEFAULT would end the chain before the sign is drawn.
void CDlgContextFilter::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMCUSTOMDRAW& draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR)->nmcd;
  switch (draw.dwDrawStage) {
    case CDDS_PREPAINT: *pResult = CDRF_NOTIFYITEMDRAW; return;
    case CDDS_ITEMPREPAINT: *pResult = CDRF_NOTIFYPOSTPAINT; return;
    case CDDS_ITEMPOSTPAINT: DrawClosedSign(draw); break;
    default: break;
  }
  *pResult = CDRF_DODEFAULT;
}

// A context closed now gets the closed sign in a box at the right of its row.
void CDlgContextFilter::DrawClosedSign(const NMCUSTOMDRAW& item) {
  CAppContext& context = GetAppContext();
  const CPlaceItems* places = context.GetPlaces();
  const CPlaceItem* place = places != nullptr ? places->FindByID(static_cast<LONG>(item.lItemlParam)) : nullptr;
  CDatabaseConfig* config = context.GetDatabaseConfig();
  // A row whose ID finds no context gets no sign.
  if (place == nullptr || config == nullptr || !config->GetShowClosedSign() || place->IsOpenNow()) return;
  const int width = IsVGAScreen() ? 32 : 16;
  // With a row ending at 230 and a width of 16, the box runs from 214 to 230.
  const RECT box{item.rc.right - width, item.rc.top, item.rc.right, item.rc.bottom};
  CDC* dc = CDC::FromHandle(item.hdc);
  // The device context belongs to the list, so the pen and brush selected here must be undone by
  // RestoreDC before it goes on drawing.
  const int saved = dc->SaveDC();
  dc->SelectObject(&context.GetClosedSignPen());
  dc->SelectObject(&context.GetClosedSignBrush());
  dc->Rectangle(&box);
  if (CImageList* signs = context.GetClosedSignImageList(m_nIconSize >= IconSizeOf(context.IsHighResolution()))) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(signs->GetSafeHandle(), &cx, &cy);
    // Centres the sign vertically: a row 20 high and an image 16 high leave 2 above it.
    signs->Draw(dc, kClosedSignImage, POINT{box.left + 1, box.top + (box.bottom - box.top - cy) / 2}, ILD_TRANSPARENT);
  }
  dc->RestoreDC(saved);
}

// Stores the rule and rebuilds the selection from the marks. Without a configuration it just
// closes.
void CDlgContextFilter::OnOK() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) {
    config->SetTodoSelPlacesOper(m_nOperation);
    if (CIntList* selected = config->GetTodoSelPlaces()) {
      // The stored list is emptied first, so IDs that no longer have a row drop out of it.
      selected->RemoveAll();
      for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (IsChecked(row)) selected->Add(static_cast<LONG>(m_list.GetItemData(row)));
      }
    }
  }
  EndDialog(IDOK);
}

void CDlgContextFilter::OnCancelChanges() { EndDialog(IDCANCEL); }

HBRUSH CDlgContextFilter::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The base class runs first, so the link colour set afterwards holds; its brush is kept.
  HBRUSH brush = CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (pWnd != nullptr) {
    for (int id : kLinkIds) {
      if (pWnd->GetDlgCtrlID() == id) pDC->SetTextColor(kLinkColor);
    }
  }
  return brush;
}

void CDlgContextFilter::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (!m_bInitialized) return;
  m_commandBar.Place();
  const RECT content = m_commandBar.ContentRect();
  const int width = content.right;
  const int height = content.bottom;
  const RECT title = dialog_layout::ChildRect(*this, IDC_FILTER_TITLE);
  const int h = title.bottom - title.top;
  constexpr UINT kMove = SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;
  // With a height of 268, a row of 20 and a margin of 4, the links start at 244. The list then
  // runs from 28 to 240, one margin below the title and one above the links.
  const int linksTop = height - h - kMargin;
  m_title.SetWindowPos(nullptr, kMargin, kMargin, width - 2 * kMargin, h, kMove);
  // Invert against the right edge, None and All to its left.
  int right = width - kMargin;
  // Each link keeps its own width. With a width of 240, a margin of 4 and links 40, 30 and 20
  // wide, they start at 196, 162 and 138; the operation gets 4 to 134.
  for (CMyStatic* link : {&m_invert, &m_none, &m_all}) {
    RECT rc{};
    link->GetWindowRect(&rc);
    const int linkWidth = rc.right - rc.left;
    link->SetWindowPos(nullptr, right - linkWidth, linksTop, linkWidth, h, kMove);
    right -= linkWidth + kMargin;
  }
  // The operation takes the room left of All, never reaching under it.
  m_operation.SetWindowPos(nullptr, kMargin, linksTop, right > kMargin ? right - kMargin : 0, h, kMove);
  m_list.SetWindowPos(nullptr, kMargin, h + 2 * kMargin, width - 2 * kMargin, height - 2 * (h + 2 * kMargin), kMove);
  // The column is fitted last, when the list has its new width.
  m_list.FitColumnToRows();
}
