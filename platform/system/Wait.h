// Waiting on kernel objects: WaitForSingleObject, WaitForMultipleObjects and
// the one mechanism under them, platform::WaitForHandles, which also takes an
// extra wake-up source so that the window manager can build
// MsgWaitForMultipleObjects on it (the extra source is its message queue).
//
// How a wait works. Every waitable object keeps a list of the threads waiting
// on it (their Parker). A waiting thread enters its Parker into the lists of
// all objects it waits on and into the extra source, then loops: try to take
// the objects (under KernelLock(), so "wait all" is atomic for in-process
// objects), ask the extra source whether it is ready, and park until a signal
// or the deadline. Whoever changes an object's state unparks every thread in
// its list. The Parker keeps a pending wake-up, so a signal that arrives
// between the check and the park is never lost.
//
// Objects whose state other processes change (named events, named mutexes)
// cannot unpark us from there: a wait that includes one also re-checks on a
// short interval (1 ms growing to 50 ms).
//
// A handle closed by another thread while a wait on it is in progress keeps
// its object alive until the wait ends; a wait that starts on a closed handle
// fails with ERROR_INVALID_HANDLE.
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <vector>

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 259;

namespace platform {

// The lock that guards the state of every in-process waitable object.
// Hold it only for short, non-blocking work.
std::mutex& KernelLock();

// A thread's wake-up flag. Unpark may be called from any thread at any time;
// only the owning thread parks.
class Parker {
 public:
  void Unpark();
  // Returns when unparked (consuming the wake-up) or when the deadline passes.
  void ParkUntil(std::chrono::steady_clock::time_point deadline);
  void Park();

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool pending_ = false;
};

// The calling thread's Parker.
Parker& CurrentParker();

// Threads waiting on one object. Guarded by KernelLock().
class WaitQueue {
 public:
  void Add(Parker* parker);
  void Remove(Parker* parker);
  // Unparks every waiting thread; they re-check and the winner takes the object.
  void WakeAllLocked();

 private:
  std::vector<Parker*> parkers_;
};

// Base of every object a wait can name: threads, processes, events, mutexes.
class Waitable : public KernelObject {
 public:
  enum class Take { kNo, kYes, kAbandoned };

  // Under KernelLock(): takes the object for the calling thread when it is
  // signalled (an auto-reset event resets, a mutex becomes owned).
  virtual Take TryTakeLocked() = 0;
  // Under KernelLock(): undoes a TryTakeLocked that succeeded, when a
  // wait-all could not take every object.
  virtual void UntakeLocked() {}
  // True when other processes change the state without telling us.
  virtual bool NeedsPolling() const { return false; }
  // The list of threads waiting on this object.
  virtual WaitQueue& Queue() { return queue_; }

 private:
  WaitQueue queue_;
};

// An extra reason for a wait to end, implemented by the window manager for
// MsgWaitForMultipleObjects (the thread's message queue).
//
// WaitForHandles calls Attach(parker) once before it first checks anything
// and Detach(parker) once before it returns. While attached, the source calls
// parker->Unpark() (from any thread, holding no lock that IsReady takes)
// whenever it may have become ready. IsReady is called on the waiting thread
// without KernelLock() held.
class WakeSource {
 public:
  virtual ~WakeSource() = default;
  virtual bool IsReady() = 0;
  virtual void Attach(Parker* parker) = 0;
  virtual void Detach(Parker* parker) = 0;
};

// Waits until one (wait_all false) or every (wait_all true) handle is
// signalled, the extra source is ready, or the time-out passes. Answers:
// WAIT_OBJECT_0 + i (object i; with wait_all, all of them), WAIT_ABANDONED_0 + i
// (object i was a mutex whose owner ended without releasing it),
// WAIT_OBJECT_0 + handles.size() (the extra source), WAIT_TIMEOUT, or
// WAIT_FAILED with the last error set (ERROR_INVALID_HANDLE for a closed or
// unknown handle; ERROR_INVALID_PARAMETER for too many handles or the same
// object twice in a wait-all). Objects are checked before the extra source.
DWORD WaitForHandles(std::span<const HANDLE> handles, bool wait_all, DWORD timeout_ms,
                     WakeSource* extra = nullptr);

}  // namespace platform

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);
