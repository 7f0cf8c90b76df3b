// ShellExecuteEx hands the target to xdg-open as exactly one argument and
// never through a shell; a fake xdg-open on $PATH records what it got.
#include "platform/shell/ShellExecute.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Puts a fake opener ahead of the real one on $PATH for the length of a test. Open() makes the
// call, and Recorded() gives back what the opener was handed.
class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    bin_ = vorbel::test::TempDir() / "bin";
    fs::create_directories(bin_);
    record_ = vorbel::test::TempDir() / "opened";
    // Count, then each argument on its own line; moved into place when complete.
    std::ofstream script(bin_ / "xdg-open");
    // printf repeats its format for each argument, so a single target is recorded as "1", a
    // newline, the target and a newline. The paths stand in single quotes, so the temporary
    // folder's name must not contain one.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record_.string() << ".part'\nmv '"
           << record_.string() << ".part' '" << record_.string() << "'\n";
    // Closed before use: this flushes the text, and Linux refuses to execute a file still open for
    // writing.
    script.close();
    chmod((bin_ / "xdg-open").c_str(), 0755);
    // The old path stays behind the fake's folder because the script needs mv from it.
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  static BOOL Open(const char16_t* target, const char16_t* verb = u"open") {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    info.lpVerb = verb;
    info.lpFile = target;
    info.nShow = 1;
    return ShellExecuteEx(&info);
  }
  // What the fake opener recorded (waits for it to finish).
  std::string Recorded() const {
    // The opener may still be running when ShellExecuteEx returns. The wait is at most 1000 times
    // 10 ms, about 10 seconds; after that the missing file reads as an empty string and the
    // comparison fails.
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string oldPath_;
  fs::path bin_;
  fs::path record_;
};

TEST_F(ShellExecuteTest, TheTargetIsOneArgumentAsItStands) {
  struct Case {
    const char16_t* target;
    const char* expected;
  };
  const Case cases[] = {
      {u"https://example.com/a b?x=1&y=$(touch pwned)", "https://example.com/a b?x=1&y=$(touch pwned)"},
      {u"mailto:support@example.com?subject=Hi; rm -rf x", "mailto:support@example.com?subject=Hi; rm -rf x"},
      {u"/tmp/\u00e9t\u00e9 'notes'.txt", "/tmp/\xc3\xa9t\xc3\xa9 'notes'.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A record left by the previous case would end the wait at once and be read as this one's.
    fs::remove(record_);
    ASSERT_TRUE(Open(c.target));
    EXPECT_EQ(Recorded(), std::string("1\n") + c.expected + "\n");
  }
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(ShellExecuteTest, FailuresSayWhy) {
  EXPECT_FALSE(Open(u"https://example.com", u"print"));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_FALSE(Open(u"https://example.com/\nsecond"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Open(u""));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(ShellExecuteEx(nullptr));
  // Replaces the whole path, so an installed xdg-open is not found either; TearDown puts the old
  // one back.
  setenv("PATH", (vorbel::test::TempDir() / "nothing-here").c_str(), 1);
  EXPECT_FALSE(Open(u"https://example.com"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
