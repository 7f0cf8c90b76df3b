// Kernel handles: one process-wide table maps HANDLE values onto the objects
// behind them (files, mappings, threads, processes, events, mutexes, ...), so
// that CloseHandle and the wait functions work on any of them.
//
// Thread-safe. An object stays alive while a handle names it or a caller holds
// the shared_ptr it got from LookupHandle, so closing a handle on one thread
// while another thread waits on it is safe.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <memory>

using HANDLE = void*;
using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

namespace platform {

// Base of every object a HANDLE can name.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called when a handle naming this object is closed (before the table drops
  // its reference). Named kernel objects give up their name in their
  // destructor instead, once no handle and no wait in progress holds them.
  virtual void OnHandleClosed() {}
};

// Stores the object and returns a new handle for it; never null or INVALID_HANDLE_VALUE.
HANDLE AllocHandle(std::shared_ptr<KernelObject> object);

// The object a handle names, or null (last error ERROR_INVALID_HANDLE). The
// pseudo-handles of GetCurrentThread and GetCurrentProcess name the calling
// thread and process.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

// The pseudo-handles: valid only in the calling thread (process); closing one
// does nothing. The process's equals INVALID_HANDLE_VALUE, as on the platform.
inline HANDLE const kCurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
inline HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The objects behind the pseudo-handles (platform/system/Thread.cpp, Process.cpp).
std::shared_ptr<KernelObject> CurrentThreadObject();
std::shared_ptr<KernelObject> CurrentProcessObject();

// The object a handle names when it is a T; else null (last error ERROR_INVALID_HANDLE).
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);
