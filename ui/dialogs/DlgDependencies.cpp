/*
 * Lets the user pick, in a tree of check boxes, the tasks that one task depends on. OnInitDialog
 * copies the IDs of the live predecessor links into m_checked; a tap changes only that list, and
 * StateImageOf derives the row pictures from it. FillTree builds the rows from the in-memory tree
 * and leaves m_checked alone, so a filtered-out predecessor keeps its check. The links themselves
 * are written by ActualizeDependencies, which OnOK calls. Selecting a row and resetting the scroll
 * are posted as messages, so they run after the filling is done.
 */
#include "ui/dialogs/DlgDependencies.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/CommonHelpers.h"
#include "storage/Log.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DialogLayout.h"

#include <algorithm>
#include <vector>

namespace {

using dialog_layout::kMargin;
using dialog_layout::kActiveCaptionColor;

// Siblings in outline order: ItemIndex, then caption ignoring case, then creation.
bool ComesBefore(const CTodoItem* a, const CTodoItem* b) {
  // A difference in index settles the order at once; the later keys only break ties. Index 2 comes
  // before index 5 whatever the captions, while "alpha" and "Beta" with equal indexes are ordered
  // by caption.
  if (a->GetItemIndex() != b->GetItemIndex()) return a->GetItemIndex() < b->GetItemIndex();
  const int byCaption = a->GetCaption().CompareNoCase(b->GetCaption());
  if (byCaption != 0) return byCaption < 0;
  return a->GetCreatedDate().m_dt < b->GetCreatedDate().m_dt;
}

// TRUE when `from` waits, through predecessor links that are not marked
// deleted, for the task with `targetId`.
bool WaitsFor(const CTodoItem* from, LONG targetId, CTodoTree* tree) {
  // Searches depth first with its own stack, so long chains use no call stack. If A waits for B
  // and B for the target, A is popped and B pushed, then B's link gives the target's ID and the
  // answer is TRUE. `from` itself is not compared with the target; IsRefused does that beforehand.
  if (tree == nullptr || from == nullptr) return false;
  std::vector<const CTodoItem*> pending{from};
  std::vector<LONG> seen;
  while (!pending.empty()) {
    const CTodoItem* task = pending.back();
    pending.pop_back();
    for (int i = 0; i < task->GetPredecessorCount(); ++i) {
      const CTodoLink* link = task->GetPredecessor(i);
      if (link == nullptr || link->IsDeleted()) continue;
      const LONG id = link->GetLinkedItemID();
      if (id == targetId) return true;
      // Each ID is followed once. Without this, links that already form a ring would keep the loop
      // running for ever.
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      // A link to a task that the tree doesn't hold ends its branch here.
      if (const CTodoItem* next = tree->FindItem(nullptr, id)) pending.push_back(next);
    }
  }
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDependencies, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgDependencies::OnCancelChanges)
  ON_UPDATE_COMMAND_UI(ID_CANCEL_CHANGES, &CDlgDependencies::OnUpdateCancelChanges)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_DEPENDENCIES_HIDE_COMPLETED, &CDlgDependencies::OnHideCompleted)
  ON_MESSAGE(WM_SELECT_ITEM, &CDlgDependencies::OnSelectItem)
  ON_MESSAGE(WM_RESET_HSCROLL, &CDlgDependencies::OnResetHScroll)
  ON_MESSAGE(WM_APPLY_APPEARANCE, &CDlgDependencies::OnApplyAppearance)
END_MESSAGE_MAP()

CDlgDependencies::CDlgDependencies(CTodoItem* task, CWnd* pParent)
    : CMyDialog(IDD_DEPENDENCIES, pParent), CTodoItemPainter(&m_tree), m_pTask(task) {
  HoldTasks(Holds::kTasks);
}

CDlgDependencies::~CDlgDependencies() = default;

void CDlgDependencies::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DEPENDENCIES_HIDE_COMPLETED, m_hideCompleted);
  DDX_Control(pDX, IDC_DEPENDENCIES_TREE, m_tree);
  DDX_Control(pDX, IDC_DEPENDENCIES_LABEL, m_label);
}

void CDlgDependencies::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  // The bold font is derived from the dialog's own font, so it has to be made again whenever that
  // font is set. OnInitDialog gives it to the label only if it could be made.
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CDlgDependencies::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Paired with the Release in OnDestroy.
  m_inPlaceEdit.Hold();
  dialog_layout::FillScreen(*this);
  if (IsVGAScreen()) m_tree.SetIndent(32);
  // Sent, not posted, so the appearance is applied before the tree is filled.
  SendMessage(WM_APPLY_APPEARANCE);
  m_commandBar.Create(this);
  if (m_boldFont.GetSafeHandle() != nullptr) dialog_layout::SetControlFont(m_label, m_boldFont);
  m_hideCompleted.SetCheck(m_bHideCompleted ? BST_CHECKED : BST_UNCHECKED);
  m_tree.SetNoTapAndHold(TRUE);
  m_tree.SetShowNote(FALSE);
  m_tree.SetShowReminder(FALSE);
  m_tree.SetShowDueDate(FALSE);
  m_tree.SetShowRecurrence(FALSE);
  {
    CAppContext& context = GetAppContext();
    context.BeginWaitCursor();
    if (m_pTask != nullptr) {
      for (int i = 0; i < m_pTask->GetPredecessorCount(); ++i) {
        const CTodoLink* link = m_pTask->GetPredecessor(i);
        // A link that is already marked deleted starts unchecked, and the Contains test keeps a
        // task from being listed twice.
        if (link != nullptr && !link->IsDeleted() && !m_checked.Contains(link->GetLinkedItemID()))
          m_checked.Add(link->GetLinkedItemID());
      }
    }
    FillTree();
    context.EndWaitCursor();
  }
  // FillTree has just posted a selection of its own. This one is queued behind it, so the task's
  // own row ends up selected.
  if (m_pTask != nullptr) PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(m_pTask->GetID()));
  PostMessage(WM_RESET_HSCROLL);
  // Must be set before the direct OnSize call, which otherwise returns without placing anything.
  // Earlier size messages are ignored because the command bar and the controls may not exist yet.
  m_bInitialized = TRUE;
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  SetTimer(kUpdateTimer, kUpdatePeriodMs, nullptr);
  m_commandBar.UpdateButtons();
  SHSipPreference(m_hWnd, SIP_DOWN);
  SipShowIM(SIPF_OFF);
  return TRUE;
}

// --- the rows ------------------------------------------------------------------

BOOL CDlgDependencies::IsRefused(const CTodoItem* candidate) const {
  // Refuses the task itself, its ancestors and whatever already waits for it. If the task is 7 and
  // task 9 has 7 as a predecessor, 9 is refused, since 7 waiting for 9 would close a ring. Without
  // a task nothing is refused.
  if (m_pTask == nullptr || candidate == nullptr) return FALSE;
  if (candidate == m_pTask || candidate->GetID() == m_pTask->GetID()) return TRUE;
  if (m_pTask->IsDescendantOf(candidate, FALSE)) return TRUE;
  return WaitsFor(candidate, m_pTask->GetID(), GetAppContext().GetTodoTree());
}

int CDlgDependencies::StateImageOf(const CTodoItem& task) const {
  // The order of the tests matters. A folder shows its picture whatever else is true, and a
  // checked task is tested before a refused one, so a link that would now be refused still has a
  // box to uncheck.
  if (task.GetHideInToDoThisTask()) return task.GetIsExpanded() ? kFolderOpen : kFolder;
  if (m_checked.Contains(task.GetID())) return kChecked;
  return IsRefused(&task) ? kNoBox : kUnchecked;
}

void CDlgDependencies::FillTree() {
  // Drawing is off while the rows are replaced, so the tree is painted once at the end.
  m_tree.SetRedraw(FALSE);
  HTREEITEM selected = m_tree.GetSelectedItem();
  const CTodoItem* selectedTask = m_tree.GetItemTask(selected);
  // The ID outlives the rows; the item handle is void after DeleteAllItems. Zero stands for no
  // selection. A task that the filter now hides is simply not found by OnSelectItem.
  const LONG selectedId = selectedTask != nullptr ? selectedTask->GetID() : 0;
  m_tree.DeleteAllItems();
  if (CTodoTree* tree = GetAppContext().GetTodoTree()) {
    std::vector<CTodoItem*> top;
    for (int i = 0; i < tree->GetCount(); ++i) top.push_back(tree->GetAt(i));
    std::stable_sort(top.begin(), top.end(), ComesBefore);
    for (CTodoItem* task : top) InsertBranch(task, TVI_ROOT);
  }
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(selectedId));
  PostMessage(WM_RESET_HSCROLL);
}

void CDlgDependencies::InsertBranch(CTodoItem* task, HTREEITEM parent) {
  // Returning here leaves out the whole branch, because children are inserted only from below. An
  // open task under a completed parent is therefore hidden as well.
  if (task == nullptr || task->IsDeleted() || (m_bHideCompleted && task->GetIsComplete())) return;
  const BOOL folder = task->GetHideInToDoThisTask();
  // Rows are inserted expanded, so a folder starts with the open picture whatever its stored
  // expansion says.
  const int image = folder ? kFolderOpen : StateImageOf(*task);
  // The state image sits in the high bits of the state: image 2, checked, becomes 0x2000. The
  // row's parameter is the bare task pointer, so the rows must go before the tasks are freed.
  // TVI_LAST keeps the order of the sort.
  HTREEITEM entry = m_tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, LPSTR_TEXTCALLBACK, 0, 0,
                                      INDEXTOSTATEIMAGEMASK(image) | TVIS_EXPANDED | (folder ? TVIS_BOLD : 0),
                                      TVIS_STATEIMAGEMASK | TVIS_EXPANDED | TVIS_BOLD,
                                      reinterpret_cast<LPARAM>(task), parent, TVI_LAST);
  std::vector<CTodoItem*> children;
  for (int i = 0; i < task->GetChildCount(); ++i) children.push_back(task->GetChild(i));
  std::stable_sort(children.begin(), children.end(), ComesBefore);
  for (CTodoItem* child : children) InsertBranch(child, entry);
}

// TRUE means the notification is answered and *pResult is the reply; what nobody here takes goes
// on to the base class.
BOOL CDlgDependencies::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header->idFrom == IDC_DEPENDENCIES_TREE) {
    switch (header->code) {
      case NM_CUSTOMDRAW:
        *pResult = OnTreeCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
        return TRUE;
      case NM_CLICK:
        OnTreeClick();
        *pResult = 0;
        return TRUE;
      case TVN_ITEMEXPANDED: {
        const auto* change = reinterpret_cast<NMTREEVIEW*>(header);
        if (CTodoItem* task = m_tree.GetItemTask(change->itemNew.hItem)) {
          // The state is read back from the row and stored in the task at once, so StateImageOf
          // can choose the right folder picture. It is no part of m_checked and doesn't count as a
          // modification.
          const BOOL expanded = (m_tree.GetItemState(change->itemNew.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
          task->SetIsExpanded(expanded);
          m_tree.SetItemState(change->itemNew.hItem, INDEXTOSTATEIMAGEMASK(StateImageOf(*task)), TVIS_STATEIMAGEMASK);
        }
        *pResult = 0;
        return TRUE;
      }
      default:
        if (OnTreeNotify(header, pResult)) return TRUE;
        break;
    }
  }
  return CMyDialog::OnNotify(wParam, lParam, pResult);
}

// Only a tap on a row's box counts; a folder's box is its folder picture.
void CDlgDependencies::OnTreeClick() {
  // The click notification carries no position, so it is taken from the message, in screen
  // coordinates. The signed macros matter: on a screen left of or above the primary one the values
  // are negative.
  const DWORD pos = GetMessagePos();
  POINT pt{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  m_tree.ScreenToClient(&pt);
  HTREEITEM entry = m_tree.HitTest(pt);
  CTodoItem* task = m_tree.GetItemTask(entry);
  RECT box{};
  if (task == nullptr || !m_tree.GetCheckBoxRect(entry, &box) || !::PtInRect(&box, pt)) return;
  // A folder can't be checked; its picture is just set again from the task.
  if (task->GetHideInToDoThisTask()) {
    m_tree.SetItemState(entry, INDEXTOSTATEIMAGEMASK(StateImageOf(*task)), TVIS_STATEIMAGEMASK);
    return;
  }
  const LONG id = task->GetID();
  // Unchecking is tried first and needs no permission; only checking asks IsRefused. Once a
  // refused task is unchecked, its row loses the box and can't be checked again.
  if (m_checked.Contains(id)) {
    m_checked.Remove(id);
  } else if (!IsRefused(task)) {
    m_checked.Add(id);
  }
  m_tree.SetItemState(entry, INDEXTOSTATEIMAGEMASK(StateImageOf(*task)), TVIS_STATEIMAGEMASK);
  UpdateToolbars();
}

LRESULT CDlgDependencies::OnTreeCustomDraw(NMTVCUSTOMDRAW* draw) {
  // Only the stage before a row is drawn is handled here. The others, including the one after the
  // row that the return value asks for, go to the painter.
  if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return OnCustomDraw(draw);
  auto entry = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
  CTodoItem* task = m_tree.GetItemData(static_cast<DWORD_PTR>(draw->nmcd.lItemlParam));
  if (task == nullptr) return CDRF_DODEFAULT;
  // The row keeps its check; a folder follows its expansion and is bold.
  const BOOL folder = task->GetHideInToDoThisTask();
  int image = StateImageOf(*task);
  // The row's real expansion decides here, since it can differ from the one stored in the task.
  if (folder) image = (m_tree.GetItemState(entry, TVIS_EXPANDED) & TVIS_EXPANDED) ? kFolderOpen : kFolder;
  const UINT wanted = INDEXTOSTATEIMAGEMASK(image) | (folder ? TVIS_BOLD : 0);
  // Written only when it differs: setting the state can make the row repaint, and doing so at
  // every paint could go on without end.
  if ((m_tree.GetItemState(entry, TVIS_STATEIMAGEMASK | TVIS_BOLD)) != wanted)
    m_tree.SetItemState(entry, wanted, TVIS_STATEIMAGEMASK | TVIS_BOLD);
  // A selected row keeps the highlight colours.
  if (!(draw->nmcd.uItemState & CDIS_SELECTED))
    GetRowColors(*task, GetAppContext().GetSettings(), &draw->clrText, &draw->clrTextBk);
  return CDRF_NOTIFYPOSTPAINT;
}

// --- checks and links -------------------------------------------------------------

BOOL CDlgDependencies::IsModified() const {
  if (m_pTask == nullptr) return FALSE;
  // Equal counts aren't enough, so the IDs are compared too. With links to 5 and 7 and checks on 5
  // and 9, both counts are 2, but no link to 9 is found and the answer is TRUE.
  if (m_checked.GetCount() != m_pTask->GetPredecessorCount()) return TRUE;
  for (int i = 0; i < m_checked.GetCount(); ++i) {
    const CTodoLink* link = m_pTask->FindPredecessor(m_checked.GetAt(i));
    if (link == nullptr || link->IsDeleted()) return TRUE;
  }
  for (int i = 0; i < m_pTask->GetPredecessorCount(); ++i) {
    const CTodoLink* link = m_pTask->GetPredecessor(i);
    if (link == nullptr) continue;
    if (!m_checked.Contains(link->GetLinkedItemID()) || link->IsDeleted()) return TRUE;
  }
  return FALSE;
}

void CDlgDependencies::ActualizeDependencies() {
  CLog* log = GetLog();
  log->Enter(u"CDlgDependencies::ActualizeDependencies()");
  // Also covers the case without a task, for which IsModified is FALSE; below this point m_pTask
  // is not null.
  if (!IsModified()) {
    log->Write(u"No predecessor was modified");
    log->Leave(u"CDlgDependencies::ActualizeDependencies()");
    EndDialog(IDCANCEL);
    return;
  }
  // Checked tasks get their links first, then the unchecked ones lose theirs. With a stored link
  // to 5, a new one to 7 and only 9 checked, 9 is added, 7 is removed and freed, and 5 is marked
  // deleted.
  for (int i = 0; i < m_checked.GetCount(); ++i) {
    const LONG id = m_checked.GetAt(i);
    if (CTodoLink* link = m_pTask->FindPredecessor(id)) {
      // Reviving the old link avoids a second link to the same task.
      link->SetDeleted(FALSE);
    } else {
      auto* added = new CTodoLink();
      added->SetTodoItemID(m_pTask->GetID());
      added->SetLinkedItemID(id);
      m_pTask->AddPredecessor(added);
    }
  }
  // From the last link down, so that unlinking never skips the next one.
  for (int i = m_pTask->GetPredecessorCount() - 1; i >= 0; --i) {
    CTodoLink* link = m_pTask->GetPredecessor(i);
    if (link == nullptr || m_checked.Contains(link->GetLinkedItemID())) continue;
    // A new link has no row in the file, so it can go at once. A stored one must stay, marked,
    // until the save has deleted its row.
    if (link->IsNew()) {
      m_pTask->RemovePredecessor(link);
      delete link;
    } else {
      link->SetDeleted(TRUE);
    }
  }
  log->Leave(u"CDlgDependencies::ActualizeDependencies()");
  EndDialog(IDOK);
}

void CDlgDependencies::OnOK() { ActualizeDependencies(); }

void CDlgDependencies::OnHideCompleted() {
  m_bHideCompleted = m_hideCompleted.GetCheck() == BST_CHECKED;
  CAppContext& context = GetAppContext();
  context.BeginWaitCursor();
  FillTree();
  context.EndWaitCursor();
}

LRESULT CDlgDependencies::OnSelectItem(WPARAM wParam, LPARAM) {
  const LONG id = static_cast<LONG>(wParam);
  HTREEITEM found = nullptr;
  WalkTree([&](HTREEITEM entry, int) {
    const CTodoItem* task = m_tree.GetItemTask(entry);
    // The first matching row is kept.
    if (found == nullptr && task != nullptr && task->GetID() == id) found = entry;
    return found != nullptr;
  });
  if (found != nullptr) {
    m_tree.EnsureVisible(found);
    m_tree.SelectItem(found);
    // A hidden window is not given the focus.
    if (IsWindowVisible()) m_tree.SetFocus();
  }
  UpdateToolbars();
  return 0;
}

LRESULT CDlgDependencies::OnResetHScroll(WPARAM, LPARAM) {
  m_tree.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
  return 0;
}

LRESULT CDlgDependencies::OnApplyAppearance(WPARAM, LPARAM) {
  ApplyAppearance();
  return 0;
}

// --- command bar and frame ----------------------------------------------------------

void CDlgDependencies::OnCancelChanges() { EndDialog(IDCANCEL); }

void CDlgDependencies::LetGoOfTasks() {
  // The rows go first because they point at the tasks, and they may only be cleared if the control
  // exists. With m_pTask null, the timer's later IsModified calls answer FALSE.
  if (m_tree.GetSafeHwnd() != nullptr) m_tree.DeleteAllItems();
  m_pTask = nullptr;
}

void CDlgDependencies::OnUpdateCancelChanges(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsModified() || GetAppContext().GetSettings().m_bCancelAlwaysEnabled);
}

void CDlgDependencies::OnTimer(UINT_PTR nIDEvent) {
  // Polling keeps the Cancel button in step with IsModified.
  if (nIDEvent == kUpdateTimer) UpdateToolbars();
  CMyDialog::OnTimer(nIDEvent);
}

void CDlgDependencies::OnDestroy() {
  m_inPlaceEdit.Release();
  KillTimer(kUpdateTimer);
  CMyDialog::OnDestroy();
}

HBRUSH CDlgDependencies::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (pWnd != nullptr && pWnd->GetSafeHwnd() == m_label.GetSafeHwnd()) pDC->SetTextColor(kActiveCaptionColor);
  return brush;
}

void CDlgDependencies::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (!m_bInitialized) return;
  m_commandBar.Place();
  const RECT content = m_commandBar.ContentRect();
  const RECT label = dialog_layout::ChildRect(*this, IDC_DEPENDENCIES_LABEL);
  const RECT box = dialog_layout::ChildRect(*this, IDC_DEPENDENCIES_HIDE_COMPLETED);
  const int labelHeight = label.bottom - label.top;
  const int boxHeight = box.bottom - box.top;
  // The label is at the top, the box at the bottom, and the tree takes the rest. With a margin of
  // 4, a content height of 268, a label of 16 and a box of 20, the box starts at 244, the tree at
  // 24, and the tree is 216 high.
  const int width = content.right - 2 * kMargin;
  constexpr UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;
  m_label.SetWindowPos(nullptr, kMargin, kMargin, width, labelHeight, kMove);
  const int boxTop = content.bottom - kMargin - boxHeight;
  m_hideCompleted.SetWindowPos(nullptr, kMargin, boxTop, width, boxHeight, kMove);
  const int treeTop = 2 * kMargin + labelHeight;
  m_tree.SetWindowPos(nullptr, kMargin, treeTop, width, boxTop - kMargin - treeTop, kMove);
}
