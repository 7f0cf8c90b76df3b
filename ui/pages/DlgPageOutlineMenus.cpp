// The outline page's menus: the menu bar's adjustments, the More menu with
// its marks, the row menu, the update of a menu as it opens, and the rule
// that decides for each outline command whether it is available (for menu
// items and toolbar buttons alike).
#include "ui/pages/DlgPageOutline.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MenuCmdUI.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinApp.h"
#include "resources/include/outline_page.rh"
#include "storage/DatabaseConfig.h"
#include "ui/pages/OutlineHidePeriods.h"
#include "ui/pages/UiCommon.h"

namespace {

// The Tools menu's "Reminders Service" sub-menu, and the More menu's "&Other".
constexpr int kOutlineRemindersServicePosition = 5;
constexpr int kOtherPosition = 5;

constexpr UINT kMainViewCommands[] = {ID_OUTLINE_VIEW_ALL, ID_OUTLINE_VIEW_GOALS, ID_OUTLINE_VIEW_PROJECTS};
constexpr UINT kOtherViewCommands[] = {ID_OUTLINE_VIEW_START_DATE, ID_OUTLINE_VIEW_DUE_DATE,
                                       ID_OUTLINE_VIEW_COMPLETED_BY_PROJECTS, ID_OUTLINE_VIEW_CREATED,
                                       ID_OUTLINE_VIEW_MODIFIED, ID_OUTLINE_VIEW_COMPLETED,
                                       ID_OUTLINE_VIEW_NEXT_ALERT};

using ui_common::Check;

// A radio mark on the item of `checked` among `ids` (none when it is not one).
template <size_t N>
void RadioMark(HMENU menu, const UINT (&ids)[N], UINT checked) {
  for (UINT id : ids) {
    CheckMenuItem(menu, id, MF_BYCOMMAND | MF_UNCHECKED);
    if (id == checked) CheckMenuRadioItem(menu, id, id, id, MF_BYCOMMAND);
  }
}

}  // namespace

// --- the menu bar ------------------------------------------------------------

void CDlgPageOutline::AdjustOutlineMenus() {
  // The reminder service offers only Start and Stop here.
  HMENU tools = AdjustMenuBar();
  if (HMENU service = tools != nullptr ? GetSubMenu(tools, kOutlineRemindersServicePosition) : nullptr) {
    for (int i = GetMenuItemCount(service) - 1; i >= 0; --i) {
      const UINT id = GetMenuItemID(service, i);
      if (id != ID_REMINDERS_START && id != ID_REMINDERS_STOP) RemoveMenu(service, static_cast<UINT>(i), MF_BYPOSITION);
    }
  }
  // Menu 144: the More menu is its first pop-up, the row menu its second.
  LoadPageMenus(0, 1);
  m_hOtherMenu = m_hMoreMenu != nullptr ? GetSubMenu(m_hMoreMenu, kOtherPosition) : nullptr;
}

// --- the More menu -----------------------------------------------------------

HMENU CDlgPageOutline::GetMoreMenu() {
  EndLabelEdit();
  HMENU more = m_hMoreMenu;
  if (more == nullptr) return nullptr;
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const double interval = config != nullptr ? config->GetHideCompletedInterval() : 0.0;

  // Hide completed: no mark while the filter is off.
  Check(more, ID_OUTLINE_HIDE_ALL, m_bHideCompleted && interval <= 0);
  BOOL named = FALSE;
  for (const OutlineHidePeriod& period : kOutlineHidePeriods) {
    const BOOL on = m_bHideCompleted && !IsDateTimeDifferent(interval, period.days);
    named = named || on;
    Check(more, period.id, on);
  }
  Check(more, ID_OUTLINE_HIDE_CUSTOM, m_bHideCompleted && interval > 0 && !named);

  // Show switches: all on without a file; the recurrence sign also needs the device to allow it.
  Check(more, ID_OUTLINE_SHOW_DUE_DATES, config == nullptr || config->GetShowDueDates());
  Check(more, ID_OUTLINE_SHOW_NOTES, config == nullptr || config->GetShowNoteSign());
  Check(more, ID_OUTLINE_SHOW_REMINDERS, config == nullptr || config->GetShowReminderSign());
  Check(more, ID_OUTLINE_SHOW_STARS, config == nullptr || config->GetShowStarSign());
  Check(more, ID_OUTLINE_SHOW_RECURRENCE,
        config != nullptr && config->IsShowRecurSignEnabled() && config->GetShowRecurSign());

  // Views: radio marks, the first three in the More menu, the others under "&Other".
  const UINT none = 0;
  const BOOL mainView = m_nCurrentView >= OUTLINE_VIEW_ALL && m_nCurrentView <= OUTLINE_VIEW_PROJECTS;
  RadioMark(more, kMainViewCommands, mainView ? kMainViewCommands[m_nCurrentView] : none);
  if (m_hOtherMenu != nullptr) {
    const BOOL otherView = m_nCurrentView >= OUTLINE_VIEW_START_DATE && m_nCurrentView < OUTLINE_VIEW_COUNT;
    RadioMark(m_hOtherMenu, kOtherViewCommands, otherView ? kOtherViewCommands[m_nCurrentView - 3] : none);
  }
  return more;
}

// --- the row menu and menus as they open --------------------------------------

void CDlgPageOutline::OnContextMenuManual(int x, int y) {
  CloseInPlaceDueDate();
  if (const UINT command = TrackContextMenu(this, x, y)) SendMessage(WM_COMMAND, command, 0);
}

void CDlgPageOutline::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
  CloseInPlaceDueDate();
  EndLabelEdit();
  CTaskPage::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
  if (!bSysMenu && pPopupMenu != nullptr) AfxUpdateMenuCmdUI(pPopupMenu, this, TRUE);
}

// --- availability ------------------------------------------------------------

void CDlgPageOutline::OnUpdateMoveOut(CCmdUI* pCmdUI) {
  HTREEITEM row = SelectedRow();
  pCmdUI->Enable(m_nCurrentView == OUTLINE_VIEW_ALL && row != nullptr && m_tree.GetParentItem(row) != nullptr &&
                 !IsEditingCaption());
}

void CDlgPageOutline::OnUpdateMoveBack(CCmdUI* pCmdUI) {
  HTREEITEM row = SelectedRow();
  pCmdUI->Enable(m_nCurrentView == OUTLINE_VIEW_ALL && row != nullptr && m_tree.GetPrevSiblingItem(row) != nullptr &&
                 !IsEditingCaption());
}

void CDlgPageOutline::OnUpdateMoveDown(CCmdUI* pCmdUI) {
  HTREEITEM row = SelectedRow();
  pCmdUI->Enable(m_nCurrentView == OUTLINE_VIEW_ALL && row != nullptr && m_tree.GetNextSiblingItem(row) != nullptr &&
                 !IsEditingCaption());
}

void CDlgPageOutline::OnUpdateNewTask(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_tree.GetSafeHwnd() != nullptr && m_nCurrentView == OUTLINE_VIEW_ALL);
}

void CDlgPageOutline::OnUpdateNewSubtask(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_tree.GetSafeHwnd() != nullptr && m_nCurrentView == OUTLINE_VIEW_ALL && GetSelectedItem() != nullptr);
}

void CDlgPageOutline::OnUpdateTaskInAllView(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_nCurrentView == OUTLINE_VIEW_ALL && GetSelectedItem() != nullptr);
}

// A cut task cannot go into its own subtree.
void CDlgPageOutline::OnUpdatePaste(CCmdUI* pCmdUI) {
  CTodoItem* task = GetSelectedItem();
  CTodoItem* source = m_context.GetClipboardItem();
  BOOL enable = m_nCurrentView == OUTLINE_VIEW_ALL && task != nullptr && source != nullptr;
  if (enable && m_context.IsClipboardCut()) {
    CTodoTree* tree = m_context.GetTodoTree();
    enable = tree != nullptr && !tree->IsInSubtree(source, task);
  }
  pCmdUI->Enable(enable);
}

void CDlgPageOutline::OnUpdateTask(CCmdUI* pCmdUI) { pCmdUI->Enable(GetSelectedItem() != nullptr); }

void CDlgPageOutline::OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->Enable(m_context.GetZoomItem() != nullptr); }

void CDlgPageOutline::OnUpdateSubtasks(CCmdUI* pCmdUI) {
  HTREEITEM row = SelectedRow();
  pCmdUI->Enable(GetEntryTask(row) != nullptr && m_tree.HasChildRows(row));
}

void CDlgPageOutline::OnUpdateWholeTree(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_tree.GetSafeHwnd() != nullptr && m_tree.GetCount() > 1);
}

void CDlgPageOutline::OnUpdateTaskNotEditing(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_tree.GetSafeHwnd() != nullptr && !IsEditingCaption() && GetSelectedItem() != nullptr);
}

void CDlgPageOutline::OnUpdateToggleTask(CCmdUI* pCmdUI) {
  CTodoItem* task = GetSelectedItem();
  pCmdUI->Enable(m_nCurrentView == OUTLINE_VIEW_ALL && task != nullptr && !task->GetHideInToDoThisTask());
}

void CDlgPageOutline::OnUpdateNotEditing(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsEditingCaption()); }
