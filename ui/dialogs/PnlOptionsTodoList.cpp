/*
 * Shows the open file's to-do list order and writes each change straight back to its
 * CDatabaseConfig. LoadSettings() is the one way from the configuration to the controls, at the
 * start and after a restore of the defaults; each handler covers the way back for its own setting.
 * The choice between hierarchical and computed order decides, through UpdateControlStates(),
 * whether the score's controls can be used. Weights are fractional numbers in the configuration
 * and whole thousandths on the sliders. OnResetTasks() stands apart: it works on the task tree and
 * not on the configuration.
 */
#include "ui/dialogs/PnlOptionsTodoList.h"

#include "app/AppContext.h"
#include "model/TodoTree.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/DC.h"
#include "resources/include/options.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/OptionsPageLayout.h"

#include <algorithm>

namespace {

using dialog_layout::kLinkColor;
using dialog_layout::kDisabledColor;
using options_layout::kMargin;
constexpr int kIndent = 20;

// Turns a weight into a slider position: 1.5 becomes 1500. The cast drops what is left below a
// thousandth, so 1.2345 becomes 1234.
int SliderPosition(double weight) { return static_cast<int>(weight * CPnlOptionsTodoList::kWeightScale); }

}  // namespace

BEGIN_MESSAGE_MAP(CPnlOptionsTodoList, CScrollDialog)
  ON_WM_CTLCOLOR()
  ON_WM_HSCROLL()
  ON_BN_CLICKED(IDC_TODOLIST_HIERARCHICAL, &CPnlOptionsTodoList::OnHierarchical)
  ON_BN_CLICKED(IDC_TODOLIST_COMPUTED, &CPnlOptionsTodoList::OnComputed)
  ON_BN_CLICKED(IDC_TODOLIST_RESTORE, &CPnlOptionsTodoList::OnRestoreDefault)
  ON_BN_CLICKED(IDC_TODOLIST_OVERDUE_BOOST, &CPnlOptionsTodoList::OnOverdueBoost)
  ON_BN_CLICKED(IDC_TODOLIST_IGNORE_DEPS, &CPnlOptionsTodoList::OnIgnoreDependencies)
  ON_STN_CLICKED(IDC_TODOLIST_RESET_TASKS, &CPnlOptionsTodoList::OnResetTasks)
  ON_CBN_SELCHANGE(IDC_TODOLIST_METHOD, &CPnlOptionsTodoList::OnMethodChange)
END_MESSAGE_MAP()

CPnlOptionsTodoList::CPnlOptionsTodoList(CWnd* pParent) : CScrollDialog(IDD_PNL_OPTIONS_TODO_LIST, pParent) {
  m_method.SetNumeric(FALSE);
}

CPnlOptionsTodoList::~CPnlOptionsTodoList() = default;

void CPnlOptionsTodoList::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TODOLIST_TITLE, m_title);
  DDX_Control(pDX, IDC_TODOLIST_HIERARCHICAL, m_hierarchical);
  DDX_Control(pDX, IDC_TODOLIST_HIERARCHICAL_NOTE, m_hierarchicalNote);
  DDX_Control(pDX, IDC_TODOLIST_COMPUTED, m_computed);
  DDX_Control(pDX, IDC_TODOLIST_COMPUTED_NOTE, m_computedNote);
  DDX_Control(pDX, IDC_TODOLIST_METHOD_LABEL, m_methodLabel);
  DDX_Control(pDX, IDC_TODOLIST_METHOD, m_method);
  DDX_Control(pDX, IDC_TODOLIST_WEIGHTS, m_weights);
  DDX_Control(pDX, IDC_TODOLIST_DUE_LABEL, m_dueLabel);
  DDX_Control(pDX, IDC_TODOLIST_DUE_WEIGHT, m_dueWeight);
  DDX_Control(pDX, IDC_TODOLIST_START_LABEL, m_startLabel);
  DDX_Control(pDX, IDC_TODOLIST_START_WEIGHT, m_startWeight);
  DDX_Control(pDX, IDC_TODOLIST_GOAL_LABEL, m_goalLabel);
  DDX_Control(pDX, IDC_TODOLIST_GOAL_WEIGHT, m_goalWeight);
  DDX_Control(pDX, IDC_TODOLIST_OVERDUE_BOOST, m_overdueBoost);
  DDX_Control(pDX, IDC_TODOLIST_RESTORE, m_restore);
  DDX_Control(pDX, IDC_TODOLIST_RESET_TASKS, m_resetTasks);
  DDX_Control(pDX, IDC_TODOLIST_IGNORE_DEPS, m_ignoreDependencies);
}

// Makes both variants from the dialog's font before OnInitDialog() hands them out: bold for the
// title, normal weight for the reset link.
void CPnlOptionsTodoList::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
  dialog_layout::CreateFontVariant(m_plainFont, pFont, FW_NORMAL, FALSE);
}

BOOL CPnlOptionsTodoList::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  options_layout::AlignLeftMargin(*this, IDC_TODOLIST_TITLE);
  if (m_boldFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_title, m_boldFont);
  if (m_plainFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_resetTasks, m_plainFont);
  // A tick and a page step are one whole weight, and a line step is a tenth: an arrow key moves a
  // slider from 1000 to 1100, which is a weight of 1.1.
  for (CMySliderCtrl* slider : {&m_dueWeight, &m_startWeight, &m_goalWeight}) {
    slider->SetRange(0, kSliderMax);
    slider->SetTicFreq(kWeightScale);
    slider->SetPageSize(kWeightScale);
    slider->SetLineSize(100);
  }
  LoadSettings();
  UpdateScrollRange();
  m_bReady = TRUE;
  m_bInitialized = TRUE;
  return TRUE;
}

// Needs no loading flag: setting a check mark, a slider position or a list selection from code
// sends none of the notifications the handlers wait for, so nothing is written back.
void CPnlOptionsTodoList::LoadSettings() {
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  if (config == nullptr) return;
  // 1 stands for the computed score. Any other stored value shows as hierarchical.
  const BOOL computed = config->GetSortType() == 1;
  m_computed.SetCheck(computed ? BST_CHECKED : BST_UNCHECKED);
  m_hierarchical.SetCheck(computed ? BST_UNCHECKED : BST_CHECKED);
  m_dueWeight.SetPos(SliderPosition(config->GetDueDateWeight()));
  m_startWeight.SetPos(SliderPosition(config->GetStartDateWeight()));
  m_goalWeight.SetPos(SliderPosition(config->GetWeeklyGoalWeight()));
  // The stored method is the entry's index itself, as OnMethodChange() stores it, so the order of
  // the list's entries is part of the data's meaning.
  m_method.SetCurSel(config->GetComputedSortPriority());
  m_ignoreDependencies.SetCheck(config->GetIgnoreDependencies() ? BST_CHECKED : BST_UNCHECKED);
  m_overdueBoost.SetCheck(config->GetOverdueBoost() ? BST_CHECKED : BST_UNCHECKED);
  UpdateControlStates();
}

void CPnlOptionsTodoList::UpdateControlStates() {
  const BOOL on = m_computed.GetCheck() == BST_CHECKED;
  // The weights frame's state stands for the whole group below, and nothing is done when it
  // already matches. A control added to the list must therefore start in the template with the
  // same enabled state as the frame, or it stays out of step until the next switch. The
  // ignore-dependencies box is not in the list and can be used with both orders.
  if (m_weights.IsWindowEnabled() == on) return;
  for (CWnd* control : std::initializer_list<CWnd*>{&m_methodLabel, &m_method, &m_restore, &m_weights, &m_dueLabel,
                                                    &m_startLabel, &m_goalLabel, &m_dueWeight, &m_startWeight,
                                                    &m_goalWeight, &m_overdueBoost})
    control->EnableWindow(on);
}

void CPnlOptionsTodoList::OnHierarchical() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetSortType(0);
  UpdateControlStates();
}

void CPnlOptionsTodoList::OnComputed() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetSortType(1);
  UpdateControlStates();
}

// One handler serves the three sliders, which report their moves as horizontal scroll messages;
// the control passed along tells which one moved.
void CPnlOptionsTodoList::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // The sender is a slider and not a scroll bar, so it is used here as a plain window, for its
  // handle alone.
  auto* from = reinterpret_cast<CWnd*>(pScrollBar);
  const HWND slider = from != nullptr ? from->GetSafeHwnd() : nullptr;
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  // nPos carries the position for the two thumb codes only. For the others, such as arrow keys,
  // page steps or the end of a move, the slider itself is asked.
  auto position = [&](const CMySliderCtrl& control) {
    return nSBCode == TB_THUMBTRACK || nSBCode == TB_THUMBPOSITION ? static_cast<int>(nPos) : control.GetPos();
  };
  if (config != nullptr && slider != nullptr) {
    if (slider == m_dueWeight.GetSafeHwnd()) {
      // The reverse of SliderPosition(): position 2500 is stored as 2.5.
      config->SetDueDateWeight(position(m_dueWeight) * 0.001);
    } else if (slider == m_startWeight.GetSafeHwnd()) {
      config->SetStartDateWeight(position(m_startWeight) * 0.001);
    } else if (slider == m_goalWeight.GetSafeHwnd()) {
      config->SetWeeklyGoalWeight(position(m_goalWeight) * 0.001);
    }
  }
  // Passed on in any case, so scroll messages that come from none of the sliders still reach the
  // base class.
  CScrollDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CPnlOptionsTodoList::OnMethodChange() {
  const int selected = m_method.GetCurSel();
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  // GetCurSel() gives -1 when nothing is selected, and that must not be stored as a method.
  if (config != nullptr && selected >= 0) config->SetComputedSortPriority(selected);
}

void CPnlOptionsTodoList::OnOverdueBoost() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetOverdueBoost(m_overdueBoost.GetCheck() == BST_CHECKED);
}

void CPnlOptionsTodoList::OnIgnoreDependencies() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetIgnoreDependencies(m_ignoreDependencies.GetCheck() == BST_CHECKED);
}

// The overdue boost is switched off by a call of its own, next to the weights. LoadSettings() then
// moves the controls to the restored values.
void CPnlOptionsTodoList::OnRestoreDefault() {
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  if (config == nullptr) return;
  config->RestoreDefaultSortWeights();
  config->SetOverdueBoost(FALSE);
  LoadSettings();
}

// Does nothing without a task tree, and anything but a Yes leaves the tasks alone.
void CPnlOptionsTodoList::OnResetTasks() {
  CAppContext& context = GetAppContext();
  CTodoTree* tree = context.GetTodoTree();
  if (tree == nullptr) return;
  CString question;
  question.LoadString(IDS_RESET_TASKS_QUESTION);
  if (MessageBox(m_hWnd, question, AfxGetAppName(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The wait cursor covers just the reset and is ended before the result is looked at, so neither
  // the error nor the success message appears under it.
  context.BeginWaitCursor();
  const HRESULT hr = tree->ResetPriorities(context.GetCurrentProvider());
  context.EndWaitCursor();
  if (FAILED(hr)) {
    CheckResultById(hr, IDS_TASKS_RESET_FAILED, 0);
    return;
  }
  CString done;
  done.LoadString(IDS_TASKS_RESET);
  MessageBox(m_hWnd, done, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
}

// Colours the reset link's text after the base class has done its part, so the link colour is not
// overwritten; the brush stays the base class's.
HBRUSH CPnlOptionsTodoList::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CScrollDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_resetTasks.GetSafeHwnd())
    pDC->SetTextColor(m_resetTasks.IsWindowEnabled() ? kLinkColor : kDisabledColor);
  return brush;
}

// The order matters: the computed-score choice is placed first because its left edge, read back
// below, is where the indent of the score's controls is measured from.
void CPnlOptionsTodoList::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  for (int id : {IDC_TODOLIST_TITLE, IDC_TODOLIST_HIERARCHICAL, IDC_TODOLIST_COMPUTED, IDC_TODOLIST_RESET_TASKS,
                 IDC_TODOLIST_IGNORE_DEPS})
    dialog_layout::StretchRow(*this, id, kMargin, cx - 2 * kMargin);
  // The score's controls sit indented under the computed-score choice.
  const int left = dialog_layout::ChildRect(*this, IDC_TODOLIST_COMPUTED).left + kIndent;
  // Indented controls end kMargin before the page's right edge, like the full-width rows above.
  const int width = cx - kMargin - left;
  for (int id : {IDC_TODOLIST_HIERARCHICAL_NOTE, IDC_TODOLIST_COMPUTED_NOTE, IDC_TODOLIST_METHOD_LABEL})
    dialog_layout::StretchRow(*this, id, left, width);
  const RECT method = dialog_layout::ChildRect(*this, IDC_TODOLIST_METHOD);
  // For a combo box the height includes the drop-down list, so the closed box's height would leave
  // no room for the entries.
  m_method.SetWindowPos(nullptr, left, method.top, width, dialog_layout::DropHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
  dialog_layout::MoveToX(*this, IDC_TODOLIST_RESTORE, left);
  // The frame encloses the labels and sliders, so after being stretched it goes to the bottom of
  // the z-order, where it lies behind them.
  dialog_layout::StretchRow(*this, IDC_TODOLIST_WEIGHTS, left, width);
  ::SetWindowPos(m_weights.GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The sliders share one left edge, that of the widest label's end, so the texts can have any
  // length. With labels ending at 90, 110 and 104 and cx = 400, each slider starts at 110 and is
  // 400 - 10 - 110 = 280 wide.
  int labelsRight = 0;
  for (int id : {IDC_TODOLIST_DUE_LABEL, IDC_TODOLIST_START_LABEL, IDC_TODOLIST_GOAL_LABEL}) {
    dialog_layout::MoveToX(*this, id, left + kMargin);
    labelsRight = std::max<int>(labelsRight, dialog_layout::ChildRect(*this, id).right);
  }
  for (int id : {IDC_TODOLIST_DUE_WEIGHT, IDC_TODOLIST_START_WEIGHT, IDC_TODOLIST_GOAL_WEIGHT})
    dialog_layout::StretchRow(*this, id, labelsRight, cx - 10 - labelsRight);
  // Twice the margin comes off the width, so the box keeps kMargin from the frame on both sides.
  dialog_layout::StretchRow(*this, IDC_TODOLIST_OVERDUE_BOOST, left + kMargin, width - 2 * kMargin);
}
