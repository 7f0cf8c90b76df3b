#include "platform/base/ProcessHook.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

struct HookList {
  std::mutex lock;
  std::vector<ListedProcessHook> hooks;
};

HookList& Hooks() {
  // An object, not a leaked pointer: a library loaded and unloaded again
  // (dlclose) takes its own list with it.
  static HookList list;
  return list;
}

}  // namespace

ProcessHookListing::ProcessHookListing(const char* name, ProcessHookReading read) {
  HookList& list = Hooks();
  std::lock_guard guard(list.lock);
  list.hooks.push_back({name, read});
}

std::vector<ListedProcessHook> ListedProcessHooks() {
  HookList& list = Hooks();
  std::lock_guard guard(list.lock);
  return list.hooks;
}

std::string PointerReading(const void* object) {
  if (object == nullptr) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return text;
}

std::string NumberReading(long long value) { return std::to_string(value); }

}  // namespace platform
