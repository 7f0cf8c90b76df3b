// CPnlRecMonthly: the "Monthly" panel of the recurrence wizard's pattern
// page: day D of every N months ("Day"), the Kth weekday kind of every N
// months ("The": first to last; day, weekday, weekend day or one day of the
// week), or N months after each completion.
//
// How the pattern page uses it: as CPnlRecDaily, from IDD_PNL_REC_MONTHLY;
// the Preset operations put the occurrence's day, weekday and week of the
// month into the lists when the page switches to the panel.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"

class CRecurrencePattern;
class CTodoItem;

class CPnlRecMonthly : public CMyDialog {
 public:
  CPnlRecMonthly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page);
  ~CPnlRecMonthly() override;

  void LoadFromPattern();
  void SaveToPattern();
  BOOL IsRegenerate() const;
  BOOL IsThe() const;
  int GetInterval() const;
  void PresetDay(int day);
  void PresetWeekday(int weekday);    // 1 Sunday .. 7 Saturday
  void PresetWeekOfMonth(int week);   // 1 .. 5

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDayChanged();
  afx_msg void OnTheChanged();
  afx_msg void OnRegenerateChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void SelectOption(int id);

  CMyComboBox m_dayOfMonth;
  CMyComboBox m_interval;
  CMyComboBox m_instance;
  CMyComboBox m_kind;
  CMyComboBox m_theInterval;
  CMyComboBox m_regenerate;
  [[maybe_unused]] CTodoItem* m_pItem;
  CRecurrencePattern* m_pPattern;
};
