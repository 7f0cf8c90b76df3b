// CPnlItemStats: the read-only "Stats" page of the Task Properties dialog:
// the task's creation, last-change and completion dates and, while the
// file's to-do list is ordered by computed priority (SORT_TYPE 1 when the
// panel is made), the three coefficients that placed the task in the list.
// It never changes the task.
//
// How a host uses it: construct it as a member; create its window from
// IDD_PNL_ITEM_STATS as a hidden child of the page area; SetItem(task) for
// every task shown.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/base/OleDateTime.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

class CTodoItem;

class CPnlItemStats : public CScrollDialog {
 public:
  explicit CPnlItemStats(CWnd* pParent);
  ~CPnlItemStats() override;

  void SetItem(CTodoItem* task);
  BOOL IsModified() const { return FALSE; }

  // A date as the page shows it: the user's locale, empty when not set.
  static CString DateText(const COleDateTime& date);
  // A coefficient as the page shows it ("%010.8f").
  static CString CoefficientText(double value);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  void LayOutChildren(int cx) override;
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()

 private:
  CMyEdit m_created;
  CMyEdit m_modified;
  CMyEdit m_completed;
  CMyButton m_group;
  CMyEdit m_importance;
  CMyEdit m_urgency;
  CMyEdit m_both;

  CTodoItem* m_pItem = nullptr;
  BOOL m_bComputedPriority = FALSE;
  BOOL m_bInitialized = FALSE;
  CString m_strNotDefined;
};
