/*
 * Shows tasks as checkable rows and keeps their deletion marks in step with the checks. While the
 * dialog initialises, the fill function calls back into AddItem, which stores the task pointer as
 * the row's data; the later steps find the task through it. Cell texts are not stored but
 * formatted from the task when the list asks. A tap on a box runs SetRowCheck, which spreads the
 * change to related rows, while the two menu commands set the rows directly. Layout depends on the
 * command bar and the column texts, so it runs once more after the fill.
 */
#include "ui/dialogs/DlgPurgeList.h"

#include "app/AppContext.h"
#include "model/TodoItem.h"
#include "platform/base/Locale.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/Screen.h"
#include "resources/include/purge.rh"
#include "storage/CommonHelpers.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>

namespace {

// A starting width for both columns; OnSize fits them to the window afterwards.
constexpr int kPurgeColumnWidth = 150;
using dialog_layout::kMargin;

using ui_common::LoadText;

// A completion date and time as the user's locale writes them.
CString FormatCompletion(const COleDateTime& when) {
  SYSTEMTIME st{};
  // A date that cannot be converted gives an empty cell.
  if (!when.GetAsSystemTime(st)) return CString();
  TCHAR date[64] = {};
  TCHAR time[64] = {};
  CString text;
  if (GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 64) > 0) text = date;
  if (GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, 64) > 0) text += CString(u" ") + time;
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPurgeList, CMyDialog)
  ON_WM_SIZE()
  ON_NOTIFY(NM_CLICK, IDC_PURGE_LIST, &CDlgPurgeList::OnListClick)
  ON_NOTIFY(LVN_GETDISPINFO, IDC_PURGE_LIST, &CDlgPurgeList::OnGetDispInfo)
  ON_COMMAND(ID_PURGE_SELECT_ALL, &CDlgPurgeList::OnSelectAll)
  ON_COMMAND(ID_PURGE_SELECT_NONE, &CDlgPurgeList::OnSelectNone)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgPurgeList::CDlgPurgeList(FillFunction fill, CWnd* pParent, CAppContext& context)
    : CMyDialog(IDD, pParent),
      m_context(context),
      m_fill(std::move(fill)), m_strNotCompleted(LoadText(IDS_PURGE_NOT_COMPLETED)) {}

CDlgPurgeList::~CDlgPurgeList() = default;

void CDlgPurgeList::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_purge);
  DDX_Control(pDX, IDCANCEL, m_cancel);
  DDX_Control(pDX, IDC_PURGE_LIST, m_list);
}

BOOL CDlgPurgeList::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Taken before the fill, because AddItem already marks tasks; OnDestroy gives it back.
  m_inPlaceEdit.Hold();
  dialog_layout::FillScreen(*this);
  if (HWND old = ::GetDlgItem(m_hWnd, AFX_IDW_TOOLBAR)) ::DestroyWindow(old);
  if (m_commandBar.CreateEx(this)) {
    m_commandBar.InsertMenuBar(IDR_PURGE_LIST_MENU);
    // Docked at the bottom, the bar takes its height from the lower edge, which is why OnSize
    // shortens the content there.
    m_commandBar.ModifyStyle(0, CCS_BOTTOM);
    m_commandBar.SendMessage(TB_AUTOSIZE);
  }
  m_list.SetNoTapAndHold(TRUE);
  // Both columns must exist before the fill, since AddItem sets a text in column 1.
  m_list.InsertColumn(0, LoadText(IDS_PURGE_COLUMN_TASK), LVCFMT_LEFT, kPurgeColumnWidth);
  m_list.InsertColumn(1, LoadText(IDS_PURGE_COLUMN_COMPLETED), LVCFMT_LEFT, kPurgeColumnWidth);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // The list destroys its state images with itself: it gets a copy.
  CAppContext& context = m_context;
  const BOOL large = GetItemIconSize(context) >= (IsVGAScreen() ? 32 : 16);
  CImageList checks;
  if (CImageList* shared = context.GetCheckStateImageList(large); shared != nullptr && checks.Create(shared)) {
    m_list.SetImageList(&checks, LVSIL_STATE);
    // The list now owns the copy; without the detach, the local object's destructor would destroy
    // images still in use.
    checks.Detach();
  }
  if (m_fill) m_fill(*this);
  RECT client{};
  GetClientRect(&client);
  // Sizes that arrived earlier were laid out without the rows, so the layout is repeated with
  // everything in place.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  return TRUE;
}

void CDlgPurgeList::AddItem(CTodoItem* item) {
  if (item == nullptr || m_list.GetSafeHwnd() == nullptr) return;
  // The state image index sits in bits 12 to 15 of the item state: kChecked, 3, becomes 0x3000.
  const int row = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, m_list.GetItemCount(), LPSTR_TEXTCALLBACK,
                                    INDEXTOSTATEIMAGEMASK(kChecked), LVIS_STATEIMAGEMASK, 0,
                                    reinterpret_cast<LPARAM>(item));
  // A task whose row could not be inserted stays unmarked, so nothing is marked here without being
  // shown.
  if (row < 0) return;
  m_list.SetItemText(row, 1, LPSTR_TEXTCALLBACK);
  // What the list shows checked is what the purge deletes: the row's task
  // is marked, also when it is listed only for a marked ancestor.
  item->SetDeleted(TRUE);
  item->SetDirty(TRUE);
}

int CDlgPurgeList::GetRowCount() const { return m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0; }

CTodoItem* CDlgPurgeList::GetRowTask(int row) const {
  return reinterpret_cast<CTodoItem*>(m_list.GetItemData(row));
}

BOOL CDlgPurgeList::IsRowChecked(int row) const {
  return STATEIMAGEMASKTOINDEX(m_list.GetItemState(row, LVIS_STATEIMAGEMASK)) == kChecked;
}

void CDlgPurgeList::SetCheckOnly(int row, BOOL checked) {
  m_list.SetItemState(row, INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK);
  if (CTodoItem* task = GetRowTask(row)) {
    task->SetDeleted(checked);
    task->SetDirty(checked);
  }
}

// The row itself changes first and rows already in the wanted state are skipped, so the recursion
// ends. With A, its child B and B's child C all checked, unchecking C also unchecks B and A, but a
// sibling of C stays checked. The comparison with IsRowChecked needs `checked` to be exactly TRUE
// or FALSE.
void CDlgPurgeList::SetRowCheck(int row, BOOL checked) {
  CTodoItem* task = GetRowTask(row);
  if (task == nullptr) return;
  SetCheckOnly(row, checked);
  // A checked task takes its listed subtree with it; an unchecked one keeps
  // its listed ancestors.
  for (int other = 0; other < GetRowCount(); ++other) {
    CTodoItem* otherTask = GetRowTask(other);
    if (other == row || otherTask == nullptr || IsRowChecked(other) == checked) continue;
    const BOOL related = checked ? otherTask->IsDescendantOf(task, FALSE) : task->IsDescendantOf(otherTask, FALSE);
    if (related) SetRowCheck(other, checked);
  }
}

int CDlgPurgeList::GetCheckZoneWidth() const { return GetItemIconSize(m_context); }

void CDlgPurgeList::OnListClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* tap = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
  const int row = tap->iItem;
  // A tap below the last row arrives with item -1.
  if (row < 0 || row >= GetRowCount()) return;
  RECT bounds{};
  m_list.GetItemRect(row, &bounds, LVIR_BOUNDS);
  // Measured from the row's left edge, so it also holds when the list is scrolled sideways. With a
  // zone of 16, offset 15 toggles the check and offset 16 does not.
  if (tap->ptAction.x - bounds.left >= GetCheckZoneWidth()) return;
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetSelectionMark(row);
  SetRowCheck(row, !IsRowChecked(row));
}

void CDlgPurgeList::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  if ((info->item.mask & LVIF_TEXT) == 0) return;
  const auto* task = reinterpret_cast<const CTodoItem*>(m_list.GetItemData(info->item.iItem));
  if (task == nullptr) return;
  if (info->item.iSubItem == 0) {
    m_strText = task->GetCaption();
  } else if (!task->GetIsComplete()) {
    m_strText = m_strNotCompleted;
  } else {
    m_strText = FormatCompletion(task->GetCompletionDateTime());
  }
  // Taken after the assignment, which may move the buffer; a local string would be gone when the
  // list reads the text.
  info->item.pszText = const_cast<LPTSTR>(m_strText.GetString());
}

void CDlgPurgeList::OnSelectAll() {
  // With the same state for all rows there is nothing to pass on to relatives, so SetRowCheck's
  // scan of the list is not needed.
  for (int row = 0; row < GetRowCount(); ++row) SetCheckOnly(row, TRUE);
}

void CDlgPurgeList::OnSelectNone() {
  for (int row = 0; row < GetRowCount(); ++row) SetCheckOnly(row, FALSE);
}

void CDlgPurgeList::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // A size message can come before DoDataExchange has attached the controls.
  if (m_list.GetSafeHwnd() == nullptr) return;
  RECT content{0, 0, cx, cy};
  if (m_commandBar.GetSafeHwnd() != nullptr) {
    // The bar adjusts itself first, so that the height measured below is the new one.
    m_commandBar.SendMessage(TB_AUTOSIZE);
    RECT bar{};
    m_commandBar.GetWindowRect(&bar);
    if (m_commandBar.IsWindowVisible() && ::IsChild(m_hWnd, m_commandBar.GetSafeHwnd()))
      content.bottom -= bar.bottom - bar.top;  // not while it stands below the input panel
  }
  const int w = content.right;
  const int h = content.bottom;
  RECT button{};
  m_purge.GetWindowRect(&button);
  const int bw = button.right - button.left;
  const int bh = button.bottom - button.top;
  m_purge.MoveWindow(w - 2 * (bw + kMargin), h - bh - kMargin, bw, bh);
  m_cancel.MoveWindow(w - bw - kMargin, h - bh - kMargin, bw, bh);
  // Three margins: above the list, between list and buttons, and below the buttons.
  m_list.MoveWindow(kMargin, kMargin, w - 2 * kMargin, h - bh - 3 * kMargin);
  // The completion column as wide as a date and time, the captions the rest
  // of what the rows show beside the vertical scroll bar (no sideways bar
  // over the last row).
  const CString sample = FormatCompletion(COleDateTime(2000, 12, 28, 22, 58, 58));
  // (The measure leaves out the cell's padding: a quarter more.)
  const int text = std::max(m_list.GetStringWidth(sample), m_list.GetStringWidth(m_strNotCompleted));
  // For a text 100 wide and a margin of 4 this gives 100 + 25 + 8 = 133.
  const int completed = text + text / 4 + 2 * kMargin;
  m_list.FitColumnsToRows([&](int rows) {
    // The captions keep at least two fifths. With completed at 133, a width of 300 splits into 167
    // and 133, but 200 into 80 and 120, not 67 and 133.
    const int caption = std::max<int>(rows - completed, rows * 2 / 5);
    m_list.SetColumnWidth(0, caption);
    m_list.SetColumnWidth(1, std::max<int>(rows - caption, 0));
  });
}

void CDlgPurgeList::OnDestroy() {
  // Destruction is the common end of Purge and Cancel, so the hold taken in OnInitDialog is
  // released here for both.
  m_inPlaceEdit.Release();
  CMyDialog::OnDestroy();
}
