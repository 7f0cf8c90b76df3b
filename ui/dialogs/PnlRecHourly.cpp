/*
 * Holds a duration as text in one combo box and moves it between that text and the pattern's delta
 * in days. LoadFromPattern formats the delta in the application's duration style; SaveToPattern
 * parses the text again through GetDelta. Both do nothing until there is a pattern and a window,
 * so the panel must be created first.
 */
#include "ui/dialogs/PnlRecHourly.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "platform/gui/MessageMap.h"
#include "resources/include/recurrence_dialogs.rh"
#include "ui/dialogs/RecurrenceControls.h"

BEGIN_MESSAGE_MAP(CPnlRecHourly, CMyDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPnlRecHourly::CPnlRecHourly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page)
    : CMyDialog(IDD_PNL_REC_HOURLY, page), m_pItem(item), m_pPattern(pattern) {}

CPnlRecHourly::~CPnlRecHourly() = default;

void CPnlRecHourly::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HOURLY_DELTA, m_delta);
}

BOOL CPnlRecHourly::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_delta.SetNumeric(FALSE);
  m_delta.LimitText(kMaxDurationLength);
  m_delta.SetWindowText(u"1 hour");
  return TRUE;
}

void CPnlRecHourly::LoadFromPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  m_delta.SetWindowText(FormatDuration(m_pPattern->GetHourlyDelta(), TRUE, TRUE, FALSE, FALSE,
                                       GetAppContext().GetDurationStyle()));
}

double CPnlRecHourly::GetDelta() const {
  CString text;
  m_delta.GetWindowText(text);
  const COleDateTimeSpan span = ParseDuration(text);
  // The span is turned into days, so "1 hour 30 min" gives 1.5 / 24 = 0.0625; text that does not
  // parse gives 0.0, and SaveToPattern stores that as the delta.
  return span.GetStatus() == COleDateTimeSpan::valid ? span.GetTotalDays() : 0.0;
}

void CPnlRecHourly::SaveToPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  m_pPattern->SetUseCompletionDate(TRUE);
  m_pPattern->SetHourlyDelta(GetDelta());
}

HBRUSH CPnlRecHourly::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
