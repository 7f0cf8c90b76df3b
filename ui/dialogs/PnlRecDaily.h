// CPnlRecDaily: the "Daily" panel of the recurrence wizard's pattern page:
// every N days, every weekday (Monday to Friday, kept as a weekly pattern),
// or N days after each completion ("Regenerate new task"). Choosing in an
// option's combo box selects that option.
//
// How the pattern page uses it: construct it with the task, the pattern and
// the page; create it from IDD_PNL_REC_DAILY as a hidden child of the page;
// LoadFromPattern when it shows the pattern's panel; SaveToPattern after the
// wizard reset the pattern (RecurrenceType is the page's to write first).
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"

class CRecurrencePattern;
class CTodoItem;

class CPnlRecDaily : public CMyDialog {
 public:
  CPnlRecDaily(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page);
  ~CPnlRecDaily() override;

  void LoadFromPattern();
  void SaveToPattern();
  BOOL IsRegenerate() const;
  // The interval of the chosen option (1 for "Every weekday").
  int GetInterval() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnEveryChanged();
  afx_msg void OnRegenerateChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void SelectOption(int id);

  CMyComboBox m_every;
  CMyComboBox m_regenerate;
  [[maybe_unused]] CTodoItem* m_pItem;
  CRecurrencePattern* m_pPattern;
};
