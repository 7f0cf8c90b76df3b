// The main of every test executable: GoogleTest with fresh folders per test,
// a failure for a test that leaves a process-wide hook changed, an end for a
// failed test that does not end by itself, and an end for the programs a
// test started when the test fails or the binary ends.
#include "tests/support/FailedTestEnd.h"
#include "tests/support/StartedPrograms.h"
#include "tests/support/StateWatch.h"

#include <gtest/gtest.h>

namespace vorbel::test {
void InstallFreshFolders();
}

int main(int argc, char** argv) {
  vorbel::test::InstallStartedProgramsEnd();  // before any thread
  ::testing::InitGoogleTest(&argc, argv);
  vorbel::test::InstallFreshFolders();
  vorbel::test::InstallStateWatch();
  vorbel::test::InstallFailedTestProgramsEnd();
  vorbel::test::InstallFailedTestEnd();
  return RUN_ALL_TESTS();
}
