// Every program a test starts ends with the test, however it ends: a failed
// test's programs when that test ends, and every program the test binary
// started (and each program those started: the reminder service of a
// `vorbel`, an X server's window manager) when the binary ends, be it by a
// return, the failed-test end's _exit, a crash or abort, or a kill from
// outside (ctest's time-out).
//
// How: before anything else, the binary adds a mark of its own to
// $VORBEL_TEST_RUNS in its environment. Every starter hands its environment on
// (StartProcess, StartTestPeer, the platform's CreateProcess, and the
// programs started by those), so each program started from then on carries the
// mark in the environment it was started with (/proc/<pid>/environ), whatever
// it does later. A keeper process, outside the binary's tree and session,
// waits for the binary's end through a pidfd and then ends every process that
// carries the mark: SIGTERM (and SIGCONT, for a frozen one), SIGKILL for one
// still there after a grace. A process forked and not executed carries only
// its parent's starting environment, which has no such mark.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorbel::test {

// The first call in main, before any thread is started.
void InstallStartedProgramsEnd();

// This binary's mark ("" before the install), and the keeper's process id.
const std::string& StartedProgramsMark();
pid_t StartedProgramsKeeper();

// A moment on the clock that process start times are counted in.
using ProcessTicks = unsigned long long;
ProcessTicks ProcessTicksNow();

// Ends every process carrying `mark` that started at or after `since`
// (this process and the caller's own keeper aside) and returns once they are
// gone; answers their command lines.
std::vector<std::string> EndMarkedPrograms(const std::string& mark, ProcessTicks since = 0);

// Ends the failed test's programs at its end (a listener of gtest's).
void InstallFailedTestProgramsEnd();

}  // namespace vorbel::test
