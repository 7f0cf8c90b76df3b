// Temporary wrapper objects: FromHandle hands out a wrapper for a handle the
// caller does not own; the wrapper never deletes the handle and lives until
// DeleteTempGdiObjects runs on the same thread (the framework calls it when
// the message loop goes idle).
//
// Per thread; wrappers must not be passed to other threads.
#pragma once

#include <memory>
#include <unordered_map>

namespace platform::gdi {

void RegisterTempMapCleaner(void (*cleaner)());
void DeleteTempGdiObjects();

// T needs a default constructor, Attach(handle) and Detach().
// Wrappers of one kind on this thread; they never delete their handles,
// not even when the thread ends.
template <typename T>
struct TempMap {
  std::unordered_map<const void*, std::unique_ptr<T>> wrappers;
  ~TempMap() { Clear(); }
  void Clear() {
    for (auto& entry : wrappers) entry.second->Detach();
    wrappers.clear();
  }
};

// T needs a default constructor, Attach(handle) and Detach().
template <typename T, typename H>
T* TempWrapper(H handle) {
  if (!handle) return nullptr;
  thread_local TempMap<T> map;
  thread_local bool registered = false;
  if (!registered) {
    registered = true;
    RegisterTempMapCleaner([] { map.Clear(); });
  }
  auto& slot = map.wrappers[static_cast<const void*>(handle)];
  if (!slot) {
    slot = std::make_unique<T>();
    slot->Attach(handle);
  }
  return slot.get();
}

}  // namespace platform::gdi
