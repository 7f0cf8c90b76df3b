#include "tests/support/StateWatch.h"

#include "platform/base/ProcessHook.h"
#include "platform/gui/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorbel::test {
namespace {

// A reading of one hook or flag, as text that tells two states apart.
using StateProbe = std::function<std::string()>;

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

void WatchState(std::string name, StateProbe probe) { AllWatched().push_back({std::move(name), std::move(probe)}); }

}  // namespace

void InstallStateWatch() {
  // Every hook and flag listed in this binary: what the libraries it links define.
  for (const platform::ListedProcessHook& hook : platform::ListedProcessHooks()) WatchState(hook.name, hook.read);
  // The clipboard is shared state too: text left there enables a later test's Paste.
  WatchState("the clipboard", [] {
    const bool open = GetOpenClipboardWindow() != nullptr || GetClipboardOwner() != nullptr;
    return std::string(open ? "owned, " : "") + (platform::gui::ClipboardText().empty() ? "empty" : "text");
  });
  ::testing::UnitTest::GetInstance()->listeners().Append(new StateWatchListener);
}

}  // namespace vorbel::test
