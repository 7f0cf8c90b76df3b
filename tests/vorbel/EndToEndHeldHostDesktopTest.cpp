// The real program on a desktop, its screen host's thread held 30 ms on each
// side of every wake-up it takes (a library loaded into the program holds
// each 8-byte read of an eventfd), as a busy machine may pre-empt it there:
// an end signal after a tap and with a toolbar button held, and File > Exit,
// still end the program in order with 0, not by its own end bound.
// Run several times over: one wake-up lost to the host keeps it asleep
// until the desktop's next event, and the end then waits out the bound.
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/Wait.h"
#include "tests/vorbel/DocTestSupport.h"
#include "tests/vorbel/EndToEndDesktopStart.h"
#include "tests/vorbel/EndToEndDesktopSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace vorbel::test::held_host {

namespace fs = std::filesystem;

// Where a person taps on the 480 x 640 device screen.
constexpr POINT kFirstRow{120, 22};
constexpr POINT kFileMenu{30, 612};
constexpr POINT kExitItem{60, 566};        // File: Exit
constexpr POINT kNewTaskButton{320, 612};  // on the outline's toolbar, with a tip

constexpr int kRuns = 5;
enum class Leave { kTapThenSignal, kHeldButtonThenSignal, kFileExit };

struct Case {
  Leave leave;
  const char* name;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {Leave::kTapThenSignal, "TapThenSignal"},
    {Leave::kHeldButtonThenSignal, "HeldButtonThenSignal"},
    {Leave::kFileExit, "FileExit"},
};

class EndToEndHeldHostDesktopTest : public DesktopProgramTest, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override { Kill(); }

  void Kill() {
    if (pid_ <= 0) return;
    ReleaseDesktop(display_.name());
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // The desktop's pointer in a corner: the mouse of the support waits for
  // the pointer to move, which it does not when the next run taps where
  // this one did.
  void PointerAway() {
    ProcessSpec spec;
    spec.argv = {"xdotool", "mousemove", "0", "0"};
    spec.env = {"DISPLAY=" + display_.name()};
    EXPECT_EQ(WaitProcess(StartProcess(spec)), 0);
  }

  // The program on the desktop with the holding library loaded, once its
  // window stands still. A sanitizer runtime loaded as a library of its own
  // (GCC's) would refuse to come after the holding library.
  bool Start(const std::u16string& file) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return StartSteadyOnDesktop(display_.name(), file,
                                {std::string("LD_PRELOAD=") + SLOW_WAKE_SHIM,
                                 std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                                     "verify_asan_link_order=0"},
                                errors_, &pid_, &shown_);
  }

  // One run: started, left as the case says, ended in order in time.
  void Run(const Case& c, const std::u16string& file) {
    ASSERT_TRUE(Start(file)) << ReadText(errors_);
    ASSERT_NE(ReadText("/proc/" + std::to_string(pid_) + "/maps").find(SLOW_WAKE_SHIM), std::string::npos)
        << "the program runs without the holding library";
    switch (c.leave) {
      case Leave::kTapThenSignal:
        Tap(kFirstRow);
        ASSERT_FALSE(shown_.empty()) << "no answer to the tap";
        ASSERT_EQ(kill(pid_, SIGTERM), 0);
        break;
      case Leave::kHeldButtonThenSignal:
        ASSERT_TRUE(PressDesktop(display_.name(), kNewTaskButton));
        ASSERT_TRUE(WaitUntil(
            "the held button's tip", [] { return FindWindow(u"tooltips_class32", nullptr) != nullptr; },
            kProgramPace));
        shown_ = WaitForSteadyDesktop(display_.name(), kStartTimeoutMs);
        ASSERT_FALSE(shown_.empty()) << "no picture with the held button's tip";
        ASSERT_EQ(kill(pid_, SIGTERM), 0);
        break;
      case Leave::kFileExit:
        Tap(kFileMenu);
        ASSERT_FALSE(shown_.empty()) << "no File menu";
        ASSERT_TRUE(ClickDesktop(display_.name(), kExitItem));
        break;
    }
    // A wake-up lost to the host keeps it asleep until the desktop's next
    // event: after a signal the program's bound then ends it with 1, after
    // File > Exit (no bound) it does not end at all.
    const AskedEnd end = WaitForAskedEnd(pid_, display_.name(), errors_);
    pid_ = -1;
    EXPECT_TRUE(end.InOrder()) << end.Account();
    EXPECT_EQ(FileTaskCaptions(file).size(), 2u) << "the file as it was";
  }

  pid_t pid_ = -1;
  fs::path errors_ = TempDir() / "vorbel-stderr.txt";
};

TEST_P(EndToEndHeldHostDesktopTest, TheProgramEndsInOrderInTime) {
  SKIP_WITHOUT_DISPLAY();
  fs::create_directories(TempDir() / "files");
  for (int run = 1; run <= kRuns && !HasFailure(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " of " + std::to_string(kRuns));
    // A file of its own each time, which the program shows as it first did.
    const std::u16string file = PlatformPath(TempDir() / "files" / ("Tasks" + std::to_string(run) + ".vbd"));
    MakeDataFile(file, 2);
    Run(GetParam(), file);
    Kill();
    PointerAway();
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, EndToEndHeldHostDesktopTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace vorbel::test::held_host
