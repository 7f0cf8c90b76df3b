/*
 * Shows one task's dates and, when the list is sorted by computed priority, its three
 * coefficients. The sort type is read once in the constructor and steers the rest: OnInitDialog
 * shows or hides the coefficient group, SetItem fills or skips it, and LayOutChildren places or
 * ignores it. The controls are bound in DoDataExchange, so SetItem writes text once the window
 * exists; before that it just keeps the pointer.
 */
#include "ui/dialogs/PnlItemStats.h"

#include "app/AppContext.h"
#include "model/TodoItem.h"
#include "model/TodoPriorityCalculator.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "resources/include/task_panels.rh"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DialogLayout.h"

namespace {

// The group box and the six controls inside it, shown only with computed priority.
constexpr int kCoefficientControls[] = {IDC_STATS_IMPORTANCE_LABEL, IDC_STATS_IMPORTANCE, IDC_STATS_URGENCY_LABEL,
                                        IDC_STATS_URGENCY,          IDC_STATS_BOTH_LABEL, IDC_STATS_BOTH};

}  // namespace

BEGIN_MESSAGE_MAP(CPnlItemStats, CScrollDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPnlItemStats::CPnlItemStats(CWnd* pParent) : CScrollDialog(IDD_PNL_ITEM_STATS, pParent) {
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  // Read once: a sort order changed later does not reach a panel that already exists. A missing
  // configuration counts as not computed.
  m_bComputedPriority = config != nullptr && config->GetSortType() == 1;
  m_strNotDefined.LoadString(IDS_NOT_DEFINED);
}

CPnlItemStats::~CPnlItemStats() = default;

CString CPnlItemStats::DateText(const COleDateTime& date) {
  return CTodoItem::IsDateSet(date) ? date.Format() : CString();
}

CString CPnlItemStats::CoefficientText(double value) {
  CString text;
  // 1.5 becomes "1.50000000". One digit, the point and eight decimals already fill the width of
  // 10, so no padding zeros appear.
  text.Format(u"%010.8f", value);
  return text;
}

void CPnlItemStats::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STATS_CREATED, m_created);
  DDX_Control(pDX, IDC_STATS_MODIFIED, m_modified);
  DDX_Control(pDX, IDC_STATS_COMPLETED, m_completed);
  DDX_Control(pDX, IDC_STATS_GROUP, m_group);
  DDX_Control(pDX, IDC_STATS_IMPORTANCE, m_importance);
  DDX_Control(pDX, IDC_STATS_URGENCY, m_urgency);
  DDX_Control(pDX, IDC_STATS_BOTH, m_both);
}

BOOL CPnlItemStats::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  if (m_bComputedPriority) {
    m_group.ShowWindow(SW_SHOW);
    // HWND_TOP without SWP_NOZORDER raises each control above the group box, which shares their
    // area.
    for (int id : kCoefficientControls)
      ::SetWindowPos(::GetDlgItem(m_hWnd, id), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  } else {
    // SWP_NOSIZE is left out on purpose of the call: the hidden controls also shrink to 0 by 0.
    m_group.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW);
    for (int id : kCoefficientControls)
      ::SetWindowPos(::GetDlgItem(m_hWnd, id), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW);
  }
  // Set before the scroll range is updated, because LayOutChildren does nothing while it is FALSE.
  m_bInitialized = TRUE;
  UpdateScrollRange();
  m_bReady = TRUE;
  return TRUE;
}

void CPnlItemStats::SetItem(CTodoItem* task) {
  m_pItem = task;
  // The pointer is kept even without a window, but no text is written then; a null task leaves the
  // old text standing.
  if (task == nullptr || m_hWnd == nullptr) return;
  m_created.SetWindowText(DateText(task->GetCreatedDate()));
  m_modified.SetWindowText(DateText(task->GetLastModified()));
  // A completion date still stored in an open task is not shown.
  m_completed.SetWindowText(task->GetIsComplete() ? DateText(task->GetCompletionDateTime()) : CString());
  if (!m_bComputedPriority) return;
  double scores[CTodoPriorityCalculator::kScoreCount];
  if (CTodoPriorityCalculator::GetScores(task, scores)) {
    m_importance.SetWindowText(CoefficientText(scores[3]));  // the importance product
    m_urgency.SetWindowText(CoefficientText(scores[4]));     // urgency product plus the date term
    m_both.SetWindowText(CoefficientText(scores[5]));        // both products plus the date term
  } else {
    m_importance.SetWindowText(m_strNotDefined);
    m_urgency.SetWindowText(m_strNotDefined);
    m_both.SetWindowText(m_strNotDefined);
  }
}

HBRUSH CPnlItemStats::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  pDC->SetBkMode(TRANSPARENT);
  (void)pWnd;
  (void)nCtlColor;
  return GetAppContext().GetBackgroundBrush();
}

void CPnlItemStats::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  for (int id : {IDC_STATS_CREATED_LABEL, IDC_STATS_CREATED, IDC_STATS_MODIFIED_LABEL, IDC_STATS_MODIFIED,
                 IDC_STATS_COMPLETED_LABEL, IDC_STATS_COMPLETED})
    dialog_layout::StretchRow(*this, id, 5, cx - 10);
  if (!m_bComputedPriority) return;
  dialog_layout::StretchRow(*this, IDC_STATS_GROUP, 5, cx - 10);
  // The coefficient fields keep their left edge and end with the group's inside.
  for (int id : {IDC_STATS_IMPORTANCE, IDC_STATS_URGENCY, IDC_STATS_BOTH}) {
    // With cx 240 and a left edge of 80 the field is 150 wide and ends at 230, inside the group's
    // right edge at 235.
    RECT rc = dialog_layout::ChildRect(*this, id);
    dialog_layout::StretchRow(*this, id, rc.left, cx - 10 - rc.left);
  }
}
