// The side of a start that finds the program role held by another process
// (docs/design-notes.md, "Command lines handed to the running program"): it
// queues its command line, brings the program forward, tells it that a line
// waits, and then waits for the line's end: done (the start ends with -1),
// failed (it says why and ends with the failure), or the role free (the
// program ended with the line still waiting: this start runs in its place
// and carries the queue out itself). Words go to the log and the standard
// error, and into a box only where a person sees this start's screen.
//
// Thread rules: the program's main thread, before the application starts.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CCommandLineQueue;

enum class StartOutcome {
  kOver,            // this start is over, with its exit code
  kRunsAsProgram,   // it took the program role: its line waits in the queue
};

// `hrQueue`: how the queue's opening went. `bSameProgramRuns`: the
// single-instance mutex of this program file existed, so a window of it may
// be brought forward. *pExitCode when the start is over.
StartOutcome HandLineToProgram(CCommandLineQueue& queue, HRESULT hrQueue, LPCTSTR lpszCmdLine,
                               BOOL bSameProgramRuns, int* pExitCode);

// Why a start's command line was not carried out, as its box says it (the
// line and the words in it).
CString LineNotCarriedOutText(HRESULT hr, LPCTSTR lpszWords, LPCTSTR lpszCmdLine);
// Says it in the log, on the standard error and, where a person sees this
// start's screen and the program did not say it on its own (`bSaidThere`),
// in a box.
void ReportLineNotCarriedOut(HRESULT hr, LPCTSTR lpszWords, LPCTSTR lpszCmdLine, BOOL bSaidThere = FALSE);

// How often a waiting start looks at its line, and tells the program again
// that lines wait.
constexpr DWORD kLineLookMs = 100;
constexpr DWORD kNudgeEveryMs = 1000;
