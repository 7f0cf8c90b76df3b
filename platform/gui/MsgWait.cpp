// MsgWaitForMultipleObjects(Ex): kernel handles and the thread's queue at
// once, built on the kernel's wait with the queue as its extra wake source.
#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/system/Wait.h"

#include <optional>
#include <span>

using namespace platform::gui;

namespace {

// Ready when messages sent from elsewhere wait to be handled, or when input of
// the wake mask arrived (or, with MWMO_INPUTAVAILABLE, is there at all).
class QueueWakeSource : public platform::WakeSource {
 public:
  QueueWakeSource(ThreadQueue& q, DWORD mask, DWORD flags) : q_(q), mask_(mask), flags_(flags) {}

  bool IsReady() override {
    std::lock_guard lock(q_.mutex);
    return !q_.sent.empty() || InputReadyLocked();
  }
  void Attach(platform::Parker* parker) override {
    // The listener runs under the queue's mutex; Unpark only takes the
    // parker's own lock, which never waits for the queue.
    listener_ = q_.AddWakeListener([parker] { parker->Unpark(); });
  }
  void Detach(platform::Parker*) override { q_.RemoveWakeListener(listener_); }

  bool InputReadyLocked() {
    UINT present = PresentBitsLocked(q_);
    UINT bits = (flags_ & MWMO_INPUTAVAILABLE) ? present : (q_.newBits | (present & QS_TIMER));
    return (bits & mask_ & ~QS_SENDMESSAGE) != 0;
  }

 private:
  ThreadQueue& q_;
  DWORD mask_;
  DWORD flags_;
  int listener_ = 0;
};

}  // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto q = CurrentQueue();
  std::optional<Clock::time_point> deadline;
  if (milliseconds != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  QueueWakeSource source(*q, wakeMask, flags);
  std::span<const HANDLE> objects(handles, count);
  for (;;) {
    // Messages sent from other threads are handled while we wait.
    bool hadSent;
    {
      std::lock_guard lock(q->mutex);
      hadSent = !q->sent.empty();
    }
    if (hadSent) {
      ProcessSentMessages(*q);
      if (wakeMask & QS_SENDMESSAGE) return WAIT_OBJECT_0 + count;
    }
    // Wake up for the next timer too, so that it counts as input when due.
    auto now = Clock::now();
    Clock::time_point until = deadline ? *deadline : Clock::time_point::max();
    {
      std::lock_guard lock(q->mutex);
      Clock::time_point due;
      if ((wakeMask & QS_TIMER) && NextTimerDueLocked(*q, &due) && due < until) until = std::max(due, now);
      q->waiting = true;
      q->lastLook = now;
    }
    DWORD slice = INFINITE;
    if (until != Clock::time_point::max()) {
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
      slice = (DWORD)std::clamp<long long>(ms, 0, INFINITE - 1);
    }
    DWORD r = platform::WaitForHandles(objects, (flags & MWMO_WAITALL) != 0, slice, &source);
    {
      std::lock_guard lock(q->mutex);
      q->waiting = false;
    }
    if (r == WAIT_OBJECT_0 + count) {
      std::lock_guard lock(q->mutex);
      if (source.InputReadyLocked()) return r;
      continue;  // only sent messages: handle them and go on waiting
    }
    if (r == WAIT_TIMEOUT) {
      if (deadline && Clock::now() >= *deadline) return WAIT_TIMEOUT;
      continue;  // a timer came due, or a slice ended
    }
    return r;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
