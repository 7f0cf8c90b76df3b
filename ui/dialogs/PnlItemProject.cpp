/*
 * Marks a task as a project, sets its status and shows how much of the work below it is done.
 * SetItem loads the controls from the task and then calls the check box handler itself, so loading
 * and clicking take the same path: store a changed mark, enable or disable the other controls,
 * recompute the figures. Edits go into the task at once and raise both the modified and the
 * project-changed flag. The window must exist before SetItem can fill anything.
 */
#include "ui/dialogs/PnlItemProject.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "resources/include/task_panels.rh"
#include "ui/dialogs/DialogLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStatusDropHeight = 200;
// The status names must be this many consecutive string resources, starting at
// IDS_PROJECT_NOT_STARTED.
constexpr int kStatusCount = 4;

// Shared by every panel for the program's life, loaded by the first that needs them.
const CString& TimeSuffix() {
  static const CString text = [] {
    CString s;
    s.LoadString(IDS_PERCENT_TIME);
    return s;
  }();
  return text;
}

const CString& EffortSuffix() {
  static const CString text = [] {
    CString s;
    s.LoadString(IDS_PERCENT_EFFORT);
    return s;
  }();
  return text;
}

// The suffix follows the digits directly, so any space between them has to be part of the resource
// text.
CString PercentText(int percent, const CString& suffix) {
  CString text;
  text.Format(u"%d%s", percent, static_cast<LPCTSTR>(suffix));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPnlItemProject, CScrollDialog)
  ON_WM_SETFOCUS()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_PROJECT_CHECK, &CPnlItemProject::OnProjectCheck)
  ON_CBN_SELCHANGE(IDC_PROJECT_STATUS, &CPnlItemProject::OnStatusChange)
END_MESSAGE_MAP()

CPnlItemProject::CPnlItemProject(CTodoTree* tree, CWnd* pParent)
    : CScrollDialog(IDD_PNL_ITEM_PROJECT, pParent), m_pTree(tree) {
  m_status.SetNumeric(FALSE);
}

CPnlItemProject::~CPnlItemProject() = default;

// The fraction is cut off, not rounded: 199 of 200 gives 99. The negated test also turns away a
// total that is not a number, and clamping comes before the cast so that a huge ratio cannot
// overflow the int.
int CPnlItemProject::DonePercent(double done, double total) {
  if (!(total > 0.0)) return 0;
  return static_cast<int>(std::clamp(done / total * 100.0, 0.0, 100.0));
}

void CPnlItemProject::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROJECT_CHECK, m_project);
  DDX_Control(pDX, IDC_PROJECT_STATUS_LABEL, m_statusLabel);
  DDX_Control(pDX, IDC_PROJECT_STATUS, m_status);
  DDX_Control(pDX, IDC_PROJECT_COMPLETE_LABEL, m_completeLabel);
  DDX_Control(pDX, IDC_PROJECT_TIME_BAR, m_timeBar);
  DDX_Control(pDX, IDC_PROJECT_TIME_TEXT, m_timeText);
  DDX_Control(pDX, IDC_PROJECT_EFFORT_BAR, m_effortBar);
  DDX_Control(pDX, IDC_PROJECT_EFFORT_TEXT, m_effortText);
  DDX_Control(pDX, IDC_PROJECT_TOTALS_LABEL, m_totalsLabel);
  DDX_Control(pDX, IDC_PROJECT_MIN_EDIT, m_minEdit);
  DDX_Control(pDX, IDC_PROJECT_MAX_EDIT, m_maxEdit);
  DDX_Control(pDX, IDC_PROJECT_MIN, m_min);
  DDX_Control(pDX, IDC_PROJECT_MAX, m_max);
}

void CPnlItemProject::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CPnlItemProject::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  if (m_boldFont.GetSafeHandle() != nullptr) {
    dialog_layout::SetControlFont(m_project, m_boldFont);
    dialog_layout::SetControlFont(m_totalsLabel, m_boldFont);
  }
  // A row's index is the status value itself, both when loading and when storing, so the list must
  // keep this order and must not be sorted.
  for (int i = 0; i < kStatusCount; ++i) {
    CString text;
    text.LoadString(IDS_PROJECT_NOT_STARTED + i);
    m_status.AddString(text);
  }
  // LayOutChildren returns at once while this is unset, so it is set before the scroll range is
  // updated.
  m_bInitialized = TRUE;
  UpdateScrollRange();
  m_bReady = TRUE;
  return TRUE;
}

// With a null task or no window yet, only the pointer and the flag change and the controls keep
// their old contents.
void CPnlItemProject::SetItem(CTodoItem* task) {
  m_pItem = task;
  m_bModified = FALSE;
  if (task == nullptr || m_hWnd == nullptr) return;
  m_project.SetCheck(task->GetIsProject(FALSE) ? BST_CHECKED : BST_UNCHECKED);
  m_timeBar.SetRange32(0, 100);
  const LONG status = task->GetProjectStatus();
  // A status outside 1..3 is shown as row 0; the task keeps its stored value.
  m_status.SetCurSel(status >= 1 && status <= 3 ? status : 0);
  // SetCheck sends no click notification, so the handler is called directly.
  OnProjectCheck();
}

void CPnlItemProject::OnProjectCheck() {
  const BOOL checked = m_project.GetCheck() == BST_CHECKED;
  if (m_pItem != nullptr && checked != m_pItem->GetIsProject(FALSE)) {
    m_pItem->SetIsProject(checked);
    m_bModified = TRUE;
    m_bProjectChanged = TRUE;
  }
  // Walking the window's children also reaches controls without a member, such as the Min and Max
  // labels. The check box is left out, or a cleared one could never be ticked again.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    if (child != m_project.GetSafeHwnd()) ::EnableWindow(child, checked);
  UpdateFigures();
}

void CPnlItemProject::OnStatusChange() {
  if (m_pItem == nullptr || m_project.GetCheck() != BST_CHECKED) return;
  const int selected = m_status.GetCurSel();
  // No selection (-1) counts as status 0.
  const LONG status = selected < 0 ? 0 : selected;
  if (status == m_pItem->GetProjectStatus()) return;
  m_pItem->SetProjectStatus(status);
  m_bModified = TRUE;
  m_bProjectChanged = TRUE;
}

void CPnlItemProject::UpdateFigures() {
  if (m_pItem == nullptr || m_hWnd == nullptr) return;
  if (m_project.GetCheck() != BST_CHECKED || m_pTree == nullptr) {
    ShowFigures(0, 0, CString(), CString());
    return;
  }
  double minimum = 0.0, maximum = 0.0, minimumDone = 0.0, maximumDone = 0.0;
  LONGLONG effort = 0, effortDone = 0;
  m_pTree->GetSubtreeTotals(m_pItem, &minimum, &maximum, &minimumDone, &maximumDone, &effort, &effortDone);
  // Time is measured at the middle of the estimates: minimum 2 and maximum 6 with 1 and 2 done
  // gives 1.5 of 4, shown as 37.
  const int time = DonePercent((minimumDone + maximumDone) / 2.0, (minimum + maximum) / 2.0);
  const int work = DonePercent(static_cast<double>(effortDone), static_cast<double>(effort));
  ShowFigures(time, work, FormatTimeSpan(minimum), FormatTimeSpan(maximum));
}

void CPnlItemProject::ShowFigures(int timePercent, int effortPercent, const CString& minimum, const CString& maximum) {
  m_timeBar.SetPos(timePercent);
  m_timeText.SetWindowText(PercentText(timePercent, TimeSuffix()));
  m_effortBar.SetPos(effortPercent);
  m_effortText.SetWindowText(PercentText(effortPercent, EffortSuffix()));
  // Each total goes to both an edit and a static control, which LayOutChildren gives the same left
  // edge and width.
  m_minEdit.SetWindowText(minimum);
  m_min.SetWindowText(minimum);
  m_maxEdit.SetWindowText(maximum);
  m_max.SetWindowText(maximum);
}

void CPnlItemProject::OnSetFocus(CWnd* pOldWnd) {
  CScrollDialog::OnSetFocus(pOldWnd);
  UpdateFigures();
}

HBRUSH CPnlItemProject::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CBrush& page = GetAppContext().GetBackgroundBrush();
  if (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_BTN) return page;
  const HWND control = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
  const BOOL totalsEdit = control == m_minEdit.GetSafeHwnd() || control == m_maxEdit.GetSafeHwnd();
  // Windows asks for static colours for disabled and read-only edits too. Enabled totals get the
  // page background; disabled ones fall through to the base class.
  if (nCtlColor == CTLCOLOR_STATIC && (!totalsEdit || ::IsWindowEnabled(control))) {
    pDC->SetBkMode(TRANSPARENT);
    return page;
  }
  return CScrollDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CPnlItemProject::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  const int width = cx - 10;
  for (int id : {IDC_PROJECT_CHECK, IDC_PROJECT_STATUS_LABEL, IDC_PROJECT_COMPLETE_LABEL, IDC_PROJECT_TOTALS_LABEL})
    dialog_layout::StretchRow(*this, id, 5, width);
  RECT status = dialog_layout::ChildRect(*this, IDC_PROJECT_STATUS);
  m_status.SetWindowPos(nullptr, 5, status.top, width, dialog_layout::DropHeight(kStatusDropHeight), SWP_NOZORDER | SWP_NOACTIVATE);
  // The percentages keep their width at the right edge; the bars fill the rest.
  for (auto [bar, text] : {std::pair{IDC_PROJECT_TIME_BAR, IDC_PROJECT_TIME_TEXT},
                           {IDC_PROJECT_EFFORT_BAR, IDC_PROJECT_EFFORT_TEXT}}) {
    RECT rc = dialog_layout::ChildRect(*this, text);
    // With cx 300 and a text 60 wide, the text starts at 235 and the bar runs from 5 to 231,
    // leaving a gap of 4.
    const int textLeft = cx - 5 - (rc.right - rc.left);
    dialog_layout::MoveToX(*this, text, textLeft);
    dialog_layout::StretchRow(*this, bar, 5, textLeft - 4 - 5);
  }
  // The Min and Max labels keep their width; the totals fill the rest.
  for (auto [label, fields] : {std::pair{IDC_PROJECT_MIN_LABEL, std::pair{IDC_PROJECT_MIN_EDIT, IDC_PROJECT_MIN}},
                               {IDC_PROJECT_MAX_LABEL, std::pair{IDC_PROJECT_MAX_EDIT, IDC_PROJECT_MAX}}}) {
    RECT rc = dialog_layout::ChildRect(*this, label);
    dialog_layout::MoveToX(*this, label, 5);
    // With cx 300 and a label 40 wide, the fields start at 47 and are 248 wide, ending 5 short of
    // the right edge.
    const int left = 5 + (rc.right - rc.left) + 2;
    dialog_layout::StretchRow(*this, fields.first, left, cx - 5 - left);
    dialog_layout::StretchRow(*this, fields.second, left, cx - 5 - left);
  }
}
