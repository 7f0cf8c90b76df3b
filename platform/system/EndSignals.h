// The signals by which the desktop asks a program to end (SIGTERM, SIGINT,
// SIGHUP), turned into a call on a thread of its own, where the program may
// do what no signal handler may: post messages, take locks.
//
// Install once per process; the call gets the signal's number each time one
// arrives. Any thread.
#pragma once

#include "platform/base/Types.h"

#include <chrono>
#include <functional>

namespace platform {

void WatchEndSignals(std::function<void(int signal)> onSignal);

// Ends the process with `exitCode` (ExitProcess, after a line on stderr) if
// it still runs `grace` after the first call: a program asked to end whose
// orderly end cannot finish (a screen that no longer answers) still ends.
// Later calls change nothing. Any thread but a signal handler.
void EndAfter(std::chrono::milliseconds grace, UINT exitCode);

}  // namespace platform
