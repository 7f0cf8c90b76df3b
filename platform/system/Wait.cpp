/*
 * Blocks the calling thread until kernel objects can be taken; both public wait calls lead into
 * WaitForHandles. Handles are first resolved to shared pointers, then the thread's Parker is
 * queued on the objects, and the loop alternates between trying to take them and parking. A
 * wake-up is only a hint: TryComplete decides, and a thread that lost the race parks again.
 * WakeAllLocked takes a Parker's lock while KernelLock() is held, so KernelLock() must not be
 * taken under a Parker's lock.
 */
#include "platform/system/Wait.h"

#include "platform/base/HResult.h"
#include "platform/system/PerThread.h"

#include <algorithm>
#include <memory>

namespace platform {

std::mutex& KernelLock() {
  static std::mutex* lock = new std::mutex;  // outlives static destructors of other objects
  return *lock;
}

void Parker::Unpark() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Several calls before the thread parks collapse into one wake-up, which is enough because the
    // waiter re-checks everything.
    pending_ = true;
  }
  cv_.notify_one();
}

void Parker::ParkUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> guard(lock_);
  cv_.wait_until(guard, deadline, [this] { return pending_; });
  pending_ = false;
}

void Parker::Park() {
  std::unique_lock<std::mutex> guard(lock_);
  cv_.wait(guard, [this] { return pending_; });
  pending_ = false;
}

// Kept past the thread's thread_local objects, whose destructors may still wait.
Parker& CurrentParker() {
  static PerThread<Parker>* parkers = new PerThread<Parker>;  // lives as long as the process
  return parkers->Get();
}

void WaitQueue::Add(Parker* parker) { parkers_.push_back(parker); }

void WaitQueue::Remove(Parker* parker) {
  // Erases one entry only. A wait for any object may name the same object twice; it is then added
  // twice and removed twice.
  auto it = std::find(parkers_.begin(), parkers_.end(), parker);
  if (it != parkers_.end()) parkers_.erase(it);
}

void WaitQueue::WakeAllLocked() {
  // The entries stay queued; each waiter removes its own when its wait ends.
  for (Parker* parker : parkers_) parker->Unpark();
}

namespace {

// Lies outside the results a wait can return, so it can mean "keep waiting".
constexpr DWORD kNotYet = 0xFFFFFFFE;

// Under KernelLock(): takes what the wait asks for, or nothing.
DWORD TryComplete(const std::vector<std::shared_ptr<Waitable>>& objects, bool wait_all) {
  if (!wait_all) {
    // The lowest index wins when several objects are signalled, and the later ones are left
    // untouched.
    for (size_t i = 0; i < objects.size(); ++i) {
      Waitable::Take take = objects[i]->TryTakeLocked();
      if (take == Waitable::Take::kYes) return WAIT_OBJECT_0 + static_cast<DWORD>(i);
      if (take == Waitable::Take::kAbandoned) return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return kNotYet;
  }
  DWORD abandoned = kNotYet;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Objects are taken one by one; at the first refusal those already taken are given back in
    // reverse order, all under the same lock.
    Waitable::Take take = objects[i]->TryTakeLocked();
    if (take == Waitable::Take::kNo) {
      while (i-- > 0) objects[i]->UntakeLocked();
      return kNotYet;
    }
    if (take == Waitable::Take::kAbandoned && abandoned == kNotYet) {
      abandoned = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
  }
  return abandoned != kNotYet ? abandoned : WAIT_OBJECT_0;
}

}  // namespace

DWORD WaitForHandles(std::span<const HANDLE> handles, bool wait_all, DWORD timeout_ms, WakeSource* extra) {
  if (handles.size() > MAXIMUM_WAIT_OBJECTS || (handles.empty() && extra == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(handles.size());
  bool poll = false;
  for (HANDLE handle : handles) {
    std::shared_ptr<Waitable> object = LookupHandleAs<Waitable>(handle);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Compares objects, not handle values, so two handles to one object are caught as well.
    if (wait_all && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    poll = poll || object->NeedsPolling();
    objects.push_back(std::move(object));
  }

  using Clock = std::chrono::steady_clock;
  const bool forever = timeout_ms == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
  std::chrono::milliseconds poll_interval(1);

  Parker& parker = CurrentParker();
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    for (auto& object : objects) object->Queue().Add(&parker);
  }
  if (extra) extra->Attach(&parker);

  DWORD result;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(KernelLock());
      result = TryComplete(objects, wait_all);
    }
    if (result != kNotYet) break;
    if (extra && extra->IsReady()) {
      result = WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
      break;
    }
    Clock::time_point now = Clock::now();
    // Checked after an attempt, so a time-out of 0 still tries the objects once.
    if (!forever && now >= deadline) {
      result = WAIT_TIMEOUT;
      break;
    }
    Clock::time_point until = forever ? Clock::time_point::max() : deadline;
    if (poll) {
      // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, but never past the deadline.
      until = std::min(until, now + poll_interval);
      poll_interval = std::min(poll_interval * 2, std::chrono::milliseconds(50));
    }
    if (until == Clock::time_point::max()) {
      parker.Park();
    } else {
      parker.ParkUntil(until);
    }
  }

  if (extra) extra->Detach(&parker);
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    // The queues hold raw pointers, so every way out of the loop passes through here.
    for (auto& object : objects) object->Queue().Remove(&parker);
  }
  return result;
}

}  // namespace platform

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return platform::WaitForHandles(std::span<const HANDLE>(&handle, 1), false, timeout_ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  // The null check belongs here, before a span is built over the array.
  if (count == 0 || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return platform::WaitForHandles(std::span<const HANDLE>(handles, count), wait_all != FALSE, timeout_ms);
}
