/*
 * Edits a daily recurrence through three exclusive options: a fixed interval, weekdays, or an
 * interval counted from completion. LoadFromPattern() picks the option that fits the pattern, and
 * SaveToPattern() writes the chosen one back; until then changes live in the controls alone. Using
 * either number box selects the option it belongs to.
 */
#include "ui/dialogs/PnlRecDaily.h"

#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "platform/gui/MessageMap.h"
#include "resources/include/recurrence_dialogs.rh"
#include "ui/dialogs/RecurrenceControls.h"

// Both notifications are needed for each box: picking an entry sends CBN_SELCHANGE, typing a
// number sends CBN_EDITCHANGE.
BEGIN_MESSAGE_MAP(CPnlRecDaily, CMyDialog)
  ON_WM_CTLCOLOR()
  ON_CBN_SELCHANGE(IDC_DAILY_INTERVAL, &CPnlRecDaily::OnEveryChanged)
  ON_CBN_EDITCHANGE(IDC_DAILY_INTERVAL, &CPnlRecDaily::OnEveryChanged)
  ON_CBN_SELCHANGE(IDC_DAILY_REGEN_INTERVAL, &CPnlRecDaily::OnRegenerateChanged)
  ON_CBN_EDITCHANGE(IDC_DAILY_REGEN_INTERVAL, &CPnlRecDaily::OnRegenerateChanged)
END_MESSAGE_MAP()

CPnlRecDaily::CPnlRecDaily(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page)
    : CMyDialog(IDD_PNL_REC_DAILY, page), m_pItem(item), m_pPattern(pattern) {}

CPnlRecDaily::~CPnlRecDaily() = default;

void CPnlRecDaily::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DAILY_INTERVAL, m_every);
  DDX_Control(pDX, IDC_DAILY_REGEN_INTERVAL, m_regenerate);
}

BOOL CPnlRecDaily::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Three characters make 999 the largest interval that can be typed.
  m_every.LimitText(3);
  m_regenerate.LimitText(3);
  // Defaults that stand until LoadFromPattern() shows a pattern.
  m_every.SetCurSel(0);
  m_regenerate.SetCurSel(0);
  SelectOption(IDC_DAILY_EVERY);
  return TRUE;
}

void CPnlRecDaily::SelectOption(int id) {
  rec_controls::CheckOption(*this, {IDC_DAILY_EVERY, IDC_DAILY_WEEKDAY, IDC_DAILY_REGENERATE}, id);
}

void CPnlRecDaily::OnEveryChanged() { SelectOption(IDC_DAILY_EVERY); }

void CPnlRecDaily::OnRegenerateChanged() { SelectOption(IDC_DAILY_REGENERATE); }

// Completion-based patterns are tested first, whatever their day mask. The weekday option needs
// both the weekday mask and an interval of 1; what remains shows as a plain interval. Needs a
// pattern and a created window, else does nothing.
void CPnlRecDaily::LoadFromPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  if (m_pPattern->GetUseCompletionDate()) {
    SelectOption(IDC_DAILY_REGENERATE);
    rec_controls::ShowNumber(m_regenerate, m_pPattern->GetInterval());
  } else if (m_pPattern->GetDayOfWeekMask() == DAYMASK_WEEKDAYS && m_pPattern->GetInterval() == 1) {
    SelectOption(IDC_DAILY_WEEKDAY);
  } else {
    SelectOption(IDC_DAILY_EVERY);
    rec_controls::ShowNumber(m_every, m_pPattern->GetInterval());
  }
}

void CPnlRecDaily::SaveToPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  // Weekdays have no daily form here: they are stored as a weekly pattern with the weekday mask.
  // The other two options leave the recurrence type alone.
  if (rec_controls::IsChecked(*this, IDC_DAILY_WEEKDAY)) {
    m_pPattern->SetRecurrenceType(RecurrenceWeekly);
    m_pPattern->SetDayOfWeekMask(DAYMASK_WEEKDAYS);
    m_pPattern->SetUseCompletionDate(FALSE);
  } else if (IsRegenerate()) {
    m_pPattern->SetInterval(rec_controls::ReadNumber(m_regenerate));
    m_pPattern->SetUseCompletionDate(TRUE);
  } else {
    m_pPattern->SetInterval(rec_controls::ReadNumber(m_every));
  }
}

BOOL CPnlRecDaily::IsRegenerate() const { return rec_controls::IsChecked(*this, IDC_DAILY_REGENERATE); }

// Reads the controls and not the pattern, so it gives the current choice before it is saved.
// Weekdays have no number box and count as 1.
int CPnlRecDaily::GetInterval() const {
  if (rec_controls::IsChecked(*this, IDC_DAILY_WEEKDAY)) return 1;
  return rec_controls::ReadNumber(IsRegenerate() ? m_regenerate : m_every);
}

HBRUSH CPnlRecDaily::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // A null brush means the page has no colours of its own for this control type, and the base
  // class decides.
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
