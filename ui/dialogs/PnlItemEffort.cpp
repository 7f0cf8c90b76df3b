/*
 * Carries a task's effort and time estimates between a CTodoItem and the page's controls. SetItem
 * loads the controls and resets the flags; after that a slider move goes into the task at once
 * through OnHScroll, while typed estimates wait behind a pending flag until CommitEstimate parses,
 * stores and rewrites them. m_bFilling marks the page's own writes to the fields, which raise the
 * same change messages as typing. SetItem can fill the controls only once the window exists.
 */
#include "ui/dialogs/PnlItemEffort.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/TodoItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "resources/include/task_panels.rh"
#include "ui/dialogs/DialogLayout.h"

namespace {

constexpr int kEffortSliderMax = 100;
constexpr int kEffortTickStep = 25;

}  // namespace

BEGIN_MESSAGE_MAP(CPnlItemEffort, CScrollDialog)
  ON_WM_HSCROLL()
  ON_WM_CTLCOLOR()
  ON_WM_CANCELMODE()
  ON_EN_CHANGE(IDC_EFFORT_MIN, &CPnlItemEffort::OnMinChange)
  ON_EN_CHANGE(IDC_EFFORT_MAX, &CPnlItemEffort::OnMaxChange)
  ON_EN_KILLFOCUS(IDC_EFFORT_MIN, &CPnlItemEffort::OnMinKillFocus)
  ON_EN_KILLFOCUS(IDC_EFFORT_MAX, &CPnlItemEffort::OnMaxKillFocus)
END_MESSAGE_MAP()

CPnlItemEffort::CPnlItemEffort(CWnd* pParent) : CScrollDialog(IDD_PNL_ITEM_EFFORT, pParent) {
  // The string ids must run on from IDS_EFFORT_MIN without a gap, in the order of the indexes that
  // GetEffortWordIndex returns.
  for (int i = 0; i < kValueWordCount; ++i) m_words[i].LoadString(IDS_EFFORT_MIN + i);
}

CPnlItemEffort::~CPnlItemEffort() = default;

void CPnlItemEffort::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EFFORT_LABEL, m_label);
  DDX_Control(pDX, IDC_EFFORT_SLIDER, m_slider);
  DDX_Control(pDX, IDC_EFFORT_WORD, m_word);
  DDX_Control(pDX, IDC_EFFORT_TIME_LABEL, m_timeLabel);
  DDX_Control(pDX, IDC_EFFORT_MIN, m_min);
  DDX_Control(pDX, IDC_EFFORT_MAX, m_max);
}

void CPnlItemEffort::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CPnlItemEffort::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  if (m_boldFont.GetSafeHandle() != nullptr) {
    dialog_layout::SetControlFont(m_label, m_boldFont);
    dialog_layout::SetControlFont(m_timeLabel, m_boldFont);
  }
  m_min.SetLimitText(kMaxEstimateLength);
  m_max.SetLimitText(kMaxEstimateLength);
  // LayOutChildren does nothing until this is set, so it comes after the controls are bound and
  // before UpdateScrollRange.
  m_bInitialized = TRUE;
  UpdateScrollRange();
  m_bReady = TRUE;
  return TRUE;
}

void CPnlItemEffort::SetItem(CTodoItem* task) {
  m_pItem = task;
  if (task != nullptr && m_hWnd != nullptr) {
    m_slider.SetRange(0, kEffortSliderMax);
    m_slider.SetTicFreq(kEffortTickStep);
    const LONG effort = task->GetEffort();
    // Only the display falls back: a stored 130 shows at 50 and stays 130 in the task until a
    // slider message arrives.
    m_slider.SetPos(effort < 0 || effort > kEffortSliderMax ? 50 : static_cast<int>(effort));
    ShowWord(m_slider.GetPos());
    // SetWindowText raises EN_CHANGE before it returns; the flag keeps that from counting as
    // typing.
    m_bFilling = TRUE;
    m_min.SetWindowText(task->GetEstimateMin() > 0.0 ? FormatTimeSpan(task->GetEstimateMin()) : CString());
    m_max.SetWindowText(task->GetEstimateMax() > 0.0 ? FormatTimeSpan(task->GetEstimateMax()) : CString());
    m_bFilling = FALSE;
  }
  m_bModified = FALSE;
  m_bMinPending = FALSE;
  m_bMaxPending = FALSE;
}

void CPnlItemEffort::ShowWord(int value) {
  m_nWord = GetEffortWordIndex(value);
  m_word.SetWindowText(m_words[m_nWord]);
  m_word.Invalidate();
}

void CPnlItemEffort::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // A slider reports through the same message as the page's own scroll bar, for which the pointer
  // is null.
  CWnd* from = reinterpret_cast<CWnd*>(pScrollBar);
  if (m_pItem != nullptr && from != nullptr && from->GetSafeHwnd() == m_slider.GetSafeHwnd()) {
    // nPos carries the position only for the two thumb codes; for key, page and end-of-track
    // messages the slider itself is asked.
    const int value = nSBCode == TB_THUMBTRACK || nSBCode == TB_THUMBPOSITION ? static_cast<int>(nPos) : m_slider.GetPos();
    if (value != m_pItem->GetEffort()) {
      m_pItem->SetEffort(value);
      m_bModified = TRUE;
    }
    ShowWord(value);
  }
  CScrollDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CPnlItemEffort::OnMinChange() {
  if (!m_bFilling) m_bMinPending = TRUE;
}

void CPnlItemEffort::OnMaxChange() {
  if (!m_bFilling) m_bMaxPending = TRUE;
}

void CPnlItemEffort::OnMinKillFocus() { CommitEstimate(TRUE); }

void CPnlItemEffort::OnMaxKillFocus() { CommitEstimate(FALSE); }

void CPnlItemEffort::OnCancelMode() {
  // The focus may still be in a field here, so no kill-focus has committed it. The minimum goes
  // first and wins: with 5 days and 2 days both pending, the maximum is rewritten to 5 days before
  // its own turn.
  if (m_bMinPending) CommitEstimate(TRUE);
  if (m_bMaxPending) CommitEstimate(FALSE);
  CScrollDialog::OnCancelMode();
}

double CPnlItemEffort::ReadDuration(CMyEdit& field) const {
  CString text;
  field.GetWindowText(text);
  COleDateTimeSpan span = ParseDuration(text);
  // Text that does not parse counts as zero days.
  return span.GetStatus() == COleDateTimeSpan::valid ? span.GetTotalDays() : 0.0;
}

void CPnlItemEffort::CommitEstimate(BOOL minimum) {
  BOOL& pending = minimum ? m_bMinPending : m_bMaxPending;
  if (m_pItem == nullptr) {
    pending = FALSE;
    return;
  }
  CMyEdit& field = minimum ? m_min : m_max;
  CMyEdit& other = minimum ? m_max : m_min;
  const double value = ReadDuration(field);
  const double stored = minimum ? m_pItem->GetEstimateMin() : m_pItem->GetEstimateMax();
  if (value != stored) {
    if (minimum) m_pItem->SetEstimateMin(value);
    else m_pItem->SetEstimateMax(value);
    m_bModified = TRUE;
  }
  const CString text = FormatTimeSpan(value);
  m_bFilling = TRUE;
  field.SetWindowText(text);
  // Read from the field, not from the task, so that text typed there and still pending counts too.
  const double otherValue = ReadDuration(other);
  // A minimum of 3 days against a maximum of 2 raises the maximum to 3; a maximum of 1 against a
  // minimum of 3 lowers the minimum to 1. A maximum that reads as zero is raised as well.
  if (minimum ? otherValue < value : otherValue > value) {
    if (minimum) m_pItem->SetEstimateMax(value);
    else m_pItem->SetEstimateMin(value);
    m_bModified = TRUE;
    other.SetWindowText(text);
  }
  m_bFilling = FALSE;
  pending = FALSE;
}

HBRUSH CPnlItemEffort::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CBrush& page = GetAppContext().GetBackgroundBrush();
  if (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_BTN) return page;
  if (nCtlColor != CTLCOLOR_STATIC) return CScrollDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_word.GetSafeHwnd()) pDC->SetTextColor(GetValueWordColor(m_nWord));
  pDC->SetBkMode(TRANSPARENT);
  return page;
}

void CPnlItemEffort::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  for (int id : {IDC_EFFORT_LABEL, IDC_EFFORT_SLIDER, IDC_EFFORT_WORD, IDC_EFFORT_TIME_LABEL, IDC_EFFORT_HINT})
    dialog_layout::StretchRow(*this, id, 5, cx - 10);
  // The Min and Max labels keep their widths; the fields fill their rows.
  for (auto [label, field] : {std::pair{IDC_EFFORT_MIN_LABEL, IDC_EFFORT_MIN}, {IDC_EFFORT_MAX_LABEL, IDC_EFFORT_MAX}}) {
    RECT rc = dialog_layout::ChildRect(*this, label);
    dialog_layout::MoveToX(*this, label, 5);
    // With cx 240 and a label 30 wide the field starts at 37 and is 198 wide, ending 5 short of
    // the edge.
    const int left = 5 + (rc.right - rc.left) + 2;
    dialog_layout::StretchRow(*this, field, left, cx - 5 - left);
  }
}
