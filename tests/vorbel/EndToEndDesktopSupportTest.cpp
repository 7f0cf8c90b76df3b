// The desktop steps when the program under them has died: the first step
// that finds it gone fails with how it ended and what it wrote on its
// standard error (a sanitizer's report), and the steps after it wait for
// nothing, instead of each waiting out its own time-out.
#include "platform/system/Path.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace vorbel::test;
namespace fs = std::filesystem;

namespace {

class EndToEndDesktopSupportTest : public DesktopProgramTest {};

struct Death {
  int signal;
  std::vector<std::string> said;  // in the first failure
  std::vector<std::string> notSaid;
};

// The sanitizer takes a fault in, reports it and ends the program with its
// own exit code; without one the signal ends it. A kill leaves no report.
std::vector<Death> Deaths() {
  const std::string sanitizer = kSanitizer.name;
  Death fault{SIGSEGV, {"was ended by a signal"}, {}};
  if (!sanitizer.empty())
    fault.said = {"ended with exit code " + std::to_string(kSanitizer.faultExitCode) + " ", "it wrote:",
                  sanitizer + ": SEGV"};
  Death kill{SIGKILL, {"was ended by a signal", "it wrote nothing"}, {"Sanitizer"}};
  return {fault, kill};
}

TEST_F(EndToEndDesktopSupportTest, TheFirstStepAfterTheProgramDiedSaysHowAndTheOthersWaitForNothing) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  const fs::path file = TempDir() / "files" / "Tasks.vbd";
  MakeDataFile(PlatformPath(file), 1);
  for (const Death& death : Deaths()) {
    SCOPED_TRACE(sigabbrev_np(death.signal));
    CVorbelProcess program;
    ASSERT_TRUE(StartShown(program, PlatformPath(file)));
    ASSERT_EQ(kill(static_cast<pid_t>(program.Id()), death.signal), 0);
    ASSERT_TRUE(WaitUntil("the program's end", [&] { return !program.IsRunning(); }, kProgramPace.deadline));

    // The steps of a test that goes on, each of which would wait for the
    // program's answer up to a minute.
    ::testing::TestPartResultArray failures;
    const auto start = std::chrono::steady_clock::now();
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      Tap(POINT{110, 22});
      EXPECT_TRUE(WaitForSteadyDesktop(display_.name(), kStartTimeoutMs).empty());
      EXPECT_FALSE(TypeOnDesktop(display_.name(), "lost"));
      const ::testing::AssertionResult waited =
          WaitUntil("the task in the file", [] { return false; }, kProgramPace);
      EXPECT_FALSE(waited);
      EXPECT_NE(std::string(waited.message()).find("gave up waiting for the task in the file: the program had ended"),
                std::string::npos)
          << waited.message();
      Close(program);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(kStartTimeoutMs)) << "a step waited out its time-out";

    ASSERT_EQ(failures.size(), 1) << "one failure, from the first step";
    const std::string said = failures.GetTestPartResult(0).message();
    EXPECT_NE(said.find("the program ended while the test went on"), std::string::npos) << said;
    for (const std::string& words : death.said)
      EXPECT_NE(said.find(words), std::string::npos) << words << "\n---\n" << said;
    for (const std::string& words : death.notSaid)
      EXPECT_EQ(said.find(words), std::string::npos) << words << "\n---\n" << said;
  }
}

}  // namespace
