#include "platform/services/reminder/PendingRequests.h"

#include "platform/gui/Timer.h"
#include "platform/services/reminder/CheckedCalls.h"
#include "platform/services/reminder/Journal.h"
#include "platform/services/reminder/ProgramLink.h"

#include <algorithm>

namespace platform::reminder {

namespace {

constexpr UINT kRetryMs = 100;
constexpr UINT kLongestRetryMs = 5000;

// The delay after the n-th "not stored" in a row.
UINT DelayAfterRefusals(int refusals) {
  const int doublings = std::clamp(refusals - 1, 0, 6);
  return std::min(kRetryMs << doublings, kLongestRetryMs);
}

}  // namespace

CPendingRequests::CPendingRequests(HWND window, DWORD sendTimeoutMs)
    : m_window(window),
      m_sendTimeoutMs(sendTimeoutMs),
      m_waker([window] { return PostChecked(window, kDeliverMessage); }, std::chrono::milliseconds(kRetryMs)) {}

CPendingRequests::~CPendingRequests() { CancelScheduled(); }

void CPendingRequests::Take(PersonRequest request) {
  const bool first = m_pending.empty();
  m_pending.push_back(std::move(request));
  // Later ones wait behind it; a round is already coming for it.
  if (first && !PostChecked(m_window, kDeliverMessage)) Schedule(0);
}

void CPendingRequests::Deliver() {
  CancelScheduled();
  UINT delay = kRetryMs;
  while (!m_pending.empty()) {
    PersonRequest& request = m_pending.front();
    const std::string code = std::to_string(request.code);
    if (request.notStored) {
      const Landing landing = WhereItCanLand(request.code, request.file, m_sendTimeoutMs, m_dropped);
      if (m_dropped) return;
      if (landing == Landing::AnotherFileOpen || landing == Landing::FileGone) {
        Journal("given up " + code + (landing == Landing::FileGone ? " file gone" : " another file open"));
        m_pending.pop_front();
        continue;
      }
      if (landing != Landing::Now) {
        if (landing == Landing::Loading) Wait(request, "loading");
        if (landing == Landing::NotOpen) Wait(request, "not open");
        request.refusals = 0;
        break;
      }
      request.waiting.clear();
    }
    if (request.mayBeStored) {
      const Check check = CheckStored(request, m_sendTimeoutMs);
      if (m_dropped) return;
      if (check == Check::Unasked) break;
      if (check == Check::Stored) {
        Journal("found " + code);
        m_pending.pop_front();
        continue;
      }
      request.mayBeStored = false;
    }
    LONG answer = 0;
    const SendResult sent = SendToProgram(request.code, request.block, m_sendTimeoutMs, &answer);
    if (m_dropped) return;
    if (sent == SendResult::Answered && answer == 1) {
      Journal("answered " + code + " 1");
      m_pending.pop_front();
      continue;
    }
    if (sent == SendResult::Answered) {
      Journal("unstored " + code + " " + std::to_string(answer));
      request.notStored = true;
      request.mayBeStored = true;
      delay = DelayAfterRefusals(++request.refusals);
    } else if (sent == SendResult::Unanswered) {
      request.mayBeStored = true;
    } else if (sent == SendResult::NoWindow && FileGone(request.file)) {
      Journal("given up " + code + " file gone");
      m_pending.pop_front();
      continue;
    }
    break;
  }
  if (!m_pending.empty()) Schedule(delay);
}

void CPendingRequests::DropAll() {
  m_dropped = true;
  CancelScheduled();
  for (const PersonRequest& request : m_pending) Journal("dropped " + std::to_string(request.code));
  m_pending.clear();
}

void CPendingRequests::Schedule(UINT delayMs) {
  if (SetTimerChecked(m_window, kRetryTimer, delayMs)) {
    m_timerSet = true;
    return;
  }
  m_waker.WakeAfter(std::chrono::milliseconds(delayMs));
}

void CPendingRequests::CancelScheduled() {
  // Only a timer that was set is killed: Deinit's caller reads the last error.
  if (m_timerSet) KillTimer(m_window, kRetryTimer);
  m_timerSet = false;
  m_waker.Cancel();
}

void CPendingRequests::Wait(PersonRequest& request, const std::string& why) {
  if (request.waiting == why) return;
  request.waiting = why;
  Journal("waits " + std::to_string(request.code) + " " + why);
}

}  // namespace platform::reminder
