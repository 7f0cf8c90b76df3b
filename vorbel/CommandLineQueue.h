// CCommandLineQueue: the command lines that starts of the program hand to the
// program that runs, kept in a small SQLite file of the user's
// ($VORBEL_HOME/run/command-lines.db) that every process of the program
// shares. The contract it keeps is the table in docs/design-notes.md
// ("Command lines handed to the running program"):
// - a line is queued with the moment its start began; lines are taken in that
//   order;
// - a line is bound to its file when it is queued: the file it names, or,
//   for task switches alone, the program's served file (the file it has open
//   or is loading, kept through its end for the start that runs in its
//   place); while the program starts and has chosen no file yet, switches
//   alone wait for the first file it opens;
// - a line is carried out once: the program takes it (waiting -> being
//   carried out, with its mark), then says how it went (done, or failed with
//   its words), or gives it back untouched when its end cut it short;
// - a line that waits only lives while its start waits for it: the program
//   drops lines whose start is gone, and a start that leaves takes its line
//   out while it waits.
// Either side knows the other by its process mark (ProgramMarks.h).
//
// Each call is one transaction; a file that other processes hold is waited
// for a few seconds, then the call fails with the engine's code.
//
// Thread rules: one object per thread; any thread, any process of the user.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <filesystem>

struct sqlite3;

enum class LineState : int {
  kWaiting = 0,   // queued, not begun
  kCarrying = 1,  // the program (strTaker) carries it out
  kDone = 2,      // carried out
  kFailed = 3,    // not carried out; strWords say why, hrResult is the code
};

struct COMMAND_LINE {
  LONGLONG nID = 0;
  LONGLONG nBegan = 0;   // when its start began, on the system's monotonic clock (ns)
  LONGLONG nQueued = 0;  // when it was queued, on the same clock
  CString strLine;       // as handed over, files made absolute
  CString strFile;       // the file it acts on; empty while it waits for the program's first file
  CString strStarter;    // the mark of the start that waits for it; empty when none does
  LineState state = LineState::kWaiting;
  CString strTaker;      // the mark of the program that took it
  HRESULT hrResult = S_OK;
  CString strWords;
  BOOL bSaidThere = FALSE;  // failed, and the program said why on its own screen
};

// What the program serves switches alone with.
enum class ServedState : int {
  kStarting = 0,  // its start has chosen no file yet: they wait for the first it opens
  kFile = 1,      // the file it has open or is loading (or had, at its end)
  kNone = 2,      // it shows its start's list, nothing open: they have nothing to act on
};

class CCommandLineQueue {
 public:
  CCommandLineQueue();
  ~CCommandLineQueue();
  CCommandLineQueue(const CCommandLineQueue&) = delete;
  CCommandLineQueue& operator=(const CCommandLineQueue&) = delete;

  // The user's queue, made when missing.
  HRESULT Open();
  HRESULT Open(const std::filesystem::path& path);
  BOOL IsOpen() const { return m_db != nullptr; }

  // --- a start's side ---

  // Queues `lpszLine` (its files made absolute by the caller) for the start
  // marked `lpszStarter` (empty: none waits) that began at `nBegan`, bound
  // as said above. S_OK with *pID; S_FALSE when the line asks nothing of a
  // file (no file, no task switch): nothing queued; OPEN_FILE_E_NOT_TAKEN
  // when it is switches alone and the program has no file to act on.
  HRESULT Add(LPCTSTR lpszLine, LONGLONG nBegan, LPCTSTR lpszStarter, LONGLONG* pID);
  // S_FALSE when there is no such line (taken out, or the file was replaced).
  HRESULT Read(LONGLONG nID, COMMAND_LINE* pLine);
  // Takes the line out while it waits: S_OK; S_FALSE when it was begun (or is gone).
  HRESULT Withdraw(LONGLONG nID);
  // Takes the line out, whatever its state (its start has read its end).
  HRESULT Forget(LONGLONG nID);

  // --- the program's side ---

  // The next line to carry out, now marked as the taker's (`lpszTaker`):
  // S_OK with *pLine; S_FALSE when none waits. Lines whose start is gone are
  // dropped on the way; a line still waiting for the program's first file is
  // not taken.
  HRESULT TakeNext(LPCTSTR lpszTaker, COMMAND_LINE* pLine);
  // The end of a line taken: done (hr succeeded) or failed with the words
  // (`bSaidThere`: the program said why on its screen as well).
  HRESULT Finish(LONGLONG nID, HRESULT hr, LPCTSTR lpszWords, BOOL bSaidThere = FALSE);
  // A line taken and not begun (the program's end came first) waits again.
  HRESULT PutBack(LONGLONG nID);
  // Whether a line waits (TRUE also for one that waits for a first file).
  HRESULT HasWaiting(BOOL* pbWaiting);
  // Fails the lines that wait and were queued before `nQueuedBefore`.
  HRESULT FailWaiting(LONGLONG nQueuedBefore, HRESULT hr, LPCTSTR lpszWords);
  // The program's served file from now on. kFile binds the lines that wait
  // for a first file to it; kNone fails them (they have nothing to act on).
  HRESULT SetServed(ServedState state, LPCTSTR lpszFile);
  // S_FALSE (and kNone) while no program has served.
  HRESULT GetServed(ServedState* pState, CString* pFile);
  // The program's orderly end: with no line waiting for the start that runs
  // in its place, the next program is as one starting (kStarting); else its
  // file stays the served one. S_FALSE when lines wait.
  HRESULT EndServing();
  // At the program's start: drops the lines whose start is gone (they were
  // for a program that has ended) and the ended ones nobody reads. The
  // number of lines that still wait.
  HRESULT DropOrphans(int* pnWaiting);

  // The system's monotonic clock, the same in every process (ns).
  static LONGLONG Now();

 private:
  HRESULT Fail(int rc, const char* what);

  sqlite3* m_db = nullptr;
};

// The queue's file under $VORBEL_HOME/run; empty when the folder cannot be had.
std::filesystem::path CommandLineQueuePath();
