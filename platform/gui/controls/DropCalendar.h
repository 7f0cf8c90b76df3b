// The month calendar that a date picker drops down (a pop-up window owned
// by the picker). Used on the picker's thread.
#pragma once

#include "platform/gui/WinMessages.h"
#include "platform/gui/WinTypes.h"

namespace platform::controls {

// To the calendar: show the month of *(const SYSTEMTIME*)lParam with that day selected.
constexpr UINT kDropCalendarShow = WM_USER + 0x1F1;
// From the calendar to the window named with kSetNotifyWindow: the day
// tapped, *(const SYSTEMTIME*)lParam (the time of day as it was shown), or
// lParam null for a tap outside the calendar (it holds the capture while
// shown, so such a tap closes it and does nothing else).
constexpr UINT kDropCalendarPicked = WM_USER + 0x1F2;
// To the calendar: the cell of day wParam of the shown month into *(RECT*)lParam
// (client coordinates); FALSE for a day the month does not have.
constexpr UINT kDropCalendarDayRect = WM_USER + 0x1F3;

// The window class, registered on first use.
LPCTSTR DropCalendarClass();
// The size the calendar needs with its font.
SIZE DropCalendarSize(HWND calendar);

}  // namespace platform::controls
