// A failed test ends: one still running kFailedTestEnd after its first
// failure (a modal loop that an early ASSERT left running, a join of a thread
// that waits for what the failed test never gave) ends its process with exit
// code 1, after printing its name and where each of its threads was (the
// programs it started are then ended: tests/support/StartedPrograms.h). The
// failures themselves were printed as they came. $VORBEL_FAILED_TEST_END_SECONDS
// sets another bound (the tests of this end use a short one). A test that
// has not failed is never ended here: its waits carry their own bounds
// (tests/support/Wait.h).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace testing {
class TestEventListener;
}

namespace vorbel::test {

// Long enough for a failed desktop test to finish its other steps on a busy
// machine, far shorter than ctest's bound on a whole suite.
inline constexpr std::chrono::seconds kFailedTestEnd{120};

// Returns once the thread that watches is running, so that no test meets it
// still starting (a test may take what a starting thread needs from the whole
// process, as every descriptor).
void InstallFailedTestEnd();

// The listener InstallFailedTestEnd appends, with a watching thread of its
// own, returned once that thread is in its loop; `beforeLoop` runs on the
// thread just before (the test of the install holds the thread there). The
// thread ends with the listener.
std::unique_ptr<::testing::TestEventListener> NewFailedTestEndListener(std::function<void()> beforeLoop = {});

}  // namespace vorbel::test
