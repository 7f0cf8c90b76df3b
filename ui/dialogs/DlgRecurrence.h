// CDlgRecurrence: the modal "Task Recurrence" wizard. Three pages in a fixed
// order (the pattern, the start and end, the advanced options) share one
// CRecurrencePattern that the caller owns and has loaded from the task; Back
// and Next move between them, and Next on the last page reads "Finish" and
// ends the wizard with IDOK, the pattern then holding the new recurrence.
// The start and end page writes the task's due and start dates while the
// user edits them (IsTaskDatesChanged); a caller that gets IDCANCEL puts the
// task's dates back.
//
// Next refuses to go on while the pattern page holds an interval below 1 or
// an hourly span of nothing, and, on the start and end page, moves a due
// date that does not fit the pattern to the first date that does and stays.
//
// Thread rules: the user-interface thread; constructed on the caller's stack
// and run once.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "ui/dialogs/RecPropPageAdvanced.h"
#include "ui/dialogs/RecPropPagePattern.h"
#include "ui/dialogs/RecPropPageStartEnd.h"
#include "ui/dialogs/RecurrenceWizard.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyDialog.h"

class CDlgRecurrence : public CMyDialog, public IRecurrenceWizard {
 public:
  enum Page { kPatternPage = 0, kStartEndPage = 1, kAdvancedPage = 2, kPageCount = 3 };

  CDlgRecurrence(CTodoItem* item, CRecurrencePattern* pattern, CWnd* pParent);
  ~CDlgRecurrence() override;

  BOOL IsTaskDatesChanged() const { return m_startEndPage.IsTaskDatesChanged(); }
  int GetCurrentPage() const { return m_nCurrentPage; }

  BOOL IsRegenerate() override;
  BOOL GetOccurrenceDate(DATE* date) override;
  void CollectPattern() override;

  CRecPropPagePattern& PatternPage() { return m_patternPage; }
  CRecPropPageStartEnd& StartEndPage() { return m_startEndPage; }
  CRecPropPageAdvanced& AdvancedPage() { return m_advancedPage; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnBack();
  afx_msg void OnNext();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPage(int index);
  void UpdateButtons();

  CMyButton m_back;
  CMyButton m_next;
  CMyButton m_cancel;
  int m_nCurrentPage = -1;
  BOOL m_bPagesReady = FALSE;
  CString m_strNext;
  CString m_strFinish;
  CFont m_boldFont;
  CRecurrencePattern* m_pPattern;
  [[maybe_unused]] CTodoItem* m_pItem;
  CRecPropPagePattern m_patternPage;
  CRecPropPageStartEnd m_startEndPage;
  CRecPropPageAdvanced m_advancedPage;
  CPropertyPage* m_pages[kPageCount] = {};
  // Held while the window is up: the task's dates, edited in place until Finish or Cancel.
  CInPlaceEdit m_inPlaceEdit;
};
