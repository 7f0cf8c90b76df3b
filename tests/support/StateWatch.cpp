#include "tests/support/StateWatch.h"

#include "platform/base/Clock.h"
#include "platform/gui/HookGuards.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace vorbel::test {
namespace {

struct Watched {
  std::string name;
  StateProbe probe;
};

std::vector<Watched>& AllWatched() {
  static auto* all = new std::vector<Watched>;
  return *all;
}

class StateWatchListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    before_.clear();
    for (const Watched& w : AllWatched()) before_.push_back(w.probe());
  }

  // Runs while the test is still the current one, so the failure is its own.
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::vector<Watched>& all = AllWatched();
    for (size_t i = 0; i < all.size() && i < before_.size(); ++i) {
      std::string after = all[i].probe();
      if (after != before_[i]) {
        ADD_FAILURE() << "The test left " << all[i].name << " changed (" << before_[i] << " before, " << after
                      << " after); install it with its scoped guard.";
      }
    }
  }

 private:
  std::vector<std::string> before_;
};

}  // namespace

void WatchState(std::string name, StateProbe probe) { AllWatched().push_back({std::move(name), std::move(probe)}); }

std::string PointerState(const void* object) {
  if (!object) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return text;
}

void InstallStateWatch() {
  WatchState("the dialog auto-answer", [] { return HookState(platform::HasDialogAutoAnswer()); });
  WatchState("the menu track hook", [] { return HookState(platform::gui::HasMenuTrackHook()); });
  WatchState("the test clock", [] { return HookState(platform::IsTestClockSet()); });
  ::testing::UnitTest::GetInstance()->listeners().Append(new StateWatchListener);
}

}  // namespace vorbel::test
