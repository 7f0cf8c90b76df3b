// The first start of the real program on a fresh machine, and what a screen
// it needs.
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vorbel::test;

namespace {

std::string FileHead(const std::filesystem::path& path, size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string head(bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(bytes));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

bool HasContent(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return !error && size > 0;
}

}  // namespace

TEST(EndToEndFirstStartTest, FirstStartCreatesVorbelVbdAndTheNextStartOpensIt) {
  const std::filesystem::path file = DocumentsDir() / "Vorbel.vbd";
  {
    CVorbelProcess first;
    ASSERT_TRUE(first.Start(u""));
    ASSERT_TRUE(WaitUntil("the data file of the first start",
                          [&] { return HasContent(file) || !first.IsRunning(); }, kProgramPace));
    ASSERT_TRUE(HasContent(file)) << "the program ended without making its data file";
    EXPECT_EQ(FileHead(file, 13), "SQLite format");  // the installation defaults choose SQLite
    ASSERT_NE(first.WaitForWindow(kStartTimeoutMs), nullptr);
  }
  const auto created = std::filesystem::last_write_time(file);
  {
    CVorbelProcess again;
    ASSERT_TRUE(again.Start(u""));
    ASSERT_NE(again.WaitForWindow(kStartTimeoutMs), nullptr);
    ASSERT_NE(again.WaitForNotifyWindow(kStartTimeoutMs), nullptr);
  }
  // Opened, not made again: still the one file, unchanged.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DocumentsDir())) {
    if (entry.path().extension() == ".vbd" || entry.path().extension() == ".vbdx") ++files;
  }
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(std::filesystem::last_write_time(file), created);
}

namespace {

// An X display number nobody serves on this machine.
std::string UnservedDisplay() {
  for (int n = 7391;; ++n) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return ":" + std::to_string(n);
  }
}

struct NoScreen {
  const char* name;
  std::vector<std::string> env;  // set, over a start without any display or chosen screen
};

class EndToEndNoScreenTest : public ::testing::TestWithParam<NoScreen> {};

}  // namespace

// A display that cannot be used is no display: the program says so and ends
// at once, before it takes the single-instance lock, so the next start of
// the program is a start of its own and not a hand-over to an unseen one.
TEST_P(EndToEndNoScreenTest, TheProgramSaysSoAndEndsAndTheNextStartRuns) {
  ProcessSpec spec;
  spec.argv = {VORBEL_PROGRAM};
  spec.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "VORBEL_SCREEN", "SDL_VIDEODRIVER"};
  spec.env = GetParam().env;
  for (std::string& value : spec.env) {
    if (value == "DISPLAY=unserved") value = "DISPLAY=" + UnservedDisplay();
  }
  spec.stdoutFile.clear();
  spec.stderrFile = TempDir() / "stderr.txt";
  const pid_t pid = StartProcess(spec);
  ASSERT_GT(pid, 0);
  const int exitCode = WaitProcess(pid, std::chrono::milliseconds(kStartTimeoutMs));
  ASSERT_NE(exitCode, -1) << "it did not end on its own";
  EXPECT_NE(exitCode, 0);
  std::ifstream in(spec.stderrFile);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("No screen is available"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "Vorbel.vbd"));

  CVorbelProcess next;
  ASSERT_TRUE(next.Start(u""));
  EXPECT_NE(next.WaitForWindow(kStartTimeoutMs), nullptr) << "the next start shows no window of its own";
  EXPECT_TRUE(next.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, EndToEndNoScreenTest,
    ::testing::Values(NoScreen{"Unset", {}}, NoScreen{"EmptyDisplay", {"DISPLAY="}},
                      NoScreen{"UnservedDisplay", {"DISPLAY=unserved"}},
                      NoScreen{"EmptyDisplayAndDriver", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}}),
    [](const auto& info) { return std::string(info.param.name); });
