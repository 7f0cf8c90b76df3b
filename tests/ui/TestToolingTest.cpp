// The test tooling the user-interface tests stand on: a failing test ends
// promptly with its message (a stepped dialog whose step failed, a failed
// test left waiting), and text values print as text in a failure. The
// endings are checked in a process of their own (this binary again), as
// each is a test that fails.
#include "platform/base/Bstr.h"
#include "platform/base/String.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Event.h"
#include "platform/system/Wait.h"
#include "tests/fixtures/ui/ui_test_dialogs.h"
#include "tests/support/FailedTestEnd.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/ThreadInWait.h"
#include "tests/support/Wait.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- Texts in failures (the printers come with every test file: no include here)

TEST(TextPrintersTest, TextsPrintAsReadableUtf8) {
  using ::testing::PrintToString;
  const CBstr bstr = CBstr::Copy(u"Zoë");
  const struct {
    std::string printed;
    std::string expected;
  } cases[] = {
      {PrintToString(std::u16string(u"Café \"Ann\"\\\r\n\t")), R"(u"Café \"Ann\"\\\r\n\t")"},
      {PrintToString(std::u16string_view(u"Straße")), R"(u"Straße")"},
      {PrintToString(static_cast<const char16_t*>(u"日本")), R"(u"日本")"},
      {PrintToString(CString(u"Müller")), R"("Müller")"},
      {PrintToString(CString()), R"("")"},
      {PrintToString(bstr), R"("Zoë")"},
      {PrintToString(CBstr()), "(null BSTR)"},
      {PrintToString(std::vector<CString>{u"a", u"b"}), R"({ "a", "b" })"},
      // Beyond the first plane, a lone surrogate, a control character and a NUL.
      {PrintToString(std::u16string(u"\U0001F600 \xD800 \x1B") + u'\0'), R"(u"😀 \xD800 \x1B\0")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(TextPrintersTest, AFailedComparisonShowsBothTexts) {
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(CString(u"Zoë"), CString(u"Zoe")), "Which is: \"Zoë\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(std::u16string(u"Zoë"), u"Zoe"), "Which is: u\"Zoë\"");
}

// ---- Failing tests end

// A process of its own running one peer test below with `env`; its exit
// code and what it printed on its standard output and error.
struct PeerRun {
  int code = -1;
  std::string output;
};

PeerRun RunPeer(const std::string& test, std::vector<std::string> env) {
  const fs::path out = vorbel::test::TempDir() / (test + ".out"), err = vorbel::test::TempDir() / (test + ".err");
  vorbel::test::ProcessSpec spec;
  spec.argv = {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + test};
  env.push_back("VORBEL_TOOLING_PEER=1");
  spec.env = std::move(env);
  spec.stdoutFile = out;
  spec.stderrFile = err;
  PeerRun run;
  // The usual deadline, no shorter: a peer that ends for a failure first has
  // the debugger name its threads, which on a busy machine may take the whole
  // minute the debugger is given.
  run.code = vorbel::test::WaitProcess(vorbel::test::StartProcess(spec));
  for (const fs::path& file : {out, err}) {
    std::ifstream in(file);
    run.output += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return run;
}

#define SKIP_UNLESS_PEER() \
  if (std::getenv("VORBEL_TOOLING_PEER") == nullptr) GTEST_SKIP() << "runs as a peer of the tests below"

class CPeerDialog : public ui_test::CSteppedDialog<CPeerDialog, CDialog> {
 public:
  CPeerDialog() : CSteppedDialog(IDD_UT_POPUP) {}
};

class ToolingPeer : public ui_test::ScreenTest {};

// A step's assertion fails before the step ends the dialog.
TEST_F(ToolingPeer, AStepFailsBeforeItEndsTheDialog) {
  SKIP_UNLESS_PEER();
  CPeerDialog dlg;
  bool later = false;
  dlg.m_steps.push_back([](CPeerDialog& d) {
    ASSERT_EQ(1, 2) << "the step's check";
    d.EndDialog(IDOK);
  });
  dlg.m_steps.push_back([&](CPeerDialog& d) {
    later = true;
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDABORT);
  EXPECT_FALSE(later) << "a step after the failed one ran";
}

// The steps forget to end the dialog.
TEST_F(ToolingPeer, TheStepsLeaveTheDialogUp) {
  SKIP_UNLESS_PEER();
  CPeerDialog dlg;
  dlg.m_endBound = 500ms;
  dlg.m_steps.push_back([](CPeerDialog&) {});
  EXPECT_EQ(dlg.DoModal(), IDABORT);
}

// A posted step fails before it answers the dialog and the message box up.
TEST_F(ToolingPeer, APostedStepFailsBeforeItAnswersTheModalWindows) {
  SKIP_UNLESS_PEER();
  ui_test::CStepWindow steps;
  ASSERT_TRUE(steps.CreateEx(0, AfxRegisterWndClass(0), u"Steps", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  CDialog dlg(IDD_UT_POPUP);
  int box = -1;
  steps.Post([&] {
    steps.Post([] {
      ASSERT_EQ(1, 2) << "the step's check";
      ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    box = ::MessageBox(dlg.m_hWnd, u"Go on?", u"Quendrix", MB_OKCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDABORT);
  EXPECT_EQ(box, IDCANCEL);
  steps.DestroyWindow();
}

// A failed test then waits for what it never gives.
TEST(ToolingWaitPeer, AFailedTestWaitsForever) {
  SKIP_UNLESS_PEER();
  ADD_FAILURE() << "the test's own failure";
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, INFINITE);
}

// A step that fails ends the dialog it runs in (by itself, or with the
// modal windows above it answered), and the steps after it are skipped.
TEST(FailingTestsEndTest, AStepThatFailsEndsItsModalWindowsAndTheStepsAfterItAreSkipped) {
  for (const char* peer :
       {"ToolingPeer.AStepFailsBeforeItEndsTheDialog", "ToolingPeer.APostedStepFailsBeforeItAnswersTheModalWindows"}) {
    SCOPED_TRACE(peer);
    const PeerRun run = RunPeer(peer, {});
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("the step's check"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Failure", run.output.find("the step's check")), std::string::npos)
        << "no failure after the step's own\n"
        << run.output;
  }
}

TEST(FailingTestsEndTest, ADialogLeftUpAfterItsLastStepEndsAndFails) {
  const PeerRun run = RunPeer("ToolingPeer.TheStepsLeaveTheDialogUp", {});
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_NE(run.output.find("the dialog was still up 500 ms after its last step: ended"), std::string::npos)
      << run.output;
}

TEST(FailingTestsEndTest, AFailedTestStillWaitingEndsWithWhereItWaits) {
  const PeerRun run = RunPeer("ToolingWaitPeer.AFailedTestWaitsForever", {"VORBEL_FAILED_TEST_END_SECONDS=2"});
  EXPECT_EQ(run.code, 1) << run.output;
  for (const char* said :
       {"the test's own failure",
        "[  ENDED   ] ToolingWaitPeer.AFailedTestWaitsForever failed and had not ended 2 s after its first failure",
        "Its threads were at:", "WaitForSingleObject", "[  FAILED  ] ToolingWaitPeer.AFailedTestWaitsForever"}) {
    EXPECT_NE(run.output.find(said), std::string::npos) << said << "\n---\n" << run.output;
  }
}

// The install of that end returns only once its watching thread is in its
// loop: a thread still starting when a test takes every descriptor cannot
// start. Held just before its loop, the thread finds the install waiting for
// it, not back already.
TEST(FailingTestsEndTest, TheInstallReturnsOnlyOnceItsWatchIsInItsLoop) {
  vorbel::test::ThreadInWait install;
  install.Mark();
  std::atomic<bool> returned{false};
  std::atomic<bool> waitedFor{false};
  HANDLE looked = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<::testing::TestEventListener> listener = vorbel::test::NewFailedTestEndListener([&] {
    EXPECT_TRUE(vorbel::test::WaitUntil("the install waiting for its watch, or back without it",
                                        [&] { return install.Waits() || returned; }));
    waitedFor = !returned;
    SetEvent(looked);
  });
  returned = true;
  EXPECT_TRUE(vorbel::test::WaitForSignal("the watch's look at the install", looked));
  EXPECT_TRUE(waitedFor) << "the install returned while its watching thread had not reached its loop";
  listener.reset();
  CloseHandle(looked);
}

}  // namespace
