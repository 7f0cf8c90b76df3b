// The signals by which the desktop asks a program to end (SIGTERM, SIGINT,
// SIGHUP), turned into a call on a thread of its own, where the program may
// do what no signal handler may: post messages, take locks.
//
// Install once per process; the call gets the signal's number each time one
// arrives. Any thread.
#pragma once

#include <functional>

namespace platform {

void WatchEndSignals(std::function<void(int signal)> onSignal);

}  // namespace platform
