/*
 * Moves four settings of a recurrence pattern into three controls and back. Two of the settings
 * share the first combo box, so its index stands for a pair of flags. Edits stay in the controls
 * until SaveToPattern copies them out, whereas the Default button writes to the pattern at once
 * and then reloads the controls from it. Loading and saving do nothing without a pattern or before
 * the page has a window.
 */
#include "ui/dialogs/RecPropPageAdvanced.h"

#include "model/RecurrencePattern.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "resources/include/recurrence_dialogs.rh"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"

namespace {

// Entries of "Uncheck children task on recurrence:".
constexpr int kUncheckNo = 0;
constexpr int kUncheckYes = 1;
constexpr int kUncheckIfAllChecked = 2;

}  // namespace

IMPLEMENT_DYNCREATE(CRecPropPageAdvanced, CPropertyPage)

BEGIN_MESSAGE_MAP(CRecPropPageAdvanced, CPropertyPage)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_ADVANCED_DEFAULT, &CRecPropPageAdvanced::OnDefault)
END_MESSAGE_MAP()

CRecPropPageAdvanced::CRecPropPageAdvanced() : CRecPropPageAdvanced(nullptr) {}

CRecPropPageAdvanced::CRecPropPageAdvanced(CRecurrencePattern* pattern)
    : CPropertyPage(IDD_REC_PAGE_ADVANCED), m_pPattern(pattern) {}

CRecPropPageAdvanced::~CRecPropPageAdvanced() = default;

void CRecPropPageAdvanced::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ADVANCED_HEADING, m_heading);
  DDX_Control(pDX, IDC_ADVANCED_UNCHECK, m_uncheck);
  DDX_Control(pDX, IDC_ADVANCED_AUTO, m_auto);
  DDX_Control(pDX, IDC_ADVANCED_NO_COPY, m_noCopy);
}

BOOL CRecPropPageAdvanced::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (m_pBoldFont != nullptr) dialog_layout::SetControlFont(m_heading, *m_pBoldFont);
  m_uncheck.SetNumeric(FALSE);
  m_auto.SetNumeric(FALSE);
  // From here on OnSize may lay out the controls; sizes that arrive earlier reach the base class
  // only.
  m_bInitialized = TRUE;
  SetModified(FALSE);
  return TRUE;
}

void CRecPropPageAdvanced::LoadFromPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  int uncheck = kUncheckNo;
  // Yes is tested first, so a pattern with both flags set shows as Yes, and the next save then
  // clears the second flag.
  if (m_pPattern->GetUncompleteSubtasks()) uncheck = kUncheckYes;
  else if (m_pPattern->GetUncompleteSubtasksIfChecked()) uncheck = kUncheckIfAllChecked;
  m_uncheck.SetCurSel(uncheck);
  const int recur = m_pPattern->GetRecurWhenSubtaskCompleted();
  // The enum value doubles as the list index, so the entries must keep the order of the RecurWSC
  // values. A value other than the two subtask modes shows as disabled.
  m_auto.SetCurSel(recur == RecurWSCAnySubtask || recur == RecurWSCAllSubtasks ? recur : RecurWSCDisabled);
  m_noCopy.SetCheck(m_pPattern->GetDoNotCreateCompletedCopy() ? BST_CHECKED : BST_UNCHECKED);
}

void CRecPropPageAdvanced::SaveToPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  const int uncheck = m_uncheck.GetCurSel();
  // Both flags are written each time, so at most one ends up set: entry 2 gives FALSE and TRUE,
  // entry 0 or no selection gives FALSE twice.
  m_pPattern->SetUncompleteSubtasks(uncheck == kUncheckYes);
  m_pPattern->SetUncompleteSubtasksIfChecked(uncheck == kUncheckIfAllChecked);
  const int recur = m_auto.GetCurSel();
  m_pPattern->SetRecurWhenSubtaskCompleted(recur == RecurWSCAnySubtask || recur == RecurWSCAllSubtasks ? recur
                                                                                                       : RecurWSCDisabled);
  m_pPattern->SetDoNotCreateCompletedCopy(m_noCopy.GetCheck() == BST_CHECKED);
}

void CRecPropPageAdvanced::OnDefault() {
  if (m_pPattern == nullptr) return;
  // These values must match what the controls can show, since LoadFromPattern redraws them from
  // the pattern.
  m_pPattern->SetUncompleteSubtasks(FALSE);
  m_pPattern->SetUncompleteSubtasksIfChecked(FALSE);
  m_pPattern->SetRecurWhenSubtaskCompleted(RecurWSCDisabled);
  m_pPattern->SetDoNotCreateCompletedCopy(FALSE);
  LoadFromPattern();
}

void CRecPropPageAdvanced::OnSize(UINT nType, int cx, int cy) {
  CPropertyPage::OnSize(nType, cx, cy);
  if (!m_bInitialized) return;
  for (int id : {IDC_ADVANCED_HEADING, IDC_ADVANCED_UNCHECK_LABEL, IDC_ADVANCED_UNCHECK, IDC_ADVANCED_AUTO_LABEL,
                 IDC_ADVANCED_AUTO, IDC_ADVANCED_NO_COPY})
    dialog_layout::StretchRow(*this, id, 5, cx - 10);
  dialog_layout::MoveToX(*this, IDC_ADVANCED_DEFAULT, 5);
}

HBRUSH CRecPropPageAdvanced::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
