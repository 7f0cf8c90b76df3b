// CDlgPurge: the modal "Purge Completed To-do Items" dialog that the outline
// opens. The user picks a date and a scope (the branch the outline offers,
// or the whole outline) and whether a task goes only when its whole subtree
// is complete; OK runs the purge (CTodoTree::PurgeCompletedItems), which
// shows the tasks it would delete in CDlgPurgeList for confirmation, and
// closes with IDOK. A failed purge is shown with the file's error text.
//
// How an opener uses it: run it modally; after IDOK, GetPurgedCount is the
// number of tasks that left the file (0 when nothing matched, the list was
// cancelled, or the purge failed before deleting anything). Only then do
// the undo history needs to change. Whatever holds a task lets go of it
// before the confirmed tasks are deleted (app/TaskRelease.h): the pages'
// rows go, a purged task no longer stands on the clipboard, and a purged
// zoomed task ends the zoom. The purge is a job (app/JobScope.h) from OK
// until the dialog object goes: its opener rebuilds its rows after the
// dialog's window is gone and before that.
//
// Thread rules: the user-interface thread.
#pragma once

#include "app/JobScope.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

#include <optional>

class CAppContext;
class CTodoItem;
class CUndoStep;

CAppContext& GetAppContext();

class CDlgPurge : public CScrollDialog {
 public:
  enum { IDD = 243 };
  static constexpr double kDefaultAgeDays = 14.0;

  // `branch` (may be null) is offered as the scope; `undoStep` (may be
  // null) receives an undo action per purged task.
  CDlgPurge(CTodoItem* branch, CUndoStep* undoStep, CWnd* pParent, CAppContext& context = GetAppContext());
  ~CDlgPurge() override;

  int GetPurgedCount() const { return m_nPurged; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void PostNcDestroy() override;

  void LayOutChildren(int cx) override;
  afx_msg void OnUpdateAlways(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 private:
  void SetRadio(int id, BOOL on);

  CMyButton m_subtasks;
  CMyDateTimeCtrl m_date;
  CMyStatic m_dateLabel;
  CMyButton m_cancel;
  CMyButton m_ok;
  CDialogCommandBar m_commandBar;  // Cancel and OK
  CAppContext& m_context;
  CTodoItem* m_pBranch;
  CUndoStep* m_pUndoStep;
  int m_nPurged = 0;
  std::optional<CJobScope> m_job;  // from OK on
};
