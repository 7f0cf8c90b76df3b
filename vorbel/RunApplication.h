// The main program's entry: the framework's start sequence with the
// single-instance check between the framework's and the application's start.
//
// One process of the user carries out command lines: the one that holds the
// program role (ProgramMarks.h). A start that finds the role held queues its
// command line and waits for it to be carried out there (SecondStart.h); the
// process that holds the role runs the application, and starts with the
// first line the queue holds for it, or its own. The contract is the table in
// docs/design-notes.md, "Command lines handed to the running program".
// Main thread only.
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

// How long a start that took the program role waits for the notify window
// of a program that does not take the role (one that is ending) to go.
constexpr DWORD kForeignNotifyWaitMs = 30000;
