// Process-wide hooks and flags that a test must leave as it found them.
//
// Lower layers reach higher ones through a few process-wide hooks (the model
// host, the message box host, the dialog auto-answer, the test clock...). A
// test that installs one and forgets it changes what later tests see, so that
// they pass or fail by their order. The listener that every test binary
// installs reads each watched value before and after each test and fails the
// test that changed one; install hooks with the scoped guards beside them.
#pragma once

#include <functional>
#include <string>

namespace vorbel::test {

// A reading of one hook or flag, as text that tells two states apart.
using StateProbe = std::function<std::string()>;

// Watches one more value in this binary (before the tests run: from main or
// from a static object).
void WatchState(std::string name, StateProbe probe);

// Adds the listener; main calls it.
void InstallStateWatch();

// Registers a probe at static initialisation.
struct StateWatchEntry {
  StateWatchEntry(std::string name, StateProbe probe) { WatchState(std::move(name), std::move(probe)); }
};

// Reading helpers: whether a hook is installed, and which object it is.
inline std::string HookState(bool installed) { return installed ? "installed" : "none"; }
std::string PointerState(const void* object);

}  // namespace vorbel::test
