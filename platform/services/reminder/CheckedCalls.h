// The service's own posts and timers, with their results checked: a failure
// is journaled ("post failed <error>", "timer failed <error>") for the
// caller to recover from. For tests, the stand-in can be told to fail the
// next few of them (REM_STANDIN_FAIL_CALLS) as a full message queue or timer
// table would, with ERROR_NOT_ENOUGH_QUOTA.
//
// Thread rules: any thread (the counts are atomic). A window's timer is set
// on the window's thread.
#pragma once

#include "platform/base/Types.h"
#include "platform/gui/WinTypes.h"

namespace platform::reminder {

// The next `posts` posts and `timers` timers fail (added to what is left).
void FailNextCalls(DWORD posts, DWORD timers);
// No call fails any more (the service ends).
void ClearFailingCalls();

bool PostChecked(HWND window, UINT message);
bool SetTimerChecked(HWND window, UINT_PTR id, UINT elapseMs);

}  // namespace platform::reminder
