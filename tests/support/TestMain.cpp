// The main of every test executable: GoogleTest with fresh folders per test.
#include <gtest/gtest.h>

namespace vorbel::test {
void InstallFreshFolders();
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vorbel::test::InstallFreshFolders();
  return RUN_ALL_TESTS();
}
