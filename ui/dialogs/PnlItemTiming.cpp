/*
 * Edits a task's due and start dates, lead time, recurrence and reminder, writing each change
 * straight into the task. SetItem loads the pickers; the handlers then adjust the pickers first
 * and let ApplyDates carry them into the task, which marks the panel modified. Several handlers
 * depend on that order, since they compare the new picker values with the dates and lead time the
 * task still holds. The reminder trails the dates through a remembered day offset:
 * MoveReminderWithDate uses it, then RememberReminderOffset renews it. UpdateControls brings the
 * enabled and visible state into line afterwards.
 */
#include "ui/dialogs/PnlItemTiming.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"
#include "resources/include/recurrence_dialogs.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DatePickerPair.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/DlgAlertOptions.h"
#include "ui/dialogs/DlgRecurrence.h"
#include "ui/dialogs/OccurrenceSkip.h"
#include "ui/pages/DisplayHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

using dialog_layout::kLinkColor;
constexpr COLORREF kDisabledLinkColor = 0x00808080;
using dialog_layout::kMargin;
constexpr int kLeadDropHeight = 150;
// DATE values count days, so a second is 1/86400 of one and a time of day is the fraction.
constexpr double kSecond = 1.0 / 86400.0;
// A new reminder repeats every 15 minutes, three times.
constexpr double kAutoAlertDelta = 900.0 * kSecond;
constexpr LONG kMaxAutoAlertCount = 3;
constexpr int kTimingLinkIds[] = {IDC_TIMING_TODAY, IDC_TIMING_NEXT_DAY, IDC_TIMING_NEXT_WEEK, IDC_TIMING_REMOVE,
                            IDC_TIMING_SKIP};

DATE Now() { return COleDateTime::GetCurrentTime().m_dt; }

// The -1 stored when a recurrence is removed falls outside this range, which is how IsRecurring
// tells a plain task.
BOOL IsRecurrenceType(LONG type) { return type >= 0 && type <= 7; }

// The date picker shows no date; the value it held stays greyed in it.
void ClearDate(CDateTimeCtrl& date) {
  COleDateTime none;
  none.SetStatus(COleDateTime::null);
  date.SetTime(none);
}

// The lock sign's width, by the screen.
int LockSignWidth() { return IsVGAScreen() ? 30 : 15; }

// The width at which the picker shows the widest value of its format whole.
int IdealWidth(const CDateTimeCtrl& picker) {
  SIZE ideal{};
  picker.GetIdealSize(&ideal);
  return ideal.cx;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPnlItemTiming, CScrollDialog)
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_WM_CANCELMODE()
  ON_BN_CLICKED(IDC_TIMING_INHERIT, &CPnlItemTiming::OnInheritParentDates)
  ON_BN_CLICKED(IDC_TIMING_USE_TIME, &CPnlItemTiming::OnUseTime)
  ON_BN_CLICKED(IDC_TIMING_LOCK_PERIOD, &CPnlItemTiming::OnLockPeriod)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIMING_DUE, &CPnlItemTiming::OnDueChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIMING_DUE_TIME, &CPnlItemTiming::OnDueChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIMING_START, &CPnlItemTiming::OnStartChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIMING_START_TIME, &CPnlItemTiming::OnStartChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIMING_REMINDER_DATE, &CPnlItemTiming::OnReminderChanged)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIMING_REMINDER_TIME, &CPnlItemTiming::OnReminderChanged)
  ON_STN_CLICKED(IDC_TIMING_TODAY, &CPnlItemTiming::OnToday)
  ON_STN_CLICKED(IDC_TIMING_NEXT_DAY, &CPnlItemTiming::OnNextDay)
  ON_STN_CLICKED(IDC_TIMING_NEXT_WEEK, &CPnlItemTiming::OnNextWeek)
  ON_CBN_EDITCHANGE(IDC_TIMING_LEAD, &CPnlItemTiming::OnLeadChanged)
  ON_CBN_SELCHANGE(IDC_TIMING_LEAD, &CPnlItemTiming::OnLeadChanged)
  ON_CBN_KILLFOCUS(IDC_TIMING_LEAD, &CPnlItemTiming::OnLeadKillFocus)
  ON_MESSAGE(WM_APPLY_LEAD_TIME, &CPnlItemTiming::OnApplyLeadTime)
  ON_BN_CLICKED(IDC_TIMING_RECURRENCE, &CPnlItemTiming::OnRecurrence)
  ON_STN_CLICKED(IDC_TIMING_SKIP, &CPnlItemTiming::OnSkipOccurrence)
  ON_STN_CLICKED(IDC_TIMING_REMOVE, &CPnlItemTiming::OnRemoveRecurrence)
  ON_BN_CLICKED(IDC_TIMING_REMINDER, &CPnlItemTiming::OnReminderCheck)
  ON_BN_CLICKED(IDC_TIMING_ALERT_OPTIONS, &CPnlItemTiming::OnAlertOptions)
END_MESSAGE_MAP()

CPnlItemTiming::CPnlItemTiming(CWnd* pParent) : CScrollDialog(IDD_PNL_ITEM_TIMING, pParent) {
  // Without a configuration the member keeps its default from the class.
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) m_bLockPeriod = config->GetLockInterval();
  m_strNone.LoadString(IDS_DATE_NONE);
  m_lead.SetNumeric(FALSE);
}

CPnlItemTiming::~CPnlItemTiming() = default;

void CPnlItemTiming::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TIMING_INHERIT, m_inherit);
  DDX_Control(pDX, IDC_TIMING_DUE_LABEL, m_dueLabel);
  DDX_Control(pDX, IDC_TIMING_DUE, m_due);
  DDX_Control(pDX, IDC_TIMING_DUE_TIME, m_dueTime);
  DDX_Control(pDX, IDC_TIMING_START_LABEL, m_startLabel);
  DDX_Control(pDX, IDC_TIMING_START, m_start);
  DDX_Control(pDX, IDC_TIMING_START_TIME, m_startTime);
  DDX_Control(pDX, IDC_TIMING_USE_TIME, m_useTime);
  DDX_Control(pDX, IDC_TIMING_LOCK_PERIOD, m_lockPeriodCheck);
  DDX_Control(pDX, IDC_TIMING_LOCK_SIGN, m_lockSign);
  DDX_Control(pDX, IDC_TIMING_LEAD_LABEL, m_leadLabel);
  DDX_Control(pDX, IDC_TIMING_LEAD, m_lead);
  DDX_Control(pDX, IDC_TIMING_TODAY, m_today);
  DDX_Control(pDX, IDC_TIMING_NEXT_DAY, m_nextDay);
  DDX_Control(pDX, IDC_TIMING_NEXT_WEEK, m_nextWeek);
  DDX_Control(pDX, IDC_TIMING_RECURRENCE, m_recurrence);
  DDX_Control(pDX, IDC_TIMING_DESCRIPTION, m_description);
  DDX_Control(pDX, IDC_TIMING_REMOVE, m_remove);
  DDX_Control(pDX, IDC_TIMING_SKIP, m_skip);
  DDX_Control(pDX, IDC_TIMING_REMINDER, m_reminder);
  DDX_Control(pDX, IDC_TIMING_REMINDER_DATE, m_reminderDate);
  DDX_Control(pDX, IDC_TIMING_REMINDER_TIME, m_reminderTime);
  DDX_Control(pDX, IDC_TIMING_ALERT_OPTIONS, m_alertOptions);
  DDX_Control(pDX, IDC_TIMING_COMPLETED_NOTE, m_completedNote);
}

void CPnlItemTiming::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  // The fonts are only prepared here; OnInitDialog gives them to the controls, and skips one whose
  // handle was not created.
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
  dialog_layout::CreateFontVariant(m_linkFont, pFont, FW_NORMAL, TRUE);
}

BOOL CPnlItemTiming::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  if (m_boldFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_inherit, m_boldFont);
  if (m_linkFont.GetSafeHandle() != nullptr) {
    for (CMyStatic* link : {&m_today, &m_nextDay, &m_nextWeek, &m_remove, &m_skip})
      dialog_layout::SetControlFont(*link, m_linkFont);
  }
  const CString timeFormat = GetTimeFormatNoSeconds();
  // An empty format string leaves the pickers with the format they have.
  if (!timeFormat.IsEmpty()) {
    for (CMyDateTimeCtrl* picker : {&m_dueTime, &m_startTime, &m_reminderTime}) picker->SetFormat(timeFormat);
  }
  m_lockPeriodCheck.SetCheck(m_bLockPeriod ? BST_CHECKED : BST_UNCHECKED);
  // Measured before the first LayOut, which resizes this field. The height from the dialog
  // template thus stays the lower limit, however short the text is.
  const RECT description = dialog_layout::ChildRect(*this, IDC_TIMING_DESCRIPTION);
  m_nDescriptionMinHeight = description.bottom - description.top;
  // Must be set before LayOut, since LayOutChildren returns at once while it is FALSE.
  m_bInitialized = TRUE;
  m_bReady = TRUE;
  LayOut();
  return TRUE;
}

// --- reading and writing the pickers ---------------------------------------------------

BOOL CPnlItemTiming::UseTime() const { return m_useTime.GetCheck() == BST_CHECKED; }
BOOL CPnlItemTiming::IsRecurring() const { return m_pItem != nullptr && IsRecurrenceType(m_pItem->GetRecType()); }
// Reads the pickers, not the task. The time picker counts just when the "use time" box is checked,
// so that box has to be right before the dates are read.
DATE CPnlItemTiming::ReadDue() const { return date_pickers::Read(m_due, m_dueTime, UseTime()); }
DATE CPnlItemTiming::ReadStart() const { return date_pickers::Read(m_start, m_startTime, UseTime()); }
// TRUE regardless of the "use time" box: a reminder has a time of day even when the dates have
// none.
DATE CPnlItemTiming::ReadReminder() const { return date_pickers::Read(m_reminderDate, m_reminderTime, TRUE); }

// A value of 0 or less means no date and puts the "none" text in the date picker. forceTime passes
// the time on even while the "use time" box is off, as when a task is being loaded.
void CPnlItemTiming::WritePair(DATE value, CMyDateTimeCtrl& date, CMyDateTimeCtrl& time, BOOL forceTime) {
  date_pickers::SetNoneText(date, value > 0.0 ? nullptr : m_strNone.GetString());
  date_pickers::Write(value, date, time, forceTime || UseTime());
}

// Comes from the task, so until ApplyDates has run it still gives the lead time from before the
// current edit.
double CPnlItemTiming::ItemLeadTime() const { return m_pItem != nullptr ? m_pItem->GetLeadTime() : 0.0; }

// While the flag is up OnLeadChanged posts nothing, so text the panel writes itself is not applied
// to the dates as if the user had typed it.
void CPnlItemTiming::SetLeadText(LPCTSTR text) {
  m_bSettingLeadText = TRUE;
  m_lead.SetWindowText(text);
  m_bSettingLeadText = FALSE;
}

// Fills the date pickers from source and returns the lead time text, or an empty string unless
// both dates are set. A null source gives status 0 and no dates. Callers treat the empty result
// differently: SetItem shows "0", OnInheritParentDates keeps the text ApplyDates left.
CString CPnlItemTiming::ShowInheritedDates(const CTodoItem* source, DWORD* status) {
  double due = 0.0, start = 0.0, lead = 0.0;
  const DWORD bits = source != nullptr ? source->GetDateStatus(&due, &start, &lead) : 0;
  if (status != nullptr) *status = bits;
  const std::pair<double, std::pair<CMyDateTimeCtrl*, CMyDateTimeCtrl*>> pairs[] = {{due, {&m_due, &m_dueTime}},
                                                                                      {start, {&m_start, &m_startTime}}};
  for (const auto& [value, pickers] : pairs) {
    if (value != 0.0) {
      date_pickers::SetNoneText(*pickers.first, nullptr);
      date_pickers::Write(value, *pickers.first, *pickers.second, TRUE);
      // Has to follow Write, which puts in the value that then stays visible in grey.
      ClearDate(*pickers.first);  // greyed: the date is not the task's own
    } else {
      WritePair(0.0, *pickers.first, *pickers.second, TRUE);
    }
  }
  return due > 100.0 && start > 100.0 ? date_pickers::LeadTimeText(lead) : CString();
}

void CPnlItemTiming::ShowDescription() {
  CRecurrencePattern pattern;
  pattern.LoadFromTodoItem(m_pItem);
  SetDescription(IsRecurring() ? pattern.GetDescription() : CString());
}

void CPnlItemTiming::SetDescription(const CString& text) {
  CString shown;
  m_description.GetWindowText(shown);
  // UpdateControls calls this with an empty text each time for a plain task; leaving early spares
  // a full layout when nothing changed.
  if (shown == text) return;
  m_description.SetWindowText(text);
  LayOut();  // the field takes the lines the text needs; the rows below follow
}

void CPnlItemTiming::ShowReminderRow() {
  const BOOL complete = m_pItem != nullptr && m_pItem->GetIsComplete();
  // A completed task trades the pickers for a note. Whether the visible pickers are enabled is
  // left to UpdateControls, which looks at the reminder box.
  m_reminder.EnableWindow(!complete);
  for (CWnd* control : std::initializer_list<CWnd*>{&m_reminderDate, &m_reminderTime, &m_alertOptions})
    control->ShowWindow(complete ? SW_HIDE : SW_SHOW);
  m_completedNote.ShowWindow(complete ? SW_SHOW : SW_HIDE);
}

// --- loading a task ----------------------------------------------------------------------

void CPnlItemTiming::SetItem(CTodoItem* item) {
  m_pItem = item;
  m_bModified = FALSE;
  // With no window yet the item is remembered, but neither the controls nor its reminder are
  // touched.
  if (item == nullptr || m_hWnd == nullptr) return;
  const BOOL inherit = item->IsUnscheduled();
  m_inherit.SetCheck(inherit ? BST_CHECKED : BST_UNCHECKED);
  date_pickers::SetNoneText(m_due, nullptr);
  date_pickers::SetNoneText(m_start, nullptr);
  CString lead;
  if (inherit) {
    DWORD status = 0;
    // An unscheduled task is asked for its own date status. OnInheritParentDates asks the parent
    // instead, because at that moment the task may still hold dates of its own.
    lead = ShowInheritedDates(item, &status);
    m_useTime.SetCheck((status & DATESTATUS_HAS_TIME) != 0 ? BST_CHECKED : BST_UNCHECKED);
  } else {
    const DATE due = item->GetDueDateTime(FALSE).m_dt;
    const DATE start = item->GetStartDateTime(FALSE).m_dt;
    // One date with a time is enough: due 45000.5 and start 44998.0 check the box.
    const BOOL withTime = (due > 0.0 && HasTimePart(due)) || (start > 0.0 && HasTimePart(start));
    m_useTime.SetCheck(withTime ? BST_CHECKED : BST_UNCHECKED);
    WritePair(due, m_due, m_dueTime, TRUE);
    WritePair(start, m_start, m_startTime, TRUE);
    // Both dates must be set for a lead time. Due 45003 and start 45000 give three days; with one
    // date missing the text falls back to "0".
    if (due > 100.0 && start > 100.0) lead = date_pickers::LeadTimeText(due - start);
  }
  SetLeadText(lead.IsEmpty() ? u"0" : lead.GetString());
  m_bLeadTextStale = FALSE;
  ShowDescription();

  CReminderItem* reminder = item->GetReminder();
  const BOOL complete = item->GetIsComplete();
  // An active reminder on a completed task shows as unchecked, though its stored state is left
  // alone.
  m_reminder.SetCheck(reminder != nullptr && reminder->GetReminderState() == REMINDER_STATE_ACTIVE && !complete
                          ? BST_CHECKED
                          : BST_UNCHECKED);
  ShowReminderRow();
  DATE when = 0.0;
  // The moment shown comes from the first source that has one: the reminder itself, then the
  // task's own due date, then today.
  if (reminder != nullptr) {
    when = reminder->GetReminderDateTime();
  } else if (!item->IsUnscheduled()) {
    when = item->GetDueDateTime(FALSE).m_dt;
  }
  // A task with only a start date (or none) is reminded today by default.
  if (when <= 0.0) when = std::floor(Now()) + GetDefaultReminderTime(std::floor(Now()));
  WritePair(when, m_reminderDate, m_reminderTime, TRUE);
  // A task without a reminder gets one, switched off, so that the handlers below have an object to
  // write to. The task owns it, hence the pointer is fetched again after the move.
  if (reminder == nullptr) {
    item->SetReminder(std::make_unique<CReminderItem>());
    reminder = item->GetReminder();
    reminder->SetTodoItemID(item->GetID());
    reminder->SetReminderDateTime(when);
    // The next alert is kept equal to the reminder date. The handlers that set one set the other
    // too; a change to just one would leave the alert at the old moment.
    reminder->SetNextAlertDateTime(when);
    reminder->SetLimitAutoAlertCount(TRUE);
    reminder->SetMaxAutoAlertCount(kMaxAutoAlertCount);
    reminder->SetAutoAlertDelta(kAutoAlertDelta);
    reminder->SetReminderState(REMINDER_STATE_OFF);
    reminder->SetAlertAction(1);
    reminder->LoadSystemAlertDefaults();
  }
  // Runs after the reminder pickers are written, because it measures the offset from what they
  // show.
  RememberReminderOffset();
  // Cleared a second time so that loading, including the reminder just added, does not count as an
  // edit.
  m_bModified = FALSE;
  UpdateControls();
}

// Gives a time of day as a fraction: the current time, plus ten minutes if the date is today. At
// 14:00 today's default is 14:10 and tomorrow's is 14:00. At 23:55 the sum would pass midnight, so
// it is cut to 23:59:59 and stays on the same day.
double CPnlItemTiming::GetDefaultReminderTime(DATE date) {
  const DATE now = Now();
  double time = GetTimePart(now);
  if (std::floor(date) == std::floor(now)) time += 600.0 * kSecond;
  return std::min(time, 1.0 - kSecond);  // late in the evening: the day's last minute
}

void CPnlItemTiming::FocusDueDate() { m_due.SetFocus(); }

// --- enabling ------------------------------------------------------------------------------

void CPnlItemTiming::UpdateControls() {
  if (m_hWnd == nullptr) return;
  const BOOL recurring = IsRecurring();
  // Clears a description left from a recurrence that is gone.
  if (!recurring) SetDescription(CString());
  const BOOL useTime = UseTime();
  // A time can be edited when times are in use, the task does not recur, and there is a date for
  // the time to belong to.
  m_dueTime.EnableWindow(useTime && !recurring && !date_pickers::IsEmpty(m_due));
  m_startTime.EnableWindow(useTime && !recurring && !date_pickers::IsEmpty(m_start));
  for (CWnd* control : std::initializer_list<CWnd*>{&m_due, &m_start, &m_useTime, &m_lead})
    control->EnableWindow(!recurring);
  // The two sets of links exclude each other: remove and skip for a recurring task, the quick
  // dates for a plain one.
  for (CWnd* link : std::initializer_list<CWnd*>{&m_remove, &m_skip}) link->ShowWindow(recurring ? SW_SHOW : SW_HIDE);
  for (CWnd* link : std::initializer_list<CWnd*>{&m_today, &m_nextDay, &m_nextWeek})
    link->ShowWindow(recurring ? SW_HIDE : SW_SHOW);
  // For a completed task ShowReminderRow has hidden these controls, so their enabled state is left
  // as it is.
  if (m_pItem == nullptr || !m_pItem->GetIsComplete()) {
    const BOOL on = m_reminder.GetCheck() == BST_CHECKED;
    for (CWnd* control : std::initializer_list<CWnd*>{&m_reminderDate, &m_reminderTime, &m_alertOptions})
      control->EnableWindow(on);
  }
}

// --- the dates ----------------------------------------------------------------------------

void CPnlItemTiming::ApplyDates() {
  if (m_pItem == nullptr) return;
  CAppContext& context = GetAppContext();
  // The inherit box wins over whatever the pickers hold: the task loses its dates and recurrence
  // and goes to schedule type 0. This happens only while something is left to clear, so a repeated
  // call does not mark the panel modified.
  if (m_inherit.GetCheck() == BST_CHECKED) {
    if (!m_pItem->IsUnscheduled() || !m_pItem->IsDueDateTimeNull() || !m_pItem->IsStartDateTimeNull() ||
        IsRecurring()) {
      m_pItem->SetDueDateTimeNull();
      m_pItem->SetStartDateTimeNull();
      m_pItem->SetRecType(-1);
      m_pItem->SetScheduleType(0);
      context.SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
      m_bModified = TRUE;
      if (!m_bApplyingLeadTime) SetLeadText(u"0");
    }
    return;
  }
  const DATE due = ReadDue();
  const DATE start = ReadStart();
  // In days: due 45003.5 and start 45001.0 give 2.5. With either date missing the lead time is 0.
  const double lead = due > 0.0 && start > 0.0 ? due - start : 0.0;
  // Both dates are stored when either one differs, and the modified flag follows a real
  // difference, so calling this without an edit leaves the flag alone.
  if (IsDateTimeDifferent(due, m_pItem->GetDueDateTime(FALSE).m_dt) ||
      IsDateTimeDifferent(start, m_pItem->GetStartDateTime(FALSE).m_dt)) {
    m_pItem->SetDueDateTime(COleDateTime(due));
    m_pItem->SetStartDateTime(COleDateTime(start));
    context.SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
    m_bModified = TRUE;
  }
  // While a typed lead time is being applied the text stays as typed; rewriting it would disturb
  // the user in the middle of a word.
  if (!m_bApplyingLeadTime) {
    SetLeadText(date_pickers::LeadTimeText(lead));
    m_bLeadTextStale = FALSE;
  }
}

void CPnlItemTiming::OnDueChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (m_pItem == nullptr) return;
  const DATE due = ReadDue();
  const DATE start = ReadStart();
  // Asked of the task because the picker already shows the new date. It must be read before
  // ApplyDates stores that date.
  const BOOL hadDue = m_pItem->GetDueDateTime(FALSE).m_dt != 0.0;
  if (m_bLockPeriod) {
    // The locked period moves as a whole. With a lead time of 3 days, a due date moved to 45012
    // puts the start at 45009; a due date taken away takes the start away too.
    WritePair(due > 0.0 ? due - ItemLeadTime() : 0.0, m_start, m_startTime, FALSE);
  } else if (start > 0.0 && due > 0.0 && due < start) {
    // A first due date before the start goes to the start; a moved one takes the start along.
    if (!hadDue) {
      WritePair(start, m_due, m_dueTime, FALSE);
    } else {
      // With the start at 45010, a due date moved from 45012 to 45008 brings the start to 45008.
      // Had there been no due date before, 45008 would have become 45010 instead.
      WritePair(due, m_start, m_startTime, FALSE);
    }
  }
  // Comes before ApplyDates, which would otherwise see the box checked and clear the dates just
  // chosen.
  m_inherit.SetCheck(BST_UNCHECKED);
  ApplyDates();
  if (hadDue) {
    // The move uses the offset remembered before this change; only then is the new offset taken.
    // Reversed, the reminder would stay where it is. A first due date does not move the reminder
    // at all.
    if (!date_pickers::IsEmpty(m_due)) MoveReminderWithDate(m_bReminderTakesDateTime);
    RememberReminderOffset();
  }
  date_pickers::SetNoneText(m_due, date_pickers::IsEmpty(m_due) ? m_strNone.GetString() : nullptr);
  UpdateControls();
}

void CPnlItemTiming::OnStartChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (m_pItem == nullptr) return;
  const DATE due = ReadDue();
  const DATE start = ReadStart();
  // As with the due date, the stored value tells a first date from a moved one.
  const BOOL hadStart = m_pItem->GetStartDateTime(FALSE).m_dt != 0.0;
  if (m_bLockPeriod) {
    // The mirror of the due date's case: with a lead time of 3 days, a start moved to 45009 puts
    // the due date at 45012.
    WritePair(start > 0.0 ? start + ItemLeadTime() : 0.0, m_due, m_dueTime, FALSE);
  } else if (due > 0.0 && start > 0.0 && start > due) {
    // A first start after the due goes back to the due; a moved one pushes the due along.
    if (!hadStart) {
      WritePair(due, m_start, m_startTime, FALSE);
    } else {
      // Start 45014 against a due date of 45012 moves the due date to 45014, leaving no lead time.
      WritePair(start, m_due, m_dueTime, FALSE);
    }
  }
  m_inherit.SetCheck(BST_UNCHECKED);
  ApplyDates();
  if (hadStart) {
    if (!date_pickers::IsEmpty(m_start)) MoveReminderWithDate(m_bReminderTakesDateTime);
    RememberReminderOffset();
  }
  date_pickers::SetNoneText(m_start, date_pickers::IsEmpty(m_start) ? m_strNone.GetString() : nullptr);
  UpdateControls();
}

void CPnlItemTiming::OnUseTime() {
  if (m_pItem == nullptr) return;
  // The times are set to midnight and the ApplyDates call at the end stores the dates without
  // them.
  if (!UseTime()) {
    date_pickers::SetTimeOfDay(m_dueTime, 0.0);
    date_pickers::SetTimeOfDay(m_startTime, 0.0);
  } else {
    // Times belong to the task's own dates, so it stops inheriting before ApplyDates runs.
    m_inherit.SetCheck(BST_UNCHECKED);
    const DATE now = Now();
    const double timeNow = GetTimePart(now);
    const BOOL noDue = date_pickers::IsEmpty(m_due);
    const BOOL noStart = date_pickers::IsEmpty(m_start);
    // With no date at all, both become the present moment. Otherwise a missing date stays missing
    // and the current time goes to the dates that exist.
    if (noDue && noStart) {
      WritePair(now, m_due, m_dueTime, TRUE);
      WritePair(now, m_start, m_startTime, TRUE);
    } else {
      if (!noDue) date_pickers::SetTimeOfDay(m_dueTime, timeNow);
      if (!noStart) date_pickers::SetTimeOfDay(m_startTime, timeNow);
      // The reminder keeps its day and takes the time the dates now show.
      const double time = date_pickers::TimeOfDay(noStart ? m_dueTime : m_startTime);
      // A reminder at 45010.75 and a time of 0.5 give 45010.5. The time is the start's, or the due
      // date's when there is no start.
      const DATE reminder = std::floor(ReadReminder()) + time;
      WritePair(reminder, m_reminderDate, m_reminderTime, TRUE);
      if (CReminderItem* r = m_pItem->GetReminder()) {
        r->SetReminderDateTime(reminder);
        r->SetNextAlertDateTime(reminder);
      }
      RememberReminderOffset();
    }
  }
  UpdateControls();
  ApplyDates();
}

void CPnlItemTiming::OnToday() { OnQuickDate(0.0); }
void CPnlItemTiming::OnNextDay() { OnQuickDate(1.0); }
void CPnlItemTiming::OnNextWeek() { OnQuickDate(7.0); }

// Picks the date the link acts on: the one whose picker has the focus, else the start if set, else
// the due date if set, else the start. A static control does not take the focus when clicked, so
// the picker the user was in can still be found.
void CPnlItemTiming::OnQuickDate(double days) {
  if (m_pItem == nullptr) return;
  const HWND focus = ::GetFocus();
  BOOL isDue = FALSE;
  if (focus == m_due.m_hWnd || focus == m_dueTime.m_hWnd) {
    isDue = TRUE;
  } else if (focus == m_start.m_hWnd || focus == m_startTime.m_hWnd) {
    isDue = FALSE;
  } else if (!date_pickers::IsEmpty(m_start)) {
    isDue = FALSE;
  } else if (!date_pickers::IsEmpty(m_due)) {
    isDue = TRUE;
  }
  DATE now = Now();
  if (!UseTime()) now = std::floor(now);
  DATE value = now;
  if (days != 0.0) {
    const DATE current = isDue ? ReadDue() : ReadStart();
    // Steps from the date already shown, so clicks add up: start 45000 goes to 45007, then 45014.
    // An empty picker steps from today.
    value = (current > 0.0 ? current : now) + days;
  }
  SetQuickDate(value, isDue, days == 0.0);
}

void CPnlItemTiming::SetQuickDate(DATE value, BOOL isDue, BOOL today) {
  const BOOL hadDate = !date_pickers::IsEmpty(isDue ? m_due : m_start);
  // Taken first, because OnInheritParentDates below can store other dates in the task and so
  // change its lead time. Without two real dates there is no period to keep.
  const double stored = m_pItem->GetDueDateTime(FALSE).m_dt >= 100.0 && m_pItem->GetStartDateTime(FALSE).m_dt >= 100.0
                            ? ItemLeadTime()
                            : 0.0;
  if (m_inherit.GetCheck() == BST_CHECKED) {
    m_inherit.SetCheck(BST_UNCHECKED);
    // Setting the check in code sends no click message, so the handler has to be called directly.
    OnInheritParentDates();
  }
  if (isDue) {
    WritePair(value, m_due, m_dueTime, FALSE);
    if (m_bLockPeriod) {
      // A step to 45010 with a stored lead time of 3 days puts the start at 45007. "Today" gives
      // up the period and sets both dates to the same moment.
      WritePair(today ? value : value - stored, m_start, m_startTime, FALSE);
    } else if (ReadStart() > value) {
      // An empty start reads as 0 and so stays empty; a later start is pulled back to the due
      // date.
      WritePair(value, m_start, m_startTime, FALSE);
    }
  } else {
    WritePair(value, m_start, m_startTime, FALSE);
    if (m_bLockPeriod) {
      WritePair(today ? value : value + stored, m_due, m_dueTime, FALSE);
    } else if (ReadDue() > 0.0 && ReadDue() < value) {
      // The test for a value above 0 keeps a missing due date missing, as 0 would otherwise count
      // as earlier than the start.
      WritePair(value, m_due, m_dueTime, FALSE);
    }
  }
  ApplyDates();
  UpdateControls();
  // hadDate was read before the pickers changed. A date set for the first time leaves the reminder
  // in place and just gives it a new offset.
  if (hadDate) MoveReminderWithDate(m_bReminderTakesDateTime);
  RememberReminderOffset();
}

void CPnlItemTiming::OnLeadChanged() {
  // Posted, not called: when a list entry is chosen, the notification arrives before the combo box
  // has put the new text in its edit field. The posted message is handled once the text is there.
  if (!m_bSettingLeadText) PostMessage(WM_APPLY_LEAD_TIME);
}

// Applying the dates again also replaces the typed text with the standard wording of the lead
// time.
void CPnlItemTiming::OnLeadKillFocus() { ApplyDates(); }

LRESULT CPnlItemTiming::OnApplyLeadTime(WPARAM, LPARAM) {
  // The message was posted, so the task may have gone or become recurring by the time it arrives.
  if (m_pItem == nullptr || IsRecurring()) return 0;
  CString text;
  m_lead.GetWindowText(text);
  const COleDateTimeSpan span = ParseDuration(text);
  // Text that is not a duration counts as 0, which brings both dates together.
  const double lead = span.GetStatus() == COleDateTimeSpan::valid ? span.GetTotalDays() : 0.0;
  m_bApplyingLeadTime = TRUE;
  // A lead time such as 1.5 days needs times. The box is checked before the dates are read and
  // written, or the half day would be lost.
  const BOOL turnTimeOn = HasTimePart(lead) && !UseTime();
  if (turnTimeOn) {
    m_useTime.SetCheck(BST_CHECKED);
    UpdateControls();
  }
  const DATE due = ReadDue();
  const DATE start = ReadStart();
  // A due date stays fixed and the start moves: due 45010 with a lead time of 2 gives start 45008.
  // Without one, the due date is counted from the start, or from today: start 45000 gives due
  // 45002.
  if (due <= 0.0) {
    DATE base = start;
    if (start <= 0.0) {
      base = UseTime() ? Now() : std::floor(Now());
      WritePair(base, m_start, m_startTime, FALSE);
      m_inherit.SetCheck(BST_UNCHECKED);
    }
    WritePair(base + lead, m_due, m_dueTime, FALSE);
  } else {
    WritePair(due - lead, m_start, m_startTime, FALSE);
  }
  ApplyDates();
  UpdateControls();
  if (turnTimeOn) {
    m_dueTime.EnableWindow(TRUE);
    m_startTime.EnableWindow(TRUE);
  }
  m_bApplyingLeadTime = FALSE;
  // The field still holds the text as typed. ApplyDates puts in the standard wording and clears
  // this when the field loses the focus or the mode is cancelled.
  m_bLeadTextStale = TRUE;
  return 0;
}

void CPnlItemTiming::OnCancelMode() {
  // Windows sends this message when, for example, another modal window comes up, which may happen
  // while the lead time field still has the focus.
  if (m_bLeadTextStale) ApplyDates();
  CScrollDialog::OnCancelMode();
}

void CPnlItemTiming::OnInheritParentDates() {
  if (m_pItem == nullptr) return;
  date_pickers::SetNoneText(m_due, nullptr);
  date_pickers::SetNoneText(m_start, nullptr);
  if (m_inherit.GetCheck() == BST_CHECKED) {
    const CString lead = ShowInheritedDates(m_pItem->GetParent(), nullptr);
    // Unchecked along with the task's own dates: the inherited ones are shown for reading.
    m_useTime.SetCheck(BST_UNCHECKED);
    ApplyDates();
    // After ApplyDates, which writes "0" when it clears the task's dates; the parent's lead time
    // would be lost the other way round.
    if (!lead.IsEmpty()) SetLeadText(lead);
  } else {
    for (auto [date, time] : {std::pair{&m_due, &m_dueTime}, std::pair{&m_start, &m_startTime}}) {
      // A picker that holds a date keeps it, and ApplyDates then stores it as the task's own.
      if (!date_pickers::IsEmpty(*date)) continue;
      date_pickers::SetNoneText(*date, m_strNone);
      date_pickers::SetTimeOfDay(*time, 0.0);
    }
    // Leaving inheritance gives the task type 1, or 2 when it recurs; ApplyDates uses 0 for a task
    // that inherits.
    const LONG schedule = IsRecurring() ? 2 : 1;
    if (m_pItem->GetScheduleType() != schedule) {
      m_pItem->SetScheduleType(schedule);
      m_bModified = TRUE;  // the task no longer follows its parent, dates or not
    }
    ApplyDates();
  }
  UpdateControls();
}

void CPnlItemTiming::OnLockPeriod() {
  m_bLockPeriod = m_lockPeriodCheck.GetCheck() == BST_CHECKED;
  // The lock is a setting of the database, not of the task, so the panel is not marked modified.
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetLockInterval(m_bLockPeriod);
  // OnDrawItem draws the sign just while the lock is on, so the area must be painted again.
  m_lockSign.Invalidate();
}

// --- the reminder ------------------------------------------------------------------------

void CPnlItemTiming::RememberReminderOffset() {
  DATE reference = ReadDue();
  // The due date is the reference when there is one, else the start. MoveReminderWithDate relies
  // on this same choice.
  m_bReminderFollowsDue = reference > 0.0;
  if (!m_bReminderFollowsDue) reference = ReadStart();
  // With no date at all the last day offset is kept.
  if (reference <= 0.0) return;
  // The pickers hold what the reminder is (or is about to be) set to.
  const DATE reminder = ReadReminder();
  // Whole days, positive when the reminder comes first: due 45010.5 and reminder 45008.75 give 2.
  m_dReminderDayOffset = std::floor(reference) - std::floor(reminder);
  // The reminder takes over the date's time if the date has none or both are the same moment. A
  // time set apart from the date's stays as it is.
  m_bReminderTakesDateTime = !HasTimePart(reference) || !IsDateTimeDifferent(reminder, reference);
}

void CPnlItemTiming::MoveReminderWithDate(BOOL takeDateTime) {
  if (m_pItem == nullptr) return;
  const DATE reference = m_bReminderFollowsDue ? ReadDue() : ReadStart();
  if (reference <= 0.0) return;
  // Undoes the subtraction in RememberReminderOffset: with an offset of 2, a due date moved to
  // 45015 puts the reminder on 45013.
  const DATE day = std::floor(reference) - m_dReminderDayOffset;
  CReminderItem* reminder = m_pItem->GetReminder();
  double time = reminder != nullptr ? GetTimePart(reminder->GetReminderDateTime())
                                    : date_pickers::TimeOfDay(m_reminderTime);
  // A date without a time would mean midnight, so the default time for that day stands in.
  if (takeDateTime) time = HasTimePart(reference) ? GetTimePart(reference) : GetDefaultReminderTime(day);
  const DATE when = day + time;
  WritePair(when, m_reminderDate, m_reminderTime, TRUE);
  if (reminder != nullptr) {
    reminder->SetReminderDateTime(when);
    reminder->SetNextAlertDateTime(when);
    // The repeats start over, since those counted so far belonged to the old moment.
    reminder->SetAutoAlertIndex(0);
  }
  m_bModified = TRUE;
}

void CPnlItemTiming::OnReminderCheck() {
  CReminderItem* reminder = m_pItem != nullptr ? m_pItem->GetReminder() : nullptr;
  if (reminder == nullptr) return;
  m_bModified = TRUE;
  const BOOL on = m_reminder.GetCheck() == BST_CHECKED;
  reminder->SetReminderState(on ? REMINDER_STATE_ACTIVE : REMINDER_STATE_OFF);
  reminder->SetAutoAlertIndex(0);
  if (on) {
    // Switching on takes the moment the pickers show. Switching off keeps the stored date, so it
    // is there when the box is checked again.
    const DATE when = ReadReminder();
    reminder->SetReminderDateTime(when);
    reminder->SetNextAlertDateTime(when);
  }
  UpdateControls();
}

void CPnlItemTiming::OnReminderChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  CReminderItem* reminder = m_pItem != nullptr ? m_pItem->GetReminder() : nullptr;
  if (reminder == nullptr) return;
  // Done even when the moment proves unchanged; the next change of a date then starts from what
  // the pickers show.
  RememberReminderOffset();
  const DATE when = ReadReminder();
  // A notification that brings no new moment neither restarts the repeats nor marks the panel
  // modified.
  if (!IsDateTimeDifferent(when, reminder->GetReminderDateTime())) return;
  reminder->SetReminderDateTime(when);
  reminder->SetNextAlertDateTime(when);
  reminder->SetAutoAlertIndex(0);
  m_bModified = TRUE;
}

INT_PTR CPnlItemTiming::RunAlertOptions(CReminderItem* reminder, BOOL* changed) {
  CDlgAlertOptions dlg(reminder, this);
  const INT_PTR result = dlg.DoModal();
  *changed = dlg.IsChanged();
  return result;
}

void CPnlItemTiming::OnAlertOptions() {
  CReminderItem* reminder = m_pItem != nullptr ? m_pItem->GetReminder() : nullptr;
  if (reminder == nullptr || reminder->GetReminderState() != REMINDER_STATE_ACTIVE) return;
  BOOL changed = FALSE;
  // Both are needed: OK without a change leaves the modified flag as it was.
  if (RunAlertOptions(reminder, &changed) == IDOK && changed) m_bModified = TRUE;
}

// --- the recurrence --------------------------------------------------------------------------

INT_PTR CPnlItemTiming::RunRecurrenceWizard(CRecurrencePattern& pattern, BOOL* datesChanged) {
  CDlgRecurrence dlg(m_pItem, &pattern, this);
  const INT_PTR result = dlg.DoModal();
  *datesChanged = dlg.IsTaskDatesChanged();
  return result;
}

void CPnlItemTiming::OnRecurrence() {
  // The wizard runs its own message loop, so another click could arrive here while it is open.
  if (m_pItem == nullptr || m_bWizardOpen) return;
  m_bWizardOpen = TRUE;
  CRecurrencePattern pattern;
  pattern.LoadFromTodoItem(m_pItem);
  // The wizard's start and end page writes the dates; Cancel puts them back.
  const COleDateTime due = m_pItem->GetDueDateTime(FALSE);
  const COleDateTime start = m_pItem->GetStartDateTime(FALSE);
  // Kept apart from the values, because a missing date is put back with its own call.
  const BOOL dueNull = m_pItem->IsDueDateTimeNull();
  const BOOL startNull = m_pItem->IsStartDateTimeNull();
  const LONG schedule = m_pItem->GetScheduleType();
  BOOL datesChanged = FALSE;
  const INT_PTR result = RunRecurrenceWizard(pattern, &datesChanged);
  if (m_pItem == nullptr) {  // the task went meanwhile, and the dialog let go of it
    m_bWizardOpen = FALSE;
    return;
  }
  if (result != IDOK) {
    if (dueNull) m_pItem->SetDueDateTimeNull(); else m_pItem->SetDueDateTime(due);
    if (startNull) m_pItem->SetStartDateTimeNull(); else m_pItem->SetStartDateTime(start);
    m_pItem->SetScheduleType(schedule);
  } else if (!pattern.IsDifferentFrom(m_pItem) && m_inherit.GetCheck() != BST_CHECKED && !datesChanged) {
    MoveReminderWithDate(FALSE);
  } else {
    m_bModified = TRUE;
    pattern.SaveToTodoItem(m_pItem);
    ShowDescription();
    // A task given a recurrence is open again, so its completion goes, and the views that list
    // completed tasks are flagged.
    m_pItem->SetIsComplete(FALSE);
    m_pItem->SetCompletionDateTimeNull();
    CAppContext& context = GetAppContext();
    context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_COMPLETED, TRUE);
    if (m_pItem->GetIsProject(TRUE)) context.SetOutlineViewFlag(OUTLINE_FLAG_PROJECT_VIEWS, TRUE);
    const DATE newDue = m_pItem->GetDueDateTime(FALSE).m_dt;
    const DATE newStart = m_pItem->GetStartDateTime(FALSE).m_dt;
    // TRUE because the "use time" box still shows the state from before the wizard; it is set from
    // the new dates just below.
    WritePair(newDue, m_due, m_dueTime, TRUE);
    WritePair(newStart, m_start, m_startTime, TRUE);
    const BOOL withTime = (newDue > 0.0 && HasTimePart(newDue)) || (newStart > 0.0 && HasTimePart(newStart));
    // Must precede ApplyDates, which reads the times according to this box and would otherwise
    // drop them from the dates the wizard set.
    m_useTime.SetCheck(withTime ? BST_CHECKED : BST_UNCHECKED);
    if (m_inherit.GetCheck() == BST_CHECKED) {
      m_inherit.SetCheck(BST_UNCHECKED);
      // The pattern is already saved, so IsRecurring holds and the task gets schedule type 2.
      OnInheritParentDates();
    }
    ApplyDates();
    ShowReminderRow();  // a completed task is open again: its reminder can be set
    MoveReminderWithDate(FALSE);
  }
  UpdateControls();
  m_recurrence.SetFocus();
  m_bWizardOpen = FALSE;
}

void CPnlItemTiming::ShowBrokenRecurrence(const CString& reason) {
  CString format;
  format.LoadString(IDS_BROKEN_RECURRENCE);
  CString text;
  text.Format(format, static_cast<LPCTSTR>(reason));
  AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

void CPnlItemTiming::OnSkipOccurrence() {
  if (!IsRecurring()) return;
  if (AfxMessageBox(IDS_SKIP_OCCURRENCE_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  CRecurrencePattern pattern;
  pattern.LoadFromTodoItem(m_pItem);
  // A recurring task without a due date is stepped from the start of its pattern.
  const DATE base =
      m_pItem->IsDueDateTimeEmpty() ? pattern.GetPatternStartDate() : m_pItem->GetDueDateTime(FALSE).m_dt;
  DATE next = 0.0;
  CString reason;
  // A pattern damaged in the file cannot step: say so and change nothing.
  if (FAILED(pattern.TryGetNextOccurrence(base, Now(), TRUE, TRUE, 1, &next, &reason))) {
    ShowBrokenRecurrence(reason);
    return;
  }
  // Success with 0 means the pattern has no further occurrence. The pickers are not moved, so the
  // task keeps the dates they show.
  if (next == 0.0) {
    AfxMessageBox(IDS_LAST_OCCURRENCE_SKIPPED, MB_OK | MB_ICONINFORMATION);
    m_inherit.SetCheck(BST_UNCHECKED);
    m_bModified = TRUE;
    ApplyDates();
    UpdateControls();
    return;
  }
  // The task still has its old dates here, so its lead time is intact: next 45007 with 2 days
  // gives start 45005.
  WritePair(next - ItemLeadTime(), m_start, m_startTime, FALSE);
  WritePair(next, m_due, m_dueTime, FALSE);
  pattern.SaveToTodoItem(m_pItem);
  ShowDescription();
  // The reminder moves as far as the occurrence did.
  const DATE from = occurrence_skip::SkipFrom(*m_pItem, pattern);
  // The old occurrence is found while the task still holds its old dates; ApplyDates must
  // therefore stay at the end.
  if (CReminderItem* reminder = m_pItem->GetReminder(); reminder != nullptr && from > 0.0) {
    if (occurrence_skip::MoveReminder(reminder, occurrence_skip::Shift(from, next))) m_reminder.SetCheck(BST_CHECKED);
    WritePair(reminder->GetReminderDateTime(), m_reminderDate, m_reminderTime, TRUE);
  }
  // After the new reminder is in the pickers, so that the next change of a date moves it from
  // there.
  RememberReminderOffset();
  m_bModified = TRUE;
  ApplyDates();
  UpdateControls();
}

void CPnlItemTiming::OnRemoveRecurrence() {
  if (!IsRecurring()) return;
  if (AfxMessageBox(IDS_REMOVE_RECURRENCE, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The task keeps the dates it has (dated, not unscheduled); one without
  // dates follows its parent again.
  m_pItem->SetRecType(-1);
  if (m_pItem->IsUnscheduled()) {
    m_inherit.SetCheck(BST_CHECKED);
    ShowInheritedDates(m_pItem, nullptr);
  }
  m_bModified = TRUE;
  // The task no longer recurs, so this also empties the description and brings back the date
  // pickers and quick links.
  UpdateControls();
}

// --- drawing and layout ----------------------------------------------------------------------

HBRUSH CPnlItemTiming::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CBrush& page = GetAppContext().GetBackgroundBrush();
  if (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_BTN) return page;
  if (nCtlColor != CTLCOLOR_STATIC) return CScrollDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // The description is left to the base class, unlike the other static controls, which get the
  // page's brush.
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_description.GetSafeHwnd())
    return CScrollDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  const int id = pWnd != nullptr ? pWnd->GetDlgCtrlID() : 0;
  if (std::find(std::begin(kTimingLinkIds), std::end(kTimingLinkIds), id) != std::end(kTimingLinkIds))
    pDC->SetTextColor(pWnd->IsWindowEnabled() ? kLinkColor : kDisabledLinkColor);
  pDC->SetBkMode(TRANSPARENT);
  return page;
}

void CPnlItemTiming::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (nIDCtl != IDC_TIMING_LOCK_SIGN || lpDrawItemStruct == nullptr) {
    CScrollDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
    return;
  }
  const DRAWITEMSTRUCT& item = *lpDrawItemStruct;
  ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(COLOR_WINDOW));
  CImageList* signs = GetAppContext().GetLockSignImageList();
  // The background is filled before this test, so switching the lock off wipes the old sign.
  if (!m_bLockPeriod || signs == nullptr || signs->GetSafeHandle() == nullptr) return;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(signs->GetSafeHandle(), &cx, &cy);
  CDC* dc = CDC::FromHandle(item.hDC);
  // Used to centre the sign: a height of 40 and an icon of 16 leave 12 above it.
  const LONG height = item.rcItem.bottom - item.rcItem.top;
  signs->Draw(dc, 0, POINT{item.rcItem.left, item.rcItem.top + (height - cy) / 2}, ILD_TRANSPARENT);
}

void CPnlItemTiming::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  const int lockWidth = LockSignWidth();
  const int right = cx - kMargin;  // the right edge of every row
  // The width comes first, since the height the description needs depends on where its text wraps.
  for (int id : {IDC_TIMING_INHERIT, IDC_TIMING_REMINDER, IDC_TIMING_COMPLETED_NOTE, IDC_TIMING_DESCRIPTION})
    dialog_layout::StretchRow(*this, id, kMargin, right - kMargin);
  // The whole description shows (a long pattern wraps to several lines on a
  // narrow screen); the reminder rows stay below it and the page scrolls.
  dialog_layout::SetRowHeight(*this, IDC_TIMING_DESCRIPTION,
                              std::max(dialog_layout::TextFieldHeight(m_description), m_nDescriptionMinHeight));
  constexpr UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;

  // Due and start: label, date filling the row, time at its end, the lock sign beside both.
  const int rowsRight = cx - lockWidth - 1;
  // The labels as wide as their words: every pixel goes to the dates on a small screen.
  int labelWidth = 0;
  for (CMyStatic* label : {&m_dueLabel, &m_startLabel}) labelWidth = std::max(labelWidth, GetWindowTextWidth(*label));
  const int labelRight = kMargin + labelWidth + 1;
  for (int id : {IDC_TIMING_DUE_LABEL, IDC_TIMING_START_LABEL})
    dialog_layout::StretchRow(*this, id, kMargin, labelRight - kMargin);
  // The times as wide as their widest value ("12:59 PM"); the dates get the rest.
  const int timeWidth = std::max(IdealWidth(m_dueTime), IdealWidth(m_startTime));
  // Worked from the right. With rowsRight 224 and times 60 wide, the time starts at 164; a
  // labelRight of 36 puts the date at 38 with a width of 124, two short of the time.
  const int timeLeft = rowsRight - timeWidth;
  for (auto [dateId, timeId] : {std::pair{IDC_TIMING_DUE, IDC_TIMING_DUE_TIME},
                                std::pair{IDC_TIMING_START, IDC_TIMING_START_TIME}}) {
    dialog_layout::StretchRow(*this, timeId, timeLeft, timeWidth);
    dialog_layout::StretchRow(*this, dateId, labelRight + 2, timeLeft - 2 - (labelRight + 2));
  }
  const RECT due = dialog_layout::ChildRect(*this, IDC_TIMING_DUE);
  const RECT start = dialog_layout::ChildRect(*this, IDC_TIMING_START);
  // One sign spans both rows, from the top of the due date to the bottom of the start.
  m_lockSign.SetWindowPos(nullptr, cx - lockWidth, due.top, lockWidth, start.bottom - due.top, kMove);

  // "Lock period" at the right half of its row.
  const RECT lock = dialog_layout::ChildRect(*this, IDC_TIMING_LOCK_PERIOD);
  // Flush with the right edge unless that would begin left of the middle: with cx 240 and right
  // 235, a box 100 wide goes to 135 and one 130 wide to 120.
  dialog_layout::MoveToX(*this, IDC_TIMING_LOCK_PERIOD, std::max<int>(cx / 2, right - (lock.right - lock.left)));

  const RECT leadLabel = dialog_layout::ChildRect(*this, IDC_TIMING_LEAD_LABEL);
  dialog_layout::MoveToX(*this, IDC_TIMING_LEAD_LABEL, kMargin);
  const int leadLeft = kMargin + (leadLabel.right - leadLabel.left) + 2;
  const RECT lead = dialog_layout::ChildRect(*this, IDC_TIMING_LEAD);
  // The height given to a combo box covers its drop-down list, not just the field.
  m_lead.SetWindowPos(nullptr, leadLeft, lead.top, right - leadLeft, dialog_layout::DropHeight(kLeadDropHeight), kMove);

  // The reminder row: date, time, then "..." at the end.
  const RECT dots = dialog_layout::ChildRect(*this, IDC_TIMING_ALERT_OPTIONS);
  const int dotsLeft = right - (dots.right - dots.left);
  dialog_layout::MoveToX(*this, IDC_TIMING_ALERT_OPTIONS, dotsLeft);
  const int reminderTimeWidth = IdealWidth(m_reminderTime);
  // Placed from the right like the rows above: dotsLeft 210 and a width of 60 put the time at 147,
  // and the date ends at 144.
  const int reminderTimeLeft = dotsLeft - 3 - reminderTimeWidth;
  dialog_layout::StretchRow(*this, IDC_TIMING_REMINDER_TIME, reminderTimeLeft, reminderTimeWidth);
  dialog_layout::StretchRow(*this, IDC_TIMING_REMINDER_DATE, kMargin, reminderTimeLeft - 3 - kMargin);

}
