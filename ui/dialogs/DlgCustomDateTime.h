// CDlgCustomDateTime: the modal "Custom date and time" dialog behind the
// outline's "Older than custom period" (hide completed tasks). The user gives
// the age of the tasks to hide, as a duration ("1d4h15m"), or a date; the
// two stay in step (the date is now less the duration). OK stores the age
// in days as the file's HIDECOMPLETEDINTVL, whichever way it was given, so a
// date moves forward with time; "Cancel the changes" stores nothing.
//
// How an opener uses it: if (CDlgCustomDateTime(parent).DoModal() == IDOK)
// switch the outline to the custom period and rebuild it.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/dialogs/DialogCommandBar.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyStatic.h"

class CDlgCustomDateTime : public CMyDialog {
 public:
  static constexpr int kMaxDurationLength = 64;
  static constexpr int kMaxRangeDays = 3650;

  explicit CDlgCustomDateTime(CWnd* pParent);
  ~CDlgCustomDateTime() override;

  // The duration text of an age in days (empty for 0).
  static CString AgeText(double days);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnCancelChanges();
  afx_msg void OnDateCloseUp(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDurationKillFocus();
  afx_msg void OnDurationChange();
  afx_msg void OnAgeClicked();
  afx_msg void OnDateClicked();

  DECLARE_MESSAGE_MAP()

 private:
  double ReadDuration() const;
  void DurationToDate();
  void EnableForMode();

  CMyStatic m_example;
  CMyEdit m_duration;
  CMyDateTimeCtrl m_date;
  CMyButton m_age;
  CMyButton m_byDate;
  CDialogCommandBar m_commandBar;
};
