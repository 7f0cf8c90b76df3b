// CRecPropPageStartEnd: the second page of the Task Recurrence wizard. Under
// "Next occurrence" it holds the first occurrence's start and due dates
// (the due date is the pattern's start), "Use time" and the lead time; under
// "The pattern" it says when the recurrence ends: never, by a date, or after
// a number of occurrences, whose last date it works out and shows.
//
// Like the Timing page it writes the dates into the task while the user
// edits them (IsTaskDatesChanged tells); the wizard's caller puts the
// task's dates back when the wizard is cancelled.
//
// How the wizard uses it: construct it with the pattern and the task;
// SetWizard and SetBoldFont; create it with CreatePage as a hidden child;
// LoadFromPattern once every page exists; SaveToPattern while collecting;
// OnSetActive when it shows the page.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/PropertyPage.h"
#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/DatePickerPair.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/MyStatic.h"

class CRecurrencePattern;
class CTodoItem;
class IRecurrenceWizard;

// Posted by the page to itself: work out the end date again; 0, 0.
constexpr UINT WM_RECALC_END_DATE = WM_USER + 0x71;

class CRecPropPageStartEnd : public CPropertyPage {
  DECLARE_DYNCREATE(CRecPropPageStartEnd)

 public:
  static constexpr int kDefaultCount = 10;
  static constexpr int kMaxCountLength = 4;  // up to 9999 occurrences

  CRecPropPageStartEnd(CRecurrencePattern* pattern, CTodoItem* item);
  ~CRecPropPageStartEnd() override;

  void SetWizard(IRecurrenceWizard* wizard) { m_pWizard = wizard; }
  void SetBoldFont(CFont* font) { m_pBoldFont = font; }

  void LoadFromPattern();
  void SaveToPattern();
  // The due date shown (the first occurrence).
  void GetDueDate(DATE* date) const;
  // Shows that due date and pulls the start back when it now lies after it.
  void SetDueDate(DATE date);
  BOOL IsTaskDatesChanged() const { return m_bTaskDatesChanged; }
  void RecalcEndDate();

  BOOL OnSetActive() override;

 protected:
  CRecPropPageStartEnd();  // for dynamic creation: no pattern, no task
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDueChanged(NMHDR* header, LRESULT* result);
  afx_msg void OnStartChanged(NMHDR* header, LRESULT* result);
  afx_msg void OnEndDateChanged(NMHDR* header, LRESULT* result);
  afx_msg void OnUseTime();
  afx_msg void OnLeadChanged();
  afx_msg void OnLeadKillFocus();
  afx_msg void OnCountChanged();
  afx_msg LRESULT OnApplyLeadTime(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecalcEndDate(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL UseTime() const;
  DATE ReadDue() const;
  DATE ReadStart() const;
  void ApplyDates();
  void DueChangeRule();
  void StartChangeRule();
  void EnableTimePickers();
  void SelectEnd(int id);

  CMyStatic m_nextHeading;
  CMyStatic m_patternHeading;
  CMyDateTimeCtrl m_start;
  CMyDateTimeCtrl m_startTime;
  CMyDateTimeCtrl m_due;
  CMyDateTimeCtrl m_dueTime;
  CMyButton m_useTime;
  CMyComboBox m_lead;
  CMyDateTimeCtrl m_endDate;
  CMyComboBox m_count;

  CFont* m_pBoldFont = nullptr;
  CRecurrencePattern* m_pPattern;
  CTodoItem* m_pItem;
  BOOL m_bInitialized = FALSE;
  BOOL m_bApplyingLeadTime = FALSE;
  BOOL m_bLeadTextStale = FALSE;
  BOOL m_bTaskDatesChanged = FALSE;
  IRecurrenceWizard* m_pWizard = nullptr;
};
