// CPnlItemTiming: the "Timing" page of the Task Properties dialog. It edits
// the task it is given, in memory and at once: due and start dates (with a
// time of day under "Use time"), the lead time between them (typed or picked
// in words), "Inherit parent dates", "Lock period" (the lead time kept when
// either date moves), the quick dates "today", "next day" and "next week",
// the recurrence (the recurrence wizard, "Skip occurrence" and "Remove") and
// the reminder (on or off, its date and time, which follow the date they
// were set against, and the alert options). It saves nothing: the host reads
// IsModified and writes the task and its reminder.
//
// Every task it shows gets a reminder object (switched off when the task had
// none), so the host always finds one on the task. A recurrence that cannot
// step (damaged in the file) is reported when the user skips and changes
// nothing; removing a recurrence leaves the task on its own dates.
//
// How a host uses it: construct it as a member; create its window from
// IDD_PNL_ITEM_TIMING as a hidden child of the page area; SetItem(task) for
// every task shown; send WM_CANCELMODE before reading IsModified (a typed
// lead time is then written in its normal form).
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDateTimeCtrl.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

class CRecurrencePattern;
class CReminderItem;
class CTodoItem;

class CPnlItemTiming : public CScrollDialog {
 public:
  explicit CPnlItemTiming(CWnd* pParent);
  ~CPnlItemTiming() override;

  // The task to edit (may be null): loads it into the controls and clears the modified flag.
  void SetItem(CTodoItem* item);
  BOOL IsModified() const { return m_bModified; }
  void FocusDueDate();

  // A time of day for a reminder on `date`: now, ten minutes later when the date is today.
  static double GetDefaultReminderTime(DATE date);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  // The recurrence wizard and the alert options dialog, run modally (tests
  // put their own in). Their DoModal results; *datesChanged / *changed say
  // whether the dialog changed the task's dates / the reminder.
  virtual INT_PTR RunRecurrenceWizard(CRecurrencePattern& pattern, BOOL* datesChanged);
  virtual INT_PTR RunAlertOptions(CReminderItem* reminder, BOOL* changed);

  void LayOutChildren(int cx) override;
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnCancelMode();
  afx_msg void OnInheritParentDates();
  afx_msg void OnUseTime();
  afx_msg void OnLockPeriod();
  afx_msg void OnDueChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnStartChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnReminderChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnToday();
  afx_msg void OnNextDay();
  afx_msg void OnNextWeek();
  afx_msg void OnLeadChanged();
  afx_msg void OnLeadKillFocus();
  afx_msg LRESULT OnApplyLeadTime(WPARAM wParam, LPARAM lParam);
  afx_msg void OnRecurrence();
  afx_msg void OnSkipOccurrence();
  afx_msg void OnRemoveRecurrence();
  afx_msg void OnReminderCheck();
  afx_msg void OnAlertOptions();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL UseTime() const;
  BOOL IsRecurring() const;
  // The due and start pairs as the user sees them (0: no date).
  DATE ReadDue() const;
  DATE ReadStart() const;
  DATE ReadReminder() const;
  // A value into a pair; 0 or less empties it with "None" shown, a date gets
  // the picker's ordinary format back.
  void WritePair(DATE value, CMyDateTimeCtrl& date, CMyDateTimeCtrl& time, BOOL forceTime);
  // The dates `source` works out for itself (its ancestors' when it has
  // none), shown greyed; "None" where there is no date. The lead text.
  CString ShowInheritedDates(const CTodoItem* source, DWORD* status);
  void SetLeadText(LPCTSTR text);
  void ShowDescription();
  // Shows the text in the recurrence description and lays the page out for its lines.
  void SetDescription(const CString& text);
  void ShowReminderRow();
  // The task's own span from start to due; 0 unless both dates are set.
  double ItemLeadTime() const;

  void ApplyDates();
  void UpdateControls();
  void SetQuickDate(DATE value, BOOL isDue, BOOL today);
  void OnQuickDate(double days);
  void RememberReminderOffset();
  void MoveReminderWithDate(BOOL takeDateTime);
  // Shows the recurrence's failure to step as the skip dialog does.
  void ShowBrokenRecurrence(const CString& reason);

  CMyButton m_inherit;
  CMyStatic m_dueLabel;
  CMyDateTimeCtrl m_due;
  CMyDateTimeCtrl m_dueTime;
  CMyStatic m_startLabel;
  CMyDateTimeCtrl m_start;
  CMyDateTimeCtrl m_startTime;
  CMyButton m_useTime;
  CMyButton m_lockPeriodCheck;
  CMyButton m_lockSign;
  CMyStatic m_leadLabel;
  CMyComboBox m_lead;
  CMyStatic m_today;
  CMyStatic m_nextDay;
  CMyStatic m_nextWeek;
  CMyButton m_recurrence;
  CMyEdit m_description;
  CMyStatic m_remove;
  CMyStatic m_skip;
  CMyButton m_reminder;
  CMyDateTimeCtrl m_reminderDate;
  CMyDateTimeCtrl m_reminderTime;
  CMyButton m_alertOptions;
  CMyStatic m_completedNote;

  CTodoItem* m_pItem = nullptr;
  CFont m_boldFont;
  CFont m_linkFont;
  BOOL m_bWizardOpen = FALSE;
  BOOL m_bLockPeriod = FALSE;
  BOOL m_bApplyingLeadTime = FALSE;
  BOOL m_bLeadTextStale = FALSE;
  BOOL m_bModified = FALSE;
  // Whole days from the reminder's day to its reference date's day.
  double m_dReminderDayOffset = 0.0;
  // The reminder's reference date is the due date (else the start date).
  BOOL m_bReminderFollowsDue = TRUE;
  // The reminder sits at its reference date's own time of day.
  BOOL m_bReminderTakesDateTime = FALSE;
  CString m_strNone;
  // The description's height in the template: a short text keeps it.
  int m_nDescriptionMinHeight = 0;
  // Set while the panel itself writes the lead text, whose edit then reports a change.
  BOOL m_bSettingLeadText = FALSE;
  BOOL m_bInitialized = FALSE;
};
