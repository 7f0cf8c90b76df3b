// CDlgPageOutline: the first page of the main view, the whole task tree of
// the open file in a CMyTreeCtrl whose rows a CTodoItemPainter paints.
//
// Views. The tree shows one of ten views (OutlineView): the plain hierarchy,
// goals under their period, projects under their status, completed tasks
// under their projects, and six date views that list tasks under date
// headers. RebindOutline fills the tree for the current view; rows are tasks
// (item data the CTodoItem, text on request) or group headers (no item
// data). Completed tasks can be hidden (all, or those completed longer ago
// than an interval). The view, the filter and the selection are remembered
// in the file's settings.
//
// Frame. The page has its own command bar (a menu bar in the classic or the
// two-menu form, and with the classic one a toolbar) and an additional
// toolbar with the moves, zoom and expand buttons; both sit in the strip
// along the bottom of its top-level window and send their commands to the
// page. The page shows them when it gets the focus and hides them when the
// main view hides it (WM_CANCELMODE). A zoom bar across the top names the
// task whose subtree the outline shows (the zoom, shared with the to-do list).
//
// Editing (DlgPageOutlineEdit.cpp, DlgPageOutlineMoves.cpp,
// DlgPageOutlineDueDate.cpp). Every change is saved at once with a new
// version stamp and recorded for undo; a failed save is shown and leaves the
// task in memory as the file has it. A new task lives only in the tree until
// its caption edit ends with a real caption. Moves and pastes keep the file,
// the task tree and the rows in step; several writes of one command go into
// one transaction of the file.
//
// Messages from the rest of the program: WM_DATA_RELOADED and WM_CLEAR_LIST
// around a reload, WM_SELECT_ITEM, WM_TASK_ADDED, WM_ITEM_DELETED,
// WM_ZOOM_CHANGED, WM_SHOW_ICONS_CHANGED and WM_APPLY_APPEARANCE
// (app/AppMessages.h).
//
// The commands the three pages share come from CDlgPage, what it has alike
// with the to-do list from CTaskPage. UI thread only.
#pragma once

#include "platform/shell/CeCommandBar.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/ReleasedPlace.h"
#include "ui/pages/TaskPage.h"

#include <array>
#include <initializer_list>
#include <memory>

class CCompleteTaskHandler;
class CTodoItem;
class CTodoTree;
class CUndoAction;
class CUndoStep;

// The outline's views, stored per file as OUTLINE_ACTIVEVIEW.
enum OutlineView : int {
  OUTLINE_VIEW_ALL = 0,
  OUTLINE_VIEW_GOALS = 1,
  OUTLINE_VIEW_PROJECTS = 2,
  OUTLINE_VIEW_START_DATE = 3,
  OUTLINE_VIEW_DUE_DATE = 4,
  OUTLINE_VIEW_COMPLETED_BY_PROJECTS = 5,
  OUTLINE_VIEW_CREATED = 6,
  OUTLINE_VIEW_MODIFIED = 7,
  OUTLINE_VIEW_COMPLETED = 8,
  OUTLINE_VIEW_NEXT_ALERT = 9,
  OUTLINE_VIEW_COUNT = 10
};

class CDlgPageOutline : public CTaskPage {
 public:
  enum { IDD = 131 };
  static constexpr int kDateSlots = 32;
  // Selection keys of group headers (the goals and projects views).
  static constexpr LONG kKeyWeeklyGoals = -1;
  static constexpr LONG kKeyCompletedProjects = -7;

  // A comparator of two rows' tasks: below 0 when the first goes first.
  using Comparator = int (*)(const CTodoItem* a, const CTodoItem* b, LPARAM data);

  explicit CDlgPageOutline(CWnd* pParent, CAppContext& context = GetAppContext());
  ~CDlgPageOutline() override;

  // Creates the page's window, hidden, as a child of `parent`.
  BOOL Create(CWnd* parent);

  // --- views and filling ---
  // Builds the current view again where it showed: rows it keeps stay under
  // the person's eyes and finger, and the selection scrolls only as far as
  // it must.
  void RebindOutline();
  // The previous view type.
  int SetOutlineViewType(int type);
  int GetOutlineViewType() const { return m_nCurrentView; }
  // One task's row under `parent` (the root when null) after `after` (a row,
  // TVI_FIRST or TVI_LAST); null when the hide-completed filter hides it.
  HTREEITEM InsertTreeItem(HTREEITEM parent, HTREEITEM after, CTodoItem* task);
  // The task's children under its row (replacing any there), every level
  // sorted; the children of a collapsed child are entered when wanted
  // (CMyTreeCtrl's pending children).
  void AddChildItems(HTREEITEM row, CTodoItem* task);
  // Sorts the children of `row` (the root when null) with `compare`, or with
  // the current view's order when null.
  void SortChildItems(HTREEITEM row, Comparator compare = nullptr);
  // The header rows of the future (3, 4, 9) or past (6, 7, 8) date classes.
  void FillDateClassificationView(BOOL future);
  // The date a task is listed by in a date view (0: not listed).
  DATE GetViewDate(const CTodoItem& task, int view) const;
  // The view's order of two tasks (the comparators of the ten views).
  static int CompareInView(const CTodoItem* a, const CTodoItem* b, int view, DATE now);

  // --- frame ---
  int GetToolbarHeight() const override;
  HMENU GetMoreMenu() override;
  // Shows the stored view; `force` builds it even when it shows (the file
  // read again: the view shown keeps its rows where they were).
  void RefreshData(BOOL force);
  void RecalcLayout() override;
  void ShowAdditionalToolbar(BOOL show);
  BOOL IsAdditionalToolbarVisible() const;
  // The selection key of a row showing `task` (either may be null).
  LONG GetSelectionKey(CTodoItem* task, HTREEITEM row) const;
  // Removes the row of a task that went (the delete of another page, a cut).
  void RemoveTaskRow(HTREEITEM row);

  // --- editing ---
  void NewTask();
  void NewSubtask();
  // Completes or re-opens the row's task; the completion's result (S_FALSE
  // when nothing was done).
  HRESULT SetItemComplete(HTREEITEM row, BOOL complete);
  // Pastes `source` under `parentRow` (the top level when null) after
  // `afterRow` (first when null), as a copy or, with `cut`, as a move.
  void PasteTask(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* source, BOOL cut);
  // Shows the top-level tasks of `imported`, just added to the file under
  // `parentTask` (the top level when null). In the full outline each gets
  // one row under its parent's row (a row it has already is kept); under a
  // parent the filter hides (not the zoomed task) they get none. The other
  // views are built again.
  void InsertImportedItems(HTREEITEM parentRow, CTodoItem* parentTask, CTodoTree* imported);

  // --- the painter's owner ---
  void OnContextMenuManual(int x, int y) override;
  void UpdateToolbars() override;

  // --- for the main view and tests ---
  CCeCommandBar* GetAdditionalToolbar() { return m_pAdditionalBar.get(); }
  HTREEITEM GetDateHeader(int dateClass) const;
  HTREEITEM GetGroupHeader(LONG key) const;
  BOOL GetHideCompleted() const { return m_bHideCompleted; }

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // CDlgPage's hooks.
  void EndEditing() override;
  void InvalidateLists() override;
  void RefreshAfterNotePaste() override;
  LONG GetRememberedSelection() const override;
  BOOL CanFind() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnCancelMode();
  afx_msg void OnDestroy();
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnZoomBarTapped();
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  afx_msg void OnToggleAdditionalToolbar(UINT nID);
  afx_msg void OnViewType(UINT nID);
  afx_msg void OnHideCompleted(UINT nID);
  afx_msg void OnHideCustomPeriod();
  afx_msg void OnReloadFromFile();
  afx_msg void OnRefreshTree();
  // Availability of the outline's commands.
  afx_msg void OnUpdateMoveOut(CCmdUI* pCmdUI);
  afx_msg void OnUpdateMoveBack(CCmdUI* pCmdUI);
  afx_msg void OnUpdateMoveDown(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNewTask(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNewSubtask(CCmdUI* pCmdUI);
  afx_msg void OnUpdateTaskInAllView(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePaste(CCmdUI* pCmdUI);
  afx_msg void OnUpdateTask(CCmdUI* pCmdUI);
  afx_msg void OnUpdateZoomOut(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSubtasks(CCmdUI* pCmdUI);
  afx_msg void OnUpdateWholeTree(CCmdUI* pCmdUI);
  afx_msg void OnUpdateTaskNotEditing(CCmdUI* pCmdUI);
  afx_msg void OnUpdateToggleTask(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNotEditing(CCmdUI* pCmdUI);
  afx_msg LRESULT OnSelectItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnZoomChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDataReloaded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClearList(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnItemDeleted(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTaskAdded(WPARAM wParam, LPARAM lParam);
  // Editing commands and messages.
  afx_msg void OnNewTask();
  afx_msg void OnNewSubtask();
  afx_msg void OnEditCaption();
  afx_msg void OnDeleteTask();
  afx_msg void OnToggleTask();
  afx_msg void OnCompleteTree(UINT nID);
  afx_msg void OnExpandSubtasks(UINT nID);
  afx_msg void OnExpandAll();
  afx_msg void OnCollapseAll();
  afx_msg void OnTaskDetails();
  afx_msg void OnItemDetails();
  afx_msg void OnPurge();
  afx_msg void OnCopyTask(UINT nID);
  afx_msg void OnPaste(UINT nID);
  afx_msg void OnOutdent();
  afx_msg void OnIndent();
  afx_msg void OnMoveUpDown(UINT nID);
  afx_msg void OnSetDueDate();
  afx_msg void OnSkipOccurrence();
  afx_msg void OnUpdateSetDueDate(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSkipOccurrence(CCmdUI* pCmdUI);
  afx_msg LRESULT OnBeginLabelEditMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT CompleteItemHandler(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTaskCompleted(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowItemDetails(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNoteIconTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReminderIconTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDueDateTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnStarIconTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecurrenceIconTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDropItem(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // --- filling ---
  void FillAllTasks();
  void FillGoals();
  void FillProjects();
  void FillCompletedByProjects();
  void FillDateView();
  void VisitCompletedByProjects(CTodoItem* task, HTREEITEM projectRow);
  // Calls visit for the zoom root and its descendants, or for every task,
  // parents before their children.
  template <class Visit>
  void VisitTasks(Visit&& visit) const;
  HTREEITEM InsertHeader(LPCTSTR caption);
  BOOL IsHiddenByFilter(const CTodoItem& task) const;
  // The task's children under its row when it is expanded, else marked to
  // be entered when wanted.
  void AddOrPendChildItems(HTREEITEM row, CTodoItem* task);
  // Whether a child of the task passes the filter (its row gets a button).
  BOOL HasShownChild(const CTodoItem& task) const;
  // Builds the view with its rows shown from `shown` (nothing kept: the top).
  void RebindOutline(const ShownPlace& shown);
  // Rebuilds and selects the remembered task or its nearest shown ancestor.
  void RebindKeepingSelection();
  // Whether the view flag of the current view is raised.
  BOOL IsCurrentViewFlagSet() const;

  // --- editing ---
  // The tree's notifications that editing answers; TRUE when handled.
  BOOL OnEditingNotify(NMHDR* header, LRESULT* result);
  BOOL OnBeginLabelEdit(NMTVDISPINFO* info);
  void OnEndLabelEdit(NMTVDISPINFO* info);
  void OnTreeClick();
  void OnItemExpanded(NMTREEVIEW* info);
  void KeepExpansion(HTREEITEM row);
  // Opens a row and keeps that in its task, as a tap on its button does.
  void ExpandRow(HTREEITEM row);
  // Starts the caption edit of a new task's row.
  void StartNewTaskEdit(HTREEITEM row);
  // The end of a new task's edit: saved and put into the tree, or dropped.
  void FinishNewTask(HTREEITEM row, CTodoItem* task, const CString& caption);
  void DropNewTask(HTREEITEM row, CTodoItem* task);
  void AfterNewTaskEdit();
  // The row images from `row` down (every row when null) put in line with their tasks.
  void CorrectRowImages(HTREEITEM row);
  void SetRowImage(HTREEITEM row, const CTodoItem& task);
  // Expands or collapses `start` and every row below it (every row when null).
  void ExpandRows(HTREEITEM start, BOOL expand);
  // The properties dialog for the selected task, and what follows it.
  void ShowTaskDetails();
  void StoreSelection();
  // Hands a finished step to the undo manager (deleted when refused).
  void AddUndoStep(CUndoStep* step);
  // Records a command that placed a task as one step (operation, to-do
  // item): the siblings the handler renumbered for it first, then `actions`
  // (null ones skipped) in order. Takes the actions.
  void AddPlacementStep(int operation, const CCompleteTaskHandler& handler,
                        std::initializer_list<CUndoAction*> actions);
  // The parent task a row's children have (the zoom root at the top level).
  CTodoItem* GetParentTask(HTREEITEM parentRow) const;
  // Places `task` among `parent`'s children (the top level when null) right after `previous`.
  void InsertAfter(CTodoItem* parent, CTodoItem* task, CTodoItem* previous);
  // Takes `task` out of its parent's children or the top level.
  void Unlink(CTodoItem* task, CTodoItem* parent);
  // The task's position among its siblings.
  int GetSiblingPosition(const CTodoItem* task) const;
  HRESULT PasteCopy(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* source, CTodoItem* parent,
                    CTodoItem* previous, BOOL adopt);
  HRESULT PasteMove(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* source, CTodoItem* parent,
                    CTodoItem* previous, BOOL adopt);
  // The row for a task moved to the new place, with its subtree; selected.
  void ShowMovedRow(HTREEITEM parentRow, HTREEITEM afterRow, CTodoItem* task);
  // The in-place due date.
  BOOL OnDueDateNotify(NMHDR* header, LRESULT* result);
  void CommitInPlaceDueDate();

  // Ends the in-place due date and a caption edit without saving them.
  void AbandonEdits();

  // --- frame ---
  void AdjustOutlineMenus();
  void CreateAdditionalToolbar();
  void PlaceAdditionalToolbar();
  void CloseInPlaceDueDate();
  void ZoomOut();
  HTREEITEM SelectedRow() const { return m_tree.GetSafeHwnd() ? m_tree.GetSelectedItem() : nullptr; }
  // A task row by its task under its parent row; a header by its view's slot.
  RowKey KeyOfRow(HTREEITEM row) const override;
  void ShowReminderChange(LONG taskId) override;

  // Controls.
  CMyDateTimeCtrl m_dueDate;

  // Frame.
  std::unique_ptr<CCeCommandBar> m_pAdditionalBar;
  BOOL m_bAdditionalWanted = FALSE;
  int m_nToolbarHeight = 26;
  int m_nScreenWidth = 0;
  int m_nScreenHeight = 0;
  std::array<CString, 8> m_mainTips;
  std::array<CString, 8> m_extraTips;
  BOOL m_bSelectionSavingSuppressed = FALSE;
  // The rows went with the tasks they showed; the page builds them when
  // shown, where they showed, and selects again the row that was selected
  // (its selection key).
  CReleasedPlace m_released;
  LONG m_nReleasedSelection = 0;
  HMENU m_hOtherMenu = nullptr;

  // Views.
  int m_nCurrentView = OUTLINE_VIEW_ALL;
  BOOL m_bHideCompleted = FALSE;
  BOOL m_bSaveExpansion = TRUE;
  std::array<HTREEITEM, 3> m_goalRows{};
  std::array<HTREEITEM, 4> m_projectRows{};
  std::array<HTREEITEM, kDateSlots> m_dateRows{};
  std::array<CString, 3> m_goalCaptions;
  std::array<CString, 4> m_projectCaptions;
  std::array<CString, 11> m_dateCaptions;  // IDS_DATES_OVERDUE on
  CString m_strNoGoalCaption;
  CString m_strDefaultCaption;
  DATE m_dFillNow = 0;  // "now" of the fill in progress

  // Editing.
  CTodoItem* m_pNewTask = nullptr;  // the task of a new row while its caption is edited (owned)
  BOOL m_bDueDateChanged = FALSE;
  BOOL m_bDueDateDroppedDown = FALSE;
  BOOL m_bDueDateGotFocus = FALSE;
};
