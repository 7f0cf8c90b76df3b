// Events: CreateEvent (manual or auto reset, unnamed or named), SetEvent,
// ResetEvent. A wait on a manual-reset event passes while it is set; a wait on
// an auto-reset event passes for one waiter and resets it.
//
// A named event is shared by every process of the user. Its existence follows
// the same rule as a named mutex (NamedObjectFile.h: CreateEvent answers
// ERROR_ALREADY_EXISTS while a handle to the name is open anywhere; an
// existing event keeps its reset kind and state). Its state lives in the first
// page of the object file, mapped shared by every process that has it open:
//
//   offset 0  uint32  signalled (0/1), changed with atomic operations only
//   offset 4  uint32  manual reset (0/1), written once by the creator
//
// so SetEvent in one process is seen at once by the others; their waits
// notice it by polling (Wait.h), waits in the setting process are woken
// directly. Events and mutexes have separate names.
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"
#include "platform/system/SecurityAttributes.h"

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state, LPCTSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
