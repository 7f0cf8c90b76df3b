// The main program's entry: the framework's start sequence with the
// single-instance check between the framework's and the application's start.
// A second start of the same program file brings the running instance
// forward, hands it its command line through the instance's notify window and
// ends with -1 before anything of its own is opened. Main thread only.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/WinTypes.h"
#include "platform/system/Path.h"

int RunApplication(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);

// What the window search looks for: top-level windows of a process running
// from `szPath` (as the system reports it); the first one found lands in hWnd.
struct INSTANCE_SEARCH {
  TCHAR szPath[MAX_PATH] = {};
  HWND hWnd = nullptr;
};

// The window-enumeration callback of the search: FALSE (stop) once a window
// of the running instance whose class is not on the skip list is found.
BOOL FindInstanceWindowProc(HWND hWnd, LPARAM lParam);

// The whole search: at most `nTries` enumerations, a second apart; null when
// no window of another process running from `lpszPath` shows up.
HWND FindRunningInstanceWindow(LPCTSTR lpszPath, int nTries);

// Brings `hWnd` forward and hands the command line to the running instance's
// notify window (WM_BRING_TO_FRONT, then WM_COPYDATA MSG_OPEN_FILE when the
// line is not empty), with the files it names made absolute. FALSE when
// there was no notify window.
BOOL HandOverToRunningInstance(HWND hWnd, LPCTSTR lpCmdLine);
