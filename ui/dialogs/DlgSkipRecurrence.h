// CDlgSkipRecurrence: the modal "Skip Recurrence" dialog. It moves a
// recurring task past its current occurrence, past every occurrence up to
// today, or past a number of occurrences, without completing it, and saves
// the task at once through the open store: the task first, then its moved
// reminder, which the reminder service is told about. Subtasks re-open as the
// pattern asks, and the whole change is one undo step. When the pattern runs
// out the task stops recurring and loses its dates (also one undo step).
//
// A failed save shows the store's error and keeps the dialog open with the
// task as it was; a pattern that cannot step (damaged in the file) is
// reported and changes nothing.
//
// How the pages use it: for a recurring task (RecType 0..7), construct it
// with the task, DoModal, and redraw the task after IDOK.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"

class CTodoItem;

class CDlgSkipRecurrence : public CMyDialog {
 public:
  enum Action { kSkipCurrent = 0, kSkipUpToToday = 1, kSkipSeveral = 2 };
  static constexpr int kMaxCountLength = 3;

  CDlgSkipRecurrence(CTodoItem* item, CWnd* pParent);
  ~CDlgSkipRecurrence() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnChoiceChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateControls();
  // The skip itself; FALSE when the dialog must stay open.
  BOOL Skip();

  CMyStatic m_actionLabel;
  CMyComboBox m_action;
  CMyStatic m_countLabel;
  CMyComboBox m_count;
  CMyButton m_keepCounters;
  CTodoItem* m_pItem;
};
