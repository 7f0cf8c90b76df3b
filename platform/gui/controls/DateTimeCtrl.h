// CDateTimeCtrl: the framework's wrapper of a "SysDateTimePick32" window;
// the time as COleDateTime (status null for the no-date state) or
// SYSTEMTIME. Same thread rules as CWnd.
#pragma once

#include "platform/base/OleDateTime.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"

class CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    platform::controls::RegisterControlClasses();
    return CWnd::Create(u"SysDateTimePick32", nullptr, style, rect, parent, id);
  }
  // GDT_VALID (time filled in), GDT_NONE or GDT_ERROR.
  DWORD GetTime(LPSYSTEMTIME time) const {
    return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
  }
  // The no-date state gives a time whose status is null.
  BOOL GetTime(COleDateTime& time) const {
    SYSTEMTIME st{};
    DWORD r = GetTime(&st);
    if (r == GDT_VALID) {
      time = COleDateTime(st);
      return TRUE;
    }
    if (r != GDT_NONE) return FALSE;
    time.SetStatus(COleDateTime::null);
    return TRUE;
  }
  // A null time is the no-date state (DTS_SHOWNONE only).
  BOOL SetTime(const SYSTEMTIME* time) {
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
  }
  BOOL SetTime(const COleDateTime& time) {
    if (time.GetStatus() == COleDateTime::null) return SetTime(static_cast<const SYSTEMTIME*>(nullptr));
    SYSTEMTIME st{};
    if (time.GetStatus() != COleDateTime::valid || !time.GetAsSystemTime(st)) return FALSE;
    return SetTime(&st);
  }
  // The size that shows the widest value of the present format whole.
  BOOL GetIdealSize(LPSIZE size) const {
    return static_cast<BOOL>(SendMessage(DTM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(size)));
  }
  // Null restores the picture of the control's style.
  BOOL SetFormat(LPCTSTR format) { return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format))); }
  // Either end may be null (no limit on that side).
  BOOL SetRange(const COleDateTime* minTime, const COleDateTime* maxTime) {
    SYSTEMTIME range[2] = {};
    DWORD flags = 0;
    if (minTime && minTime->GetStatus() == COleDateTime::valid && minTime->GetAsSystemTime(range[0])) flags |= GDTR_MIN;
    if (maxTime && maxTime->GetStatus() == COleDateTime::valid && maxTime->GetAsSystemTime(range[1])) flags |= GDTR_MAX;
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
  }
  DWORD GetRange(COleDateTime* minTime, COleDateTime* maxTime) const {
    SYSTEMTIME range[2] = {};
    DWORD flags = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
    if (minTime) {
      *minTime = COleDateTime(range[0]);
      if (!(flags & GDTR_MIN)) minTime->SetStatus(COleDateTime::null);
    }
    if (maxTime) {
      *maxTime = COleDateTime(range[1]);
      if (!(flags & GDTR_MAX)) maxTime->SetStatus(COleDateTime::null);
    }
    return flags;
  }
};
