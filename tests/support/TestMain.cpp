// The main of every test executable: GoogleTest with fresh folders per test,
// and a failure for a test that leaves a process-wide hook changed.
#include "tests/support/StateWatch.h"

#include <gtest/gtest.h>

namespace vorbel::test {
void InstallFreshFolders();
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vorbel::test::InstallFreshFolders();
  vorbel::test::InstallStateWatch();
  return RUN_ALL_TESTS();
}
