// CPnlRecHourly: the "Hourly" panel of the recurrence wizard's pattern page:
// a new task a typed or chosen duration ("1 hour 30 min") after each
// completion; always counted from the completion.
//
// How the pattern page uses it: as CPnlRecDaily, from IDD_PNL_REC_HOURLY.
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"

class CRecurrencePattern;
class CTodoItem;

class CPnlRecHourly : public CMyDialog {
 public:
  static constexpr int kMaxDurationLength = 64;

  CPnlRecHourly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page);
  ~CPnlRecHourly() override;

  void LoadFromPattern();
  void SaveToPattern();
  BOOL IsRegenerate() const { return TRUE; }
  // The duration typed or chosen, in days; 0 when the text is no duration.
  double GetDelta() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  CMyComboBox m_delta;
  [[maybe_unused]] CTodoItem* m_pItem;
  CRecurrencePattern* m_pPattern;
};
