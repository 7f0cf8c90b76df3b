// CReminderItem: the reminder of one task (a row of Reminders; ID =
// ReminderID), owned by its CTodoItem and carried inside the task's byte
// record. The dates are plain OLE dates here, 0.0 meaning not set.
//
// ReminderRecord, 72 bytes plus twice the units of the four texts
// (e Email, a AppPath, s AudioFile):
//   0   u32  version = 1            36  u32  m_bLimitAutoAlertCount
//   4   i32  m_nTodoItemID          40  i32  m_nMaxAutoAlertCount
//   8   f64  m_dReminderDateTime    44  i32  m_nAutoAlertIndex
//  16   f64  m_dNextAlertDateTime   48  i32  m_eReminderState
//  24   u32  m_bIsAutoAlertEnabled  52  u32  m_dwAlertAction
//  28   f64  m_dAutoAlertDelta      56  string Email
//  60 + 2e string AppPath, 64 + 2e + 2a string AudioFile,
//  68 + 2e + 2a + 2s string PPCAudioFile
// Dates are written and read as they stand.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

// ReminderState values.
constexpr LONG REMINDER_STATE_OFF = 0;
constexpr LONG REMINDER_STATE_ACTIVE = 1;
constexpr LONG REMINDER_STATE_DONE = 2;

// AlertAction bits besides the alert kinds 0x1..0x20 of the XML exchange.
constexpr DWORD ALERT_ACTION_SOUND = 0x10000;
constexpr DWORD ALERT_ACTION_VIBRATE = 0x20000;

class CReminderItem : public CDataItem {
 public:
  CReminderItem() { CReminderItem::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  LONG GetTodoItemID() const { return m_nTodoItemID; }
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }
  DATE GetReminderDateTime() const { return m_dReminderDateTime; }
  void SetReminderDateTime(DATE date) { m_dReminderDateTime = date; }
  DATE GetNextAlertDateTime() const { return m_dNextAlertDateTime; }
  void SetNextAlertDateTime(DATE date) { m_dNextAlertDateTime = date; }
  BOOL GetIsAutoAlertEnabled() const { return m_bIsAutoAlertEnabled; }
  void SetIsAutoAlertEnabled(BOOL enabled) { m_bIsAutoAlertEnabled = enabled; }
  double GetAutoAlertDelta() const { return m_dAutoAlertDelta; }
  void SetAutoAlertDelta(double days) { m_dAutoAlertDelta = days; }
  BOOL GetLimitAutoAlertCount() const { return m_bLimitAutoAlertCount; }
  void SetLimitAutoAlertCount(BOOL limit) { m_bLimitAutoAlertCount = limit; }
  LONG GetMaxAutoAlertCount() const { return m_nMaxAutoAlertCount; }
  void SetMaxAutoAlertCount(LONG count) { m_nMaxAutoAlertCount = count; }
  LONG GetAutoAlertIndex() const { return m_nAutoAlertIndex; }
  void SetAutoAlertIndex(LONG index) { m_nAutoAlertIndex = index; }
  LONG GetReminderState() const { return m_eReminderState; }
  void SetReminderState(LONG state) { m_eReminderState = state; }
  DWORD GetAlertAction() const { return m_dwAlertAction; }
  void SetAlertAction(DWORD action) { m_dwAlertAction = action; }
  CString GetEmail() const { return m_strEmail; }
  void SetEmail(LPCTSTR text) { m_strEmail = text; }
  CString GetAppPath() const { return m_strAppPath; }
  void SetAppPath(LPCTSTR text) { m_strAppPath = text; }
  CString GetAudioFile() const { return m_strAudioFile; }
  void SetAudioFile(LPCTSTR text) { m_strAudioFile = text; }
  CString GetPPCAudioFile() const { return m_strPPCAudioFile; }
  void SetPPCAudioFile(LPCTSTR text) { m_strPPCAudioFile = text; }

  // Takes the sound and vibration choices of the device's own reminder
  // notification settings (registry) into AlertAction and PPCAudioFile.
  void LoadSystemAlertDefaults();

 private:
  LONG m_nTodoItemID = 0;
  DATE m_dReminderDateTime = 0.0;
  DATE m_dNextAlertDateTime = 0.0;
  BOOL m_bIsAutoAlertEnabled = FALSE;
  double m_dAutoAlertDelta = 0.0;
  BOOL m_bLimitAutoAlertCount = FALSE;
  LONG m_nMaxAutoAlertCount = 0;
  LONG m_nAutoAlertIndex = 0;
  LONG m_eReminderState = REMINDER_STATE_OFF;
  DWORD m_dwAlertAction = 1;
  CString m_strEmail;
  CString m_strAppPath;
  CString m_strAudioFile;
  CString m_strPPCAudioFile;
};
