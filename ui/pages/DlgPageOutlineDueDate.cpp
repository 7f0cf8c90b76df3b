// The outline page's in-place due date (a date picker laid over the
// selected row with its calendar open; the chosen date is saved when the
// calendar closes) and the two shortcuts of recurring tasks: Skip Occurrence
// and the recurrence wizard from the row's recurrence icon.
#include "ui/pages/DlgPageOutline.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/UndoActionDueDate.h"
#include "model/UndoManager.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/DateTimeCtrl.h"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/TaskDates.h"
#include "ui/pages/TaskDialogs.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using ui_common::IsRecurring;

// A task's own date as a value to keep, 0 when it has none.
DATE OwnDate(BOOL isNull, const COleDateTime& date) { return isNull ? 0.0 : date.m_dt; }

// Writes a date taken with OwnDate back to the task. Anything above 0 becomes the due date and 0
// clears it to null, so after a failed save a task that had no date of its own has none again.
void SetOwnDue(CTodoItem* task, DATE value) {
  if (value > 0) {
    task->SetDueDateTime(COleDateTime(value));
  } else {
    task->SetDueDateTimeNull();
  }
}

void SetOwnStart(CTodoItem* task, DATE value) {
  if (value > 0) {
    task->SetStartDateTime(COleDateTime(value));
  } else {
    task->SetStartDateTimeNull();
  }
}

using ui_common::ShowProviderError;

}  // namespace

// --- opening the picker ------------------------------------------------------

void CDlgPageOutline::OnSetDueDate() {
  // The caption edit ends before the row is read and the picker shown. OnBeginLabelEdit keeps the
  // same rule from the other side and refuses an edit while the picker is visible.
  EndLabelEdit();
  m_bDueDateGotFocus = FALSE;
  if (GetCapture() != nullptr) ReleaseCapture();
  HTREEITEM row = SelectedRow();
  CTodoItem* task = GetEntryTask(row);
  if (task == nullptr || !m_dueDate.GetSafeHwnd()) return;
  CRect text;
  m_tree.GetItemRect(row, &text, TRUE);
  // The item rectangle is in the tree's coordinates, but the picker is placed in the page's, so
  // the rectangle goes through screen coordinates.
  m_tree.ClientToScreen(&text);
  ScreenToClient(&text);
  // The longer side of the screen decides, so turning the device keeps the width: 320 x 240 gives
  // 100 pixels, 640 x 480 gives 200.
  const int width = std::max(m_nScreenWidth, m_nScreenHeight) >= 480 ? 200 : 100;
  DATE initial = 0;
  if (!task->HasEmptySchedule() && (!task->IsDueDateTimeNull() || task->HasDueDateInherited()))
    initial = task->GetDueDateTime(TRUE).m_dt;
  // Without a usable date the calendar starts on today at midnight. The floor drops the time of
  // day: 45000.75, which is 18:00, becomes 45000.0.
  if (!(initial > 0)) initial = std::floor(COleDateTime::GetCurrentTime().m_dt);
  m_dueDate.SetTime(COleDateTime(initial));
  // Cleared once the starting date is in the picker, so only later changes count. Closing the
  // calendar without choosing a date then saves nothing.
  m_bDueDateChanged = FALSE;
  // Over the tree, which comes before it among the page's children.
  ::SetWindowPos(m_dueDate.m_hWnd, HWND_TOP, text.left, text.top, width, text.Height(), SWP_SHOWWINDOW);
  m_dueDate.SetFocus();
  m_bDueDateDroppedDown = FALSE;
  // A tap on the drop-down button opens the calendar at once.
  const LPARAM button = MAKELPARAM(width - 5, text.Height() / 2);
  // Posted, not sent, so the tap is handled after this method has returned and the flags above are
  // settled. With a width of 200 and a row 20 high it lands at (195, 10).
  m_dueDate.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, button);
  m_dueDate.PostMessage(WM_LBUTTONUP, 0, button);
}

void CDlgPageOutline::OnUpdateSetDueDate(CCmdUI* pCmdUI) {
  CTodoItem* task = GetSelectedItem();
  pCmdUI->Enable(task != nullptr && !IsRecurring(*task) && !IsEditingCaption());
}

void CDlgPageOutline::OnUpdateSkipOccurrence(CCmdUI* pCmdUI) {
  CTodoItem* task = GetSelectedItem();
  pCmdUI->Enable(task != nullptr && IsRecurring(*task) && !IsEditingCaption());
}

// --- the picker's notifications ----------------------------------------------

BOOL CDlgPageOutline::OnDueDateNotify(NMHDR* header, LRESULT* result) {
  CLog* log = GetLog();
  switch (header->code) {
    case DTN_DATETIMECHANGE:
      log->Write(u"CDlgPageOutline::OnDatetimechangeEdtItemduedate()");
      // Only noted here. The date itself is read from the picker once, at the commit.
      m_bDueDateChanged = TRUE;
      break;
    case DTN_DROPDOWN:
      log->Write(u"CDlgPageOutline::OnDropdownEdtItemduedate()");
      m_bDueDateDroppedDown = TRUE;
      break;
    case NM_SETFOCUS:
      log->Write(u"CDlgPageOutline::OnSetfocusEdtItemduedate()");
      m_bDueDateGotFocus = TRUE;
      break;
    case NM_KILLFOCUS:
      log->Write(u"CDlgPageOutline::OnKillfocusEdtItemduedate(), DueDateGotFocus: %i, DueDateDroppedDown: %i",
                 m_bDueDateGotFocus ? 1 : 0, m_bDueDateDroppedDown ? 1 : 0);
      CloseInPlaceDueDate();
      break;
    case DTN_CLOSEUP:
      CommitInPlaceDueDate();
      break;
    default:
      return FALSE;
  }
  *result = 0;
  return TRUE;
}

// Before the calendar dropped down, losing the focus commits; afterwards
// only its close-up does.
void CDlgPageOutline::CloseInPlaceDueDate() {
  // ShowTaskDetails calls this too, with or without a picker open. The visibility test also stops
  // a second commit when the picker loses the focus after CommitInPlaceDueDate has hidden it.
  if (m_dueDate.GetSafeHwnd() == nullptr || !m_dueDate.IsWindowVisible()) return;
  if (m_bDueDateGotFocus && !m_bDueDateDroppedDown) {
    CommitInPlaceDueDate();
  } else {
    m_dueDate.ShowWindow(SW_HIDE);
  }
}

// --- the commit --------------------------------------------------------------

void CDlgPageOutline::CommitInPlaceDueDate() {
  CLog* log = GetLog();
  log->Enter(u"CDlgPageOutline::OnCloseupEdtItemduedate()");
  m_dueDate.ShowWindow(SW_HIDE);
  CTodoItem* task = GetSelectedItem();
  COleDateTime chosen;
  const BOOL valid = m_dueDate.GetTime(chosen) && chosen.GetStatus() == COleDateTime::valid;
  const BOOL changed = m_bDueDateChanged;
  // Read and cleared together, so another commit without a new change finds nothing to save.
  m_bDueDateChanged = FALSE;
  if (changed && task != nullptr && valid) {
    // The comparison is exact and includes the time of day: 45000.0 and 45000.5 differ. A task
    // without a date is never the same as the chosen one.
    const BOOL same = !task->IsDueDateTimeEmpty() && !task->IsDueDateTimeNull() &&
                      task->GetDueDateTime().m_dt == chosen.m_dt;
    if (!same) {
      CDataProvider* provider = m_context.GetProvider();
      // Read while the old dates still stand, because MoveTaskDates changes them and needs the
      // lead time that applied before.
      const double lead = task->GetLeadTime();
      // The exact values, for undo and for a failed save.
      const DATE oldDue = OwnDate(task->IsDueDateTimeNull(), task->GetDueDateTime());
      const DATE oldStart = OwnDate(task->IsStartDateTimeNull(), task->GetStartDateTime());
      const LONG oldSchedule = task->GetScheduleType();
      const COleDateTime oldModified = task->GetLastModified();
      const LONGLONG oldVersion = task->GetVer();
      const DATE newDue = chosen.m_dt;
      MoveTaskDates(task, chosen, lead);
      // Read back after the move, since the undo action needs the start date that MoveTaskDates
      // left, not only the due date chosen here.
      const DATE newStart = OwnDate(task->IsStartDateTimeNull(), task->GetStartDateTime());
      m_context.SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
      m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
      task->SetLastModified(COleDateTime::GetCurrentTime());
      const HRESULT hr = SaveWithNewStamp(task);
      if (SUCCEEDED(hr)) {
        if (CUndoManager* undo = m_context.GetUndoManager()) {
          auto* action = new CUndoActionDueDate(task->GetID(), oldDue, oldStart, newDue, newStart, oldSchedule,
                                                task->GetScheduleType());
          // A negative result means that the manager did not take the action, so it is still owned
          // here and must be deleted.
          if (undo->AddAction(action) < 0) delete action;
        }
        // The reminder service is told only after a successful save, so it does not hear of a date
        // that was then rolled back.
        if (CReminderItem* reminder = task->GetReminder())
          NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder->GetID(), task);
        m_tree.Invalidate();
        m_tree.UpdateWindow();
      } else {
        // The task goes back to all the values read before the move, the version included. With a
        // due date of 45010 and a failed change to 45020, the outline goes on showing 45010.
        SetOwnDue(task, oldDue);
        SetOwnStart(task, oldStart);
        task->SetScheduleType(oldSchedule);
        task->SetLastModified(oldModified);
        task->SetVer(oldVersion);
        ShowProviderError(hr, provider);
      }
    }
  }
  // Reached with or without a change, and after a failed save too, so the keyboard returns to the
  // outline.
  m_tree.SetFocus();
  log->Leave(u"CDlgPageOutline::OnCloseupEdtItemduedate()");
}

// --- recurring tasks ---------------------------------------------------------

void CDlgPageOutline::OnSkipOccurrence() {
  EndEditing();
  CTodoItem* task = GetSelectedItem();
  // The same test as in OnUpdateSkipOccurrence, repeated because the selection is read again after
  // the editing has ended.
  if (task == nullptr || !IsRecurring(*task)) return;
  if (GetTaskDialogs().ShowSkipRecurrence(task) == IDOK) {
    m_tree.Invalidate();
    m_tree.UpdateWindow();
  }
}

LRESULT CDlgPageOutline::OnRecurrenceIconTapped(WPARAM, LPARAM) {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  CTodoItem* task = GetSelectedItem();
  if (config == nullptr || !config->GetShowRecurSign() || task == nullptr || !IsRecurring(*task)) return 0;
  // Setting 0 opens Task Properties, 2 runs the wizard, and other values leave the tap without
  // effect.
  switch (m_context.GetSettings().m_nTodoRecurClickAction) {
    case 0:
      config->SetItemPropsPageIndex(2);
      ShowTaskDetails();
      break;
    case 2:
      // S_FALSE is the one result that skips the repaint; a failure code repaints as well.
      if (RunRecurrenceWizard(task) != S_FALSE) m_tree.Invalidate();
      break;
    default:
      break;
  }
  return 0;
}
