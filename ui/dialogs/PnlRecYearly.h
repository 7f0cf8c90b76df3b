// CPnlRecYearly: the "Yearly" panel of the recurrence wizard's pattern page:
// every year on month M, day D ("Every"), the Kth weekday kind of month M
// ("The"), or N years after each completion. It loads itself from the
// pattern when it is created, so its lists start from the task's pattern.
//
// How the pattern page uses it: as CPnlRecDaily, from IDD_PNL_REC_YEARLY;
// the Preset operations put the occurrence's day, month, weekday and week of
// the month into the lists when the page switches to the panel.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"

class CRecurrencePattern;
class CTodoItem;

class CPnlRecYearly : public CMyDialog {
 public:
  CPnlRecYearly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page);
  ~CPnlRecYearly() override;

  void LoadFromPattern();
  void SaveToPattern();
  BOOL IsRegenerate() const;
  BOOL IsThe() const;
  int GetInterval() const;
  void PresetDay(int day);
  void PresetMonth(int month);        // 1 .. 12, both month lists
  void PresetWeekday(int weekday);    // 1 Sunday .. 7 Saturday
  void PresetWeekOfMonth(int week);   // 1 .. 5

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnEveryChanged();
  afx_msg void OnTheChanged();
  afx_msg void OnRegenerateChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void SelectOption(int id);

  CMyComboBox m_month;
  CMyComboBox m_dayOfMonth;
  CMyComboBox m_instance;
  CMyComboBox m_kind;
  CMyComboBox m_theMonth;
  CMyComboBox m_regenerate;
  [[maybe_unused]] CTodoItem* m_pItem;
  CRecurrencePattern* m_pPattern;
};
