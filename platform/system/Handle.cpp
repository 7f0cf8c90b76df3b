/*
 * Keeps a map from handle values to shared objects under one mutex. AllocHandle adds an entry,
 * LookupHandle hands out a further reference to its object, and CloseHandle removes the entry.
 * Pseudo-handles are answered before the table is consulted.
 */
#include "platform/system/Handle.h"

#include "platform/base/HResult.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> objects;
  // The first handle is 0x100, the next 0x104, so null is not handed out.
  UINT_PTR next = 0x100;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives static destructors of other objects
  return *table;
}

}  // namespace

HANDLE AllocHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Handles are multiples of 4, like the platform's, and never reused soon.
  UINT_PTR value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  if (handle == kCurrentThreadPseudoHandle) return CurrentThreadObject();
  if (handle == kCurrentProcessPseudoHandle) return CurrentProcessObject();
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
  if (it == t.objects.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The copy is made under the lock, so the object outlives a CloseHandle on another thread.
  return it->second;
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
  if (handle == platform::kCurrentThreadPseudoHandle || handle == platform::kCurrentProcessPseudoHandle) return TRUE;
  std::shared_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& t = platform::Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Moved out so that OnHandleClosed, and the destructor if this was the last reference, run
    // after the lock is released. The mutex is not recursive: under it, an object that closed
    // another handle would deadlock.
    object = std::move(it->second);
    t.objects.erase(it);
  }
  object->OnHandleClosed();
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD) {
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The new handle shares the object and must be closed separately. A pseudo-handle becomes a real
  // table entry, naming the calling thread's or process's object from any thread.
  std::shared_ptr<platform::KernelObject> object = platform::LookupHandle(source);
  if (!object) return FALSE;
  *target = platform::AllocHandle(std::move(object));
  return TRUE;
}
