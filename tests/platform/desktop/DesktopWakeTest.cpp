// The desktop host's sleep against the wake-ups of other threads: the host
// thread is held at each step between looking for work and taking the
// wake-up that ended its sleep while this thread wakes it (a drawing, a
// stop); every change is still shown on the desktop, and every stop ends,
// even one over a wake-up that was lost on its way.
#include "platform/gui/gdi/OffscreenScreen.h"
#include "platform/system/Thread.h"
#include "tests/platform/desktop/DesktopTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vorbel::test {
namespace {

using Step = SdlScreen::Step;
using namespace std::chrono_literals;

// An idle host sleeps with no time-out until the desktop's next event, so a
// wake-up that is lost never shows nor ends its sleep: the tests' usual
// deadline keeps their power whatever the machine's pace.
constexpr auto kBound = kWaitDeadline;

// The host thread held once at an armed step, until released (at most 20 s,
// so that a failing test never keeps it there), and its sleeps without a
// time-out counted.
struct StepHold {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<Step> armed;
  bool held = false;
  bool released = false;
  int idleSleeps = 0;

  static StepHold& The() {
    static StepHold hold;
    return hold;
  }
  static void AtStep(Step step, int waitMs) {
    StepHold& h = The();
    std::unique_lock guard(h.lock);
    const bool idle = step == Step::kLooked && waitMs < 0;
    if (idle) ++h.idleSleeps;
    // Held before a sleep only when nothing but a wake-up ends it.
    if (h.armed != step || (step == Step::kLooked && !idle)) {
      h.changed.notify_all();
      return;
    }
    h.armed.reset();
    h.held = true;
    h.changed.notify_all();
    h.changed.wait_for(guard, 20s, [&] { return h.released; });
    h.held = false;
  }

  void Arm(Step step) {
    std::lock_guard guard(lock);
    armed = step;
    held = false;
    released = false;
  }
  bool WaitHeld() {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, kBound, [&] { return held; });
  }
  int IdleSleeps() {
    std::lock_guard guard(lock);
    return idleSleeps;
  }
  // Lets the host go on; how many idle sleeps it had begun until then.
  int Release() {
    std::lock_guard guard(lock);
    released = true;
    changed.notify_all();
    return idleSleeps;
  }
  // The host sleeps again with nothing but a wake-up to end the sleep.
  bool WaitIdleAfter(int sleeps) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, kBound, [&] { return idleSleeps > sleeps; });
  }
};

enum class Then {
  kDraw,           // once the host sleeps again, another drawing is shown
  kStop,           // once the host sleeps again, it is stopped
  kStopWhileHeld,  // it is stopped while held
};

struct Case {
  Step step;
  Then then;
  const char* name;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {Step::kLooked, Then::kDraw, "HeldBeforeItsSleepThenDrawn"},
    {Step::kWoken, Then::kDraw, "HeldAfterItsSleepThenDrawn"},
    {Step::kTakingWake, Then::kDraw, "HeldTakingTheWakeUpThenDrawn"},
    {Step::kLooked, Then::kStop, "HeldBeforeItsSleepThenStopped"},
    {Step::kWoken, Then::kStop, "HeldAfterItsSleepThenStopped"},
    {Step::kTakingWake, Then::kStop, "HeldTakingTheWakeUpThenStopped"},
    {Step::kLooked, Then::kStopWhileHeld, "StoppedWhileHeldBeforeItsSleep"},
    {Step::kWoken, Then::kStopWhileHeld, "StoppedWhileHeldAfterItsSleep"},
    {Step::kTakingWake, Then::kStopWhileHeld, "StoppedWhileHeldTakingTheWakeUp"},
};

// Counts the writes that wake the host, and lets each through.
struct WakeWrites {
  static std::atomic<int>& Count() {
    static std::atomic<int> count{0};
    return count;
  }
  static bool AtWrite() {
    ++Count();
    return true;
  }
};

// Drops the next write that would wake the host once armed, as if it were lost.
struct LostWrite {
  static std::atomic<bool>& Armed() {
    static std::atomic<bool> armed{false};
    return armed;
  }
  static bool AtWrite() { return !Armed().exchange(false); }
};

class HostSleepTest : public DesktopTest {
 protected:
  // Starts the host and lets it show a drawing: it then sleeps with nothing
  // to do, its last picture past the frame pace (30 ms), so that what wakes
  // it next is shown at once. The step hook of `hold` must be installed.
  void StartAndSleep(StepHold& hold) {
    ASSERT_EQ(SdlScreen::Start(), S_OK);
    ASSERT_TRUE(WaitWithin("a frame on the desktop", SdlScreen::WaitForFrame));
    ASSERT_TRUE(Shown("the first picture on the desktop"));
    const int before = hold.IdleSleeps();
    Draw();
    ASSERT_TRUE(Shown("the first drawing on the desktop"));
    ASSERT_TRUE(hold.WaitIdleAfter(before)) << "the host did not sleep";
    Sleep(100);
  }
  // Draws a block of a new colour on the window, without a paint: the
  // drawing layer tells the host at once, on this thread.
  void Draw() {
    static const COLORREF colours[] = {RGB(200, 30, 30), RGB(30, 160, 30), RGB(30, 30, 200), RGB(220, 180, 0)};
    HDC dc = GetDC(parent_);
    HBRUSH brush = CreateSolidBrush(colours[drawn_++ % 4]);
    RECT block{20, 20, 120, 80};
    FillRect(dc, &block, brush);
    DeleteObject(brush);
    ReleaseDC(parent_, dc);
  }
  // The desktop shows the offscreen picture, without the host being asked for a frame.
  ::testing::AssertionResult Shown(const char* what) {
    return WaitUntil(what, [&] { return DifferingPixels(display_.name()) == 0; },
                     {.deadline = kBound, .every = 50ms});
  }
  // The desktop's pointer moved over the window: the host wakes to the
  // desktop's event even when no wake-up of the program reaches it.
  void NudgeFromTheDesktop() {
    const SdlScreen::Placement at = SdlScreen::GetPlacement();
    for (int dx : {30, 60}) {
      RunToEnd({"xdotool", "mousemove", std::to_string(at.x + dx), std::to_string(at.y + 40)});
    }
  }
  // Stops the host from another thread while this one takes the messages
  // sent to it; `meanwhile` runs on this thread once the stop has begun.
  // When it does not end in time the desktop wakes the host, and the test
  // fails saying so (the process ends with a report if even that fails).
  ::testing::AssertionResult StopEnds(const std::function<void()>& meanwhile = [] {}) {
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
      SdlScreen::Stop();
      ended.store(true);
    });
    meanwhile();
    ::testing::AssertionResult result = PumpUntil("the host's end after Stop", [&] { return ended.load(); }, kBound);
    if (!result) {
      NudgeFromTheDesktop();
      if (!PumpUntil("the host's end once the desktop's pointer moved", [&] { return ended.load(); }, 30s)) {
        std::fprintf(stderr, "SdlScreen::Stop did not end even after a desktop event\n");
        std::abort();
      }
    }
    stopper.join();
    return result;
  }

  int drawn_ = 0;
};

class DesktopWakeTest : public HostSleepTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DesktopWakeTest, EveryWakeUpReachesTheHost) {
  SKIP_WITHOUT_DISPLAY();
  const Case& c = GetParam();
  StepHold& hold = StepHold::The();
  platform::host::ScopedStepHook hook(&StepHold::AtStep);
  ASSERT_NO_FATAL_FAILURE(StartAndSleep(hold));
  hold.Arm(c.step);
  Draw();  // wakes the host, which comes to the step
  const bool held = hold.WaitHeld();
  if (c.then == Then::kStopWhileHeld) {
    // The stop's own wake-up comes while the host is held.
    EXPECT_TRUE(held) << "the host did not come to the step";
    platform::host::ScopedWakeWriteHook counting(&WakeWrites::AtWrite);
    const int before = WakeWrites::Count();
    EXPECT_TRUE(StopEnds([&] {
      EXPECT_TRUE(WaitUntil("the stop's wake-up", [&] { return WakeWrites::Count() > before; }));
      hold.Release();
    }));
    return;
  }
  // Another wake-up while the host is held there.
  Draw();
  ASSERT_TRUE(held) << "the host did not come to the step";
  const int sleeps = hold.Release();
  ASSERT_TRUE(Shown("both drawings on the desktop"));
  ASSERT_TRUE(hold.WaitIdleAfter(sleeps)) << "the host did not sleep again";
  // The host sleeps: the next wake-up must reach it.
  if (c.then == Then::kDraw) {
    Draw();
    EXPECT_TRUE(Shown("a drawing made while the host slept, on the desktop"));
    EXPECT_TRUE(WaitWithin("a frame asked for", SdlScreen::WaitForFrame, kBound));
  } else {
    EXPECT_TRUE(StopEnds());
  }
  if (HasFailure()) NudgeFromTheDesktop();
}

INSTANTIATE_TEST_SUITE_P(Steps, DesktopWakeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A wake-up that never reached the host leaves its flag set over an empty
// counter, and no later Wake() writes: the stop still ends, for it wakes the
// host again while it waits.
TEST_F(HostSleepTest, AStopEndsThoughAWakeUpWasLost) {
  SKIP_WITHOUT_DISPLAY();
  StepHold& hold = StepHold::The();
  platform::host::ScopedStepHook hook(&StepHold::AtStep);
  ASSERT_NO_FATAL_FAILURE(StartAndSleep(hold));
  platform::host::ScopedWakeWriteHook lose(&LostWrite::AtWrite);
  LostWrite::Armed() = true;
  Draw();
  ASSERT_FALSE(LostWrite::Armed().exchange(false)) << "the drawing wrote no wake-up";
  EXPECT_TRUE(StopEnds());
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A host that cannot make the descriptor it is woken through does not start
// (here every descriptor the process may open is taken). In a process of its
// own, which has not started the host before: it is made once.
TEST(ScreenHostTest, WithoutAWakeUpDescriptorTheHostDoesNotStart) {
  ProcessSpec spec;
  spec.argv = {std::filesystem::read_symlink("/proc/self/exe").string(),
               "--gtest_filter=ScreenHostPeer.StartWithoutDescriptors"};
  spec.env = {"VORBEL_HOST_PEER=1"};
  spec.stdoutFile = TempDir() / "peer.txt";
  const pid_t peer = StartProcess(spec);
  ASSERT_GT(peer, 0);
  EXPECT_EQ(WaitProcess(peer), 0) << ReadFile(spec.stdoutFile);
}

TEST(ScreenHostPeer, StartWithoutDescriptors) {
  if (std::getenv("VORBEL_HOST_PEER") == nullptr) GTEST_SKIP() << "the peer of a screen host test";
  testing::internal::CaptureStderr();
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit saved = limit;
  limit.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  // Meanwhile no other thread of the process may start: the sanitizer checks
  // a new thread's first call through a pipe it cannot open then (the test
  // runner's own threads run before any test).
  std::vector<int> taken;
  for (int fd; (fd = dup(STDIN_FILENO)) >= 0;) taken.push_back(fd);
  const HRESULT hr = SdlScreen::Start();
  for (int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_FALSE(SdlScreen::IsRunning());
  EXPECT_NE(said.find("cannot start"), std::string::npos) << said;
  EXPECT_NE(said.find("Too many open files"), std::string::npos) << said;
}

}  // namespace
}  // namespace vorbel::test
