/*
 * Lets the user enter an age either as duration text or as a calendar date and keeps the two
 * controls in step. The duration field is the master: a picked date is turned into duration text
 * at once, and OnOK reads only that text. In the other direction, typing or leaving the duration
 * field moves the date picker. The two radio buttons decide only which control is enabled, and
 * both conversions measure from the current moment.
 */
#include "ui/dialogs/DlgCustomDateTime.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DialogLayout.h"

namespace {

constexpr COLORREF kGreyTextColor = 0x40000000 | COLOR_GRAYTEXT;
// Longer than the 64 characters a user can type, because the edit control's limit does not apply
// to text set by the program. The buffer adds one for the terminator.
constexpr int kReadLimit = 127;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCustomDateTime, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgCustomDateTime::OnCancelChanges)
  ON_NOTIFY(DTN_CLOSEUP, IDC_CUSTOM_DATE_PICKER, &CDlgCustomDateTime::OnDateCloseUp)
  ON_NOTIFY(NM_KILLFOCUS, IDC_CUSTOM_DATE_PICKER, &CDlgCustomDateTime::OnDateCloseUp)
  ON_EN_KILLFOCUS(IDC_CUSTOM_DURATION, &CDlgCustomDateTime::OnDurationKillFocus)
  ON_EN_CHANGE(IDC_CUSTOM_DURATION, &CDlgCustomDateTime::OnDurationChange)
  ON_BN_CLICKED(IDC_CUSTOM_DATE, &CDlgCustomDateTime::OnDateClicked)
  ON_BN_CLICKED(IDC_CUSTOM_AGE, &CDlgCustomDateTime::OnAgeClicked)
END_MESSAGE_MAP()

CDlgCustomDateTime::CDlgCustomDateTime(CWnd* pParent) : CMyDialog(IDD_CUSTOM_DATE_TIME, pParent) {}

CDlgCustomDateTime::~CDlgCustomDateTime() = default;

CString CDlgCustomDateTime::AgeText(double days) { return FormatDuration(days, TRUE, TRUE, FALSE, FALSE, 1); }

void CDlgCustomDateTime::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CUSTOM_EXAMPLE, m_example);
  DDX_Control(pDX, IDC_CUSTOM_DURATION, m_duration);
  DDX_Control(pDX, IDC_CUSTOM_DATE_PICKER, m_date);
  DDX_Control(pDX, IDC_CUSTOM_AGE, m_age);
  DDX_Control(pDX, IDC_CUSTOM_DATE, m_byDate);
}

BOOL CDlgCustomDateTime::OnInitDialog() {
  CMyDialog::OnInitDialog();
  dialog_layout::FillScreen(*this);
  // Age is the starting mode, so EnableForMode at the end of this method leaves the date picker
  // disabled.
  m_age.SetCheck(BST_CHECKED);
  m_duration.SetLimitText(kMaxDurationLength);
  CDatabaseConfig* config = GetAppContext().GetDatabaseConfig();
  const double interval = config != nullptr ? config->GetHideCompletedInterval() : 0.0;
  m_duration.SetWindowText(AgeText(interval));
  // One reading of the clock serves the range and the date, so the start value cannot fall beyond
  // the upper limit. An interval of 1.5 shows the moment 36 hours ago; 0 shows now, with an empty
  // duration field.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const COleDateTime earliest(static_cast<DATE>(now) - kMaxRangeDays);
  m_date.SetRange(&earliest, &now);
  m_date.SetTime(COleDateTime(static_cast<DATE>(now) - interval));
  m_commandBar.Create(this);
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  SHSipPreference(m_hWnd, SIP_UP);
  SipShowIM(SIPF_OFF);
  if (!GetAppContext().GetSettings().m_bDisableSIP) SipShowIM(SIPF_ON);
  EnableForMode();
  return TRUE;
}

// Text that does not parse as a duration counts as 0 days, so the date picker shows now and OK
// stores 0.
double CDlgCustomDateTime::ReadDuration() const {
  TCHAR text[kReadLimit + 1] = {};
  m_duration.GetWindowText(text, kReadLimit + 1);
  const COleDateTimeSpan span = ParseDuration(text);
  return span.GetStatus() == COleDateTimeSpan::valid ? span.GetTotalDays() : 0.0;
}

void CDlgCustomDateTime::EnableForMode() {
  if (m_byDate.GetSafeHwnd() == nullptr) return;
  const BOOL byAge = m_age.GetCheck() == BST_CHECKED;
  m_duration.EnableWindow(byAge);
  m_date.EnableWindow(!byAge);
}

// The two choices sit in different groups of the template (the example
// label between them starts one), so each tap sets both.
void CDlgCustomDateTime::OnAgeClicked() {
  m_age.SetCheck(BST_CHECKED);
  m_byDate.SetCheck(BST_UNCHECKED);
  EnableForMode();
  m_duration.SetFocus();
}

void CDlgCustomDateTime::OnDateClicked() {
  m_byDate.SetCheck(BST_CHECKED);
  m_age.SetCheck(BST_UNCHECKED);
  EnableForMode();
  m_date.SetFocus();
}

// For example, "1d12h" is 1.5 days, so the picker moves to 36 hours before the current time.
void CDlgCustomDateTime::DurationToDate() {
  m_date.SetTime(COleDateTime(static_cast<DATE>(COleDateTime::GetCurrentTime()) - ReadDuration()));
}

void CDlgCustomDateTime::OnDurationKillFocus() { DurationToDate(); }

void CDlgCustomDateTime::OnDurationChange() {
  // Setting the text from code raises the change notification too. The focus test lets only typing
  // through; otherwise a picked date would be written as text and then come back, rounded by that
  // text, into the picker.
  if (::GetFocus() == m_duration.GetSafeHwnd()) DurationToDate();
}

void CDlgCustomDateTime::OnDateCloseUp(NMHDR*, LRESULT* pResult) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  COleDateTime picked;
  // An unreadable or future date is replaced by now, so the age is never negative.
  if (!m_date.GetTime(picked) || picked > now) {
    picked = now;
    m_date.SetTime(now);
  }
  CString text = AgeText(static_cast<DATE>(now) - static_cast<DATE>(picked));
  // AgeText gives an empty string for a zero age; "0" is written instead so that the field shows a
  // value.
  m_duration.SetWindowText(text.IsEmpty() ? CString(u"0") : text);
  *pResult = 0;
}

void CDlgCustomDateTime::OnOK() {
  // Correct in date mode too, since OnDateCloseUp has already turned the date into duration text
  // when the picker closed or lost the focus.
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetHideCompletedInterval(ReadDuration());
  EndDialog(IDOK);
}

void CDlgCustomDateTime::OnCancelChanges() { EndDialog(IDCANCEL); }

HBRUSH CDlgCustomDateTime::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // Set after the base class call, so that a text colour chosen there does not replace the grey
  // one.
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_example.GetSafeHwnd()) pDC->SetTextColor(kGreyTextColor);
  return brush;
}

void CDlgCustomDateTime::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // The controls are attached in DoDataExchange, and a size message may come before that.
  if (m_example.GetSafeHwnd() == nullptr) return;
  m_commandBar.Place();
  for (int id : {IDC_CUSTOM_DATE_PICKER, IDC_CUSTOM_DURATION}) {
    RECT rc = dialog_layout::ChildRect(*this, id);
    // The left edge stays and the width ends 5 pixels short of the window: with cx 240 and left 80
    // it is 155.
    dialog_layout::StretchRow(*this, id, rc.left, cx - rc.left - 5);
  }
}
