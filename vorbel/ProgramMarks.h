// The marks by which processes of the program know each other across an
// end (docs/design-notes.md, "Command lines handed to the running program"):
// - the program role: a named mutex of the user, owned by the one process
//   that carries out the command lines of other starts, from before its
//   notify window exists until the end of its run. Given back after an
//   orderly end; the kernel frees it when its owner dies.
// - a process mark: a named mutex that each process of the program holds
//   for its life, named after its id and the moment it began, so that a
//   process that ended is never taken for a new one with the same id.
// A mark is looked at, never waited on: held while any handle to its name is
// open (IsMarkHeld).
//
// Thread rules: the role is taken and given back on the main thread;
// IsMarkHeld from any thread.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CProgramRole {
 public:
  static constexpr LPCTSTR kName = u"VBQ_PROGRAM";

  // Takes the role within `timeoutMs` (0: only a look); TRUE once this
  // process owns it. FALSE while another process owns it.
  static BOOL Take(DWORD timeoutMs);
  static BOOL IsOwned();
  // Gives it back (after an orderly end).
  static void Release();
};

// This process's mark, made (and kept until the process ends) by the first
// call; `nBegan` is the moment the process began (CCommandLineQueue::Now),
// read by that first call.
LPCTSTR ProcessMark();
LONGLONG ProcessBegan();
// Whether a process holds the mark `lpszMark` now (an empty mark: no).
BOOL IsMarkHeld(LPCTSTR lpszMark);
