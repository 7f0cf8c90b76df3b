// CDlgDependencies: the modal "To-Do Dependencies" dialog that the Contexts
// page of Task Properties opens for one task. The whole outline is shown as
// a tree with check boxes; the checked tasks are the ones this task depends
// on (its predecessors). Folders are drawn bold and have no box. "Hide
// Completed To-Do Items" (on when the dialog opens) leaves completed
// branches out; a hidden predecessor stays checked.
//
// Rows that would make the task wait for itself are shown without a box and
// cannot be checked: the task itself, its ancestors (which are done only
// after it) and every task that already waits, through its own predecessors,
// for this one. A link of that kind that the task holds already can still be
// unchecked.
//
// OK brings the task's predecessor links (CTodoLink) in line with the
// checked tasks, in memory only (new links added, stored links marked
// deleted, new ones dropped); Task Properties saves them. OK without a
// change ends like Cancel (IDCANCEL), so the opener knows nothing changed.
//
// Its rows hold the tasks they show: when tasks go (app/TaskRelease.h) the
// rows go first and the dialog ends as cancelled.
//
// How an opener uses it: CDlgDependencies dlg(task, parent); if
// (dlg.DoModal() == IDOK) refill what shows the predecessors.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/IntList.h"
#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/MyTreeCtrl.h"
#include "ui/pages/TodoItemPainter.h"

class CTodoItem;

class CDlgDependencies : public CMyDialog, public CTodoItemPainter {
 public:
  static constexpr UINT_PTR kUpdateTimer = 669;
  static constexpr UINT kUpdatePeriodMs = 500;
  // State images of the rows.
  static constexpr int kNoBox = 0;
  static constexpr int kUnchecked = 1;
  static constexpr int kChecked = 2;
  static constexpr int kFolder = 3;
  static constexpr int kFolderOpen = 4;

  CDlgDependencies(CTodoItem* task, CWnd* pParent);
  ~CDlgDependencies() override;

  // The checked tasks differ from the task's live predecessor links.
  BOOL IsModified() const;
  // OK: the links follow the checked tasks; IDOK, or IDCANCEL when nothing changed.
  void ActualizeDependencies();

  // Whether checking `candidate` could make the task wait for itself.
  BOOL IsRefused(const CTodoItem* candidate) const;
  const CIntList& GetChecked() const { return m_checked; }

  // CTodoItemPainter: no row menu here; the command bar is the toolbar.
  void OnContextMenuManual(int, int) override {}
  void UpdateToolbars() override { m_commandBar.UpdateButtons(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnOK() override;
  void LetGoOfTasks() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnCancelChanges();
  afx_msg void OnUpdateCancelChanges(CCmdUI* pCmdUI);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();
  afx_msg void OnHideCompleted();
  afx_msg LRESULT OnSelectItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnResetHScroll(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnApplyAppearance(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void FillTree();
  void InsertBranch(CTodoItem* task, HTREEITEM parent);
  int StateImageOf(const CTodoItem& task) const;
  void OnTreeClick();
  LRESULT OnTreeCustomDraw(NMTVCUSTOMDRAW* draw);

  CMyStatic m_label;
  CMyTreeCtrl m_tree;
  CMyButton m_hideCompleted;
  CDialogCommandBar m_commandBar;
  CFont m_boldFont;
  CTodoItem* m_pTask;
  BOOL m_bHideCompleted = TRUE;
  CIntList m_checked;
  BOOL m_bInitialized = FALSE;
  // Held while the window is up: the task's links, edited in place until OK or Cancel.
  CInPlaceEdit m_inPlaceEdit;
};
