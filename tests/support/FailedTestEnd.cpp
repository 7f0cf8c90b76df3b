#include "tests/support/FailedTestEnd.h"

#include "platform/system/Event.h"
#include "platform/system/Handle.h"
#include "platform/system/Wait.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vorbel::test {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds Bound() {
  const char* set = std::getenv("VORBEL_FAILED_TEST_END_SECONDS");
  const long seconds = set != nullptr ? std::strtol(set, nullptr, 10) : 0;
  return seconds > 0 ? std::chrono::seconds(seconds) : kFailedTestEnd;
}

// What the watching thread and the listener share; the thread frees it once
// the listener has gone.
struct Watch {
  const std::chrono::seconds bound = Bound();
  std::mutex lock;
  std::condition_variable changed;
  std::string name;
  bool running = false;
  std::optional<Clock::time_point> until;
  bool stop = false;  // the listener has gone
};

// The failures were printed as they came; what is left to say is where the
// test stands, and then the process ends.
[[noreturn]] void End(const std::string& name, std::chrono::seconds bound) {
  std::fflush(stdout);
  std::fprintf(stderr,
               "\n[  ENDED   ] %s failed and had not ended %lld s after its first failure: the process ends "
               "here, with exit code 1. Its threads were at:\n",
               name.c_str(), static_cast<long long>(bound.count()));
  std::fflush(stderr);
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);  // gdb, our child, may look at us
  const std::string stacks = ThreadStacksOf(getpid());
  std::fprintf(stderr, "%s\n[  FAILED  ] %s\n", stacks.c_str(), name.c_str());
  std::fflush(nullptr);
  _exit(1);
}

// Sets `inLoop` once in its loop, and touches it no more.
void WatchFailedTests(Watch* w, std::function<void()> beforeLoop, HANDLE inLoop) {
  if (beforeLoop) beforeLoop();
  beforeLoop = nullptr;  // nothing of the caller's kept
  std::unique_lock<std::mutex> lock(w->lock);
  SetEvent(inLoop);
  while (!w->stop) {
    if (!w->until) {
      w->changed.wait(lock);
      continue;
    }
    const Clock::time_point until = *w->until;
    w->changed.wait_until(lock, until);
    if (w->until == until && Clock::now() >= until) End(w->name, w->bound);
  }
  lock.unlock();
  delete w;
}

class FailedTestEndListener : public ::testing::EmptyTestEventListener {
 public:
  // Returns once the thread is in its loop. A thread still starting may need
  // what a test takes from the whole process: the sanitizer's check of its
  // first call through the thread's state opens a pipe, and fails in a peer
  // that holds every descriptor. The wait is on an event, which the test of
  // the install can see a thread wait on (tests/support/ThreadInWait.h).
  explicit FailedTestEndListener(std::function<void()> beforeLoop) : w_(new Watch) {
    HANDLE inLoop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread(WatchFailedTests, w_, std::move(beforeLoop), inLoop).detach();
    WaitForSingleObject(inLoop, INFINITE);
    CloseHandle(inLoop);
  }
  ~FailedTestEndListener() override {
    std::lock_guard<std::mutex> guard(w_->lock);
    w_->stop = true;
    w_->changed.notify_all();
  }

  void OnTestStart(const ::testing::TestInfo& test) override {
    std::lock_guard<std::mutex> guard(w_->lock);
    w_->name = std::string(test.test_suite_name()) + "." + test.name();
    w_->running = true;
    w_->until.reset();
  }
  // Any thread: gtest reports a failure on the thread that had it.
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::lock_guard<std::mutex> guard(w_->lock);
    if (!w_->running || w_->until) return;
    w_->until = Clock::now() + w_->bound;
    w_->changed.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard<std::mutex> guard(w_->lock);
    w_->running = false;
    w_->until.reset();
    w_->changed.notify_all();
  }

 private:
  Watch* const w_;
};

}  // namespace

std::unique_ptr<::testing::TestEventListener> NewFailedTestEndListener(std::function<void()> beforeLoop) {
  return std::make_unique<FailedTestEndListener>(std::move(beforeLoop));
}

void InstallFailedTestEnd() {
  // Last, so that gtest's own printer has shown the failure before.
  ::testing::UnitTest::GetInstance()->listeners().Append(NewFailedTestEndListener().release());
}

}  // namespace vorbel::test
