// Notifications to the reminder service: the main program tells the service's
// window ("VBQRem_Notify_Class") before and after it opens, reloads or creates
// a data file, and whenever a task's reminder changed. Best effort: when the
// service's window does not exist nothing is sent; every call answers the
// service's result, or 0 when there was no window, no answer within 10000 ms
// or the send failed.
//
// Called on the thread that changed the data (the user-interface thread);
// each send blocks that thread until the service answers.
#pragma once

#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"

class CTodoItem;

LRESULT PostToReminderService(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendToReminderService(COPYDATASTRUCT* data);

// REM_FILE_MESSAGE_DATA with `code` (131 to 134) for `file`; a path longer
// than 259 units is cut to fit its field.
LRESULT NotifyReminderServiceFile(ULONG_PTR code, LPCTSTR file);
LRESULT NotifyReminderServiceReloadStart(LPCTSTR file);
LRESULT NotifyReminderServiceReloadEnd(LPCTSTR file);
LRESULT NotifyReminderServiceCreateStart(LPCTSTR file);
LRESULT NotifyReminderServiceCreateEnd(LPCTSTR file);

// REM_ITEM_NOTIFY: the reminder `reminderId` of `file` was removed (1),
// added (2) or changed (3); `item` is the task that owns it, null for a
// removed reminder.
LRESULT NotifyReminderServiceItemChange(LPCTSTR file, DWORD changeKind, LONG reminderId, const CTodoItem* item);
