// The outline page's editing commands: new tasks and subtasks with their
// caption edit, renaming, delete, completion (the check box, the toggle, the
// command line's completion and whole subtrees), expanding and collapsing,
// Task Properties and the row icons, the star and the purge.
#include "ui/pages/DlgPageOutline.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/TaskRelease.h"
#include "model/CompleteTaskHandler.h"
#include "model/TodoItem.h"
#include "model/TodoItemPlace.h"
#include "model/TodoTree.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoManager.h"
#include "model/UndoStep.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/outline_editing.rh"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgPurge.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/UiCommon.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// Undo steps: operation and subject.

// A caption in the delete prompt: longer ones are cut.
constexpr int kPromptCaptionMax = 50;
// A caption of 50 characters is shown whole. One of 51 keeps its first 46 and gets three dots, 49
// in all, so a cut caption always stays below the limit.
constexpr int kPromptCaptionKept = 46;

// The page of Task Properties that the note and reminder icons open.
constexpr LONG kPropsPageTiming = 2;
constexpr LONG kPropsPageNotes = 5;

using ui_common::LoadText;

using ui_common::AskUser;

// Stores whether a task shows its subtasks. Only how the outline looks: a
// save that fails loses no data, and is logged.
void SaveExpansion(CDataProvider* provider, LONG todoItemID, BOOL expanded) {
  if (provider == nullptr) return;
  const HRESULT hr = provider->SaveIsExpanded(todoItemID, expanded);
  if (FAILED(hr)) GetLog()->Error(u"Unable to store whether task %i is expanded, hr = 0x%.8x", todoItemID,
                                  static_cast<unsigned>(hr));
}

using ui_common::IsRecurring;

}  // namespace

// --- shared steps ------------------------------------------------------------

void CDlgPageOutline::AddUndoStep(CUndoStep* step) {
  // Takes ownership of the step: it goes to the undo manager or is deleted here, so the caller
  // must not use it afterwards. Null is accepted, which lets callers pass the release() of an
  // empty pointer when there is no undo manager.
  if (step == nullptr) return;
  CUndoManager* undo = m_context.GetUndoManager();
  if (undo == nullptr || undo->AddStep(step) < 0) delete step;
}

// Records a placement as one undo step, made of the handler's renumbering of siblings and the
// caller's own actions. It owns the actions from the call on and deletes them when there is no
// undo manager. Null entries are allowed and skipped.
void CDlgPageOutline::AddPlacementStep(int operation, const CCompleteTaskHandler& handler,
                                       std::initializer_list<CUndoAction*> actions) {
  if (m_context.GetUndoManager() == nullptr) {
    for (CUndoAction* action : actions) delete action;
    return;
  }
  // The renumbering goes in ahead of the caller's actions, and the order of the vector is the
  // order in which the step receives them.
  std::vector<CUndoAction*> all{handler.MakeRenumberUndoAction()};
  all.insert(all.end(), actions);
  auto* step = new CUndoStep(operation, UndoSubjectTodoItem);
  for (CUndoAction* action : all)
    if (action != nullptr && step->AddAction(action) < 0) delete action;
  AddUndoStep(step);
}

// A row at the top of the tree belongs to the zoomed task, if there is one. A null answer means
// the top level of the whole outline, which is how InsertAfter and Unlink read a null parent.
CTodoItem* CDlgPageOutline::GetParentTask(HTREEITEM parentRow) const {
  return parentRow != nullptr ? GetEntryTask(parentRow) : m_context.GetZoomItem();
}

// Places the task right behind the previous one, or first when there is none: a previous task at
// index 2 puts it at 3, a null one at 0. It changes only the tasks in memory; the row and the save
// are the caller's part.
void CDlgPageOutline::InsertAfter(CTodoItem* parent, CTodoItem* task, CTodoItem* previous) {
  task->SetParent(parent);
  if (parent != nullptr) {
    parent->InsertChildAt(previous != nullptr ? parent->GetChildIndex(previous) + 1 : 0, task);
  } else if (CTodoTree* tree = m_context.GetTodoTree()) {
    tree->InsertAt(previous != nullptr ? tree->GetIndex(previous) + 1 : 0, task);
  }
}

// The parent is passed in and not read from the task, so the caller says which list the task
// leaves. Null stands for the top level.
void CDlgPageOutline::Unlink(CTodoItem* task, CTodoItem* parent) {
  if (parent != nullptr) {
    parent->RemoveChild(task);
  } else if (CTodoTree* tree = m_context.GetTodoTree()) {
    tree->Remove(task);
  }
}

// The index among the tasks in memory, not among the rows, which can be fewer when completed tasks
// are hidden. Without a tree, a top-level task gives -1.
int CDlgPageOutline::GetSiblingPosition(const CTodoItem* task) const {
  if (CTodoItem* parent = task->GetParent()) return parent->GetChildIndex(task);
  CTodoTree* tree = m_context.GetTodoTree();
  return tree != nullptr ? tree->GetIndex(task) : -1;
}

// Draws the row's box from the task alone, so it can be called after a success or a failure to
// bring the two back in line.
void CDlgPageOutline::SetRowImage(HTREEITEM row, const CTodoItem& task) {
  const BOOL folder = task.GetHideInToDoThisTask();
  const BOOL box = IsRecurring(task) && m_bRecurrenceInBox;
  const int image = GetCheckStateImage(folder, task.GetIsComplete(), task.GetIsExpanded(), box);
  UINT state = INDEXTOSTATEIMAGEMASK(image);
  if (folder && m_bFolderBold) state |= TVIS_BOLD;
  // The mask names the bold bit along with the image bits, so a row that is no longer a bold
  // folder loses its bold type here.
  m_tree.SetItemState(row, state, TVIS_STATEIMAGEMASK | TVIS_BOLD);
}

void CDlgPageOutline::CorrectRowImages(HTREEITEM start) {
  WalkTree(
      [this](HTREEITEM entry, int) {
        if (CTodoItem* task = GetEntryTask(entry)) {
          // The state image index lies in bits 12 to 15 of the item state: index 2 is stored as
          // 0x2000, and the shift brings back 2. Only rows whose box disagrees with the task are
          // redrawn, and folders are passed over because their box does not show completion.
          const BOOL shownComplete = (m_tree.GetItemState(entry, TVIS_STATEIMAGEMASK) >> 12) == kStateComplete;
          if (!task->GetHideInToDoThisTask() && shownComplete != task->GetIsComplete()) SetRowImage(entry, *task);
        }
        return FALSE;
      },
      start, FALSE);  // rows entered later take their images from their tasks
}

void CDlgPageOutline::StoreSelection() {
  HTREEITEM row = SelectedRow();
  CTodoItem* task = GetEntryTask(row);
  m_context.SetRememberedOutlineTreeItem(row);
  // -1 stands for no task, so an empty selection replaces the remembered one and does not leave an
  // old ID behind.
  m_context.SetRememberedOutlineItemID(task != nullptr ? task->GetID() : -1);
}

// Returns TRUE for the notices it has dealt with and FALSE for the rest, including those from
// other controls, whose result it leaves untouched.
BOOL CDlgPageOutline::OnEditingNotify(NMHDR* header, LRESULT* result) {
  if (header->hwndFrom != m_tree.GetSafeHwnd()) return FALSE;
  switch (header->code) {
    case TVN_BEGINLABELEDIT:
      *result = OnBeginLabelEdit(reinterpret_cast<NMTVDISPINFO*>(header));
      return TRUE;
    case TVN_ENDLABELEDIT:
      OnEndLabelEdit(reinterpret_cast<NMTVDISPINFO*>(header));
      *result = FALSE;  // rows take their text from the painter
      return TRUE;
    case NM_CLICK:
      OnTreeClick();
      *result = 0;
      return TRUE;
    case TVN_ITEMEXPANDED:
      OnItemExpanded(reinterpret_cast<NMTREEVIEW*>(header));
      *result = 0;
      return TRUE;
    default:
      return FALSE;
  }
}

// --- new tasks and the caption edit ------------------------------------------

void CDlgPageOutline::OnNewTask() { NewTask(); }

void CDlgPageOutline::OnNewSubtask() { NewSubtask(); }

void CDlgPageOutline::NewTask() {
  if (GetCapture() != nullptr) ReleaseCapture();
  // The selection is read only after this, because ending an edit can run FinishNewTask, which may
  // delete the selected row and its task.
  EndLabelEdit();
  if (!m_tree.GetSafeHwnd() || m_nCurrentView != OUTLINE_VIEW_ALL) return;
  HTREEITEM selected = SelectedRow();
  // Until its caption is accepted the task has a row but no place in the task tree and no record
  // in the file. FinishNewTask either gives it both or deletes it.
  auto* task = new CTodoItem();
  task->SetCaption(m_strDefaultCaption);
  task->SetImportance(100);
  task->SetUrgency(100);
  // The new row goes right below the selected one, at the same level. With nothing selected it
  // becomes the last row of the top level.
  HTREEITEM row = InsertTreeItem(selected != nullptr ? m_tree.GetParentItem(selected) : nullptr,
                                 selected != nullptr ? selected : TVI_LAST, task);
  if (row == nullptr) {
    delete task;
    return;
  }
  StartNewTaskEdit(row);
}

void CDlgPageOutline::NewSubtask() {
  if (GetCapture() != nullptr) ReleaseCapture();
  EndLabelEdit();
  HTREEITEM selected = SelectedRow();
  CTodoItem* parent = GetEntryTask(selected);
  if (parent == nullptr || m_nCurrentView != OUTLINE_VIEW_ALL) {
    UpdateToolbars();
    return;
  }
  // Opened through ExpandRow and not by the tree directly, because ExpandRow also keeps the open
  // state with the parent task.
  ExpandRow(selected);
  auto* task = new CTodoItem();
  task->SetCaption(m_strDefaultCaption);
  task->SetImportance(100);
  task->SetUrgency(100);
  HTREEITEM row = InsertTreeItem(selected, TVI_FIRST, task);
  if (row == nullptr) {
    delete task;
    return;
  }
  // Ends any mouse capture or similar mode the tree is still in before its editor opens.
  m_tree.SendMessage(WM_CANCELMODE);
  StartNewTaskEdit(row);
}

void CDlgPageOutline::StartNewTaskEdit(HTREEITEM row) {
  // Set before the edit starts, since OnEndLabelEdit compares against this pointer to tell a new
  // task from a renamed one.
  m_pNewTask = GetEntryTask(row);
  m_context.ResetOutlineSelection();
  m_tree.SelectItem(row);
  EditCaption(row);
}

void CDlgPageOutline::OnEditCaption() {
  HTREEITEM row = SelectedRow();
  if (GetEntryTask(row) == nullptr) return;
  EditCaption(row);
}

// Decides whether the tree may open its caption editor. An edit the tree starts by itself is
// turned down and asked for again through EditCaptionLater, and only a requested edit goes
// through. Rows without a task and a visible date picker refuse it.
BOOL CDlgPageOutline::OnBeginLabelEdit(NMTVDISPINFO* info) {
  // The first tap on a row selects it; only the next one edits.
  BOOL allowed = IsEditRequested() || !m_tree.IsSelectionChangedByTap();
  CTodoItem* task = GetEntryTask(info->item.hItem);
  allowed = allowed && task != nullptr && !(m_dueDate.GetSafeHwnd() && m_dueDate.IsWindowVisible());
  if (allowed && !IsEditRequested()) {
    EditCaptionLater(info->item.hItem);
    allowed = FALSE;
  }
  if (allowed) {
    if (!m_context.GetSettings().m_bDisableSIP) SipShowIM(SIPF_ON);
    m_tree.EnsureVisible(info->item.hItem);
    // Posted so that the editor is prepared after the tree has heard that the edit is allowed.
    PostMessage(WM_BEGIN_LABEL_EDIT, reinterpret_cast<WPARAM>(m_tree.m_hWnd), reinterpret_cast<LPARAM>(task));
    UpdateToolbars();
  } else {
    // The tree drops its editor once told: the toolbars then show no edit.
    PostMessage(WM_UPDATE_TOOLBARS);
  }
  // The tree reads TRUE as a refusal, hence the negation.
  return !allowed;
}

LRESULT CDlgPageOutline::OnBeginLabelEditMessage(WPARAM, LPARAM) {
  // The edit may already be over when the posted message arrives, so the control is asked for
  // again here.
  if (CEdit* edit = m_tree.GetEditControl()) PrepareLabelEdit(edit);
  return 0;
}

// Ends both kinds of caption edit. A null text means that the edit was cancelled: a new task is
// then dropped, because FinishNewTask receives an empty caption, while an existing task keeps its
// old one. An empty or unchanged text also leaves an existing task alone.
void CDlgPageOutline::OnEndLabelEdit(NMTVDISPINFO* info) {
  HTREEITEM row = info->item.hItem;
  CTodoItem* task = GetEntryTask(row);
  const BOOL cancelled = info->item.pszText == nullptr;
  const CString text =
      cancelled ? CString() : StripCaption(info->item.pszText, m_context.GetSettings().m_bShowTaskStamps);
  if (task != nullptr && task == m_pNewTask) {
    // Cleared before the call, because FinishNewTask can delete the task and the member would then
    // point to freed memory.
    m_pNewTask = nullptr;
    FinishNewTask(row, task, text);
  } else if (task != nullptr && !cancelled && !text.IsEmpty() && text != task->GetCaption()) {
    CTodoTree* tree = m_context.GetTodoTree();
    std::unique_ptr<CTodoItem> before;
    if (m_context.GetUndoManager() != nullptr) {
      // The undo action needs the task as it was, so the copy is taken before the caption changes,
      // and only when there is an undo manager to receive it.
      before = std::make_unique<CTodoItem>(task->GetParent());
      task->CopyToEx(before.get(), FALSE, TRUE, TRUE);
    }
    const CString oldCaption = task->GetCaption();
    const COleDateTime oldModified = task->GetLastModified();
    const LONGLONG oldVersion = task->GetVer();
    task->SetCaption(text);
    task->SetLastModified(COleDateTime::GetCurrentTime());
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
    const HRESULT hr = SaveWithNewStamp(task);
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    // A failed save puts back the caption, the modification time and the version together, so the
    // task in memory does not claim a change the file lacks. No undo action is made in that case.
    if (FAILED(hr)) {
      task->SetCaption(oldCaption);
      task->SetLastModified(oldModified);
      task->SetVer(oldVersion);
    } else if (before != nullptr) {
      auto* action = new CUndoActionTodoItem(tree, before.get(), task);
      if (m_context.GetUndoManager()->AddAction(action) < 0) delete action;
    }
    m_tree.Invalidate();
  }
  // Runs for every ending of an edit, cancelled ones included, since the panel may have been
  // opened when it began.
  SipShowIM(SIPF_OFF);
  RecalcLayout();
  SendMessage(WM_RESET_HSCROLL);
  // Posted, because the tree's editor still exists while this notification is handled and the
  // toolbars would show an edit in progress.
  PostMessage(WM_UPDATE_TOOLBARS);
}

// Only for a new task that was never linked into the task tree. The row goes before the task, as
// it still refers to it.
void CDlgPageOutline::DropNewTask(HTREEITEM row, CTodoItem* task) {
  m_context.ResetOutlineSelection();
  m_tree.DeleteItem(row);
  delete task;
}

// Turns the edited row into a stored task: position, unique ID and save come first, then the place
// in the task tree, the contexts and the undo step. An empty caption or the untouched default one
// counts as giving up, and nothing is saved.
void CDlgPageOutline::FinishNewTask(HTREEITEM row, CTodoItem* task, const CString& caption) {
  if (caption.IsEmpty() || caption == m_strDefaultCaption) {
    DropNewTask(row, task);
    AfterNewTaskEdit();
    return;
  }
  task->SetCaption(caption);
  CTodoItem* parent = GetParentTask(m_tree.GetParentItem(row));
  task->SetParent(parent);
  if (parent != nullptr) task->SetParentItemID(parent->GetID());
  // The rows decide the place: the task follows whatever row stands above it at the same level,
  // and comes first when there is none.
  HTREEITEM previousRow = m_tree.GetPrevSiblingItem(row);
  CTodoItem* previous = previousRow != nullptr ? GetEntryTask(previousRow) : nullptr;
  // One handler serves the whole method. It may renumber siblings to make room, and it is needed
  // later either to restore them after a failure or to supply the renumbering for the undo step.
  CCompleteTaskHandler handler;
  LONG index = 0;
  HRESULT hr = handler.GetItemIndexAfter(task, previous, &index);
  task->SetItemIndex(index);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  task->SetCreatedDate(now);
  task->SetLastModified(now);
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_RECENTLY_MODIFIED, TRUE);
  // Each step runs only if the one before succeeded, so the first failure is the one reported and
  // nothing is saved without a position and a unique ID.
  if (SUCCEEDED(hr)) hr = task->CreateUID();
  if (SUCCEEDED(hr)) hr = SaveWithNewStamp(task);
  CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
  if (FAILED(hr)) {
    // The siblings get their old numbers back before the row is dropped, as they may have moved
    // for a task that will not exist.
    handler.RestoreRenumberedSiblings(TRUE);
    DropNewTask(row, task);
    AfterNewTaskEdit();
    return;
  }
  // Linked only after the save has succeeded, so a failed new task can be deleted without first
  // being taken out of the tree.
  InsertAfter(parent, task, previous);
  // The new task takes its parent's contexts. One that cannot be saved is
  // left out, here as in the file, and said once.
  if (parent != nullptr) {
    CDataProvider* provider = m_context.GetProvider();
    HRESULT linked = S_OK;
    for (int i = 0; i < parent->GetPlaceCount(); ++i) {
      // Each context link is a copy with its state reset and the new task's ID, so that it is
      // saved as the new task's link and the parent keeps its own.
      auto* link = static_cast<CTodoItemPlace*>(parent->GetPlace(i)->Clone());
      link->ResetState();
      link->SetTodoItemID(task->GetID());
      const HRESULT saved = provider->SaveTodoItemPlace(link);
      if (SUCCEEDED(saved)) {
        // From here the task owns the link; one that could not be saved is deleted in the other
        // branch.
        task->AddPlace(link);
      } else {
        // Only the first failure is kept, and the loop goes on: with three contexts and a failure
        // on the second, the first and third are still linked and one message appears.
        if (SUCCEEDED(linked)) linked = saved;
        delete link;
      }
    }
    CheckResultById(linked, IDS_ITEM_UPDATE_ERROR, 0);
  }
  // Made last, when the task already has its parent, position and contexts, so the action is built
  // from the finished task.
  AddPlacementStep(UndoCreate, handler, {m_context.GetUndoManager() != nullptr
                                             ? new CUndoActionTodoItem(m_context.GetTodoTree(), nullptr, task)
                                             : nullptr});
  AfterNewTaskEdit();
}

void CDlgPageOutline::AfterNewTaskEdit() {
  // With one row left the outline has just received its first task, and with none the only new one
  // was dropped. Both cases rebuild the page; otherwise a repaint is enough.
  if (m_tree.GetCount() < 2) {
    RebindOutline();
  } else {
    m_tree.Invalidate();
    m_tree.UpdateWindow();
  }
  StoreSelection();
}

// --- delete ------------------------------------------------------------------

void CDlgPageOutline::OnDeleteTask() {
  // Editing ends before the selection is read, because a new task left without a caption
  // disappears at that moment.
  EndEditing();
  HTREEITEM row = SelectedRow();
  CTodoItem* task = GetEntryTask(row);
  CTodoTree* tree = m_context.GetTodoTree();
  if (task == nullptr || tree == nullptr) return;
  CString caption = task->GetCaption();
  if (caption.GetLength() > kPromptCaptionMax) caption = caption.Left(kPromptCaptionKept) + u"...";
  CString prompt;
  prompt.Format(LoadText(IDS_DELETE_TASK_PROMPT), static_cast<LPCTSTR>(caption));
  if (AskUser(prompt, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  // Asked as a second question, and only for a task with subtasks. Any answer other than Yes, in
  // either prompt, leaves everything as it was.
  if (task->GetChildCount() > 0 &&
      AskUser(LoadText(IDS_DELETE_SUBTASKS_PROMPT), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;

  CWaitCursorScope wait(m_context);
  // Held by a smart pointer until the deletion has succeeded, so an early return frees the step
  // with whatever was recorded in it.
  std::unique_ptr<CUndoStep> step(m_context.GetUndoManager() != nullptr ? new CUndoStep(UndoDelete, UndoSubjectTodoItem)
                                                                        : nullptr);
  const HRESULT hr = DeleteWithSubtree(task, step.get());
  if (FAILED(hr)) {
    CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
    return;
  }
  AddUndoStep(step.release());
  // The row goes while the task still exists, since rows refer to their tasks. Only then is the
  // task itself discarded.
  RemoveTaskRow(row);
  {
    // The surrounding block keeps the release object alive until Discard has returned.
    CTaskRelease release(m_context, task, m_hWnd);
    tree->Discard(task);
  }
}

// --- completion --------------------------------------------------------------

void CDlgPageOutline::OnTreeClick() {
  CPoint pt;
  HTREEITEM row = nullptr;
  CTodoItem* task = TappedTask(&pt, &row);
  if (task == nullptr) {
    UpdateToolbars();
    return;
  }
  CRect box;
  // Only a tap inside the check box changes anything; elsewhere on the row it just refreshes the
  // toolbars.
  if (!m_tree.GetCheckBoxRect(row, &box) || !box.PtInRect(pt)) {
    UpdateToolbars();
    return;
  }
  if (task->GetHideInToDoThisTask()) {
    // A folder's box shows it open or closed; the task does not change.
    const int image = GetCheckStateImage(TRUE, FALSE, !task->GetIsExpanded(), FALSE);
    // The flag is negated for the picture only, so an open folder gets the closed image. The
    // task's own flag is changed in KeepExpansion.
    m_tree.SetItemState(row, INDEXTOSTATEIMAGEMASK(image), TVIS_STATEIMAGEMASK);
  } else {
    const BOOL shown = (m_tree.GetItemState(row, TVIS_STATEIMAGEMASK) >> 12) == kStateComplete;
    // Acts only while the box and the task agree and then asks for the opposite state. If they
    // already differ, the tap changes nothing.
    if (shown == task->GetIsComplete()) {
      const HRESULT hr = SetItemComplete(row, !shown);
      MSG msg;
      // Drops the taps that piled up while the task was being saved. Otherwise an impatient second
      // tap would switch the task straight back.
      while (::PeekMessage(&msg, m_tree.m_hWnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      }
      // The row is checked again because the work in between may have removed it or given it
      // another task. Only the same row with the same task gets its old state back.
      if (FAILED(hr) && m_tree.GetSafeHwnd() && GetEntryTask(row) == task) {
        task->SetIsComplete(shown);
        SetRowImage(row, *task);
      }
    }
  }
  UpdateToolbars();
}

// Completes or reopens one task and records it as one undo step. S_FALSE means there was nothing
// to do: no task, already in the wanted state, or a folder. Callers rely on the difference from
// S_OK, and a failure has already been reported to the user when it returns.
HRESULT CDlgPageOutline::SetItemComplete(HTREEITEM row, BOOL complete) {
  CLog* log = GetLog();
  log->Enter(u"CDlgPageOutline::SetItemComplete(complete: %i)", complete ? 1 : 0);
  CTodoItem* task = GetEntryTask(row);
  log->Write(u"Item: 0x%.8x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(task)));
  // Both sides are reduced to TRUE or FALSE first, since a BOOL is an integer and two true values
  // such as 1 and 2 would otherwise count as different.
  if (task == nullptr || (task->GetIsComplete() ? TRUE : FALSE) == (complete ? TRUE : FALSE)) {
    log->Write(u"The item is either null or already %scompleted", complete ? u"" : u"un");
    log->Leave(u"CDlgPageOutline::SetItemComplete() = 0x%.8x", 0u);
    return S_FALSE;
  }
  if (task->GetHideInToDoThisTask()) {
    log->Leave(u"CDlgPageOutline::SetItemComplete() = 0x%.8x", 0u);
    return S_FALSE;
  }
  std::unique_ptr<CUndoStep> step(
      m_context.GetUndoManager() != nullptr ? new CUndoStep(complete ? UndoComplete : UndoReopen, UndoSubjectTodoItem) : nullptr);
  HRESULT hr;
  {
    // The handler holds a plain pointer to the step, so the block ends its life before the step is
    // passed to the undo manager.
    CCompleteTaskHandler handler(step.get());
    const BOOL box = IsRecurring(*task) && m_bRecurrenceInBox;
    // The box changes before the save begins and shows the wanted state only for the time being.
    // Once the handler is done, SetRowImage draws it again from the task, which also puts it right
    // after a failure.
    m_tree.SetItemState(row, INDEXTOSTATEIMAGEMASK(GetCheckStateImage(FALSE, complete, task->GetIsExpanded(), box)),
                        TVIS_STATEIMAGEMASK);
    hr = handler.SetComplete(task, complete, TRUE, TRUE, nullptr);
  }
  // A recurring task can stay open with its next dates.
  if (m_tree.GetSafeHwnd() && GetEntryTask(row) == task) SetRowImage(row, *task);
  m_tree.Invalidate();
  m_tree.UpdateWindow();
  // After a failure the step is not passed on, and the smart pointer frees it.
  if (SUCCEEDED(hr)) AddUndoStep(step.release());
  CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
  log->Leave(u"CDlgPageOutline::SetItemComplete() = 0x%.8x", static_cast<unsigned>(hr));
  return hr;
}

void CDlgPageOutline::OnToggleTask() {
  EndEditing();
  HTREEITEM row = SelectedRow();
  if (CTodoItem* task = GetEntryTask(row)) SetItemComplete(row, !task->GetIsComplete());
  UpdateToolbars();
}

// Answers the sender with the result of SetItemComplete, or with WM_COMPLETE_ITEM_NO_ROW when the
// task has no row, so that the sender can tell a missing row from a failed save.
LRESULT CDlgPageOutline::CompleteItemHandler(WPARAM wParam, LPARAM) {
  CLog* log = GetLog();
  log->Enter(u"CDlgPageOutline::CompleteItemHandler()");
  const auto id = static_cast<LONG>(wParam);
  OnSelectItem(static_cast<WPARAM>(id), 1);
  // IDs of 0 and below are never looked up and end as having no row.
  HTREEITEM row = id > 0 ? FindEntryById(id) : nullptr;
  HRESULT hr = WM_COMPLETE_ITEM_NO_ROW;
  if (row != nullptr) {
    log->Write(u"Completing item...");
    hr = SetItemComplete(row, TRUE);
    if (hr == S_OK)
      log->Write(u"Item marked complete.");
    else if (hr == S_FALSE)
      log->Write(u"Task %i is complete already, or not a to-do: nothing to complete.", id);
    else
      log->Write(u"Task %i was not completed (0x%.8x).", id, static_cast<unsigned>(hr));
  } else {
    // The sender completes it without a row, or says why it cannot.
    log->Write(u"Task %i has no row in the outline.", id);
  }
  log->Leave(u"CDlgPageOutline::CompleteItemHandler()");
  return static_cast<LRESULT>(hr);
}

LRESULT CDlgPageOutline::OnTaskCompleted(WPARAM wParam, LPARAM) {
  const auto* data = reinterpret_cast<const TASK_COMPLETED_DATA*>(wParam);
  if (data == nullptr || data->item == nullptr || m_tree.GetSafeHwnd() == nullptr) return 0;
  CTodoItem* task = data->item;
  HTREEITEM row = FindEntryById(task->GetID());
  if (row == nullptr) return 0;
  // The completed copy of a task gets a row of its own right below the original, at the same
  // level.
  if (data->completedCopy != nullptr) InsertTreeItem(m_tree.GetParentItem(row), row, data->completedCopy);
  if (data->subtasksReopened) {
    // While completed tasks are shown, the reopened subtasks have their rows already and only the
    // boxes need correcting. While they are hidden, those rows may be missing, so all the child
    // rows are removed and entered again from the tasks.
    if (!m_bHideCompleted) {
      CorrectRowImages(row);
    } else {
      while (HTREEITEM child = m_tree.GetChildItem(row)) m_tree.DeleteItem(child);
      AddChildItems(row, task);
    }
  } else if (IsRecurring(*task) && !task->GetIsComplete() && !task->GetHideInToDoThisTask() && m_bRecurrenceInBox) {
    // The task stayed open although its box may show a tick, so the recurring image is set again.
    m_tree.SetItemState(row, INDEXTOSTATEIMAGEMASK(kStateRecurring), TVIS_STATEIMAGEMASK);
  }
  return 0;
}

void CDlgPageOutline::OnCompleteTree(UINT nID) {
  EndEditing();
  const BOOL complete = nID == ID_OUTLINE_COMPLETE_TREE;
  HTREEITEM row = SelectedRow();
  CTodoItem* task = GetEntryTask(row);
  CTodoTree* tree = m_context.GetTodoTree();
  if (task == nullptr || tree == nullptr) return;
  // One question covers the whole branch, and the tasks are untouched until it is answered with
  // OK.
  if (AskUser(LoadText(complete ? IDS_COMPLETE_TREE_PROMPT : IDS_REOPEN_TREE_PROMPT), MB_OKCANCEL | MB_ICONQUESTION) !=
      IDOK) {
    UpdateToolbars();
    return;
  }
  std::unique_ptr<CUndoStep> step(m_context.GetUndoManager() != nullptr
                                      ? new CUndoStep(complete ? UndoComplete : UndoReopen, UndoSubjectTodoItems)
                                      : nullptr);
  HRESULT hr;
  {
    CWaitCursorScope wait(m_context);
    // Each task is saved as it changes: a failure stops the walk with the
    // file and the tree agreeing on every task, and the step undoes what was done.
    hr = tree->CompleteItem(task, complete, TRUE, step.get(), 0);
    if (FAILED(hr)) GetLog()->Write(u"Unable to save dirty to-do items, hr = 0x%.8X", static_cast<unsigned>(hr));
    // Passed on even when the walk failed partway, unlike in SetItemComplete, because the tasks
    // changed before the failure stay changed. A step without actions is freed, so undo never
    // offers an empty one.
    if (step != nullptr && step->GetActionCount() > 0) AddUndoStep(step.release());
    if (m_bHideCompleted) {
      while (HTREEITEM child = m_tree.GetChildItem(row)) m_tree.DeleteItem(child);
      // Subtasks that were completed had no rows while hidden, so reopening enters the rows
      // afresh.
      if (!complete) AddChildItems(row, task);
    }
    CorrectRowImages(row);
    m_tree.Invalidate();
  }
  // Outside the block, so the wait cursor is gone before a message can appear.
  CheckResultById(hr, IDS_ITEM_UPDATE_ERROR, 0);
  UpdateToolbars();
}

// --- expand and collapse -----------------------------------------------------

void CDlgPageOutline::ExpandRows(HTREEITEM start, BOOL expand) {
  // A null start means the whole outline. The open state is stored in the loop itself, since the
  // tree sends no notice for rows that the page opens or closes.
  CWaitCursorScope wait(m_context);
  CDataProvider* provider = m_context.GetProvider();
  // Painting stays off during the walk and must be turned on again below, or the tree would no
  // longer update.
  m_tree.SetRedraw(FALSE);
  WalkTree(
      [&](HTREEITEM entry, int) {
        m_tree.Expand(entry, expand ? TVE_EXPAND : TVE_COLLAPSE);
        CTodoItem* task = GetEntryTask(entry);
        // Only tasks whose state really changes are written: with 200 rows of which 3 were closed,
        // expanding all makes 3 saves.
        if (task != nullptr && (task->GetIsExpanded() ? TRUE : FALSE) != (expand ? TRUE : FALSE)) {
          task->SetIsExpanded(expand);
          SaveExpansion(provider, task->GetID(), expand);
        }
        return FALSE;
      },
      start);
  if (HTREEITEM selected = SelectedRow()) m_tree.EnsureVisible(selected);
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
}

void CDlgPageOutline::OnExpandSubtasks(UINT nID) {
  EndEditing();
  // Without a selected row nothing happens. The test is needed because ExpandRows would take a
  // null row as the whole outline.
  if (HTREEITEM row = SelectedRow()) ExpandRows(row, nID == ID_OUTLINE_EXPAND_SUBTASKS);
}

void CDlgPageOutline::OnExpandAll() {
  EndEditing();
  ExpandRows(nullptr, TRUE);
  PostMessage(WM_RESET_HSCROLL);
}

void CDlgPageOutline::OnCollapseAll() {
  EndEditing();
  ExpandRows(nullptr, FALSE);
  // Collapsing a row above the selected one moves the selection up to it, so the selection is
  // stored again, first in the context and then in the database settings.
  StoreSelection();
  HTREEITEM row = SelectedRow();
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig())
    config->SetOutlineSelectedItemID(GetSelectionKey(GetEntryTask(row), row));
  PostMessage(WM_RESET_HSCROLL);
}

void CDlgPageOutline::OnItemExpanded(NMTREEVIEW* info) { KeepExpansion(info->itemNew.hItem); }

// The row's task keeps whether the row is open (in the file too), so that a
// rebuild (after an undo, a view switch) opens it again; a folder shows it.
void CDlgPageOutline::KeepExpansion(HTREEITEM row) {
  CTodoItem* task = GetEntryTask(row);
  if (task == nullptr) return;
  // The state is read from the tree and not taken from the notification, so this works the same
  // when ExpandRow calls it.
  const BOOL expanded = (m_tree.GetItemState(row, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  task->SetIsExpanded(expanded);
  // The switch holds back only the write to the file; the task in memory follows the row in either
  // case.
  if (m_bSaveExpansion) {
    SaveExpansion(m_context.GetProvider(), task->GetID(), expanded);
  }
  if (task->GetHideInToDoThisTask()) SetRowImage(row, *task);
}

// The tree tells only of the rows a person opens: one the page opens is kept
// here.
void CDlgPageOutline::ExpandRow(HTREEITEM row) {
  m_tree.Expand(row, TVE_EXPAND);
  const CTodoItem* task = GetEntryTask(row);
  // A task already marked as expanded is left alone, which spares a needless save.
  if (task != nullptr && !task->GetIsExpanded()) KeepExpansion(row);
}

// --- Task Properties and the row icons ---------------------------------------

void CDlgPageOutline::ShowTaskDetails() {
  // Comes first because it can commit a date still open in the picker, so Task Properties starts
  // from the task's current due date.
  CloseInPlaceDueDate();
  if (GetSelectedItem() == nullptr) return;
  ShowItemProperties(this);
  RefreshStateImages(m_bRecurrenceInBox, m_bFolderBold);
  // The result of the dialog is not looked at, so the page is refreshed after a cancel as well.
  // The goals and projects views are rebuilt from the tasks, while the others keep their rows and
  // are only repainted.
  if (m_nCurrentView == OUTLINE_VIEW_GOALS) {
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_SECOND_VIEW, FALSE);
    RebindOutline();
  } else if (m_nCurrentView == OUTLINE_VIEW_PROJECTS) {
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_FIRST_VIEW, FALSE);
    RebindOutline();
  } else {
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_FIRST_VIEW, FALSE);
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_SECOND_VIEW, FALSE);
    m_context.SetOutlineViewFlag(OUTLINE_FLAG_REMINDER_VIEW, FALSE);
    m_tree.Invalidate();
    m_tree.UpdateWindow();
  }
}

void CDlgPageOutline::OnTaskDetails() { ShowTaskDetails(); }

void CDlgPageOutline::OnItemDetails() {
  EndLabelEdit();
  if (GetSelectedItem() != nullptr) SendMessage(WM_COMMAND, ID_OUTLINE_TASK_DETAILS);
}

LRESULT CDlgPageOutline::OnShowItemDetails(WPARAM wParam, LPARAM) {
  // Answers 1 for a message that comes from a window other than the tree, and 0 once the command
  // has been carried out.
  if (reinterpret_cast<HWND>(wParam) != m_tree.GetSafeHwnd()) return 1;
  SendMessage(WM_COMMAND, ID_OUTLINE_TASK_DETAILS);
  return 0;
}

LRESULT CDlgPageOutline::OnNoteIconTapped(WPARAM, LPARAM) {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  CTodoItem* task = GetSelectedItem();
  if (config == nullptr || !config->GetShowNoteSign() || task == nullptr || !task->HasNote()) return 0;
  // Setting 1 edits the note in place, 2 ignores the tap, and any other value opens Task
  // Properties on its notes page.
  switch (m_context.GetSettings().m_nTodoNoteClickAction) {
    case 1: {
      // Note and task are saved in one transaction (EditNote).
      CTaskNoteOwner owner(task, m_context.GetProvider(), TRUE);
      LONG noteId = 0;
      if (EditNote(m_context, owner, &noteId, FALSE)) m_tree.Invalidate();
      break;
    }
    case 2:
      break;
    default:
      // The page index is set before the call, so that it is in place when Task Properties opens.
      config->SetItemPropsPageIndex(kPropsPageNotes);
      ShowTaskDetails();
      break;
  }
  return 0;
}

LRESULT CDlgPageOutline::OnReminderIconTapped(WPARAM, LPARAM) {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  CTodoItem* task = GetSelectedItem();
  // Setting 1 turns the tap off. Otherwise the icon must be enabled and the task must have a
  // reminder for the properties to open.
  if (config != nullptr && config->GetShowReminderSign() && m_context.GetSettings().m_nTodoReminderClickAction != 1 &&
      task != nullptr && task->GetReminder() != nullptr) {
    config->SetItemPropsPageIndex(kPropsPageTiming);
    ShowTaskDetails();
  }
  return 0;
}

LRESULT CDlgPageOutline::OnDueDateTapped(WPARAM, LPARAM) {
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  CTodoItem* task = GetSelectedItem();
  if (config != nullptr && config->GetShowDueDates() && m_context.GetSettings().m_nTodoDueClickAction != 1 &&
      task != nullptr && (!task->IsDueDateTimeNull() || task->HasDueDateInherited())) {
    // Set before Task Properties opens, so the mark is there for it to find. A tap counts for an
    // inherited due date too, not only for the task's own.
    m_context.SetDueDateTapped(TRUE);
    ShowTaskDetails();
  }
  return 0;
}

// --- the star ----------------------------------------------------------------

LRESULT CDlgPageOutline::OnStarIconTapped(WPARAM wParam, LPARAM) {
  // The message carries the tapped row itself, so the star changes on that task even when another
  // one is selected. The other icon handlers work on the selection.
  ToggleTaskStar(GetEntryTask(reinterpret_cast<HTREEITEM>(wParam)));
  m_tree.Invalidate();
  return 0;
}

// --- purge -------------------------------------------------------------------

void CDlgPageOutline::OnPurge() {
  EndEditing();
  // Only the full outline offers the selected task as a branch to purge; in the other views the
  // dialog gets none.
  CTodoItem* branch = m_nCurrentView == OUTLINE_VIEW_ALL ? GetSelectedItem() : nullptr;
  CDlgPurge dialog(branch, nullptr, GetTopLevelParent(), m_context);
  if (dialog.DoModal() == IDOK && dialog.GetPurgedCount() > 0) {
    // Recorded steps may refer to tasks the purge has just deleted, so the whole history is
    // cleared. A cancelled purge, or one that removed nothing, keeps it.
    if (CUndoManager* undo = m_context.GetUndoManager()) undo->Clear();
  }
  // The rows went before a confirmed purge deleted anything.
  if (m_released.IsHeld()) RebindOutline();
  UpdateToolbars();
}
