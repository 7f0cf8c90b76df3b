// Process-wide hooks: how a lower layer reaches a higher one where nothing can
// be passed in (the model's host, the storage core's message boxes, the window
// layer's answering hook...). Each hook has an exchange function that installs
// a value and answers the one it replaced; ScopedHook installs a value for its
// lifetime and puts the replaced one back on every way out, so that nested
// installs and early returns leave the process as they found it.
//
// Each hook, and each process-wide flag that tests change, is also listed
// beside its definition with a reading that tells two states apart
// (ProcessHookListing). A test runner reads every listed value around each
// test and fails a test that left one changed.
//
// Thread rules: listing happens at static initialisation; the list is
// thread-safe. Each hook says for itself which threads may install it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

template <auto Exchange>
class ScopedHook;

template <typename T, T (*Exchange)(T)>
class ScopedHook<Exchange> {
 public:
  explicit ScopedHook(T value) : previous_(Exchange(std::move(value))) {}
  ~ScopedHook() { Exchange(std::move(previous_)); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

 private:
  T previous_;
};

// A reading of one hook or flag, as text.
using ProcessHookReading = std::string (*)();

struct ListedProcessHook {
  const char* name;  // as a sentence names it: "the model host"
  ProcessHookReading read;
};

// Lists a hook; define one at namespace scope beside the hook's definition.
struct ProcessHookListing {
  ProcessHookListing(const char* name, ProcessHookReading read);
};

// Every hook listed in this process so far.
std::vector<ListedProcessHook> ListedProcessHooks();

// Readings: whether a hook is installed, which object it is, a number.
inline std::string InstalledReading(bool installed) { return installed ? "installed" : "none"; }
std::string PointerReading(const void* object);
std::string NumberReading(long long value);

}  // namespace platform
