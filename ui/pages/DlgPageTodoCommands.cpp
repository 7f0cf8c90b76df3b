// The to-do list page's commands: views and filters, the check box, the
// row icons and the star, the starred order, rename, delete, details, the
// in-place due date, skip occurrence, expand and collapse, the additional
// toolbar's inputs and the tree's notifications.
#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/TaskRelease.h"
#include "model/CompleteTaskHandler.h"
#include "model/ModelHost.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "model/TodoViewIndexItems.h"
#include "model/UndoActionDueDate.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/InputPanel.h"
#include "platform/system/Thread.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgItemProps.h"
#include "ui/dialogs/TaskDates.h"
#include "ui/pages/DlgPageTodo.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/TaskDialogs.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Types 0 to 7 are the recurring ones; anything outside, such as -1, counts as not recurring. A
// null task also gives FALSE, so the callers pass GetSelectedItem() or GetParent() straight in
// without a check of their own.
BOOL Recurs(const CTodoItem* task) { return task != nullptr && task->GetRecType() >= 0 && task->GetRecType() <= 7; }

// A command id without a case here ends in the active view, so a new view command needs its own
// case or it silently shows the wrong list.
int ViewOfCommand(UINT id) {
  switch (id) {
    case ID_TODO_VIEW_BY_CONTEXT:
      return TODO_VIEW_BY_CONTEXT;
    case ID_TODO_VIEW_BY_PROJECT:
      return TODO_VIEW_BY_PROJECT;
    case ID_TODO_VIEW_NEXT_BY_PROJECT:
      return TODO_VIEW_NEXT_BY_PROJECT;
    case ID_TODO_VIEW_STARRED:
      return TODO_VIEW_STARRED;
    default:
      return TODO_VIEW_ACTIVE;
  }
}

// The undo copy of a task: the record alone, without subtasks.
std::unique_ptr<CTodoItem> CopyOf(const CTodoItem* task) {
  return std::unique_ptr<CTodoItem>(task->CloneEx(FALSE, TRUE, TRUE));
}

// Hands a step to the undo manager (which deletes one it refuses).
void Record(CUndoManager* undo, CUndoStep* step) {
  // Either way the caller gives the step up here and must not touch it after the call.
  if (undo != nullptr)
    undo->AddStep(step);
  else
    delete step;
}

// A negative result from AddAction means the action was not taken, so it is deleted here, as it is
// when there is no undo manager. The caller passes ownership in every case and can hand over a
// bare new.
void RecordAction(CUndoManager* undo, CUndoAction* action) {
  if (undo == nullptr || undo->AddAction(action) < 0) delete action;
}

}  // namespace

// --- views, filter and list switches --------------------------------------------

void CDlgPageTodo::OnViewCommand(UINT nID) {
  EndEditing();
  SetView(ViewOfCommand(nID));
}

// The filter has just two values: 1 for all tasks, 0 for anything else that is routed here.
void CDlgPageTodo::OnFilterCommand(UINT nID) {
  EndEditing();
  SetFilter(nID == ID_TODO_FILTER_ALL ? 1 : 0);
}

// An invalid number falls back to the active view and still goes through the whole switch, even if
// that view is already shown. Asking for the current view rebinds nothing and only posts the
// toolbar refresh, so that the pressed button is drawn right again.
void CDlgPageTodo::SetView(int view) {
  if (view < 0 || view >= TODO_VIEW_COUNT) {
    view = TODO_VIEW_ACTIVE;
  } else if (view == m_nView) {
    PostMessage(WM_UPDATE_TOOLBARS);
    return;
  }
  // The active and the starred view are flat lists, so the lines and expand buttons at root level
  // are taken off there and put on in every other view. ModifyStyle takes the bits to remove first
  // and the bits to add second.
  const BOOL linesAtRoot = view != TODO_VIEW_ACTIVE && view != TODO_VIEW_STARRED;
  m_tree.ModifyStyle(linesAtRoot ? 0 : TVS_LINESATROOT, linesAtRoot ? TVS_LINESATROOT : 0);
  m_nView = view;
  m_released.HoldTop(m_context);  // other rows
  RebindTodoList();
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetTodoActiveView(view);
  if (IsFilterBarVisible()) ShowStripControls();
  // Dragging rows makes sense only where the user keeps an order of his own, the starred view, and
  // only if the setting allows it. This has to be set again at each change of view, since the same
  // tree control serves them all.
  m_tree.SetDragEnabled(view == TODO_VIEW_STARRED && m_context.GetSettings().m_nEnableDragAndDrop != 0);
  PostMessage(WM_UPDATE_TOOLBARS);
}

// Works as SetView does: a value other than 0 or 1 becomes 0 and the list is rebuilt regardless,
// while the filter already in force costs only a toolbar refresh.
void CDlgPageTodo::SetFilter(int filter) {
  if (filter < 0 || filter > 1) {
    filter = 0;
  } else if (filter == m_nFilter) {
    PostMessage(WM_UPDATE_TOOLBARS);
    return;
  }
  m_nFilter = filter;
  RebindTodoList();
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetTodoActiveFilter(filter);
  PostMessage(WM_UPDATE_TOOLBARS);
}

// Without an open configuration this answers FALSE. The commands below use it to choose between
// rebuilding the list and merely repainting it, so in that case they leave the rows where they
// are.
BOOL CDlgPageTodo::IsAutoUpdate() const {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  return config != nullptr && config->GetTodoAutoUpdate();
}

void CDlgPageTodo::OnAutoUpdate() {
  EndEditing();
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  if (config == nullptr) return;
  config->SetTodoAutoUpdate(!config->GetTodoAutoUpdate());
  // Only switching on rebuilds: rows that no longer belong in the list may have stayed while the
  // switch was off. Switching off leaves the list as it stands.
  if (config->GetTodoAutoUpdate()) RebindTodoList();
}

void CDlgPageTodo::OnInclClosed() {
  EndEditing();
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  if (config == nullptr) return;
  config->SetTodoInclClosed(!config->GetTodoInclClosed());
  RebindTodoList();
}

void CDlgPageTodo::OnUpdateList() {
  EndEditing();
  RebindTodoList();
}

// With automatic updating on, the manual command would have nothing to add, so it is offered only
// while that is off.
void CDlgPageTodo::OnUpdateUpdateList(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsAutoUpdate()); }

// --- availability ----------------------------------------------------------------

void CDlgPageTodo::OnUpdateTask(CCmdUI* pCmdUI) { pCmdUI->Enable(GetSelectedItem() != nullptr); }

void CDlgPageTodo::OnUpdateSetDueDate(CCmdUI* pCmdUI) {
  CTodoItem* task = GetSelectedItem();
  // The in-place picker is kept from recurring tasks; for those OnUpdateSkipOccurrence enables its
  // own command instead, so the two are never available together.
  pCmdUI->Enable(task != nullptr && !Recurs(task));
}

void CDlgPageTodo::OnUpdateSkipOccurrence(CCmdUI* pCmdUI) { pCmdUI->Enable(Recurs(GetSelectedItem())); }

void CDlgPageTodo::OnUpdateMoveUp(CCmdUI* pCmdUI) {
  HTREEITEM entry = SelectedEntry();
  // A move concerns one row, so a selection of several disables it, and so does the lack of a
  // sibling above. SwapStarredRows finds the neighbour through the same sibling call.
  pCmdUI->Enable(CountSelected() <= 1 && entry != nullptr && m_tree.GetPrevSiblingItem(entry) != nullptr);
}

void CDlgPageTodo::OnUpdateMoveDown(CCmdUI* pCmdUI) {
  HTREEITEM entry = SelectedEntry();
  pCmdUI->Enable(CountSelected() <= 1 && entry != nullptr && m_tree.GetNextSiblingItem(entry) != nullptr);
}

// --- the starred order --------------------------------------------------------------

CTodoViewIndexItem* CDlgPageTodo::ViewIndexOf(const CTodoItem* task) const {
  // Null comes back for a missing index list, a null task or a task that has no entry in the
  // order. Callers can therefore chain it onto GetEntryTask and check only the final result.
  CTodoViewIndexItems* entries = m_context.GetViewIndexItems();
  return entries != nullptr && task != nullptr ? entries->Find(task->GetID()) : nullptr;
}

// A beep, then the row blinks three times before it leaves the list.
void CDlgPageTodo::Flash(HTREEITEM entry) {
  MessageBeep(0);
  CRect row;
  // FALSE asks for the rectangle of the whole row, not of its text. The call fails for an entry
  // that is not showing, for instance under a collapsed header, and then only the beep is left.
  if (entry == nullptr || !m_tree.GetItemRect(entry, &row, FALSE)) return;
  CClientDC dc(&m_tree);
  for (int i = 0; i < 3; ++i) {
    // The inversion is painted straight onto the control, and the forced repaint after it restores
    // the row before the pause. The three rounds hold up the calling thread for about 150 ms,
    // which is why OnTreeClick clears the mouse queue afterwards.
    dc.InvertRect(&row);
    m_tree.InvalidateRect(&row);
    m_tree.UpdateWindow();
    Sleep(50);
  }
}

// --- completion ------------------------------------------------------------------

HRESULT CDlgPageTodo::ToggleItemComplete(HTREEITEM entry) {
  if (entry == nullptr) return S_FALSE;
  m_tree.SelectItem(entry);
  CTodoItem* task = GetEntryTask(entry);
  if (task == nullptr) return S_FALSE;
  // What gets flipped is the tick the row shows, not the flag in the task. The tree keeps the
  // state image number in bits 12 to 15 of the item state, so a state of 0x2000 shifted by 12
  // gives image 2.
  const BOOL ticked = (m_tree.GetItemState(entry, TVIS_STATEIMAGEMASK) >> 12) == kStateComplete;
  const BOOL complete = !ticked;
  const BOOL wasComplete = task->GetIsComplete();
  CUndoManager* undo = m_context.GetUndoManager();
  // The step is created before the change so that the handler can work with it from the start.
  // Until Record takes it over it belongs to this method, hence the delete on the failure path.
  // Without an undo manager it stays null.
  auto* step = undo != nullptr ? new CUndoStep(complete ? UndoComplete : UndoReopen, UndoSubjectTodoItem) : nullptr;
  CCompleteTaskHandler handler(step);
  const HRESULT hr = handler.SetComplete(task, complete, TRUE, TRUE, nullptr);
  if (FAILED(hr)) {
    // The handler may already have set the flag when the save failed, so the old value is put back
    // before the error is shown. The row's tick has not been changed by this method at that point.
    task->SetIsComplete(wasComplete);
    delete step;
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    UpdateToolbars();
    return hr;
  }
  Record(undo, step);
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_COMPLETED, TRUE);
  if (complete) {
    SetEntryState(entry, *task);
    m_tree.Invalidate();
    m_tree.UpdateWindow();
    // With automatic updating off, a completed row just gets its tick and stays until the list is
    // next rebuilt.
    if (IsAutoUpdate()) {
      if (m_nView != TODO_VIEW_STARRED) {
        Flash(entry);
        // Every entry of the row goes (a task listed under three contexts),
        // and the list stays where it showed before any went.
        const ShownPlace shown = NoteShownPlaceAsLeaving(task);
        // The qualified call reads the base control's item data, which is the row object itself.
        // The handles are copied out of it first, because RemoveEntry runs while the loop is going
        // and the loop must not depend on the row's own list.
        auto* row = reinterpret_cast<CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(entry));
        std::vector<UINT_PTR> handles = row != nullptr ? row->GetDisplayHandles() : std::vector<UINT_PTR>{};
        for (UINT_PTR handle : handles) RemoveEntry(reinterpret_cast<HTREEITEM>(handle));
        RebindTodoList(shown);
      } else {
        const CTodoItem* parent = task->GetParent();
        // The starred view keeps completed rows, so usually nothing more is needed there. If the
        // task recurs, or its recurring parent has one of these three options set, other data than
        // the tick may have changed and the list is rebuilt.
        const BOOL parentRecurs = Recurs(parent) && (parent->GetRecRecurWSC() != 0 ||
                                                    parent->GetRecUncompleteSubtasks() != 0 ||
                                                    parent->GetRecUncomplIfCompl() != 0);
        if (Recurs(task) || parentRecurs) RebindTodoList();
      }
    }
  } else {
    // Reopening changes the row in place and does not rebuild, even with automatic updating on.
    SetEntryState(entry, *task);
    m_tree.Invalidate();
  }
  UpdateToolbars();
  return hr;
}

void CDlgPageTodo::OnToggleTask() {
  EndEditing();
  ToggleItemComplete(SelectedEntry());
}

// A tap on the check box: the 16 (32) pixels left of the text, in the flat
// views the box itself.
void CDlgPageTodo::OnTreeClick() {
  CPoint point;
  HTREEITEM entry = nullptr;
  CTodoItem* task = TappedTask(&point, &entry);
  if (task == nullptr) return;
  CRect text;
  if (!m_tree.GetItemRect(entry, &text, TRUE)) return;
  const int box = IsVGAScreen() ? 32 : 16;
  // The text rectangle is turned into the box to its left. With text starting at x = 40 and a box
  // of 16, the zone runs from 24 to 39, since PtInRect leaves out the right edge.
  text.right = text.left;
  text.left -= box;
  if (!text.PtInRect(point)) return;
  const BOOL ticked = (m_tree.GetItemState(entry, TVIS_STATEIMAGEMASK) >> 12) == kStateComplete;
  // ToggleItemComplete goes by the tick on the screen. If that and the task disagree, flipping it
  // could set the task to the state it already has, so such a tap does nothing.
  if (ticked != task->GetIsComplete()) return;
  const BOOL wasComplete = task->GetIsComplete();
  if (FAILED(ToggleItemComplete(entry))) {
    task->SetIsComplete(wasComplete);
    // The toggle can rebuild the list, so the entry is used again only if it still is the one that
    // shows this task.
    if (FindEntryByTask(task) == entry) SetEntryState(entry, *task);
  }
  // Taps made while the row blinked or the save ran are waiting in the queue. They are thrown
  // away, or they would be taken for new taps on whichever row now lies under the pen.
  MSG pending;
  while (PeekMessage(&pending, m_tree.m_hWnd, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
  }
}

// --- details and the row icons --------------------------------------------------

void CDlgPageTodo::ShowItemDetails() {
  EndEditing();
  if (GetSelectedItem() == nullptr) return;
  ShowItemProperties(this);
  // Runs whatever the user did in the details, as no result of the dialog is looked at here.
  AfterDetailsChange();
}

// The places come first, since a changed set of contexts affects what the rest of the page offers.
// Then the list is either rebuilt or, with automatic updating off, keeps its rows and only has
// their check boxes brought in line with the tasks.
void CDlgPageTodo::AfterDetailsChange() {
  if (m_context.GetTodoContextsChanged()) RebindPlaces();
  if (IsAutoUpdate()) {
    RebindTodoList();
  } else {
    WalkTree([this](HTREEITEM entry, int) {
      if (const CTodoItem* task = GetEntryTask(entry)) SetEntryState(entry, *task);
      return FALSE;
    });
    m_tree.Invalidate();
  }
  UpdateToolbars();
}

void CDlgPageTodo::OnTaskDetails() { ShowItemDetails(); }

LRESULT CDlgPageTodo::OnShowItemDetailsMessage(WPARAM wParam, LPARAM) {
  // wParam names the tree that sent the message. One from another window is answered with 0, one
  // that was handled here with 1.
  if (reinterpret_cast<HWND>(wParam) != m_tree.GetSafeHwnd()) return 0;
  ShowItemDetails();
  return 1;
}

LRESULT CDlgPageTodo::OnNoteTapped(WPARAM, LPARAM) { return OnIconTapped(WM_NOTE_ICON_TAPPED); }

LRESULT CDlgPageTodo::OnReminderTapped(WPARAM, LPARAM) { return OnIconTapped(WM_REMINDER_ICON_TAPPED); }

LRESULT CDlgPageTodo::OnDueDateTapped(WPARAM, LPARAM) { return OnIconTapped(WM_DUE_DATE_TAPPED); }

LRESULT CDlgPageTodo::OnRecurrenceTapped(WPARAM, LPARAM) { return OnIconTapped(WM_RECURRENCE_ICON_TAPPED); }

// The four tap messages meet here. The message parameters are not used: the action applies to the
// selected task, so the tapped row has to be the selected one by the time this runs. Each icon
// does something only if its display is switched on and the task has what the icon stands for.
LRESULT CDlgPageTodo::OnIconTapped(UINT message) {
  CTodoItem* task = GetSelectedItem();
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const CAppSettings& settings = m_context.GetSettings();
  if (task == nullptr || config == nullptr) return 0;
  // The details open on the page that shows what was tapped.
  auto detailsOn = [&](LONG page) {
    // The page number is written to the configuration before the dialog opens, because it is not
    // passed to ShowItemDetails.
    config->SetItemPropsPageIndex(page);
    ShowItemDetails();
  };
  if (message == WM_NOTE_ICON_TAPPED) {
    if (!config->GetShowNoteSign() || task->GetNoteID() <= 0) return 0;
    // Setting 1 opens the note in the editor directly, 2 ignores the tap, and any other value
    // opens the details on the notes page.
    if (settings.m_nTodoNoteClickAction == 1) {
      CTaskNoteOwner owner(task, m_context.GetProvider(), TRUE);
      LONG noteId = task->GetNoteID();
      if (EditNote(m_context, owner, &noteId, FALSE)) m_tree.Invalidate();
    } else if (settings.m_nTodoNoteClickAction != 2) {
      detailsOn(CDlgItemProps::kNotes);
    }
  } else if (message == WM_REMINDER_ICON_TAPPED) {
    if (config->GetShowReminderSign() && task->GetReminder() != nullptr && settings.m_nTodoReminderClickAction != 1)
      detailsOn(CDlgItemProps::kTiming);
  } else if (message == WM_DUE_DATE_TAPPED) {
    if (config->GetShowDueDates() && settings.m_nTodoDueClickAction != 1 &&
        (!task->IsDueDateTimeNull() || task->HasDueDateInherited())) {
      // A due date counts here even if it is only inherited. This tap leaves the stored page
      // number alone and passes a flag through the context instead, which must be set before the
      // details open.
      m_context.SetDueDateTapped(TRUE);
      ShowItemDetails();
    }
  } else if (message == WM_RECURRENCE_ICON_TAPPED) {
    if (!config->GetShowRecurSign() || !Recurs(task)) return 0;
    // Setting 0 opens the details on the timing page and 2 starts the wizard; other values ignore
    // the tap. The wizard's S_FALSE is the one result that needs no repaint.
    if (settings.m_nTodoRecurClickAction == 0) {
      detailsOn(CDlgItemProps::kTiming);
    } else if (settings.m_nTodoRecurClickAction == 2) {
      EndEditing();
      if (RunRecurrenceWizard(task) != S_FALSE) m_tree.Invalidate();
    }
  }
  return 0;
}

// An entry without a task, such as a group header, gives S_FALSE. A row leaves the list only if
// the starred view is showing, automatic updating is on and the star has just been taken off; in
// any other case a repaint shows the new star.
HRESULT CDlgPageTodo::ToggleStar(HTREEITEM entry) {
  CTodoItem* task = GetEntryTask(entry);
  if (task == nullptr) return S_FALSE;
  const HRESULT hr = ToggleTaskStar(task);
  if (FAILED(hr)) return hr;
  m_tree.Invalidate();
  m_tree.UpdateWindow();
  if (m_nView == TODO_VIEW_STARRED && IsAutoUpdate() && !task->GetStarred()) {
    Flash(entry);
    RemoveEntry(entry);
    RebindTodoList();
  }
  return hr;
}

LRESULT CDlgPageTodo::OnStarTapped(WPARAM wParam, LPARAM) {
  EndEditing();
  ToggleStar(reinterpret_cast<HTREEITEM>(wParam));
  return 0;
}

// --- rename --------------------------------------------------------------------

BOOL CDlgPageTodo::OnTreeBeginLabelEdit(NMTVDISPINFO* info) {
  CTodoItem* task = GetEntryTask(info->item.hItem);
  // TRUE tells the tree not to open its editor. An edit the page did not ask for is refused in any
  // case: after a tap that only moved the selection it ends there, otherwise EditCaptionLater
  // arranges a requested one, which then gets past both checks.
  if ((m_tree.IsSelectionChangedByTap() && !IsEditRequested()) || task == nullptr) return TRUE;  // refused
  if (!IsEditRequested()) {
    EditCaptionLater(info->item.hItem);
    return TRUE;
  }
  if (!m_context.GetSettings().m_bDisableSIP) SipShowIM(SIPF_ON);
  m_tree.EnsureVisible(info->item.hItem);
  // Posted rather than done on the spot, so that the caption goes in after the tree has finished
  // setting up its own edit control.
  PostMessage(WM_BEGIN_LABEL_EDIT, reinterpret_cast<WPARAM>(m_tree.GetEditControl()),
              reinterpret_cast<LPARAM>(task));
  return FALSE;
}

LRESULT CDlgPageTodo::OnBeginLabelEditMessage(WPARAM wParam, LPARAM lParam) {
  auto* edit = reinterpret_cast<CEdit*>(wParam);
  auto* task = reinterpret_cast<CTodoItem*>(lParam);
  // The edit may have been closed or replaced before the posted message arrived. The comparison
  // with the tree's current edit control drops such a late message before the task pointer is
  // used.
  if (edit == nullptr || task == nullptr || m_tree.GetEditControl() != edit) return 0;
  edit->SetWindowText(task->GetCaption());
  edit->SetSel(0, -1);
  return 0;
}

void CDlgPageTodo::OnTreeEndLabelEdit(NMTVDISPINFO* info) {
  CTodoItem* task = GetEntryTask(info->item.hItem);
  // The tree passes a null text when the edit was cancelled, and then nothing is renamed. The
  // input panel and the layout are put back in both cases.
  if (task != nullptr && info->item.pszText != nullptr) RenameTask(task, info->item.pszText);
  SipShowIM(SIPF_OFF);
  RecalcLayout();
}

// An empty caption and an unchanged one are both turned away with S_FALSE, so neither writes to
// the file nor leaves an undo action.
HRESULT CDlgPageTodo::RenameTask(CTodoItem* task, LPCTSTR caption) {
  if (task == nullptr || caption == nullptr || caption[0] == 0 || task->GetCaption() == caption) return S_FALSE;
  std::unique_ptr<CTodoItem> before = CopyOf(task);
  task->SetCaption(caption);
  const HRESULT hr = SaveWithNewStamp(task, TRUE);
  if (FAILED(hr)) {
    // Caption, time stamp and version all have to go back, or memory would claim a change that the
    // file does not have.
    task->SetCaption(before->GetCaption());
    task->SetLastModified(before->GetLastModified());
    task->SetVer(before->GetVer());
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return hr;
  }
  m_context.SetRememberedTodoItemID(task->GetID());
  RecordAction(m_context.GetUndoManager(), new CUndoActionTodoItem(m_context.GetTodoTree(), before.get(), task));
  m_tree.Invalidate();
  return hr;
}

// --- delete --------------------------------------------------------------------

void CDlgPageTodo::OnDeleteTask() { DeleteSelectedTask(); }

void CDlgPageTodo::DeleteSelectedTask() {
  EndEditing();
  CTodoItem* task = GetSelectedItem();
  CDataProvider* provider = m_context.GetProvider();
  CTodoTree* tree = m_context.GetTodoTree();
  if (task == nullptr || provider == nullptr || tree == nullptr) return;
  CString caption = task->GetCaption();
  // Up to 50 characters are shown whole. A longer caption is cut to 46 plus three dots, so one of
  // 60 characters appears as 49.
  if (caption.GetLength() > 50) caption = caption.Left(46) + u"...";
  CString format, question, subtasks;
  format.LoadString(IDS_DELETE_TASK_PROMPT);
  question.Format(format, static_cast<LPCTSTR>(caption));
  // No and Cancel mean the same here: anything but Yes ends the command. The second question comes
  // only for a task with subtasks, and nothing has been changed until both are answered.
  if (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  subtasks.LoadString(IDS_DELETE_SUBTASKS_PROMPT);
  if (task->HasChildren() && AfxMessageBox(subtasks, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  CModelWaitCursor wait;
  CUndoManager* undo = m_context.GetUndoManager();
  // Held by a unique_ptr so that a failed delete frees the step on return; only after success is
  // it released to the undo manager.
  std::unique_ptr<CUndoStep> step(undo != nullptr ? new CUndoStep(UndoDelete, UndoSubjectTodoItem) : nullptr);
  const HRESULT hr = DeleteWithSubtree(task, step.get());
  if (FAILED(hr)) {
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return;
  }
  if (step) undo->AddStep(step.release());
  // Noted while the entries still exist, because ClearEntries below removes what it is worked out
  // from. The final rebuild uses it to show the same part of the list.
  const ShownPlace shown = NoteShownPlaceAsLeaving(task);
  // The entry after it is selected in its stead, as after a completion.
  if (HTREEITEM entry = SelectedEntry()) {
    HTREEITEM next = m_tree.GetNextSiblingItem(entry);
    if (next == nullptr) next = m_tree.GetPrevSiblingItem(entry);
    const CTodoItem* nextTask = GetEntryTask(next);
    // The neighbour may be a subtask that has just been deleted along with this task, or a row
    // without a task. In either case the selection is not moved to it.
    if (nextTask != nullptr && !nextTask->IsDeleted()) m_tree.SelectItem(next);
  }
  ClearEntries();  // no entry may keep the task
  {
    // The release object lives only as long as this block, so its work around Discard is over
    // before the list is rebuilt. The task pointer must not be used after the block.
    CTaskRelease release(m_context, task, m_hWnd);
    tree->Discard(task);
  }
  RebindTodoList(shown);
}

// --- skip occurrence and the in-place due date --------------------------------------

void CDlgPageTodo::OnSkipOccurrence() {
  EndEditing();
  CTodoItem* task = GetSelectedItem();
  if (!Recurs(task)) return;
  // The dialog carries out the skip itself; this method only refreshes the list, and only after
  // OK.
  if (GetTaskDialogs().ShowSkipRecurrence(task) != IDOK) return;
  if (IsAutoUpdate())
    RebindTodoList();
  else
    m_tree.Invalidate();
}

void CDlgPageTodo::OnSetDueDate() {
  GetLog()->Write(u"CDlgPageTodo::OnSettaskduedate()");
  EndLabelEdit();
  OpenInPlaceDueDate();
}

void CDlgPageTodo::OpenInPlaceDueDate() {
  ReleaseCapture();
  HTREEITEM entry = SelectedEntry();
  CTodoItem* task = GetEntryTask(entry);
  CRect text;
  if (task == nullptr || !m_tree.GetItemRect(entry, &text, TRUE)) return;
  // The rectangle is in the tree's coordinates while the picker is placed in those of the page, so
  // it is converted by way of the screen.
  m_tree.ClientToScreen(&text);
  ScreenToClient(&text);
  // The longer screen side decides, so turning the device does not change the width: 640 by 480
  // gives 200, 320 by 240 gives 100.
  const int width = std::max(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)) >= 480 ? 200 : 100;
  // A day number's fraction is the time of day, so floor leaves today at midnight: 45000.75
  // becomes 45000. The task's own schedule replaces it only if it yields a valid date above zero.
  COleDateTime initial(std::floor(COleDateTime::GetCurrentTime().m_dt));
  if (!task->HasEmptySchedule()) {
    const COleDateTime due = task->GetDueDateTime(TRUE);
    if (due.GetStatus() == COleDateTime::valid && due.m_dt > 0) initial = due;
  }
  GetLog()->Write(u"Showing the due control");
  m_dueDate.SetTime(initial);
  // CloseInPlaceDueDate finds the task through this entry, since the selection may have moved by
  // then. Both flags start cleared, so that closing without a choice saves nothing.
  m_hDueEntry = entry;
  m_bDueChanged = FALSE;
  m_bDueDroppedDown = FALSE;
  m_dueDate.MoveWindow(text.left, text.top, width, text.Height());
  m_dueDate.ShowWindow(SW_SHOW);
  m_dueDate.SetFocus();
  GetLog()->Write(u"Dropping down the due control");
  CRect picker;
  m_dueDate.GetClientRect(&picker);
  // A tap is imitated to open the calendar at once: 5 pixels in from the right edge at half
  // height, where the drop button is. In a client area 100 wide that is x = 95. Posting the two
  // messages lets the picker be shown and focused first.
  const LPARAM at = MAKELPARAM(picker.right - 5, picker.Height() / 2);
  m_dueDate.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  m_dueDate.PostMessage(WM_LBUTTONUP, 0, at);
}

// Hides the picker; with commit the chosen date is saved.
void CDlgPageTodo::CloseInPlaceDueDate(BOOL commit) {
  // Hiding the focused picker makes it lose the focus, and that notification leads back here. The
  // flag stops this second run, and a picker that is already hidden is left alone.
  if (m_bDueClosing || m_dueDate.GetSafeHwnd() == nullptr || !m_dueDate.IsWindowVisible()) return;
  m_bDueClosing = TRUE;
  m_dueDate.ShowWindow(SW_HIDE);
  CTodoItem* task = GetEntryTask(m_hDueEntry);
  COleDateTime date;
  // All of these must hold for a save: a commit was asked for, the user changed the date, the
  // entry still has a task, and the picker holds a real date.
  if (commit && m_bDueChanged && task != nullptr && m_dueDate.GetTime(date) && date.GetStatus() == COleDateTime::valid)
    CommitDueDate(task, date);
  m_hDueEntry = nullptr;
  m_bDueClosing = FALSE;
  // The focus returns to the tree only while the page is showing, so that a page being left does
  // not pull it back.
  if (m_tree.GetSafeHwnd() != nullptr && IsWindowVisible()) m_tree.SetFocus();
}

HRESULT CDlgPageTodo::CommitDueDate(CTodoItem* task, const COleDateTime& date) {
  const COleDateTime ownDue = task->GetDueDateTime(FALSE);
  // A date equal to the task's present one is not a change: no save, no undo action, no new time
  // stamp.
  if (!task->IsDueDateTimeEmpty() && ownDue.GetStatus() == date.GetStatus() && ownDue.m_dt == date.m_dt) return S_FALSE;
  // Read before the dates move, because MoveTaskDates needs the lead time that belonged to the old
  // ones.
  const double lead = task->GetLeadTime();
  // The exact former values, so that undo and a failed save restore them.
  std::unique_ptr<CTodoItem> before = CopyOf(task);
  // A missing date is passed to the undo action as 0.0, for the old and the new values alike. The
  // old ones have to be read before MoveTaskDates and the new start after it.
  const DATE oldDue = task->IsDueDateTimeNull() ? 0.0 : ownDue.m_dt;
  const DATE oldStart = task->IsStartDateTimeNull() ? 0.0 : task->GetStartDateTime(FALSE).m_dt;
  const LONG oldSchedule = task->GetScheduleType();
  MoveTaskDates(task, date, lead);
  const DATE newStart = task->IsStartDateTimeNull() ? 0.0 : task->GetStartDateTime(FALSE).m_dt;
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
  const HRESULT hr = SaveWithNewStamp(task, TRUE);
  if (FAILED(hr)) {
    // The move may have touched more than the due date, so the whole copy is written back over the
    // task instead of single fields.
    before->CopyToEx(task, FALSE, FALSE, FALSE);
    CDataProvider* provider = m_context.GetProvider();
    const CBstr error = provider != nullptr ? provider->GetLastErrorText() : CBstr();
    CheckResult(hr, error.Get(), nullptr);
    return hr;
  }
  RecordAction(m_context.GetUndoManager(), new CUndoActionDueDate(task->GetID(), oldDue, oldStart, date.m_dt,
                                                                  newStart, oldSchedule, task->GetScheduleType()));
  // Reached only after a successful save, so the reminder service never hears of a date that was
  // not stored.
  if (CReminderItem* reminder = task->GetReminder()) NotifyReminderServiceItemChange(3, reminder->GetID(), task);
  if (IsAutoUpdate())
    RebindTodoList();
  else
    m_tree.Invalidate();
  return hr;
}

void CDlgPageTodo::OnDueDateNotify(NMHDR* header) {
  switch (header->code) {
    case DTN_DATETIMECHANGE:
      GetLog()->Write(u"CDlgPageTodo::OnDatetimechangeEdtItemduedate()");
      m_bDueChanged = TRUE;
      break;
    case DTN_DROPDOWN:
      GetLog()->Write(u"CDlgPageTodo::OnDropdownEdtItemduedate()");
      m_bDueDroppedDown = TRUE;
      break;
    case DTN_CLOSEUP:
      GetLog()->Write(u"CDlgPageTodo::OnCloseupEdtItemduedate()");
      CloseInPlaceDueDate(TRUE);
      break;
    case NM_KILLFOCUS:
      GetLog()->Write(u"CDlgPageTodo::OnKillfocusEdtItemduedate(), DueDateDroppedDown: %i", m_bDueDroppedDown ? 1 : 0);
      // Opening the calendar takes the focus from the picker too, and closing it then would end
      // the choice before it was made. Once the calendar has been dropped, DTN_CLOSEUP does the
      // saving; without it, leaving the field does.
      if (!m_bDueDroppedDown) CloseInPlaceDueDate(TRUE);
      break;
    default:
      break;
  }
}

// --- the additional toolbar's inputs ------------------------------------------------

void CDlgPageTodo::OnTimeSelChange() {
  const int selected = m_cbTime.GetCurSel();
  if (selected >= 0) {
    CString text;
    m_cbTime.GetLBText(selected, text);
    // At the moment of this notification the combo box's edit field still holds the former text.
    // The chosen one is put in by hand so that the rebuild does not find the old value.
    m_cbTime.SetWindowText(text);
  }
  RebindTodoList();
}

// Typing only sets the mark; the list is rebuilt when the field is left, not at each key.
void CDlgPageTodo::OnTimeEdited() { m_bTimeEdited = TRUE; }

void CDlgPageTodo::OnTimeKillFocus() {
  if (m_bTimeEdited) RebindTodoList();
}

void CDlgPageTodo::OnDatePickerNotify(NMHDR* header) {
  switch (header->code) {
    case DTN_DATETIMECHANGE:
      // A change made in the field itself takes effect at once. Without the focus on the picker
      // the rebuild is left to other events, such as the closing of the calendar below.
      if (::GetFocus() == m_dtDate.m_hWnd) RebindTodoList();
      break;
    case DTN_DROPDOWN:
      // Kept so that closing the calendar can tell whether the date differs from the one it opened
      // with.
      m_dtDate.GetTime(m_droppedDate);
      break;
    case DTN_CLOSEUP: {
      COleDateTime date;
      const COleDateTime now = COleDateTime::GetCurrentTime();
      // Whole days are compared, so today is accepted at any hour: a pick of 45000.0 at 45000.6
      // stays. An earlier day, or no valid date, is replaced by today.
      if (!m_dtDate.GetTime(date) || date.GetStatus() != COleDateTime::valid ||
          std::floor(date.m_dt) < std::floor(now.m_dt)) {
        m_dtDate.SetTime(now);
        // Read back from the control, so that the comparison below is between two values in the
        // form the picker gives them.
        m_dtDate.GetTime(date);
      }
      if (date.GetStatus() != m_droppedDate.GetStatus() || date.m_dt != m_droppedDate.m_dt) RebindTodoList();
      break;
    }
    default:
      break;
  }
}

// --- expand and collapse ------------------------------------------------------------

void CDlgPageTodo::UpdateCollapsedGroups(HTREEITEM header, BOOL expanded) {
  const auto* row = reinterpret_cast<const CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(header));
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  // Only group headers are remembered, and they are known by having no task. A task with subtasks
  // expands and collapses without being recorded.
  if (row == nullptr || row->GetTodoItem() != nullptr || config == nullptr) return;
  // Every header that is not a project group is filed with the places, so a further kind of group
  // would need its own list here. An id is added only if it is not there yet.
  CIntList* list =
      row->GetRowType() == TODOLIST_ROW_PROJECT_GROUP ? config->GetCollapsedProjects() : config->GetCollapsedPlaces();
  if (expanded)
    list->Remove(row->GetGroupID());
  else if (!list->Contains(row->GetGroupID()))
    list->Add(row->GetGroupID());
}

void CDlgPageTodo::ExpandAll(BOOL expand) {
  EndEditing();
  m_tree.SetRedraw(FALSE);
  WalkTree([&](HTREEITEM entry, int) {
    if (m_tree.GetChildItem(entry) != nullptr) {
      m_tree.Expand(entry, expand ? TVE_EXPAND : TVE_COLLAPSE);
      // The tree control does not reliably notify when an entry is expanded by code, so the
      // collapsed groups are recorded here as well. Should the notification come too, recording
      // the same state twice changes nothing.
      UpdateCollapsedGroups(entry, expand);
    }
    return FALSE;
  });
  m_tree.SetRedraw(TRUE);
  if (HTREEITEM caret = SelectedEntry()) m_tree.EnsureVisible(caret);
}

void CDlgPageTodo::OnExpandAll() { ExpandAll(TRUE); }

void CDlgPageTodo::OnCollapseAll() { ExpandAll(FALSE); }

// --- the starred order ----------------------------------------------------------------

void CDlgPageTodo::OnMoveUp() {
  EndEditing();
  SwapStarredRows(TRUE);
}

void CDlgPageTodo::OnMoveDown() {
  EndEditing();
  SwapStarredRows(FALSE);
}

// Both entries, and the ones pushed to make room between them, are saved in
// one transaction: the file never keeps part of an exchange, and after a
// failure memory keeps what the file has.
HRESULT CDlgPageTodo::SwapStarredRows(BOOL up) {
  if (m_nView != TODO_VIEW_STARRED) return S_FALSE;
  HTREEITEM caret = SelectedEntry();
  // At the end of the list there is no neighbour. The null runs through GetEntryTask and
  // ViewIndexOf and ends in the S_FALSE below.
  HTREEITEM other = caret != nullptr ? (up ? m_tree.GetPrevSiblingItem(caret) : m_tree.GetNextSiblingItem(caret)) : nullptr;
  CTodoItem* moved = GetEntryTask(caret);
  CTodoItem* neighbour = GetEntryTask(other);
  CTodoViewIndexItem* movedIndex = ViewIndexOf(moved);
  CTodoViewIndexItem* neighbourIndex = ViewIndexOf(neighbour);
  CDataProvider* provider = m_context.GetProvider();
  CTodoViewIndexItems* entries = m_context.GetViewIndexItems();
  // The index list needs no check of its own: ViewIndexOf finds entries only when the list exists.
  if (movedIndex == nullptr || neighbourIndex == nullptr || provider == nullptr) return S_FALSE;
  const LONG movedFormer = movedIndex->GetItemIndex();
  const LONG neighbourFormer = neighbourIndex->GetItemIndex();
  const LONGLONG movedVer = movedIndex->GetVer();
  const LONGLONG neighbourVer = neighbourIndex->GetVer();
  CTodoViewIndexItems::Former pushed;
  HRESULT hr = provider->BeginTransaction();
  const bool began = SUCCEEDED(hr);
  if (SUCCEEDED(hr)) {
    // Different numbers are simply exchanged, 10 and 20 becoming 20 and 10. Equal ones would stay
    // as they are, so MakeRoomAfter supplies a new number for the moved entry and notes in pushed
    // whatever it had to shift.
    if (movedFormer != neighbourFormer) {
      movedIndex->SetItemIndex(neighbourFormer);
      neighbourIndex->SetItemIndex(movedFormer);
    } else {
      LONG room = 0;
      hr = entries->MakeRoomAfter(provider, movedIndex, neighbourIndex, &room, &pushed);
      if (SUCCEEDED(hr)) movedIndex->SetItemIndex(room);
    }
  }
  LONGLONG version = 0;
  if (SUCCEEDED(hr)) hr = provider->GetNextVersion(&version);
  if (SUCCEEDED(hr)) {
    movedIndex->SetVer(version);
    neighbourIndex->SetVer(version);
    hr = provider->SaveViewIndex(movedIndex);
  }
  if (SUCCEEDED(hr)) hr = provider->SaveViewIndex(neighbourIndex);
  // The result so far goes in and the final one comes out, so a transaction that fails at its end
  // also reaches the restoring branch. One that never began is not ended.
  if (began) hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    entries->PutBack(nullptr, pushed);
    movedIndex->SetItemIndex(movedFormer);
    neighbourIndex->SetItemIndex(neighbourFormer);
    movedIndex->SetVer(movedVer);
    neighbourIndex->SetVer(neighbourVer);
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return hr;
  }
  entries->Sort();
  // The two entries exchange their rows; the moved task stays selected.
  m_tree.SetRedraw(FALSE);
  auto* movedRow = reinterpret_cast<CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(caret));
  auto* otherRow = reinterpret_cast<CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(other));
  // The tree entries stay in place and only their rows change over: caret gets the neighbour's
  // row, other gets the moved one. Each row also lists the handles it is shown under, and these
  // must follow, or later removals would hit the wrong entry.
  std::replace(movedRow->GetDisplayHandles().begin(), movedRow->GetDisplayHandles().end(),
               reinterpret_cast<UINT_PTR>(caret), reinterpret_cast<UINT_PTR>(other));
  std::replace(otherRow->GetDisplayHandles().begin(), otherRow->GetDisplayHandles().end(),
               reinterpret_cast<UINT_PTR>(other), reinterpret_cast<UINT_PTR>(caret));
  m_tree.SetItemData(caret, reinterpret_cast<DWORD_PTR>(otherRow));
  m_tree.SetItemData(other, reinterpret_cast<DWORD_PTR>(movedRow));
  SetEntryState(caret, *neighbour);
  SetEntryState(other, *moved);
  // The moved task now sits in the other entry, so that is the one to select.
  m_tree.SelectItem(other);
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  m_tree.UpdateWindow();
  UpdateToolbars();
  return hr;
}

LRESULT CDlgPageTodo::OnDropItem(WPARAM wParam, LPARAM lParam) {
  const auto* drop = reinterpret_cast<const DROP_ITEM_DATA*>(lParam);
  if (m_nView != TODO_VIEW_STARRED || drop == nullptr || reinterpret_cast<HWND>(wParam) != m_tree.GetSafeHwnd())
    return 0;
  DropStarredRow(reinterpret_cast<HTREEITEM>(drop->sourceItem), reinterpret_cast<HTREEITEM>(drop->targetItem));
  return 0;
}

// The dropped entry and the ones pushed to make room for it are saved in
// one transaction, as an exchange is.
HRESULT CDlgPageTodo::DropStarredRow(HTREEITEM source, HTREEITEM target) {
  CTodoItem* task = GetEntryTask(source);
  CTodoViewIndexItem* sourceIndex = ViewIndexOf(task);
  CTodoViewIndexItem* targetIndex = ViewIndexOf(GetEntryTask(target));
  CDataProvider* provider = m_context.GetProvider();
  CTodoViewIndexItems* entries = m_context.GetViewIndexItems();
  if (sourceIndex == nullptr || targetIndex == nullptr || provider == nullptr || source == target) return S_FALSE;
  HTREEITEM previous = m_tree.GetPrevSiblingItem(target);
  CTodoViewIndexItem* previousIndex = ViewIndexOf(GetEntryTask(previous));
  // The entry is to go in front of the target, between it and the row above. With no row above, or
  // one without an index, the lower bound is 0.
  const LONG low = previousIndex != nullptr ? previousIndex->GetItemIndex() : 0;
  const LONG high = targetIndex->GetItemIndex();
  const LONG former = sourceIndex->GetItemIndex();
  const LONGLONG formerVer = sourceIndex->GetVer();
  CTodoViewIndexItems::Former pushed;
  HRESULT hr = provider->BeginTransaction();
  const bool began = SUCCEEDED(hr);
  // The midpoint saves renumbering: between 10 and 20 it is 15, between 10 and 12 it is 11.
  // Between 10 and 11 no whole number is left, so MakeRoomAfter pushes entries apart and sets the
  // position instead.
  LONG position = low + (high - low) / 2;
  if (SUCCEEDED(hr) && high - low < 2)
    hr = entries->MakeRoomAfter(provider, targetIndex, previousIndex, &position, &pushed);
  LONGLONG version = 0;
  if (SUCCEEDED(hr)) hr = provider->GetNextVersion(&version);
  if (SUCCEEDED(hr)) {
    sourceIndex->SetItemIndex(position);
    sourceIndex->SetVer(version);
    hr = provider->SaveViewIndex(sourceIndex);
  }
  if (began) hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    entries->PutBack(nullptr, pushed);
    sourceIndex->SetItemIndex(former);
    sourceIndex->SetVer(formerVer);
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return hr;
  }
  entries->Sort();
  m_tree.SetRedraw(FALSE);
  auto* row = reinterpret_cast<CTodoListRow*>(m_tree.CTreeCtrl::GetItemData(source));
  // The row object passes on to the new entry. Its link to the old one is cut first, so that
  // deleting that entry cannot take the row along.
  m_tree.SetItemData(source, 0);
  m_tree.DeleteItem(source);
  TVINSERTSTRUCT insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = previous != nullptr ? previous : TVI_FIRST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = LPSTR_TEXTCALLBACK;
  // The macro moves the image number up into bits 12 to 15, the reverse of the shift by 12 with
  // which the tick is read.
  insert.item.state = TVIS_EXPANDED | INDEXTOSTATEIMAGEMASK(StateImageOf(*task));
  insert.item.stateMask = TVIS_EXPANDED | TVIS_STATEIMAGEMASK;
  insert.item.lParam = reinterpret_cast<LPARAM>(row);
  HTREEITEM entry = m_tree.InsertItem(&insert);
  std::replace(row->GetDisplayHandles().begin(), row->GetDisplayHandles().end(), reinterpret_cast<UINT_PTR>(source),
               reinterpret_cast<UINT_PTR>(entry));
  // A drop at the very top stores the selection and rebuilds the list. Elsewhere the new entry is
  // enough, and selecting it is left to a posted message.
  if (previous == nullptr) {
    SelectItemById(task->GetID());
    if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetTodoSelectedItemID(task->GetID());
    RebindTodoList();
  } else {
    PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(task->GetID()), 0);
  }
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  m_tree.UpdateWindow();
  return hr;
}

void CDlgPageTodo::OnMoveCompletedDown() {
  EndEditing();
  MoveCompletedDown();
}

void CDlgPageTodo::MoveCompletedDown() {
  if (m_nView != TODO_VIEW_STARRED) return;
  CIntList completed;
  LONG lastOpen = 0;
  int lastOpenPosition = -1;
  int firstCompletedPosition = -1;
  int position = 0;
  // Only top-level entries are walked. The position counts entries without a task as well, so it
  // always matches the place in the list.
  for (HTREEITEM entry = m_tree.GetRootItem(); entry != nullptr; entry = m_tree.GetNextSiblingItem(entry), ++position) {
    const CTodoItem* task = GetEntryTask(entry);
    if (task == nullptr) continue;
    if (task->GetIsComplete()) {
      completed.Add(task->GetID());
      if (firstCompletedPosition < 0) firstCompletedPosition = position;
    } else {
      lastOpen = task->GetID();
      lastOpenPosition = position;
    }
  }
  CTodoViewIndexItems* entries = m_context.GetViewIndexItems();
  // There is work only if some completed task stands above the last open one. Open, done, open
  // gives 1 and 2, so the completed task moves; open, open, done gives 2 and 1, and nothing is
  // done.
  if (completed.GetCount() == 0 || lastOpenPosition < 0 || firstCompletedPosition > lastOpenPosition ||
      entries == nullptr || m_context.GetProvider() == nullptr)
    return;
  // One transaction, as for an exchange: all of the new order or none.
  CDataProvider* provider = m_context.GetProvider();
  CTodoViewIndexItems::Former moved;
  HRESULT hr = provider->BeginTransaction();
  const bool began = SUCCEEDED(hr);
  if (SUCCEEDED(hr)) hr = entries->MoveItemsAfter(provider, completed, lastOpen, &moved);
  if (began) hr = provider->EndTransaction(hr);
  if (FAILED(hr)) {
    entries->PutBack(nullptr, moved);
    GetLog()->Error(u"CDlgPageTodo::MoveCompletedDown() = 0x%.8x", static_cast<unsigned>(hr));
  }
  // Sorting and rebuilding happen after a failure too, so the list shows the order that was put
  // back before the message appears.
  entries->Sort();
  RebindTodoList();
  if (FAILED(hr)) CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
}

void CDlgPageTodo::OnClearStarForCompleted() {
  EndEditing();
  ClearStarForCompleted();
}

void CDlgPageTodo::ClearStarForCompleted() {
  if (m_nView != TODO_VIEW_STARRED) return;
  CDataProvider* provider = m_context.GetProvider();
  if (provider == nullptr) return;
  std::unique_ptr<CUndoStep> step;
  LONGLONG version = 0;
  HRESULT hr = S_OK;
  for (HTREEITEM entry = m_tree.GetRootItem(); entry != nullptr && SUCCEEDED(hr);
       entry = m_tree.GetNextSiblingItem(entry)) {
    CTodoItem* task = GetEntryTask(entry);
    if (task == nullptr || !task->GetIsComplete() || !task->GetStarred()) continue;
    // The version is fetched at the first task that needs it and shared by all the others, so a
    // list with nothing to clear uses up no number.
    if (version == 0 && FAILED(hr = provider->GetNextVersion(&version))) break;
    std::unique_ptr<CTodoItem> before = CopyOf(task);
    task->SetStarred(FALSE);
    task->SetStarToggleDateTime(COleDateTime::GetCurrentTime());
    task->SetVer(version);
    // Each task is saved on its own. A failure ends the loop, but the tasks before it stay
    // changed, and the step built so far still covers them for undo.
    hr = provider->SaveTodoItem(task, TRUE);
    if (FAILED(hr)) {
      // Memory keeps what the file has.
      task->SetStarred(TRUE);
      task->SetStarToggleDateTime(before->GetStarToggleDateTime());
      task->SetVer(before->GetVer());
      CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
      break;
    }
    if (!step) step = std::make_unique<CUndoStep>(UndoEdit, UndoSubjectTodoItems);
    step->AddAction(new CUndoActionTodoItem(m_context.GetTodoTree(), before.get(), task));
  }
  // No step means no task was changed, so there is nothing to record or refresh. The refresh waits
  // until here because the loop walks the very entries that a rebuild would replace.
  if (!step) return;
  Record(m_context.GetUndoManager(), step.release());
  if (IsAutoUpdate())
    RebindTodoList();
  else
    m_tree.Invalidate();
}

// --- the tree's notifications ------------------------------------------------------

BOOL CDlgPageTodo::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The two date pickers are served first, then OnTreeNotify gets its chance, and only what it
  // leaves over from the tree reaches the switch. Anything not handled goes on to the base class.
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header == nullptr) return CTaskPage::OnNotify(wParam, lParam, pResult);
  if (header->hwndFrom == m_dueDate.GetSafeHwnd()) {
    OnDueDateNotify(header);
    *pResult = 0;
    return TRUE;
  }
  if (header->hwndFrom == m_dtDate.GetSafeHwnd()) {
    OnDatePickerNotify(header);
    *pResult = 0;
    return TRUE;
  }
  if (OnTreeNotify(header, pResult)) return TRUE;
  if (header->hwndFrom != m_tree.GetSafeHwnd()) return CTaskPage::OnNotify(wParam, lParam, pResult);
  *pResult = 0;
  switch (header->code) {
    case TVN_SELCHANGED: {
      // While the entries are being cleared the selection changes without the user's doing.
      // Ignoring it keeps the remembered task, which would otherwise be overwritten.
      if (m_bClearing) return TRUE;
      auto* change = reinterpret_cast<NMTREEVIEW*>(header);
      // The new entry alone keeps the selected state.
      WalkTree([&](HTREEITEM entry, int) {
        if (entry != change->itemNew.hItem) m_tree.SetItemState(entry, 0, TVIS_SELECTED);
        return FALSE;
      });
      const CTodoItem* task = GetEntryTask(change->itemNew.hItem);
      // A group header or an empty selection is stored as -1, so no earlier task stays remembered.
      const LONG id = task != nullptr ? task->GetID() : -1;
      m_context.SetRememberedTodoItemID(id);
      if (CDatabaseConfig* config = m_context.GetDatabaseConfig()) config->SetTodoSelectedItemID(id);
      UpdateToolbars();
      return TRUE;
    }
    case NM_CLICK:
      OnTreeClick();
      return TRUE;
    case TVN_ITEMEXPANDED: {
      auto* change = reinterpret_cast<NMTREEVIEW*>(header);
      UpdateCollapsedGroups(change->itemNew.hItem, change->action == TVE_EXPAND);
      return TRUE;
    }
    case TVN_BEGINLABELEDIT:
      *pResult = OnTreeBeginLabelEdit(reinterpret_cast<NMTVDISPINFO*>(header));
      return TRUE;
    case TVN_ENDLABELEDIT:
      OnTreeEndLabelEdit(reinterpret_cast<NMTVDISPINFO*>(header));
      return TRUE;
    default:
      break;
  }
  return CTaskPage::OnNotify(wParam, lParam, pResult);
}
