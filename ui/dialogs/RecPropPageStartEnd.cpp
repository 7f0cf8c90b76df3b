/*
 * Keeps a start date, a due date and the lead time between them consistent while the user edits
 * any of the three, and works out the last date of a counted recurrence. Each edit runs a rule
 * that moves the other date if the two would cross, then ApplyDates copies both into the task and
 * refreshes the lead text. Lead and count edits are handled through messages the page posts to
 * itself. RecalcEndDate has the wizard collect the pattern first, which in turn relies on
 * SaveToPattern here.
 */
#include "ui/dialogs/RecPropPageStartEnd.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "model/TodoItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "resources/include/recurrence_dialogs.rh"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"
#include "ui/dialogs/RecurrenceWizard.h"

#include <cmath>

namespace {

// Drops the time of day: a DATE of 45000.75 (six in the evening) becomes 45000.0.
DATE Today() { return std::floor(COleDateTime::GetCurrentTime().m_dt); }

}  // namespace

IMPLEMENT_DYNCREATE(CRecPropPageStartEnd, CPropertyPage)

BEGIN_MESSAGE_MAP(CRecPropPageStartEnd, CPropertyPage)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_STARTEND_DUE, &CRecPropPageStartEnd::OnDueChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_STARTEND_DUE_TIME, &CRecPropPageStartEnd::OnDueChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_STARTEND_START, &CRecPropPageStartEnd::OnStartChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_STARTEND_START_TIME, &CRecPropPageStartEnd::OnStartChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_STARTEND_END_DATE, &CRecPropPageStartEnd::OnEndDateChanged)
  ON_BN_CLICKED(IDC_STARTEND_USE_TIME, &CRecPropPageStartEnd::OnUseTime)
  ON_CBN_EDITCHANGE(IDC_STARTEND_LEAD, &CRecPropPageStartEnd::OnLeadChanged)
  ON_CBN_SELCHANGE(IDC_STARTEND_LEAD, &CRecPropPageStartEnd::OnLeadChanged)
  ON_CBN_KILLFOCUS(IDC_STARTEND_LEAD, &CRecPropPageStartEnd::OnLeadKillFocus)
  ON_CBN_EDITCHANGE(IDC_STARTEND_COUNT, &CRecPropPageStartEnd::OnCountChanged)
  ON_CBN_SELCHANGE(IDC_STARTEND_COUNT, &CRecPropPageStartEnd::OnCountChanged)
  ON_MESSAGE(WM_APPLY_LEAD_TIME, &CRecPropPageStartEnd::OnApplyLeadTime)
  ON_MESSAGE(WM_RECALC_END_DATE, &CRecPropPageStartEnd::OnRecalcEndDate)
END_MESSAGE_MAP()

CRecPropPageStartEnd::CRecPropPageStartEnd() : CRecPropPageStartEnd(nullptr, nullptr) {}

CRecPropPageStartEnd::CRecPropPageStartEnd(CRecurrencePattern* pattern, CTodoItem* item)
    : CPropertyPage(IDD_REC_PAGE_START_END), m_pPattern(pattern), m_pItem(item) {}

CRecPropPageStartEnd::~CRecPropPageStartEnd() = default;

void CRecPropPageStartEnd::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STARTEND_NEXT_HEADING, m_nextHeading);
  DDX_Control(pDX, IDC_STARTEND_PATTERN_HEADING, m_patternHeading);
  DDX_Control(pDX, IDC_STARTEND_START, m_start);
  DDX_Control(pDX, IDC_STARTEND_START_TIME, m_startTime);
  DDX_Control(pDX, IDC_STARTEND_DUE, m_due);
  DDX_Control(pDX, IDC_STARTEND_DUE_TIME, m_dueTime);
  DDX_Control(pDX, IDC_STARTEND_USE_TIME, m_useTime);
  DDX_Control(pDX, IDC_STARTEND_LEAD, m_lead);
  DDX_Control(pDX, IDC_STARTEND_END_DATE, m_endDate);
  DDX_Control(pDX, IDC_STARTEND_COUNT, m_count);
}

BOOL CRecPropPageStartEnd::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (m_pBoldFont != nullptr) {
    dialog_layout::SetControlFont(m_nextHeading, *m_pBoldFont);
    dialog_layout::SetControlFont(m_patternHeading, *m_pBoldFont);
  }
  // A default for the case below where the task has a due date but no start, in which the start
  // picker is not written again.
  m_start.SetTime(COleDateTime(Today()));
  const CString timeFormat = GetTimeFormatNoSeconds();
  if (!timeFormat.IsEmpty()) {
    m_startTime.SetFormat(timeFormat);
    m_dueTime.SetFormat(timeFormat);
  }
  m_lead.SetNumeric(FALSE);
  m_count.LimitText(kMaxCountLength);
  if (m_pItem == nullptr || m_pItem->IsDueDateTimeEmpty()) {
    m_useTime.SetCheck(BST_UNCHECKED);
    date_pickers::Write(Today(), m_start, m_startTime, TRUE);
    date_pickers::Write(Today(), m_due, m_dueTime, TRUE);
    m_lead.SetWindowText(u"0");
    m_bLeadTextStale = TRUE;
  } else {
    const DATE due = m_pItem->GetDueDateTime(FALSE).m_dt;
    const DATE start = m_pItem->GetStartDateTime(FALSE).m_dt;
    // One date with a time of day is enough to tick the option, since it governs both time
    // pickers.
    const BOOL withTime = (due > 0.0 && HasTimePart(due)) || (start > 0.0 && HasTimePart(start));
    m_useTime.SetCheck(withTime ? BST_CHECKED : BST_UNCHECKED);
    if (start > 0.0) date_pickers::Write(start, m_start, m_startTime, TRUE);
    date_pickers::Write(due, m_due, m_dueTime, TRUE);
    m_lead.SetWindowText(date_pickers::LeadTimeText(due - start));
  }
  // Reads the pickers back, so if they differ from the task's dates the task takes the shown dates
  // already at this point.
  ApplyDates();
  EnableTimePickers();
  // Set before the call of OnSize below, which would otherwise return without laying out the rows.
  m_bInitialized = TRUE;
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  SetModified(FALSE);
  return TRUE;
}

BOOL CRecPropPageStartEnd::UseTime() const { return m_useTime.GetCheck() == BST_CHECKED; }
DATE CRecPropPageStartEnd::ReadDue() const { return date_pickers::Read(m_due, m_dueTime, UseTime()); }
DATE CRecPropPageStartEnd::ReadStart() const { return date_pickers::Read(m_start, m_startTime, UseTime()); }

void CRecPropPageStartEnd::EnableTimePickers() {
  m_startTime.EnableWindow(UseTime());
  m_dueTime.EnableWindow(UseTime());
}

// Copies the shown dates into the task and brings the lead text up to date; the edit rules end
// here. Both dates are written even if one differs, and an unchanged pair leaves the task and the
// changed flag alone.
void CRecPropPageStartEnd::ApplyDates() {
  const DATE due = ReadDue();
  const DATE start = ReadStart();
  if (m_pItem != nullptr && (due != m_pItem->GetDueDateTime(FALSE).m_dt || start != m_pItem->GetStartDateTime(FALSE).m_dt)) {
    m_pItem->SetDueDateTime(COleDateTime(due));
    m_pItem->SetStartDateTime(COleDateTime(start));
    GetAppContext().SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
    m_bTaskDatesChanged = TRUE;
  }
  // While a typed lead time is being applied its text stays as typed; rewriting it would replace
  // the user's input in the middle of an edit.
  if (!m_bApplyingLeadTime) {
    m_lead.SetWindowText(date_pickers::LeadTimeText(due - start));
    m_bLeadTextStale = FALSE;
  }
}

void CRecPropPageStartEnd::DueChangeRule() {
  const DATE due = ReadDue();
  // The due date wins: with the start on 12 May, choosing 10 May as due moves the start to 10 May
  // as well. An earlier start stays, and the lead time changes instead.
  if (ReadStart() > due) date_pickers::Write(due, m_start, m_startTime, UseTime());
  ApplyDates();
}

void CRecPropPageStartEnd::StartChangeRule() {
  const DATE start = ReadStart();
  // The mirror case: here the start wins and pushes an earlier due date forward to itself.
  if (ReadDue() < start) date_pickers::Write(start, m_due, m_dueTime, UseTime());
  ApplyDates();
  // The due date is the pattern's first occurrence, so moving it can move the last one too.
  // Posting lets the current notification finish first.
  PostMessage(WM_RECALC_END_DATE);
}

void CRecPropPageStartEnd::OnDueChanged(NMHDR*, LRESULT* result) {
  DueChangeRule();
  *result = 0;
}

void CRecPropPageStartEnd::OnStartChanged(NMHDR*, LRESULT* result) {
  StartChangeRule();
  *result = 0;
}

void CRecPropPageStartEnd::OnEndDateChanged(NMHDR*, LRESULT* result) {
  // Choosing a date implies that the recurrence ends by it, so the option follows without a
  // separate click.
  SelectEnd(IDC_STARTEND_END_BY);
  *result = 0;
}

void CRecPropPageStartEnd::OnUseTime() {
  if (!UseTime()) {
    // Both times go back to midnight, so no hidden time of day remains in the disabled pickers.
    date_pickers::SetTimeOfDay(m_startTime, 0.0);
    date_pickers::SetTimeOfDay(m_dueTime, 0.0);
  } else if (!m_bApplyingLeadTime) {
    // Both pickers get the same time, so the lead time stays what the two dates alone make it.
    const double now = date_pickers::TimePartOf(COleDateTime::GetCurrentTime().m_dt);
    date_pickers::SetTimeOfDay(m_startTime, now);
    date_pickers::SetTimeOfDay(m_dueTime, now);
  }
  EnableTimePickers();
  ApplyDates();
}

// Posted because a combo box sends its selection change before its edit field holds the new text;
// reading it here would give the old lead time.
void CRecPropPageStartEnd::OnLeadChanged() { PostMessage(WM_APPLY_LEAD_TIME); }

// Once the user leaves the field, its text is rewritten from the dates, in the standard form of
// LeadTimeText.
void CRecPropPageStartEnd::OnLeadKillFocus() { ApplyDates(); }

LRESULT CRecPropPageStartEnd::OnApplyLeadTime(WPARAM, LPARAM) {
  CString text;
  m_lead.GetWindowText(text);
  const COleDateTimeSpan span = ParseDuration(text);
  // Text that does not parse counts as no lead time, which puts the start on the due date.
  const double lead = span.GetStatus() == COleDateTimeSpan::valid ? span.GetTotalDays() : 0.0;
  m_bApplyingLeadTime = TRUE;
  // A lead of half a day cannot be shown by dates alone, so the times are switched on. SetCheck
  // sends no click, hence the pickers are enabled by hand.
  if (HasTimePart(lead) && !UseTime()) {
    m_useTime.SetCheck(BST_CHECKED);
    EnableTimePickers();
  }
  // The due date stays fixed and the start moves: due on 12 May with a lead of 2 days gives 10
  // May. The flag set above must cover ApplyDates, which reads it.
  date_pickers::Write(ReadDue() - lead, m_start, m_startTime, UseTime());
  ApplyDates();
  m_bApplyingLeadTime = FALSE;
  m_bLeadTextStale = TRUE;
  return 0;
}

void CRecPropPageStartEnd::OnCountChanged() {
  // Touching the count selects the matching end option first, so that the posted recalculation
  // collects the pattern with it.
  SelectEnd(IDC_STARTEND_END_AFTER);
  PostMessage(WM_RECALC_END_DATE);
}

LRESULT CRecPropPageStartEnd::OnRecalcEndDate(WPARAM, LPARAM) {
  RecalcEndDate();
  return 0;
}

void CRecPropPageStartEnd::SelectEnd(int id) {
  rec_controls::CheckOption(*this, {IDC_STARTEND_NO_END, IDC_STARTEND_END_BY, IDC_STARTEND_END_AFTER}, id);
}

void CRecPropPageStartEnd::GetDueDate(DATE* date) const {
  // Before the page has a window there are no pickers to read, and the caller gets 0.0.
  if (date != nullptr) *date = m_hWnd != nullptr ? ReadDue() : 0.0;
}

void CRecPropPageStartEnd::SetDueDate(DATE date) {
  date_pickers::Write(date, m_due, m_dueTime, UseTime());
  // Takes the same path as an edit by the user, so the start date, the task and the lead text
  // follow.
  DueChangeRule();
}

void CRecPropPageStartEnd::LoadFromPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  const DATE storedStart = m_pItem != nullptr ? m_pItem->GetStartDateTime(FALSE).m_dt : 0.0;
  date_pickers::Write(storedStart > 0.0 ? storedStart : Today(), m_start, m_startTime, UseTime());
  StartChangeRule();
  // Read only after StartChangeRule, which may itself have written a new due date into the task.
  const DATE storedDue = m_pItem != nullptr ? m_pItem->GetDueDateTime(FALSE).m_dt : 0.0;
  date_pickers::Write(storedDue > 0.0 ? storedDue : Today(), m_due, m_dueTime, UseTime());
  DueChangeRule();

  const int occurrences = m_pPattern->GetOccurrences();
  // A negative number means that the pattern has no count; the field then offers 10 without
  // selecting the count option.
  rec_controls::ShowNumber(m_count, occurrences >= 0 ? occurrences : kDefaultCount);
  if (occurrences >= 0) SelectEnd(IDC_STARTEND_END_AFTER);
  // Tested after the count, so a pattern that has both an end date and a count shows as ending by
  // date.
  if (m_pPattern->GetPatternEndDate() != 0.0) {
    m_endDate.SetTime(COleDateTime(m_pPattern->GetPatternEndDate()));
    SelectEnd(IDC_STARTEND_END_BY);
  } else {
    m_endDate.SetTime(COleDateTime(Today()));
    if (occurrences < 0) SelectEnd(IDC_STARTEND_NO_END);
  }
}

void CRecPropPageStartEnd::SaveToPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  // The due date, not the start date, begins the pattern. With "no end" selected neither a count
  // nor an end date is written, so the pattern must have been reset before for old values to be
  // gone.
  m_pPattern->SetPatternStartDate(ReadDue());
  if (rec_controls::IsChecked(*this, IDC_STARTEND_END_AFTER)) {
    const int count = rec_controls::ReadNumber(m_count);
    // A count below 1 is stored as 10.
    m_pPattern->SetOccurrences(count < 1 ? kDefaultCount : count);
  } else if (rec_controls::IsChecked(*this, IDC_STARTEND_END_BY)) {
    COleDateTime end;
    if (m_endDate.GetTime(end) && end.GetStatus() == COleDateTime::valid) m_pPattern->SetPatternEndDate(end.m_dt);
  }
}

void CRecPropPageStartEnd::RecalcEndDate() {
  if (m_hWnd == nullptr) return;
  // An end date the user chose is left alone; in the other two cases the field shows a calculated
  // date.
  if (m_pWizard != nullptr && m_pPattern != nullptr && !rec_controls::IsChecked(*this, IDC_STARTEND_END_BY)) {
    // Must come before the pattern is read below, so that the calculation uses what the pages show
    // now.
    m_pWizard->CollectPattern();
    CString text;
    m_count.GetWindowText(text);
    int n = rec_controls::ReadNumber(m_count);
    if (text.GetLength() > 0 && text[0] == u'-') {
      // A minus sign at the front puts the default count back, both in the field and in the
      // calculation.
      n = kDefaultCount;
      rec_controls::ShowNumber(m_count, n);
    }
    // The first occurrence is itself counted, so 10 occurrences lie 9 steps after it; a count of 0
    // stays 0.
    if (n > 0) --n;
    const DATE first = m_pPattern->GetPatternStartDate();
    DATE end = 0.0;
    // A pattern without a rule leaves the end date as it was.
    if (SUCCEEDED(m_pPattern->TryGetNextOccurrence(first, first, FALSE, TRUE, n, &end)) && end > 100.0)
      m_endDate.SetTime(COleDateTime(std::floor(end)));
  }
  const BOOL regenerate = m_pWizard != nullptr && m_pWizard->IsRegenerate();
  // A regenerating pattern cannot end by a date here: the option falls back to "no end" before it
  // and its picker are disabled. This part runs even when no date was calculated.
  if (regenerate && rec_controls::IsChecked(*this, IDC_STARTEND_END_BY)) SelectEnd(IDC_STARTEND_NO_END);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_STARTEND_END_BY), !regenerate);
  m_endDate.EnableWindow(!regenerate);
}

BOOL CRecPropPageStartEnd::OnSetActive() {
  // Edits on other pages can change the last date, so it is worked out again each time the page is
  // shown.
  PostMessage(WM_RECALC_END_DATE);
  return CPropertyPage::OnSetActive();
}

void CRecPropPageStartEnd::OnSize(UINT nType, int cx, int cy) {
  CPropertyPage::OnSize(nType, cx, cy);
  if (!m_bInitialized) return;
  // Time pickers at the right edge, the date pickers and the lead time
  // filling the rows up to them, however narrow the screen.
  for (auto [date, time] : {std::pair{IDC_STARTEND_START, IDC_STARTEND_START_TIME},
                            std::pair{IDC_STARTEND_DUE, IDC_STARTEND_DUE_TIME}}) {
    const RECT timeRect = dialog_layout::ChildRect(*this, time);
    const RECT dateRect = dialog_layout::ChildRect(*this, date);
    // Measured from the right edge, keeping the picker's own width. With cx = 240 and a time
    // picker 70 wide it starts at 165, and a date picker at 60 becomes 102 wide, leaving a gap of
    // 3.
    const int timeLeft = cx - 5 - (timeRect.right - timeRect.left);
    dialog_layout::MoveToX(*this, time, timeLeft);
    dialog_layout::StretchRow(*this, date, dateRect.left, timeLeft - 3 - dateRect.left);
  }
  const RECT lead = dialog_layout::ChildRect(*this, IDC_STARTEND_LEAD);
  dialog_layout::StretchRow(*this, IDC_STARTEND_LEAD, lead.left, cx - 5 - lead.left);
}

HBRUSH CRecPropPageStartEnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
