/*
 * Makes window posts and timer sets whose failures are not lost: the error code goes to the
 * journal and the caller gets false. Two process-wide counters hold the failures still to be
 * simulated, and a checked call uses one up before it would make the real call.
 */
#include "platform/services/reminder/CheckedCalls.h"

#include "platform/base/HResult.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/services/reminder/Journal.h"

#include <atomic>
#include <string>

namespace platform::reminder {

namespace {

constexpr DWORD kQuotaError = 1816;  // ERROR_NOT_ENOUGH_QUOTA

std::atomic<DWORD> g_failingPosts{0};
std::atomic<DWORD> g_failingTimers{0};

// Takes one of the failures still to come; false when none is left.
bool TakeFailure(std::atomic<DWORD>& count) {
  // A failed exchange reloads left, so when two threads race for the last failure, one takes it
  // and the other sees 0; the count never wraps below zero.
  DWORD left = count.load();
  while (left > 0 && !count.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) return false;
  // A taken failure skips the real call, so the journal line reads this code back.
  SetLastError(kQuotaError);
  return true;
}

}  // namespace

void FailNextCalls(DWORD posts, DWORD timers) {
  g_failingPosts += posts;
  g_failingTimers += timers;
}

void ClearFailingCalls() {
  g_failingPosts = 0;
  g_failingTimers = 0;
}

bool PostChecked(HWND window, UINT message) {
  if (!TakeFailure(g_failingPosts) && PostMessage(window, message, 0, 0)) return true;
  Journal("post failed " + std::to_string(GetLastError()));
  return false;
}

bool SetTimerChecked(HWND window, UINT_PTR id, UINT elapseMs) {
  if (!TakeFailure(g_failingTimers) && SetTimer(window, id, elapseMs, nullptr) != 0) return true;
  Journal("timer failed " + std::to_string(GetLastError()));
  return false;
}

}  // namespace platform::reminder
