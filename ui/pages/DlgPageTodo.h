// CDlgPageTodo: the second page of the main view, the to-do list: the
// actionable tasks of the open file for the contexts the user picked in the
// context selector, ordered by their computed priority, flat or grouped
// under context or project headers, or the starred tasks in their own order.
//
// The list. RebindTodoList gathers the inputs (view, filter, context
// selection with the contexts they include, available time, the day the
// list is for, the outline's zoom), asks the task tree for the rows, has
// the model's priority calculator give each row its value, enters the rows
// under their headers and sorts them. Entries hold CTodoListRow objects; a
// row shown under several headers keeps the handles of all its entries and
// goes with the last of them. Views: TodoView below, stored per file. A
// rebuild keeps the rows where they showed (ui/pages/ShownRows.h), also
// after the entries went with their tasks (ui/pages/ReleasedPlace.h);
// another view or zoom shows its rows from the top.
//
// Frame. The page's command bar (the classic menu bar with the toolbar
// switch and the context selector inserted into it, or the two-menu form
// with the selector at the bottom of the page, where the classic bar's
// selector goes too where the bar is too narrow for it) sits along the
// bottom of its top-level window. The additional toolbar ("I have:" with the available
// time, "Date:" with the day the list is for, or in the Starred view the
// "up" and "dn" buttons) is a strip at the bottom of the main view, outside
// the page: its controls are moved into a strip window of the page's own
// that hands every notification of theirs on to the page, so the page
// handles them as if they were still its children. A zoom bar across the
// top names the outline's zoomed task.
//
// Commands (DlgPageTodoCommands.cpp): completion by the check box, the row
// icons, the star and the starred order (both saves of a swap in one
// transaction), rename, delete, details, the in-place due date, skip
// occurrence, expand and collapse; and the commands the pages share
// (CDlgPage, and with the outline CTaskPage). Changes are saved at once and
// recorded for undo.
//
// UI thread only.
#pragma once

#include "model/PlaceItems.h"
#include "model/TodoTree.h"
#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/ReleasedPlace.h"
#include "ui/pages/TaskPage.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class CPlaceItem;
class CTodoItem;
class CTodoListRow;
class CTodoViewIndexItem;

// The views of the to-do list, stored per file as TODO_ACTIVEVIEW.
enum TodoView : int {
  TODO_VIEW_ACTIVE = 0,
  TODO_VIEW_BY_CONTEXT = 1,
  TODO_VIEW_NEXT_BY_PROJECT = 2,
  TODO_VIEW_BY_PROJECT = 3,
  TODO_VIEW_STARRED = 4,
  TODO_VIEW_COUNT = 5
};

class CDlgPageTodo : public CTaskPage {
 public:
  enum { IDD = 132 };
  // The group key of the no-context and the no-project header.
  static constexpr LONG kNoGroup = 0;
  // The group order of the no-project header: above any Importance.
  static constexpr LONG kNoProjectOrder = 400;
  // Entries of the available-time box as the dialog lists them.
  static constexpr int kTimeChoices = 12;

  explicit CDlgPageTodo(CWnd* pParent, CAppContext& context = GetAppContext());
  ~CDlgPageTodo() override;

  // Creates the page's window, hidden, as a child of `parent`.
  BOOL Create(CWnd* parent);

  // --- the list ---
  // Refills the context selector when the contexts changed (or it is empty).
  void RebindPlaces();
  void RebindTodoList();
  // The selector's choice: 0 for "(all)" (or nothing), NO_CONTEXT_ID,
  // MULTIPLE_CONTEXTS_ID, or the ID of a loaded context.
  LONG GetSelectedPlaceID() const;
  CPlaceItem* GetSelectedPlace() const;
  // Selects the selector's entry of an ID (as GetSelectedPlaceID answers);
  // FALSE when there is none.
  BOOL SelectContextEntry(LONG id);
  BOOL IsAutoUpdate() const;
  BOOL IsFilterBarVisible() const;
  void SetView(int view);
  void SetFilter(int filter);
  int GetView() const { return m_nView; }
  int GetFilter() const { return m_nFilter; }
  // The tree's sort callbacks (item data of two entries; lParam: the sort
  // type, or the view-index list).
  static int CompareRows(LPARAM a, LPARAM b, LPARAM sortType);
  static int CompareStarredRows(LPARAM a, LPARAM b, LPARAM viewIndexes);
  // Next Actions by Project: one task per project header, one per outline
  // top-level item under the no-project header.
  void KeepNextActions();
  const CPlaceCountMap& GetPlaceCounts() const { return m_placeCounts; }

  // --- commands ---
  // Completes or re-opens the task of an entry (by its check box).
  HRESULT ToggleItemComplete(HTREEITEM entry);
  void ShowItemDetails();
  // The caret's starred task and its previous (up) or next sibling change places.
  HRESULT SwapStarredRows(BOOL up);
  HRESULT ToggleStar(HTREEITEM entry);
  HRESULT RenameTask(CTodoItem* task, LPCTSTR caption);
  // The Starred view's drop of one entry before another.
  HRESULT DropStarredRow(HTREEITEM source, HTREEITEM target);
  void MoveCompletedDown();
  void ClearStarForCompleted();
  void DeleteSelectedTask();
  // The in-place due date: opens it over the caret row; commits a date.
  void OpenInPlaceDueDate();
  HRESULT CommitDueDate(CTodoItem* task, const COleDateTime& date);

  // --- frame ---
  int GetToolbarHeight() const override;
  HMENU GetMoreMenu() override;
  void ShowFilterBar(BOOL show);
  void RecalcLayout() override;
  // Places the additional toolbar's strip along the bottom of the main view.
  void PlaceStrip();
  // How wide the strip's date picker must be for a whole date and its button.
  int WholeDateWidth();

  // --- the painter's owner ---
  void OnContextMenuManual(int x, int y) override;
  void UpdateToolbars() override;
  // The row menu as it shows now (the Starred view's two commands in it or not).
  HMENU PrepareRowMenu();

  // --- for the main view and tests ---
  CComboBox* GetContextSelector() const { return m_pSelector; }
  CMyComboBox& GetTimeBox() { return m_cbTime; }
  CMyDateTimeCtrl& GetDatePicker() { return m_dtDate; }
  CMyDateTimeCtrl& GetDueDateEditor() { return m_dueDate; }
  CWnd* GetStrip();
  // The header entry of a group (context or project ID, kNoGroup), or null.
  HTREEITEM FindHeader(LONG rowType, LONG groupId) const;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Keeps a copy of the dialog's font for the selector, which may sit in the
  // command bar, outside the dialog and its font's life.
  void OnSetFont(CFont* pFont) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // CDlgPage's hooks.
  void EndEditing() override;
  void InvalidateLists() override;
  LONG GetRememberedSelection() const override;
  BOOL CanFind() override;
  BOOL CanImport() const override { return FALSE; }

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnCancelMode();
  afx_msg void OnDestroy();
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnZoomBarTapped();
  afx_msg void OnViewCommand(UINT nID);
  afx_msg void OnFilterCommand(UINT nID);
  afx_msg void OnAutoUpdate();
  afx_msg void OnInclClosed();
  afx_msg void OnUpdateList();
  afx_msg void OnUpdateUpdateList(CCmdUI* pCmdUI);
  afx_msg void OnToggleStrip(UINT nID);
  afx_msg void OnExpandAll();
  afx_msg void OnCollapseAll();
  afx_msg void OnMoveCompletedDown();
  afx_msg void OnClearStarForCompleted();
  afx_msg void OnToggleTask();
  afx_msg void OnTaskDetails();
  afx_msg void OnDeleteTask();
  afx_msg void OnSetDueDate();
  afx_msg void OnSkipOccurrence();
  afx_msg void OnMoveUp();
  afx_msg void OnMoveDown();
  afx_msg void OnUpdateTask(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSetDueDate(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSkipOccurrence(CCmdUI* pCmdUI);
  afx_msg void OnUpdateMoveUp(CCmdUI* pCmdUI);
  afx_msg void OnUpdateMoveDown(CCmdUI* pCmdUI);
  afx_msg void OnContextChanged();
  afx_msg void OnTimeSelChange();
  afx_msg void OnTimeEdited();
  afx_msg void OnTimeKillFocus();
  afx_msg LRESULT OnSelectItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnZoomChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDataReloaded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClearList(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnItemDeleted(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTaskAdded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowItemDetailsMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNoteTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReminderTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDueDateTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecurrenceTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnStarTapped(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDropItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnBeginLabelEditMessage(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  class CStrip;

  // --- the list (DlgPageTodoList.cpp) ---
  // A context as the selector lists it, after its fixed entries ("(all)",
  // "(none)", "(multiple)...").
  struct SelectorEntry {
    CString caption;
    LONG id;
  };
  static constexpr int kFixedEntries = 3;
  static std::vector<SelectorEntry> SelectorEntries(const CPlaceItems* places);
  // Whether the selector lists exactly these contexts.
  BOOL SelectorShows(const std::vector<SelectorEntry>& entries) const;
  // The day the list is for; FALSE in *future when it is for now.
  COleDateTime ReferenceDate(BOOL* future);
  // Enters the rows of the list; the first entry of the task with `rememberedId`.
  HTREEITEM FillEntries(LONG rememberedId);
  double AvailableTime();
  // Detaches an entry from its row (deleting the row with its last entry)
  // and frees its task's sort buffers.
  void DetachEntry(HTREEITEM entry);
  void ClearEntries();
  HTREEITEM InsertHeader(LONG rowType, LONG groupId, LPCTSTR caption, LONG order);
  HTREEITEM InsertRowEntry(CTodoListRow* row, HTREEITEM parent);
  // Deletes one entry (its row goes with its last entry).
  void RemoveEntry(HTREEITEM entry);
  // What an entry shows, to find it again after a rebuild: a task or a
  // header (kind: its row type; id: the task's ID, or the header's group
  // ID), under the header it is listed in (a task may show under several).
  RowKey KeyOfRow(HTREEITEM entry) const override;
  // `shown` is where the list showed before the command took any entry away.
  void RebindTodoList(const ShownPlace& shown);
  // The first task entry at that place or after it, else the last one before it.
  HTREEITEM TaskEntryAt(int place) const;
  // Once a task left (`shown` noted as it did), the rows back in place: the
  // selection is a task row shown whole, so that the next command acts on a
  // task the person sees.
  void SelectShownRow(const ShownPlace& shown);
  void SortList();
  int StateImageOf(const CTodoItem& task) const;
  void SetEntryState(HTREEITEM entry, const CTodoItem& task);

  // --- commands ---
  void Flash(HTREEITEM entry);
  CTodoViewIndexItem* ViewIndexOf(const CTodoItem* task) const;
  void AfterDetailsChange();
  // A tap on a row's note, reminder, due date or recurrence icon.
  LRESULT OnIconTapped(UINT message);
  void UpdateCollapsedGroups(HTREEITEM header, BOOL expanded);
  void ExpandAll(BOOL expand);
  void CloseInPlaceDueDate(BOOL commit);
  void OnDueDateNotify(NMHDR* header);
  void OnDatePickerNotify(NMHDR* header);
  void OnTreeClick();
  BOOL OnTreeBeginLabelEdit(NMTVDISPINFO* info);
  void OnTreeEndLabelEdit(NMTVDISPINFO* info);

  // --- frame ---
  void AdjustTodoMenus();
  void CreateSelector();
  void PlaceSelector();
  void PrepareSelector(CComboBox& selector);
  void UseSelector(CComboBox* selector);
  void CreateStrip();
  void ShowStripControls();
  void ZoomOut();
  HTREEITEM SelectedEntry() const { return m_tree.GetSafeHwnd() ? m_tree.GetSelectedItem() : nullptr; }
  CWnd* StripHost();

  // Controls.
  CMyComboBox m_cbContexts;  // the dialog's selector (two-menu form, or a bar too narrow)
  CMyButton m_btnStrip;
  CMyStatic m_stTime;
  CMyComboBox m_cbTime;
  CMyStatic m_stDate;
  CMyDateTimeCtrl m_dtDate;
  CMyButton m_btnUp;
  CMyButton m_btnDown;
  CMyDateTimeCtrl m_dueDate;
  CComboBox* m_pSelector = nullptr;     // the selector in use (not owned)
  CComboBox* m_pBarSelector = nullptr;  // the classic menu bar's selector while it has room (not owned)
  CFont m_selectorFont;                 // the selectors' copy of the dialog's font
  std::unique_ptr<CStrip> m_pStrip;

  // The list's state.
  int m_nView = TODO_VIEW_ACTIVE;
  int m_nFilter = 0;
  BOOL m_bClearing = FALSE;
  BOOL m_bContextChangeSuppressed = FALSE;
  BOOL m_bTimeEdited = FALSE;
  CPlaceCountMap m_placeCounts;
  BOOL m_bStripWanted = FALSE;
  COleDateTime m_droppedDate;
  // Where the entries showed when they went with their tasks.
  CReleasedPlace m_released;
  // The header entries of the list being built (group key to entry).
  std::unordered_map<LONG, HTREEITEM> m_headers;
  CString m_strAll, m_strNone, m_strMultiple, m_strContextHeader, m_strProjectHeader;
  CString m_strMoveCompletedDown, m_strClearStar;

  // Frame.
  int m_nStripHeight = 26;
  // The widths the strip's time box and date were made with (0 until laid out).
  int m_nTimeWidth = 0;
  int m_nDateWidth = 0;
  CString m_strTip;
  // The in-place due date.
  HTREEITEM m_hDueEntry = nullptr;
  BOOL m_bDueChanged = FALSE;
  BOOL m_bDueDroppedDown = FALSE;
  BOOL m_bDueClosing = FALSE;
};
