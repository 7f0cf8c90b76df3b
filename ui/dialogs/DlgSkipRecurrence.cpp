#include "ui/dialogs/DlgSkipRecurrence.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "resources/include/recurrence_dialogs.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/OccurrenceSkip.h"
#include "ui/dialogs/RecurrenceControls.h"
#include "ui/dialogs/TaskDates.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

// Undo codes of an edited to-do item.
constexpr int kUndoEdit = 2;
constexpr int kUndoTodoItem = 1;

// What a skip changes in the task and its reminder, to put back when the
// task cannot be saved.
class CSkipSnapshot {
 public:
  explicit CSkipSnapshot(CTodoItem* task)
      : m_pTask(task),
        m_due(task->GetDueDateTime(FALSE).m_dt),
        m_start(task->GetStartDateTime(FALSE).m_dt),
        m_nScheduleType(task->GetScheduleType()),
        m_lastModified(task->GetLastModified()) {
    m_pattern.LoadFromTodoItem(task);
    m_nRecType = task->GetRecType();
    if (const CReminderItem* reminder = task->GetReminder())
      m_pReminder.reset(static_cast<CReminderItem*>(reminder->Clone()));
  }

  void Restore() const {
    if (m_due > 0.0) m_pTask->SetDueDateTime(COleDateTime(m_due));
    else m_pTask->SetDueDateTimeNull();
    if (m_start > 0.0) m_pTask->SetStartDateTime(COleDateTime(m_start));
    else m_pTask->SetStartDateTimeNull();
    m_pattern.SaveToTodoItem(m_pTask);
    m_pTask->SetRecType(m_nRecType);
    m_pTask->SetScheduleType(m_nScheduleType);
    m_pTask->SetLastModified(m_lastModified);
    if (m_pReminder != nullptr && m_pTask->GetReminder() != nullptr) m_pReminder->CopyTo(m_pTask->GetReminder());
  }

 private:
  CTodoItem* m_pTask;
  DATE m_due;
  DATE m_start;
  LONG m_nScheduleType;
  LONG m_nRecType = -1;
  COleDateTime m_lastModified;
  CRecurrencePattern m_pattern;
  std::unique_ptr<CReminderItem> m_pReminder;
};

BOOL AllChildrenComplete(const CTodoItem* task) {
  for (int i = 0; i < task->GetChildCount(); ++i)
    if (const CTodoItem* child = task->GetChild(i); child != nullptr && !child->GetIsComplete()) return FALSE;
  return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSkipRecurrence, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_CBN_SELCHANGE(IDC_SKIP_ACTION, &CDlgSkipRecurrence::OnChoiceChanged)
  ON_CBN_SELCHANGE(IDC_SKIP_COUNT, &CDlgSkipRecurrence::OnChoiceChanged)
  ON_CBN_EDITCHANGE(IDC_SKIP_COUNT, &CDlgSkipRecurrence::OnChoiceChanged)
END_MESSAGE_MAP()

CDlgSkipRecurrence::CDlgSkipRecurrence(CTodoItem* item, CWnd* pParent)
    : CMyDialog(IDD_SKIP_RECURRENCE, pParent), m_pItem(item) {
  HoldTasks(Holds::kTasks);
}

CDlgSkipRecurrence::~CDlgSkipRecurrence() = default;

void CDlgSkipRecurrence::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SKIP_ACTION_LABEL, m_actionLabel);
  DDX_Control(pDX, IDC_SKIP_ACTION, m_action);
  DDX_Control(pDX, IDC_SKIP_COUNT_LABEL, m_countLabel);
  DDX_Control(pDX, IDC_SKIP_COUNT, m_count);
  DDX_Control(pDX, IDC_SKIP_KEEP_COUNTERS, m_keepCounters);
}

BOOL CDlgSkipRecurrence::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_action.SetNumeric(FALSE);
  m_action.SetCurSel(kSkipCurrent);
  m_count.SetCurSel(0);
  m_count.LimitText(kMaxCountLength);
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  UpdateControls();
  return TRUE;
}

void CDlgSkipRecurrence::OnChoiceChanged() { UpdateControls(); }

void CDlgSkipRecurrence::UpdateControls() {
  const int action = m_action.GetCurSel();
  const BOOL several = action == kSkipSeveral;
  m_countLabel.EnableWindow(several);
  m_count.EnableWindow(several);
  m_keepCounters.EnableWindow(action != kSkipUpToToday);
  CString text;
  m_count.GetWindowText(text);
  const BOOL countOk = !several || (!text.IsEmpty() && text[0] != u'-' && rec_controls::ReadNumber(m_count) >= 1);
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(ok, countOk);
}

void CDlgSkipRecurrence::OnOK() {
  BOOL skipped = FALSE;
  {
    CWaitCursorScope wait;
    skipped = Skip();
  }
  if (skipped) EndDialog(IDOK);
}

BOOL CDlgSkipRecurrence::Skip() {
  if (m_pItem == nullptr) return TRUE;
  CAppContext& context = GetAppContext();
  CDataProvider* provider = context.GetProvider();
  CUndoManager* undo = context.GetUndoManager();

  CRecurrencePattern pattern;
  pattern.LoadFromTodoItem(m_pItem);
  const int action = m_action.GetCurSel();
  // "Up to date" has no counter choice: its occurrences always count.
  const BOOL count = action == kSkipUpToToday || m_keepCounters.GetCheck() != BST_CHECKED;
  const int steps = action == kSkipSeveral ? std::max(1, rec_controls::ReadNumber(m_count)) : 1;
  const DATE storedDue = m_pItem->GetDueDateTime(FALSE).m_dt;
  const DATE now = COleDateTime::GetCurrentTime().m_dt;
  // Where the occurrence moves from; the other dates move as far as it does.
  const DATE from = occurrence_skip::SkipFrom(*m_pItem, pattern);
  DATE base = m_pItem->IsDueDateTimeEmpty() ? pattern.GetPatternStartDate() : storedDue;
  if (action == kSkipUpToToday) {
    base = std::floor(now - 1.0);
    if (storedDue > 0.0) base += GetTimePart(storedDue);
  }
  DATE next = 0.0;
  CString reason;
  if (FAILED(pattern.TryGetNextOccurrence(base, now, count, TRUE, steps, &next, &reason))) {
    CString format;
    format.LoadString(IDS_BROKEN_RECURRENCE);
    CString text;
    text.Format(format, static_cast<LPCTSTR>(reason));
    ::MessageBox(m_hWnd, text, kProductName, MB_OK | MB_ICONSTOP);
    return FALSE;
  }

  std::unique_ptr<CTodoItem> before;
  if (undo != nullptr) {
    before = std::make_unique<CTodoItem>(m_pItem->GetParent());
    m_pItem->CopyToEx(before.get(), FALSE, TRUE, TRUE);
  }
  const CSkipSnapshot snapshot(m_pItem);
  CReminderItem* reminder = m_pItem->GetReminder();
  double shift = 0.0;
  if (next == 0.0) {
    CString text;
    text.LoadString(IDS_LAST_OCCURRENCE_SKIPPED);
    ::MessageBox(m_hWnd, text, kProductName, MB_OK | MB_ICONINFORMATION);
    m_pItem->SetDueDateTimeNull();
    m_pItem->SetStartDateTimeNull();
    m_pItem->SetRecType(RecurrenceNone);
    m_pItem->SetScheduleType(0);
    // The reminder was for the occurrence skipped; nothing is left to remind of.
    if (reminder != nullptr && reminder->GetReminderState() == 1) reminder->SetReminderState(0);
  } else {
    shift = occurrence_skip::Shift(from, next);
    pattern.SaveToTodoItem(m_pItem);
    MoveTaskDates(m_pItem, COleDateTime(next), m_pItem->GetLeadTime());
    occurrence_skip::MoveReminder(reminder, shift);
  }
  m_pItem->SetLastModified(COleDateTime(now));

  // The task first: a reminder is never saved for a task the file does not have.
  HRESULT hr = E_FAIL;
  if (provider != nullptr) {
    LONGLONG version = 0;
    hr = provider->GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      const LONGLONG previous = m_pItem->GetVer();
      m_pItem->SetVer(version);
      hr = provider->SaveTodoItem(m_pItem, TRUE);
      if (FAILED(hr)) m_pItem->SetVer(previous);
    }
  }
  if (FAILED(hr)) {
    snapshot.Restore();
    const CBstr error = provider != nullptr ? provider->GetLastErrorText() : CBstr();
    CheckResult(hr, error.Get(), nullptr);
    return FALSE;
  }
  context.SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
  context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  if (reminder != nullptr) {
    if (SUCCEEDED(provider->SaveReminder(reminder))) context.SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, TRUE);
    NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder->GetID(), m_pItem);
  }

  std::unique_ptr<CUndoStep> step;
  if (undo != nullptr) step = std::make_unique<CUndoStep>(kUndoEdit, kUndoTodoItem);
  CTodoTree* tree = context.GetTodoTree();
  if (m_pItem->GetScheduleType() == 2 && tree != nullptr &&
      (m_pItem->GetRecUncompleteSubtasks() || (m_pItem->GetRecUncomplIfCompl() && AllChildrenComplete(m_pItem))))
    tree->CompleteItem(m_pItem, FALSE, TRUE, step.get(), shift);
  if (step != nullptr) {
    // Also when the recurrence ended: undo brings the dates and the pattern back.
    step->AddAction(new CUndoActionTodoItem(tree, before.get(), m_pItem));
    undo->AddStep(step.release());
  }
  return TRUE;
}

void CDlgSkipRecurrence::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (m_action.GetSafeHwnd() == nullptr) return;
  for (int id : {IDC_SKIP_ACTION_LABEL, IDC_SKIP_ACTION, IDC_SKIP_COUNT_LABEL, IDC_SKIP_COUNT, IDC_SKIP_KEEP_COUNTERS})
    dialog_layout::StretchRow(*this, id, 5, cx - 10);
  RECT cancel = dialog_layout::ChildRect(*this, IDCANCEL);
  RECT ok = dialog_layout::ChildRect(*this, IDOK);
  const int cancelLeft = cx - 5 - (cancel.right - cancel.left);
  dialog_layout::MoveToX(*this, IDCANCEL, cancelLeft);
  dialog_layout::MoveToX(*this, IDOK, cancelLeft - 5 - (ok.right - ok.left));
}

HBRUSH CDlgSkipRecurrence::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
