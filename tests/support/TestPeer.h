// Another process for tests that need one: this test binary started again to
// run one test (which skips unless the variables it is given are set), with
// this process's environment plus `extraEnv` ("NAME=value") and its standard
// output thrown away.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vorbel::test {

// The child's process id, or -1 when it could not be started.
pid_t StartTestPeer(const std::string& testName, const std::vector<std::string>& extraEnv);
// Waits for the child; its exit code, or -1 when it did not exit normally.
int WaitTestPeer(pid_t pid);

}  // namespace vorbel::test
