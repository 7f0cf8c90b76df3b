// The main program's entry: the framework's start sequence with the
// single-instance check between the framework's and the application's start.
// A second start of the same program file brings the running instance
// forward, hands it its command line through the instance's notify window and
// ends with -1 before anything of its own is opened.
//
// A command line is never dropped without a word. The instance that runs
// owns the single-instance mutex until its end, and gives it back only after
// an orderly one (a process cut off leaves it abandoned). While the running
// instance has a job behind its progress window it refuses the line, nothing
// of it begun: the second start hands it over again once the job is done.
// When the running instance is ending (it takes the line back, or its
// windows are gone), the second start waits for that end, a little longer
// than an end may take, and then runs in its place with its own command
// line (GetReplacedInstanceEnd says how the one before ended). When another
// start waiting for the same end runs in that place first, the line is
// handed to that one as to any running instance. A start that finds only
// the instance's notify window hands its line there too. When the
// instance did not take the line over (a dialog of it is open), or its end
// does not come, the second start says so in a message box and its log (and
// on its standard error) and ends with the failure as exit code. So it does,
// without running the line itself, when the instance got the line and no
// answer came (it ended first, or this start was asked to end while it
// waited): the line may be carried out there, and a line run twice would
// complete a recurring task twice. Main thread only.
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
// line is not empty), with the files it names made absolute. S_OK when the
// instance took the line over (or there was none to hand); else why not: the
// instance's failure answer, or the send's error as an HRESULT (no notify
// window reads as its window being gone).
HRESULT HandOverToRunningInstance(HWND hWnd, LPCTSTR lpCmdLine);

// Whether a failed hand-over means that the running instance is ending: the
// line was taken back unbegun (ERROR_CANCELLED) or its window is gone.
BOOL IsInstanceEnding(HRESULT hr);

// Whether the instance got the line and no answer came (its process was cut
// off, ERROR_BROKEN_PIPE, or this start's own end stopped the wait,
// ERROR_TIMEOUT): the line may have been carried out there.
BOOL IsHandOverAnswerLost(HRESULT hr);

// The box text of a second start whose line was not handed over (hr, and
// whether the instance got the line and no answer came), the line in it.
CString HandOverFailureText(HRESULT hr, LPCTSTR lpCmdLine, BOOL bAnswerLost);

// How the instance that this process runs in place of ended: kNone when it
// runs in no other's place; kInOrder when that instance gave the mutex back
// after its orderly end (what it had open is written down); kCutOff when its
// process ended without that.
enum class ReplacedInstanceEnd { kNone, kInOrder, kCutOff };
ReplacedInstanceEnd GetReplacedInstanceEnd();
