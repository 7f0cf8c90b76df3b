/*
 * Gives each test its own directory tree by way of a gtest listener: the start of a test makes the
 * tree and points the environment variables into it, the end removes it and restores TMPDIR. The
 * folder getters build on the one root that the listener sets, so their answers hold only while a
 * test runs.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace vorbel::test {
namespace {

std::filesystem::path g_root;
std::filesystem::path g_base_temp;  // the temporary folder before any test changed $TMPDIR

class FreshFoldersListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    // Read once, before the first setenv below redirects TMPDIR; OnTestEnd puts this value back.
    if (g_base_temp.empty()) g_base_temp = std::filesystem::temp_directory_path();
    // mkdtemp writes the chosen name over the X's in place, hence the mutable string.
    std::string pattern = (g_base_temp / "vorbel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    g_root = pattern;
    for (const char* sub : {"home", "docs", "tmp"}) std::filesystem::create_directories(g_root / sub);
    ::setenv("VORBEL_HOME", HomeDir().c_str(), 1);
    ::setenv("VORBEL_DOCUMENTS", DocumentsDir().c_str(), 1);
    ::setenv("TMPDIR", TempDir().c_str(), 1);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    const char* keep = std::getenv("VORBEL_KEEP_TEST_DIRS");
    // Only the first character counts: "1" and "10" keep the folders, "0" and "yes" do not.
    if (!(keep && *keep == '1')) {
      std::error_code ec;
      // With an error code passed in, a folder that cannot be removed does not throw.
      std::filesystem::remove_all(g_root, ec);
    }
    ::setenv("TMPDIR", g_base_temp.c_str(), 1);
    g_root.clear();
  }
};

}  // namespace

const std::filesystem::path& TestRoot() { return g_root; }
std::filesystem::path HomeDir() { return g_root / "home"; }
std::filesystem::path DocumentsDir() { return g_root / "docs"; }
std::filesystem::path TempDir() { return g_root / "tmp"; }

void InstallFreshFolders() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFoldersListener);
}

}  // namespace vorbel::test
