// A whole session of the random person, on a private X server, with a
// stand-in in the program's place (MonkeyStandIn.cpp) that fails at once: a
// sanitizer's report on its standard error, a crash, a hang. The session
// must tell each for what it is, with the report's kind and frames, so that a
// line of the known faults matches it. Each session runs in a process of its
// own (this binary again): a session sets its process's environment and takes
// in the orphans of the program.
#include "tests/monkey/MonkeySession.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace vorbel::monkey {
namespace {

namespace fs = std::filesystem;

constexpr char kSessionFolder[] = "MONKEY_SESSION_FOLDER";
constexpr char kSessionKnown[] = "MONKEY_SESSION_KNOWN";

// The session itself, in the process the test below starts.
TEST(MonkeySessionPeer, RunsOneStep) {
  const char* folder = std::getenv(kSessionFolder);
  if (folder == nullptr) GTEST_SKIP() << "runs as a peer of MonkeySessionTest";
  Settings settings;
  settings.steps = 1;
  settings.size = "240x320";
  settings.program = MONKEY_STAND_IN;
  settings.folder = folder;
  if (const char* known = std::getenv(kSessionKnown)) settings.knownFaults = known;
  settings.startSeconds = 2;
  settings.hangSeconds = 2;
  settings.exitSeconds = 2;
  const int result = RunMonkey(settings);
  std::cout << "session result: " << result << std::endl;
}

struct SessionCase {
  const char* standIn;  // what the stand-in does ($MONKEY_STAND_IN)
  const char* known;    // the list of known faults; none when null
  const char* result;
  std::vector<const char*> said;     // lines the session printed
  std::vector<const char*> notSaid;
};

// The session's output with the stand-in failing as `c` says.
std::string RunSession(const SessionCase& c) {
  const fs::path folder = test::TempDir() / (std::string("session-") + c.standIn);
  test::ProcessSpec spec;
  spec.argv = {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=MonkeySessionPeer.RunsOneStep"};
  spec.env = {std::string("MONKEY_STAND_IN=") + c.standIn, std::string(kSessionFolder) + "=" + folder.string()};
  if (c.known != nullptr) {
    const fs::path list = test::TempDir() / "known-faults.txt";
    std::ofstream(list) << "# faults being mended\n" << c.known << "\n";
    spec.env.push_back(std::string(kSessionKnown) + "=" + list.string());
  }
  spec.stdoutFile = folder.string() + ".out";
  const int code = test::WaitProcess(test::StartProcess(spec), std::chrono::seconds(120));
  std::ifstream in(spec.stdoutFile);
  std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(code, 0) << "the session's process\n" << output;
  return output;
}

TEST(MonkeySessionTest, TellsAReportACrashAndAHangForWhatTheyAre) {
  const SessionCase cases[] = {
      // The report's kind and where it happened, not only the program's exit code.
      {"report", nullptr, "session result: 1",
       {"kind: heap-use-after-free",
        "report: ==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010",
        "top frames:\n  CStandInPage::OnTimer(unsigned int)\n  CWnd::WindowProc(unsigned int, unsigned long, long)\n"
        "the steps before it:",
        "1 new fault(s)"},
       {"ended with exit code"}},
      // ... which a line of the known faults then matches: counted, and the run goes on.
      {"report", "freed-timer: CStandInPage::OnTimer WindowProc", "session result: 0",
       {"known fault freed-timer (heap-use-after-free), going on", "0 new fault(s); known freed-timer x1"},
       {"FAULT"}},
      {"report", "freed-tree: CStandInTree::Remove", "session result: 1",
       {"kind: heap-use-after-free", "1 new fault(s)"},
       {"known fault"}},
      {"crash", nullptr, "session result: 1", {"kind: crash: SIGSEGV", "1 new fault(s)"}, {}},
      // A hang, with where the program's main thread stood when it was stopped.
      {"hang", nullptr, "session result: 1",
       {"kind: hang: no window 2 s after the start", "where its main thread stood (ABRT)",
        "  CStandInHost::AwaitWork()\n  CStandInApp::Run()\n", "1 new fault(s)"},
       {"crash", "exit code"}},
      {"hang", "held-host: CStandInHost::AwaitWork", "session result: 0",
       {"known fault held-host (hang: no window 2 s after the start), going on"},
       {"FAULT"}},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(std::string(c.standIn) + (c.known ? std::string(", known: ") + c.known : ""));
    const std::string output = RunSession(c);
    const auto says = [&](const char* text, bool said) {
      if ((output.find(text) != std::string::npos) == said) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "the session " << (said ? "did not say" : "said") << "\n" << text
                                           << "\n--- its output:\n" << output;
    };
    EXPECT_TRUE(says(c.result, true));
    for (const char* text : c.said) EXPECT_TRUE(says(text, true));
    for (const char* text : c.notSaid) EXPECT_TRUE(says(text, false));
  }
}

}  // namespace
}  // namespace vorbel::monkey
