// CRecPropPagePattern: the first page of the Task Recurrence wizard. Five
// tab buttons along its top ("Hourly", "Daily", "Weekly", "Monthly",
// "Yearly") choose one of five panels below them, and the panel shown edits
// the kind-specific fields of the wizard's pattern. The page turns the chosen
// panel and option into RecurrenceType and the pattern's fields, and back.
//
// How the wizard uses it: construct it with the task and the pattern (both
// the wizard caller's); SetWizard and SetBoldFont; create it with CreatePage
// as a hidden child; LoadFromPattern once every page exists; SaveToPattern
// when it collects the pattern (after resetting it). Validate refuses an
// interval below 1 and an hourly span of nothing before the wizard moves on.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/PropertyPage.h"
#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/PnlRecDaily.h"
#include "ui/dialogs/PnlRecHourly.h"
#include "ui/dialogs/PnlRecMonthly.h"
#include "ui/dialogs/PnlRecWeekly.h"
#include "ui/dialogs/PnlRecYearly.h"
#include "ui/pages/MyButton.h"

class IRecurrenceWizard;

class CRecPropPagePattern : public CPropertyPage {
  DECLARE_DYNCREATE(CRecPropPagePattern)

 public:
  enum Panel { kHourly = 0, kDaily = 1, kWeekly = 2, kMonthly = 3, kYearly = 4, kPanelCount = 5 };

  CRecPropPagePattern(CTodoItem* item, CRecurrencePattern* pattern);
  ~CRecPropPagePattern() override;

  void SetWizard(IRecurrenceWizard* wizard) { m_pWizard = wizard; }
  void SetBoldFont(CFont* font) { m_pBoldFont = font; }

  void LoadFromPattern();
  void SaveToPattern();
  BOOL IsRegenerate() const;
  int GetSelectedType() const;
  int GetCurrentPanel() const { return m_nCurrentPanel; }
  // Shows panel 0..4 with the occurrence's presets (only once the panels exist).
  void SelectPanel(int index);
  // 0 when the shown panel's numbers make a pattern; else the id of the
  // message that says what is wrong (the field in question gets the focus).
  UINT Validate();

  CPnlRecHourly m_hourly;
  CPnlRecDaily m_daily;
  CPnlRecWeekly m_weekly;
  CPnlRecMonthly m_monthly;
  CPnlRecYearly m_yearly;

 protected:
  CRecPropPagePattern();  // for dynamic creation: no task, no pattern
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnTabClicked(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  CMyDialog* Panel(int index) const;
  void PresetFromOccurrence();

  CFont* m_pBoldFont = nullptr;
  CMyButton m_tabHourly;
  CMyButton m_tabYearly;
  CMyButton m_tabWeekly;
  CMyButton m_tabMonthly;
  CMyButton m_tabDaily;
  int m_nCurrentPanel = -1;
  BOOL m_bPanelsReady = FALSE;
  CTodoItem* m_pItem;
  CRecurrencePattern* m_pPattern;
  CMyDialog* m_panels[kPanelCount] = {};
  IRecurrenceWizard* m_pWizard = nullptr;
};
