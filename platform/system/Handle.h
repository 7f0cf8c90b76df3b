// Kernel handles: one process-wide table maps HANDLE values onto the objects
// behind them (files, mappings, threads, processes, events, mutexes, ...), so
// that CloseHandle and the wait functions work on any of them.
//
// Thread-safe. An object stays alive while a handle names it or a caller holds
// the shared_ptr it got from LookupHandle, so closing a handle on one thread
// while another thread waits on it is safe.
#pragma once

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
  // its reference); named objects use it to give up their name.
  virtual void OnHandleClosed() {}
};

// Stores the object and returns a new handle for it; never null or INVALID_HANDLE_VALUE.
HANDLE AllocHandle(std::shared_ptr<KernelObject> object);

// The object a handle names, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);
