// What the main view's command files share.
//
// How the main view runs a long job on a worker thread behind the progress
// window: the worker is created suspended at normal priority, the window
// shows itself, writes its handle into the job's PROGRESS_THREAD_INFO and
// resumes the worker, and the caller returns once the worker has left. When
// no thread can be made, or no handle of it to wait on, the job runs on the
// calling thread with no window.
// The worker ends the window with EndProgressWindow. The run holds a job
// scope (app/JobScope.h) until the worker has left. Main thread only.
#pragma once

#include "platform/base/ProcessHook.h"
#include "ui/dialogs/DlgProgress.h"

class CWnd;

void RunWorkerBehindProgress(UINT (*proc)(void*), void* block, PROGRESS_THREAD_INFO* info, LPCTSTR caption,
                             CWnd* fallbackParent);
// The same over `parent`, but FALSE without running the job when no thread
// (or no handle of it) can be had: the caller decides where it runs then.
// `showBar`: whether the window shows its bar from the start.
BOOL RunBehindProgressWindow(UINT (*proc)(void*), void* block, PROGRESS_THREAD_INFO* info, LPCTSTR caption,
                             CWnd* parent, BOOL showBar = TRUE);
// How the run gets its own handle of the worker (DuplicateHandle); a test's
// may fail. Null puts the real one back.
using WorkerHandleCopy = BOOL (*)(HANDLE thread, HANDLE* copy);
WorkerHandleCopy ExchangeWorkerHandleCopy(WorkerHandleCopy copy);
using CScopedWorkerHandleCopy = platform::ScopedHook<&ExchangeWorkerHandleCopy>;

// Called by the worker at its end: closes its progress window, if any.
void EndProgressWindow(const PROGRESS_THREAD_INFO& info);

// The string resource with the path put in as the person finds the file on
// this machine.
CString FormatWithPath(UINT id, LPCTSTR path);

// Shows a command's failure (nothing for S_OK and S_FALSE): that the data file
// `dataFile` is in use when another program has it, named as the person
// finds it, else the command's own text; with the reason and code
// (CheckResult).
void ReportCommandFailure(HRESULT hr, UINT textId, LPCTSTR dataFile);

// The main window (else the view's frame): the owner of the commands' boxes.
HWND CommandOwnerWindow(CWnd* view);
// A message box of the commands over the main window, captioned with the
// product's name unless a caption is given.
int CommandMessageBox(CWnd* view, LPCTSTR text, UINT type, LPCTSTR caption = nullptr);
