// CRecurrencePattern: the working form of a task's recurrence. It is loaded
// from the Rec* fields of a to-do item, edited, asked for the next occurrence,
// described in words, compared with an item and saved back; it keeps no link
// to the item.
//
// Dates are OLE dates (days since 1899-12-30, the fraction the time of day).
// Weekdays run 1 = Sunday .. 7 = Saturday; a day-of-week mask holds bit
// 2 << (day - 1) per day (2 Sunday .. 128 Saturday; 124 = Monday to Friday,
// 130 = the weekend, 254 = every day).
//
// GetNextOccurrence throws CRecurrenceException for a pattern without a rule
// (recurrence type 4 or unknown; a weekly pattern, not counted from the
// completion date, whose mask names no day). Callers either check the rule
// first with ValidateRule or use TryGetNextOccurrence, which returns an
// HRESULT instead; the exception must not pass the start of their work.
//
// Thread rules: a value type; one thread at a time. GetDescription reads a
// process-wide text cache that is filled once, safely from any thread.
#pragma once

#include "model/RecurrenceException.h"
#include "platform/base/HResult.h"
#include "platform/base/OleDateTime.h"
#include "platform/base/OleDateTimeSpan.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

enum RecurrenceType {
  RecurrenceNone = -1,
  RecurrenceDaily = 0,
  RecurrenceWeekly = 1,
  RecurrenceMonthly = 2,     // on a day of the month
  RecurrenceMonthNth = 3,    // on the nth weekday of the month
  RecurrenceReserved = 4,    // valid to store, no rule to step by
  RecurrenceYearly = 5,      // on a day of a month
  RecurrenceYearNth = 6,     // on the nth weekday of a month
  RecurrenceHourly = 7,      // a span after the completion
};

// Automatic recurrence of a parent task (RecurWhenSubtaskCompleted).
enum RecurWhenSubtaskCompleted {
  RecurWSCDisabled = 0,
  RecurWSCAnySubtask = 1,
  RecurWSCAllSubtasks = 2,
};

// True for 0..7 (4 included: it loads, saves and compares like the others).
bool IsValidRecurrenceType(int type);
// (day of month - 1) / 7 + 1: which week of its month a date falls in.
int GetWeekOfMonth(DATE date);

class CRecurrencePattern {
 public:
  // How many description texts there are (recurrence_strings.rh).
  static constexpr int DescriptionTextCount = 18;

  CRecurrencePattern();
  virtual ~CRecurrencePattern() = default;
  CRecurrencePattern(const CRecurrencePattern&) = default;
  CRecurrencePattern& operator=(const CRecurrencePattern&) = default;

  // Weekly, every week, no limits, one hour for the hourly span; the weekday,
  // day and month from the reference date (now when it is 0.0); count 1.
  void Reset(DATE referenceDate = 0.0);

  void SetDayOfMonth(int day) { m_nDayOfMonth = static_cast<BYTE>(day & 0xFF); }
  void SetDayOfWeekMask(int mask) { m_nDayOfWeekMask = mask; }
  void SetInterval(int interval) { m_nInterval = interval; }
  void SetMonthOfYear(int month);          // kept within 1..12
  void SetOccurrences(int occurrences);    // a count (not -1) clears the end date
  void SetPatternEndDate(DATE date);       // floored; a date clears the count
  void SetPatternInstance(int instance);   // kept within 1..5
  void SetPatternStartDate(DATE date) { m_dtPatternStartDate = date; }
  void SetRecurrenceType(int type) { m_nRecurrenceType = type; }
  void SetUseCompletionDate(BOOL use) { m_bUseCompletionDate = use; }
  void SetUncompleteSubtasks(BOOL uncomplete) { m_bUncompleteSubtasks = uncomplete; }
  void SetUncompleteSubtasksIfChecked(BOOL uncomplete) { m_bUncompleteSubtasksIfChecked = uncomplete; }
  void SetRecurWhenSubtaskCompleted(int mode) { m_nRecurWhenSubtaskCompleted = mode; }
  void SetHourlyDelta(double days) { m_dHourlyDelta = days; }
  void SetDoNotCreateCompletedCopy(BOOL doNotCreate) { m_bDoNotCreateCompletedCopy = doNotCreate; }
  void SetGeneratedCount(int count) { m_nGeneratedCount = count; }
  void ResetGeneratedCount() { m_nGeneratedCount = 1; }

  int GetDayOfMonth() const { return m_nDayOfMonth; }
  int GetDayOfWeekMask() const { return m_nDayOfWeekMask; }
  int GetInterval() const { return m_nInterval; }
  int GetMonthOfYear() const { return m_nMonthOfYear; }
  int GetOccurrences() const { return m_nOccurrences; }
  int GetPatternInstance() const { return m_nPatternInstance; }
  int GetRecurrenceType() const { return m_nRecurrenceType; }
  BOOL GetUseCompletionDate() const { return m_bUseCompletionDate; }
  BOOL GetUncompleteSubtasks() const { return m_bUncompleteSubtasks; }
  BOOL GetUncompleteSubtasksIfChecked() const { return m_bUncompleteSubtasksIfChecked; }
  int GetRecurWhenSubtaskCompleted() const { return m_nRecurWhenSubtaskCompleted; }
  double GetHourlyDelta() const { return m_dHourlyDelta; }
  BOOL GetDoNotCreateCompletedCopy() const { return m_bDoNotCreateCompletedCopy; }
  int GetGeneratedCount() const { return m_nGeneratedCount; }

  DATE GetPatternStartDate() const { return m_dtPatternStartDate; }  // as stored
  DATE GetPatternStartDay() const;                                    // floored
  DATE GetPatternEndDate() const;                                     // floored
  bool IsStartDateNull() const { return m_dtPatternStartDate == 0.0; }
  bool HasNoEnd() const;

  // Whether a date lies beyond the end date, or the count is used up.
  bool IsPastEnd(DATE date) const;
  bool IsDayInMask(DATE date) const;

  // The n-th next occurrence after `date` (the due date) or, counted from the
  // completion, after `completionDate`; 0.0 when the pattern ends first. With
  // `count` each step adds one to GeneratedCount (taken back at the end).
  // Without `strictlyAfter` a day that already matches is its own next
  // occurrence. A due date that is not set (100.0 or less) is replaced by the
  // pattern's start, or now, so that an undated task moves on from there.
  // Throws CRecurrenceException when the pattern has no rule (before any
  // change).
  DATE GetNextOccurrence(DATE date, DATE completionDate, BOOL count, BOOL strictlyAfter, int n);
  // The same without the exception: S_OK and the date, or E_INVALIDARG with
  // *pResult 0.0, the pattern unchanged and the reason in *pMessage.
  HRESULT TryGetNextOccurrence(DATE date, DATE completionDate, BOOL count, BOOL strictlyAfter, int n,
                               DATE* pResult, CString* pMessage = nullptr);
  // S_OK when GetNextOccurrence can step by this pattern; otherwise
  // E_INVALIDARG and the text the exception would carry.
  HRESULT ValidateRule(CString* pMessage = nullptr) const;

  // The date an undated task counts from: the due date when set, else the
  // start date, else the pattern's start, else now.
  DATE GetBaseDate(DATE dueDate, DATE startDate) const;

  // "Reoccurs every weekday starting 1/4/2010." and the like; empty when the
  // pattern has no start date.
  CString GetDescription() const;

  // The to-do item's Rec* fields (CTodoItem, or any type with its Rec*
  // accessors). Loading resets first; an item that does not recur gives the
  // default pattern on the weekday, day and month of its own due date (now
  // when it has none). The fields load through the setters in the item's
  // order, so a count read after an end date clears the date.
  template <class TodoItem>
  void LoadFromTodoItem(const TodoItem* item);
  // RecType (which also sets the schedule type); for a valid type every other
  // Rec* field, the end date floored, and the item becomes recurring.
  template <class TodoItem>
  void SaveToTodoItem(TodoItem* item) const;
  // Whether saving would change the item (dates and spans compared exactly).
  template <class TodoItem>
  bool IsDifferentFrom(const TodoItem* item) const;

 private:
  void SetDayFieldsFrom(DATE referenceDate);
  DATE StepWeekly(DATE d, BOOL strictlyAfter) const;
  DATE StepByDay(DATE d, BOOL strictlyAfter, bool yearly) const;
  DATE StepNthWeekday(DATE d, BOOL strictlyAfter, bool yearly) const;
  DATE NthWeekdayOfMonth(long long year, int month) const;

  BYTE m_nDayOfMonth = 1;
  int m_nOccurrences = -1;
  int m_nMonthOfYear = 1;
  int m_nPatternInstance = 1;
  int m_nInterval = 1;
  DATE m_dtPatternEndDate = 0.0;
  DATE m_dtPatternStartDate = 0.0;
  int m_nDayOfWeekMask = 0;
  int m_nRecurrenceType = RecurrenceWeekly;
  BOOL m_bUseCompletionDate = FALSE;
  int m_nGeneratedCount = 1;
  BOOL m_bUncompleteSubtasks = FALSE;
  BOOL m_bUncompleteSubtasksIfChecked = FALSE;
  int m_nRecurWhenSubtaskCompleted = RecurWSCDisabled;
  double m_dHourlyDelta = 0.0;
  BOOL m_bDoNotCreateCompletedCopy = FALSE;
};

template <class TodoItem>
void CRecurrencePattern::LoadFromTodoItem(const TodoItem* item) {
  Reset();
  if (item == nullptr) return;
  const int type = item->GetRecType();
  if (!IsValidRecurrenceType(type)) {
    const DATE due = static_cast<DATE>(item->GetDueDateTime(FALSE));
    SetDayFieldsFrom(due < 100.0 ? static_cast<DATE>(COleDateTime::GetCurrentTime()) : due);
    return;
  }
  SetRecurrenceType(type);
  if (!item->IsRecStartDateNull()) SetPatternStartDate(static_cast<DATE>(item->GetRecStartDate()));
  if (!item->IsRecEndDateNull()) SetPatternEndDate(static_cast<DATE>(item->GetRecEndDate()));
  SetOccurrences(item->GetRecOccurrences());
  SetInterval(item->GetRecInterval());
  SetPatternInstance(item->GetRecInstance());
  SetDayOfWeekMask(item->GetRecDOWMask());
  SetDayOfMonth(item->GetRecDayOfMonth());
  SetMonthOfYear(item->GetRecMonthOfYear());
  SetUseCompletionDate(item->GetRecUseCompletionDate());
  SetUncompleteSubtasks(item->GetRecUncompleteSubtasks());
  SetUncompleteSubtasksIfChecked(item->GetRecUncomplIfCompl());
  SetGeneratedCount(item->GetRecGeneratedCount());
  SetHourlyDelta(item->IsRecHourDeltaNull() ? 0.0 : static_cast<double>(item->GetRecHourDelta()));
  SetDoNotCreateCompletedCopy(item->GetRecDNCCCopy());
  SetRecurWhenSubtaskCompleted(item->GetRecRecurWSC());
}

template <class TodoItem>
void CRecurrencePattern::SaveToTodoItem(TodoItem* item) const {
  if (item == nullptr) return;
  item->SetRecType(m_nRecurrenceType);
  if (!IsValidRecurrenceType(m_nRecurrenceType)) return;
  item->SetScheduleType(2);
  item->SetRecStartDate(m_dtPatternStartDate);
  item->SetRecEndDate(GetPatternEndDate());
  item->SetRecOccurrences(m_nOccurrences);
  item->SetRecInterval(m_nInterval);
  item->SetRecInstance(m_nPatternInstance);
  item->SetRecDOWMask(m_nDayOfWeekMask);
  item->SetRecDayOfMonth(m_nDayOfMonth);
  item->SetRecMonthOfYear(m_nMonthOfYear);
  item->SetRecUseCompletionDate(m_bUseCompletionDate);
  item->SetRecUncompleteSubtasks(m_bUncompleteSubtasks);
  item->SetRecUncomplIfCompl(m_bUncompleteSubtasksIfChecked);
  item->SetRecGeneratedCount(m_nGeneratedCount);
  item->SetRecHourDelta(COleDateTimeSpan(m_dHourlyDelta));
  item->SetRecDNCCCopy(m_bDoNotCreateCompletedCopy);
  item->SetRecRecurWSC(m_nRecurWhenSubtaskCompleted);
}

template <class TodoItem>
bool CRecurrencePattern::IsDifferentFrom(const TodoItem* item) const {
  if (item == nullptr) return true;
  const int type = item->GetRecType();
  if (type != m_nRecurrenceType) return true;
  if (!IsValidRecurrenceType(type)) return false;
  const double hourDelta = item->IsRecHourDeltaNull() ? 0.0 : static_cast<double>(item->GetRecHourDelta());
  return static_cast<DATE>(item->GetRecStartDate()) != m_dtPatternStartDate ||
         static_cast<DATE>(item->GetRecEndDate()) != GetPatternEndDate() ||
         item->GetRecOccurrences() != m_nOccurrences || item->GetRecInterval() != m_nInterval ||
         item->GetRecInstance() != m_nPatternInstance || item->GetRecDOWMask() != m_nDayOfWeekMask ||
         item->GetRecDayOfMonth() != m_nDayOfMonth || item->GetRecMonthOfYear() != m_nMonthOfYear ||
         (item->GetRecUseCompletionDate() != 0) != (m_bUseCompletionDate != 0) ||
         (item->GetRecUncompleteSubtasks() != 0) != (m_bUncompleteSubtasks != 0) ||
         (item->GetRecUncomplIfCompl() != 0) != (m_bUncompleteSubtasksIfChecked != 0) ||
         item->GetRecGeneratedCount() != m_nGeneratedCount || hourDelta != m_dHourlyDelta ||
         item->GetRecDNCCCopy() != m_bDoNotCreateCompletedCopy ||
         item->GetRecRecurWSC() != m_nRecurWhenSubtaskCompleted;
}
