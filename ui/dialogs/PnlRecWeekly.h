// CPnlRecWeekly: the "Weekly" panel of the recurrence wizard's pattern page:
// every N weeks on the week days chosen with seven day buttons (Sunday to
// Saturday), or N weeks after each completion. A day button stays pressed
// while its day is chosen; the last chosen day cannot be let go ("At least
// one week day must be selected."), so the panel never offers an empty week.
//
// How the pattern page uses it: as CPnlRecDaily, from IDD_PNL_REC_WEEKLY;
// SetDayMask presets the days (the occurrence's weekday when the page
// switches to the panel).
//
// Thread rules: the user-interface thread.
#pragma once

#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"

class CRecurrencePattern;
class CTodoItem;

class CPnlRecWeekly : public CMyDialog {
 public:
  static constexpr int kDayCount = 7;

  CPnlRecWeekly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page);
  ~CPnlRecWeekly() override;

  void LoadFromPattern();
  void SaveToPattern();
  BOOL IsRegenerate() const;
  int GetInterval() const;
  // Bits 2 (Sunday) .. 128 (Saturday) of the pressed day buttons.
  int GetDayMask() const;
  void SetDayMask(int mask);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnEveryChanged();
  afx_msg void OnRegenerateChanged();
  afx_msg void OnDayClicked(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void SelectOption(int id);
  void SetDay(int index, BOOL selected);

  CMyComboBox m_every;
  CMyComboBox m_regenerate;
  CMyButton m_days[kDayCount];
  BOOL m_selected[kDayCount] = {};
  CTodoItem* m_pItem;
  CRecurrencePattern* m_pPattern;
};
