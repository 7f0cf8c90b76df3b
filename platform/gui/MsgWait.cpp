// MsgWaitForMultipleObjects(Ex): kernel handles and the thread's queue at once.
#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/gui/ThreadQueue.h"

#include <optional>

using namespace platform::gui;

namespace {

constexpr DWORD kWaitObject0 = 0;
constexpr DWORD kWaitTimeout = 258;
constexpr DWORD kWaitFailed = 0xFFFFFFFF;
constexpr DWORD kInfinite = 0xFFFFFFFF;
constexpr DWORD kMaxHandles = 64;

}  // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  if (count > kMaxHandles || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kWaitFailed;
  }
  if (count) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return kWaitFailed;
  }
  auto q = CurrentQueue();
  std::optional<Clock::time_point> deadline;
  if (milliseconds != kInfinite) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock lock(q->mutex);
  bool handledSent = false;
  for (;;) {
    if (!q->sent.empty()) {
      lock.unlock();
      ProcessSentMessages(*q);
      lock.lock();
      handledSent = true;
      continue;
    }
    UINT present = PresentBitsLocked(*q);
    UINT bits = (flags & MWMO_INPUTAVAILABLE) ? present : (q->newBits | (present & QS_TIMER));
    if (handledSent) bits |= QS_SENDMESSAGE;
    if (bits & wakeMask) return kWaitObject0 + count;
    auto now = Clock::now();
    if (deadline && now >= *deadline) return kWaitTimeout;
    Clock::time_point until = deadline ? *deadline : Clock::time_point::max();
    Clock::time_point due;
    if ((wakeMask & QS_TIMER) && NextTimerDueLocked(*q, &due) && due < until) until = due;
    std::uint64_t seen = q->generation;
    q->waiting = true;
    q->lastLook = now;
    auto changed = [&] { return q->generation != seen; };
    if (until == Clock::time_point::max()) {
      q->cv.wait(lock, changed);
    } else {
      q->cv.wait_until(lock, until, changed);
    }
    q->waiting = false;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
