// The first start of the real program on a fresh machine, and what a screen
// it needs.
#include "tests/vorbel/EndToEndTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>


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

TEST(EndToEndFirstStartTest, WithoutAScreenTheProgramSaysSoAndEnds) {
  // The environment without any display or chosen screen.
  ProcessSpec spec;
  spec.argv = {VORBEL_PROGRAM};
  spec.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "VORBEL_SCREEN", "SDL_VIDEODRIVER"};
  spec.stdoutFile.clear();
  spec.stderrFile = TempDir() / "stderr.txt";
  const pid_t pid = StartProcess(spec);
  ASSERT_GT(pid, 0);
  const int exitCode = WaitProcess(pid);
  ASSERT_NE(exitCode, -1);  // it ended on its own
  EXPECT_NE(exitCode, 0);
  std::ifstream in(spec.stderrFile);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("display"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(DocumentsDir() / "Vorbel.vbd"));
}
