/*
 * Shows a task's priorities, visibility flags and goal period, and writes each change into the
 * CTodoItem as its control reports it. SetItem loads the controls from the task; every handler
 * then compares the control with the task and sets m_bModified only on a real difference, so
 * repeated messages do not mark the task. Word indexes are stored beside the sliders because the
 * colour is chosen later, when the word is painted. The handlers do nothing while no task is set,
 * and layout waits for OnInitDialog.
 */
#include "ui/dialogs/PnlItemGeneral.h"

#include "app/AppContext.h"
#include "model/TodoItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "resources/include/task_panels.rh"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DialogLayout.h"

namespace {

constexpr int kPrioritySliderMax = 200;
// On the range 0..200 this puts ticks at 50, 100 and 150 between the ends.
constexpr int kPriorityTickStep = 50;
constexpr COLORREF kHintColor = RGB(128, 128, 128);

// The slider position a stored value shows: the middle for one outside the range.
int SliderPosition(LONG value) { return value < 0 || value > kPrioritySliderMax ? 100 : static_cast<int>(value); }

}  // namespace

BEGIN_MESSAGE_MAP(CPnlItemGeneral, CScrollDialog)
  ON_WM_HSCROLL()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_GENERAL_IN_ORDER, &CPnlItemGeneral::OnInOrder)
  ON_CBN_SELCHANGE(IDC_GENERAL_GOAL, &CPnlItemGeneral::OnGoalChange)
  ON_BN_CLICKED(IDC_GENERAL_FOLDER, &CPnlItemGeneral::OnFolder)
  ON_BN_CLICKED(IDC_GENERAL_HIDE_BRANCH, &CPnlItemGeneral::OnHideBranch)
END_MESSAGE_MAP()

CPnlItemGeneral::CPnlItemGeneral(CWnd* pParent) : CScrollDialog(IDD_PNL_ITEM_GENERAL, pParent) {
  // The ids must follow IDS_VALUE_MIN without a gap: both sliders index this one array with the
  // result of GetImportanceWordIndex.
  for (int i = 0; i < kValueWordCount; ++i) m_words[i].LoadString(IDS_VALUE_MIN + i);
  m_goal.SetNumeric(FALSE);
}

CPnlItemGeneral::~CPnlItemGeneral() = default;

void CPnlItemGeneral::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GENERAL_IMPORTANCE_LABEL, m_importanceLabel);
  DDX_Control(pDX, IDC_GENERAL_IMPORTANCE, m_importance);
  DDX_Control(pDX, IDC_GENERAL_IMPORTANCE_WORD, m_importanceWord);
  DDX_Control(pDX, IDC_GENERAL_URGENCY_LABEL, m_urgencyLabel);
  DDX_Control(pDX, IDC_GENERAL_URGENCY, m_urgency);
  DDX_Control(pDX, IDC_GENERAL_URGENCY_WORD, m_urgencyWord);
  DDX_Control(pDX, IDC_GENERAL_URGENCY_HINT, m_urgencyHint);
  DDX_Control(pDX, IDC_GENERAL_FOLDER, m_folder);
  DDX_Control(pDX, IDC_GENERAL_HIDE_BRANCH, m_hideBranch);
  DDX_Control(pDX, IDC_GENERAL_IN_ORDER, m_inOrder);
  DDX_Control(pDX, IDC_GENERAL_GOAL_LABEL, m_goalLabel);
  DDX_Control(pDX, IDC_GENERAL_GOAL, m_goal);
}

void CPnlItemGeneral::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CPnlItemGeneral::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  // Without a bold font the two headings keep the dialog's font.
  if (m_boldFont.GetSafeHandle() != nullptr) {
    dialog_layout::SetControlFont(m_importanceLabel, m_boldFont);
    dialog_layout::SetControlFont(m_urgencyLabel, m_boldFont);
  }
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  // With no database configuration the hint is shown, as for any sort type other than 1. The
  // choice is made here once, for the life of the window.
  const BOOL computed = config != nullptr && config->GetSortType() == 1;
  m_urgency.ShowWindow(computed ? SW_SHOW : SW_HIDE);
  m_urgencyWord.ShowWindow(computed ? SW_SHOW : SW_HIDE);
  m_urgencyHint.ShowWindow(computed ? SW_HIDE : SW_SHOW);
  for (CMySliderCtrl* slider : {&m_importance, &m_urgency}) {
    slider->SetRange(0, kPrioritySliderMax);
    slider->SetTicFreq(kPriorityTickStep);
  }
  // Has to precede UpdateScrollRange, since LayOutChildren returns at once while this is FALSE.
  m_bInitialized = TRUE;
  UpdateScrollRange();
  m_bReady = TRUE;
  return TRUE;
}

void CPnlItemGeneral::SetItem(CTodoItem* task) {
  m_pItem = task;
  // Cleared before the early return, so that a null task also leaves the page unmodified.
  m_bModified = FALSE;
  if (task == nullptr || m_hWnd == nullptr) return;
  // OnFolder puts this value back when the folder box is unticked, so it must be the state before
  // any edit on this page.
  m_bCompleteAtLoad = task->GetIsComplete();
  m_importance.SetRange(0, kPrioritySliderMax);
  m_importance.SetTicFreq(kPriorityTickStep);
  // A stored 250 shows at 100, but the task keeps 250 until the slider reports a move.
  m_importance.SetPos(SliderPosition(task->GetImportance()));
  // The index is stored before ShowWord invalidates the control, because OnCtlColor picks the
  // colour from it at the repaint.
  ShowWord(m_importanceWord, m_nImportanceWord = GetImportanceWordIndex(m_importance.GetPos()));
  m_urgency.SetRange(0, kPrioritySliderMax);
  m_urgency.SetTicFreq(kPriorityTickStep);
  m_urgency.SetPos(SliderPosition(task->GetUrgency()));
  ShowWord(m_urgencyWord, m_nUrgencyWord = GetImportanceWordIndex(m_urgency.GetPos()));
  m_folder.SetCheck(task->GetHideInToDoThisTask() ? BST_CHECKED : BST_UNCHECKED);
  m_hideBranch.SetCheck(task->GetHideInToDo(FALSE) ? BST_CHECKED : BST_UNCHECKED);
  m_inOrder.SetCheck(task->GetCompleteInOrder() ? BST_CHECKED : BST_UNCHECKED);
  const LONG goal = task->GetGoalFor();
  // The row number is the stored goal value, so the order of the list's rows matters; a value
  // outside 1..3 selects row 0.
  m_goal.SetCurSel(goal >= 1 && goal <= 3 ? goal : 0);
}

void CPnlItemGeneral::ShowWord(CMyStatic& word, int wordIndex) {
  word.SetWindowText(m_words[wordIndex]);
  word.Invalidate();
}

int CPnlItemGeneral::SliderValue(UINT nSBCode, UINT nPos, const CMySliderCtrl& slider) {
  // Only these two codes carry the position in nPos; after keys, page clicks or the end of a drag
  // it comes from the slider.
  if (nSBCode == TB_THUMBTRACK || nSBCode == TB_THUMBPOSITION) return static_cast<int>(nPos);
  return slider.GetPos();
}

void CPnlItemGeneral::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Null for the page's own scroll bar, which then matches neither slider and is left to the base
  // class.
  const HWND from = reinterpret_cast<CWnd*>(pScrollBar) ? reinterpret_cast<CWnd*>(pScrollBar)->GetSafeHwnd() : nullptr;
  if (m_pItem != nullptr && from == m_importance.GetSafeHwnd()) {
    const int value = SliderValue(nSBCode, nPos, m_importance);
    // A drag ends with further messages for the same position; they find the value already stored
    // and change nothing.
    if (value != m_pItem->GetImportance()) {
      m_pItem->SetImportance(value);
      m_bModified = TRUE;
    }
    ShowWord(m_importanceWord, m_nImportanceWord = GetImportanceWordIndex(value));
  } else if (m_pItem != nullptr && from == m_urgency.GetSafeHwnd()) {
    const int value = SliderValue(nSBCode, nPos, m_urgency);
    if (value != m_pItem->GetUrgency()) {
      m_pItem->SetUrgency(value);
      m_bModified = TRUE;
    }
    ShowWord(m_urgencyWord, m_nUrgencyWord = GetImportanceWordIndex(value));
  }
  CScrollDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CPnlItemGeneral::OnInOrder() {
  if (m_pItem == nullptr) return;
  const BOOL checked = m_inOrder.GetCheck() == BST_CHECKED;
  if (checked == m_pItem->GetCompleteInOrder()) return;
  m_pItem->SetCompleteInOrder(checked);
  m_bModified = TRUE;
}

void CPnlItemGeneral::OnGoalChange() {
  if (m_pItem == nullptr) return;
  const int selected = m_goal.GetCurSel();
  // A list without a selection returns -1, which is stored as 0, no goal period.
  const LONG goal = selected < 0 ? 0 : selected;
  if (goal == m_pItem->GetGoalFor()) return;
  m_pItem->SetGoalFor(goal);
  m_bModified = TRUE;
  // Kept apart from m_bModified because SetItem clears that flag for the next task but leaves this
  // one.
  m_bGoalChanged = TRUE;
}

void CPnlItemGeneral::OnFolder() {
  if (m_pItem == nullptr) return;
  const BOOL checked = m_folder.GetCheck() == BST_CHECKED;
  // Returning here also leaves the completion flag alone. Past this line a task loaded as
  // completed goes to uncompleted on a tick and back to completed on an untick.
  if (checked == m_pItem->GetHideInToDoThisTask()) return;
  m_pItem->SetHideInToDoThisTask(checked);
  // A folder is never done; untick it and the task is as it was loaded.
  m_pItem->SetIsComplete(checked ? FALSE : m_bCompleteAtLoad);
  m_bModified = TRUE;
}

void CPnlItemGeneral::OnHideBranch() {
  if (m_pItem == nullptr) return;
  const BOOL checked = m_hideBranch.GetCheck() == BST_CHECKED;
  // Compares through the same GetHideInToDo(FALSE) call that SetItem used to fill the box.
  if (checked == m_pItem->GetHideInToDo(FALSE)) return;
  m_pItem->SetHideInToDo(checked);
  m_bModified = TRUE;
}

HBRUSH CPnlItemGeneral::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CBrush& page = GetAppContext().GetBackgroundBrush();
  if (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_BTN) return page;
  // Other kinds of control, such as the goal list's, get the base class's colours.
  if (nCtlColor != CTLCOLOR_STATIC) return CScrollDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  const HWND control = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
  if (control == m_urgencyHint.GetSafeHwnd()) {
    pDC->SetTextColor(kHintColor);
  } else if (control == m_importanceWord.GetSafeHwnd()) {
    pDC->SetTextColor(GetValueWordColor(m_nImportanceWord));
  } else if (control == m_urgencyWord.GetSafeHwnd()) {
    pDC->SetTextColor(GetValueWordColor(m_nUrgencyWord));
  }
  // Lets the page brush show behind the text instead of a box in the device context's background
  // colour.
  pDC->SetBkMode(TRANSPARENT);
  return page;
}

void CPnlItemGeneral::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  const int width = cx - 10;
  for (int id : {IDC_GENERAL_IMPORTANCE_LABEL, IDC_GENERAL_IMPORTANCE, IDC_GENERAL_IMPORTANCE_WORD,
                 IDC_GENERAL_URGENCY_LABEL, IDC_GENERAL_URGENCY, IDC_GENERAL_URGENCY_WORD, IDC_GENERAL_URGENCY_HINT,
                 IDC_GENERAL_VISIBILITY_LABEL, IDC_GENERAL_FOLDER, IDC_GENERAL_HIDE_BRANCH, IDC_GENERAL_IN_ORDER})
    dialog_layout::StretchRow(*this, id, 5, width);
  // The goal list right of its label, to the row's end, dropping 100 pixels.
  RECT label = dialog_layout::ChildRect(*this, IDC_GENERAL_GOAL_LABEL);
  // Moves the label to the margin at its own width; the goal list's left edge is then worked out
  // from that width.
  dialog_layout::StretchRow(*this, IDC_GENERAL_GOAL_LABEL, 5, label.right - label.left);
  RECT goal = dialog_layout::ChildRect(*this, IDC_GENERAL_GOAL);
  const int goalLeft = 5 + (label.right - label.left) + 4;
  // The height given to a drop-down list covers its opened part, so it is not taken from the goal
  // rectangle. With cx 240 and a label 60 wide the list starts at 69 and is 166 wide.
  m_goal.SetWindowPos(nullptr, goalLeft, goal.top, cx - 5 - goalLeft, dialog_layout::DropHeight(),
                      SWP_NOZORDER | SWP_NOACTIVATE);
}
