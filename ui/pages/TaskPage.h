// CTaskPage: the base of the two pages whose list is a tree of tasks painted
// by the row painter, the outline and the to-do list. It holds what the two
// have alike: the tree, the zoom bar across the top, the menus taken from
// menu 144, the switches that decide a row's state image, and the answers to
// the messages about appearance, icons, adjacent items, the toolbars and the
// sideways scroll. A page names its own commands for the show switches and
// Paste to notes, and lays itself out (RecalcLayout).
//
// UI thread only.
#pragma once

#include "ui/pages/DlgPage.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/MyTreeCtrl.h"
#include "ui/pages/ShownRows.h"
#include "ui/pages/TodoItemPainter.h"

class CUndoStep;

class CTaskPage : public CDlgPage, public CTodoItemPainter {
 public:
  // The page's commands of the per-file "show ..." switches.
  struct ShowSwitchCommands {
    UINT dueDates;
    UINT notes;
    UINT recurrence;
    UINT reminders;
    UINT stars;
  };

  ~CTaskPage() override;

  CWnd* GetMainControl() override { return &m_tree; }
  CTodoItem* GetSelectedTask() const override { return GetSelectedItem(); }
  BOOL SelectTaskById(LONG id) override { return SelectItemById(id); }

  virtual void RecalcLayout() = 0;
  // Shows or hides the zoom bar and lays the page out again.
  void ShowZoomBar(BOOL show);
  void SetZoomCaption(CTodoItem* task);

  // --- for the main view and tests ---
  CMyTreeCtrl& GetTree() { return m_tree; }
  int GetZoomBarHeight() const { return m_nZoomBarHeight; }

 protected:
  CTaskPage(UINT nIDTemplate, CWnd* pParent, CAppContext& context, const ShowSwitchCommands& showSwitches);

  // Both bases keep the same context.
  using CDlgPage::m_context;

  // CDlgPage's hooks the two pages answer alike.
  void PrepareFind() override { MarkNextFindFirst(); }
  BOOL FindItem(LPCTSTR text, BOOL matchCase, BOOL wholeWord, BOOL findNext) override {
    return FindNext(text, matchCase, wholeWord, findNext);
  }
  std::unique_ptr<INoteOwner> GetSelectedNoteOwner() override;

  // Menu 144 (owned): the More menu at `morePopup` and the row menu at
  // `rowPopup` (the painter's) are taken out of it.
  void LoadPageMenus(int morePopup, int rowPopup);
  // Refreshes the toolbars when the queue runs empty after a message that
  // asks for idle work; called from PreTranslateMessage.
  void RefreshToolbarsWhenIdle(const MSG* pMsg);

  // The in-place caption editor, wherever it is opened from: the input panel
  // comes up first (unless the device keeps it down), the page is laid out
  // above it and the row scrolled into view there, and only then does the
  // edit begin, since a scroll would end an open edit. The panel goes down
  // again when the edit does not begin. TRUE when it began.
  BOOL EditCaption(HTREEITEM row);
  // While EditCaption begins the edit: the page's begin-label-edit answer
  // lets it through.
  BOOL IsEditRequested() const { return m_bEditRequested; }
  // The tree began an edit by itself, on a second tap or F2, where the row
  // lies now (maybe under the panel about to come up): the page refuses it
  // and opens it again through EditCaption once the tap is over.
  void EditCaptionLater(HTREEITEM row);
  BOOL IsEditingCaption() const { return m_tree.GetSafeHwnd() != nullptr && m_tree.GetEditControl() != nullptr; }

  // Re-reads whether the recurrence sign is hidden and folders are bold;
  // TRUE when either changed.
  BOOL SyncAppearanceSwitches();
  // A tap on the tree: ends a caption edit and answers the task of the entry
  // under the last message's point (*entry, and *point in the tree's
  // coordinates); a header row answers null and loses its state image.
  CTodoItem* TappedTask(CPoint* point, HTREEITEM* entry);
  // Saves a task with the next version stamp; `touch` also makes now its
  // last change (the recently modified view is then due a rebuild).
  HRESULT SaveWithNewStamp(CTodoItem* task, BOOL touch = FALSE);
  // Marks the task and its subtree deleted (each recorded in `step`, when
  // given) and saves the delete with a new stamp, now its last change. When
  // the file refuses, every mark and stamp goes back as it was, so that no
  // later save of dirty tasks deletes the subtree.
  HRESULT DeleteWithSubtree(CTodoItem* task, CUndoStep* step);
  // Stars or unstars the task, saved with a new stamp; a task starred
  // without a place of its own (a place another task left under its ID is
  // not) gets its place at the end of the starred order, one starred again
  // keeps its place. One undo step takes both back. A failed save is said
  // and leaves the task as the file has it.
  HRESULT ToggleTaskStar(CTodoItem* task);
  // Takes the zoom away: the application forgets it, the bar goes and the
  // other pages hear of it. Answers the task that was zoomed.
  CTodoItem* ClearZoom();

  // Where the tree shows, noted before a refill and put back after it
  // (ui/pages/ShownRows.h): rows the refill keeps stay under the person's
  // eyes and finger.
  ShownPlace NoteShownPlace(BOOL selectedStays = FALSE);
  // ... as `task` leaves the tree (ShownRows.h, NoteLeaving); the
  // selection put back after the refill does not move the rows.
  ShownPlace NoteShownPlaceAsLeaving(const CTodoItem* task);
  void PutBackShownPlace(const ShownPlace& place);
  // Once the tree is laid out: a top row cut for another height shows
  // whole, and the selected row comes into view as far as it must.
  void ShowRowsLaidOut(HTREEITEM selected);
  // What finds the row again after a refill; the page's own.
  virtual RowKey KeyOfRow(HTREEITEM row) const = 0;
  // Another program (the reminder service, through the notify window)
  // changed the reminder of the task with that ID in memory: its rows on
  // screen are painted again, as no change of the tree's own paints them.
  virtual void ShowReminderChange(LONG taskId);

  // A double tap on the tree does nothing (Task Properties come through
  // WM_SHOW_ITEM_DETAILS); the tree's focus refreshes the toolbars.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg void OnPaint();
  afx_msg void OnShowSwitch(UINT nID);
  afx_msg void OnPasteToNotes();
  afx_msg void OnUpdatePasteToNotes(CCmdUI* pCmdUI);
  afx_msg LRESULT OnUpdateToolbarsMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnResetHScroll(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowIconsChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnApplyAppearance(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetAdjacentItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEditCaptionLater(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReminderChanged(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 protected:
  CMyTreeCtrl m_tree;
  CMyStatic m_stZoomLabel;
  CMyStatic m_stZoomCaption;
  CMyStatic m_stZoomHint;
  int m_nZoomBarHeight = 0;
  HMENU m_hMenu144 = nullptr;
  HMENU m_hMoreMenu = nullptr;
  BOOL m_bRecurrenceInBox = TRUE;
  BOOL m_bFolderBold = TRUE;

 private:
  class CTreeRows;

  ShowSwitchCommands m_showSwitches;
  BOOL m_bIdleRefreshDue = TRUE;
  BOOL m_bEditRequested = FALSE;
};
