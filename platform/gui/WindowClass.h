// Window classes: a name (compared without regard to case), a window
// procedure, class styles and the number of extra bytes each window gets.
// Classes belong to the process; the HINSTANCE is kept but not used to tell
// classes apart. Thread-safe.
#pragma once

#include "platform/gui/WinTypes.h"

// 0 with ERROR_CLASS_ALREADY_EXISTS when the name is taken, ERROR_INVALID_PARAMETER
// for a missing name or procedure.
ATOM RegisterClass(const WNDCLASS* wc);
#define RegisterClassW RegisterClass
BOOL UnregisterClass(LPCTSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCTSTR className, LPWNDCLASS wc);
// Copies the class name of a window (this or another process); returns the
// number of characters copied, 0 on failure.
int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount);
#define GetClassNameW GetClassName
