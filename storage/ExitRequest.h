// The process's exit request (CDataProvider::ExitRequested): once set, lock
// tries stop waiting and the load of a whole tree stops. Set for good when
// the program or the sync library ends; tests that end such an object put
// the flag back with the guard.
#pragma once

#include "platform/base/ProcessHook.h"
#include "platform/base/Types.h"

// Sets the exit request; answers the value it replaced.
BOOL ExchangeExitRequested(BOOL requested);

using CScopedExitRequest = platform::ScopedHook<&ExchangeExitRequested>;
