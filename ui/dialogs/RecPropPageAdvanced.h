// CRecPropPageAdvanced: the last page of the Task Recurrence wizard. It edits
// what happens around a recurring task's subtasks: whether they are re-opened
// when the task recurs ("No", "Yes", "If all children checked off"), whether
// completing subtasks makes the task recur by itself, and whether a completed
// copy is left behind at each occurrence. "Default" turns all four off.
//
// How the wizard uses it: construct it with the pattern; SetBoldFont; create
// it with CreatePage as a hidden child; LoadFromPattern once every page
// exists; SaveToPattern last while it collects the pattern.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/PropertyPage.h"
#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyStatic.h"

class CRecurrencePattern;

class CRecPropPageAdvanced : public CPropertyPage {
  DECLARE_DYNCREATE(CRecPropPageAdvanced)

 public:
  explicit CRecPropPageAdvanced(CRecurrencePattern* pattern);
  ~CRecPropPageAdvanced() override;

  void SetBoldFont(CFont* font) { m_pBoldFont = font; }
  void LoadFromPattern();
  void SaveToPattern();

 protected:
  CRecPropPageAdvanced();  // for dynamic creation: no pattern
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDefault();
  DECLARE_MESSAGE_MAP()

 private:
  CMyStatic m_heading;
  CMyComboBox m_uncheck;
  CMyComboBox m_auto;
  CMyButton m_noCopy;

  CFont* m_pBoldFont = nullptr;
  CRecurrencePattern* m_pPattern;
  BOOL m_bInitialized = FALSE;
};
