// Timers: WM_TIMER arrives in the queue of the thread that owns the window
// (or of the calling thread for a timer without a window) once the interval
// has passed and nothing else waits, and again every interval after that.
// A timer procedure, when given, is called by DispatchMessage instead of the
// window procedure. Only the owning thread may set or kill a window's timer.
#pragma once

#include "platform/gui/WinTypes.h"

// Setting an existing (window, id) again restarts it. Without a window the
// id is chosen and returned. 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
