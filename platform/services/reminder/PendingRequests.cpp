#include "platform/services/reminder/PendingRequests.h"

#include "platform/gui/Timer.h"
#include "platform/services/reminder/CheckedCalls.h"
#include "platform/services/reminder/Journal.h"
#include "platform/services/reminder/ProgramLink.h"
#include "platform/services/reminder/TargetFile.h"

#include <algorithm>

namespace platform::reminder {

namespace {

constexpr UINT kRetryMs = 100;
constexpr UINT kLongestRetryMs = 5000;

// The delay after the n-th try in a row that did not land.
UINT DelayAfterMisses(int misses) {
  const int doublings = std::clamp(misses - 1, 0, 6);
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
    CTryJournal journal(request.lastTry);
    const bool over = TryFirst(request, journal);
    if (m_dropped) return;
    if (over) {
      m_pending.pop_front();
      continue;
    }
    request.lastTry = journal.Lines();
    delay = DelayAfterMisses(++request.misses);
    break;
  }
  if (!m_pending.empty()) Schedule(delay);
}

// Each send may handle the service's end (DropAll): after one, nothing of
// the request is touched unless the service still runs.
bool CPendingRequests::TryFirst(PersonRequest& request, CTryJournal& journal) {
  const std::string code = std::to_string(request.code);
  if (request.notStored) {
    switch (WhereItCanLand(request.code, request.file, m_sendTimeoutMs, m_dropped, journal)) {
      case Landing::Now:
        break;
      case Landing::NoProgram:
      case Landing::Unknown:
        return false;
      case Landing::Loading:
        journal("waits " + code + " loading");
        return false;
      case Landing::NotOpen:
        journal("waits " + code + " not open");
        return false;
      case Landing::AnotherFileOpen:
        journal("waits " + code + " another file open");
        return false;
      case Landing::FileGone:
        journal("given up " + code + " file gone");
        return true;
    }
  }
  if (request.mayBeStored) {
    const Check check = CheckStored(request, m_sendTimeoutMs, journal);
    if (m_dropped || check == Check::Unasked) return false;
    if (check == Check::Stored) {
      journal("found " + code);
      return true;
    }
    request.mayBeStored = false;
  }
  LONG answer = 0;
  const SendResult sent = SendToProgram(request.code, request.block, m_sendTimeoutMs, &answer, journal);
  if (m_dropped) return false;
  switch (sent) {
    case SendResult::Answered:
      if (answer == 1) {
        journal("answered " + code + " 1");
        return true;
      }
      journal("unstored " + code + " " + std::to_string(answer));
      if (const std::string why = WhyUnwritable(request.file); !why.empty()) {
        journal("given up " + code + " " + why);
        return true;
      }
      request.notStored = true;
      request.mayBeStored = true;
      return false;
    case SendResult::Unanswered:
      request.mayBeStored = true;
      return false;
    case SendResult::NoWindow:
      if (!FileGone(request.file)) return false;
      journal("given up " + code + " file gone");
      return true;
    case SendResult::Refused:
      return false;
  }
  return false;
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

}  // namespace platform::reminder
