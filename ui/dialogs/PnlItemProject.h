// CPnlItemProject: the "Project" page of the Task Properties dialog. It marks
// the task as a project and sets its status (not started, in progress,
// suspended, completed), in memory and at once; and it shows how far the
// project is: the share of the estimated time and of the effort of the task
// and all tasks below it that is done, and the total minimum and maximum
// time. The figures are computed again each time the page is shown (the
// host sends WM_SETFOCUS when it shows the page).
//
// How a host uses it: construct it as a member with the outline's tree;
// create its window from IDD_PNL_ITEM_PROJECT as a hidden child of the page
// area; SetItem(task) for every task shown; read IsModified and
// IsProjectChanged when saving.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyProgressCtrl.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

class CTodoItem;
class CTodoTree;

class CPnlItemProject : public CScrollDialog {
 public:
  CPnlItemProject(CTodoTree* tree, CWnd* pParent);
  ~CPnlItemProject() override;

  // The task to edit (may be null); clears the modified flag, keeps the project-changed flag.
  void SetItem(CTodoItem* task);
  BOOL IsModified() const { return m_bModified; }
  // Once set, stays set for the panel's life (the outline's Projects view is rebuilt after every save).
  BOOL IsProjectChanged() const { return m_bProjectChanged; }
  // Recomputes the bars and totals.
  void UpdateFigures();

  // The whole per cent of `total` that `done` is, within 0..100; 0 without a total.
  static int DonePercent(double done, double total);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  void LayOutChildren(int cx) override;
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnProjectCheck();
  afx_msg void OnStatusChange();

  DECLARE_MESSAGE_MAP()

 private:
  void ShowFigures(int timePercent, int effortPercent, const CString& minimum, const CString& maximum);

  CMyButton m_project;
  CMyStatic m_statusLabel;
  CMyComboBox m_status;
  CMyStatic m_completeLabel;
  CMyProgressCtrl m_timeBar;
  CMyStatic m_timeText;
  CMyProgressCtrl m_effortBar;
  CMyStatic m_effortText;
  CMyStatic m_totalsLabel;
  CMyEdit m_minEdit;
  CMyEdit m_maxEdit;
  CMyStatic m_min;
  CMyStatic m_max;

  CTodoItem* m_pItem = nullptr;
  CTodoTree* m_pTree;
  CFont m_boldFont;
  BOOL m_bModified = FALSE;
  BOOL m_bProjectChanged = FALSE;
  BOOL m_bInitialized = FALSE;
};
