// CCommandLineRunner: the program's side of the command lines that other
// starts hand it (docs/design-notes.md, "Command lines handed to the running
// program"). It carries the queue's lines out one at a time, in order, from
// the program's own loop and only when nothing waits beneath it (no box,
// dialog, menu, drag, document list, in-place edit, job, device sync nor
// load, and the program's end not asked for); it tells the queue which file
// the program serves; and it fails the lines that wait for a person nobody
// can see (a headless program's box) once they have waited kUnansweredMs.
//
// The queue is the process's (RunApplication opens it when the process
// takes the program role); without one, nothing is carried out here.
//
// Thread rules: main thread only; the timer is the notify window's.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/gui/WinTypes.h"

class CCommandLineQueue;
struct COMMAND_LINE;
struct CMDLINE_TASK_IDS;

class CCommandLineRunner {
 public:
  // The notify window's timer that looks at the queue while lines wait.
  static constexpr UINT_PTR kTimerId = 2;
  static constexpr UINT kTimerMs = 100;
  // How long lines wait for a person on a program nobody sees.
  static constexpr DWORD kUnansweredMs = 20000;

  // What keeps a line from being carried out now.
  enum class Hold {
    kNone,        // nothing: the program is free
    kNotStarted,  // the program's start is not over
    kPerson,      // a box, a dialog, a menu, a drag, the document list or an in-place edit waits on the person
    kJob,         // a job, a load or a device sync has the file
    kEnding,      // the program's end was asked for
  };

  // The queue of this process, or null (tests, or a queue that could not be
  // opened); the caller keeps it until it sets null again.
  static void SetQueue(CCommandLineQueue* pQueue);
  static CCommandLineQueue* GetQueue();

  // The program's start is over: the lines that wait are looked at.
  static void Started();
  // A line was queued: the queue is looked at soon.
  static void Wake();
  // The notify window's timer: carries out the next line when the program is free.
  static void OnTimer();
  static Hold WhatHolds();

  // The file the program serves changed (an open began or ended, Save As,
  // its start is over): the queue hears it.
  static void ServedFileChanged();
  // The program's start makes a new file: task switches that wait for its
  // first file cannot be meant for it, and fail.
  static void NewFileAtStart();
  // An open of `lpszPath` is under way for its whole life: while nothing
  // else is open, it is the file served.
  class COpening {
   public:
    explicit COpening(LPCTSTR lpszPath);
    ~COpening();
    COpening(const COpening&) = delete;
    COpening& operator=(const COpening&) = delete;

   private:
    CString m_strPrevious;
  };

  // Why a line was not carried out, for its start.
  struct WORDS {
    CString strText;
    BOOL bSaidThere = FALSE;  // the program said why on its own screen too
  };
  // Carries `line` out in this program: its file opened when it is not the
  // open one, then its task switches applied. S_OK once done; else why not,
  // in *pWords. HRESULT_FROM_WIN32(ERROR_CANCELLED) when the program's end cut
  // it short before anything was done (the line is to wait again).
  static HRESULT CarryOut(const COMMAND_LINE& line, WORDS* pWords);
  // The task switches of a line, applied to the open file `lpszFile`.
  static HRESULT ApplyTaskSwitches(const CMDLINE_TASK_IDS& ids, LPCTSTR lpszFile, WORDS* pWords);
  // Says in the queue how a line that the program took (RunApplication's
  // start line among them) went; one the program's end cut short waits again.
  static void Finish(const COMMAND_LINE& line, HRESULT hr, const WORDS& words);
};
