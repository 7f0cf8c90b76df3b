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

CPendingRequests::CPendingRequests(HWND window, DWORD sendTimeoutMs, std::function<Clock::time_point()> now)
    : m_window(window),
      m_sendTimeoutMs(sendTimeoutMs),
      m_now(std::move(now)),
      m_waker([window] { return PostChecked(window, kDeliverMessage); }, std::chrono::milliseconds(kRetryMs)) {}

CPendingRequests::~CPendingRequests() { CancelScheduled(); }

void CPendingRequests::Take(PersonRequest request) {
  auto queue = std::find_if(m_files.begin(), m_files.end(),
                            [&](const FileQueue& q) { return q.file == request.file; });
  if (queue == m_files.end()) queue = m_files.insert(m_files.end(), FileQueue{request.file, {}, {}});
  const bool first = queue->requests.empty();
  queue->requests.push_back(std::move(request));
  // Later ones of the file wait behind its first; a round is already coming for it.
  if (first && !PostChecked(m_window, kDeliverMessage)) Schedule(0);
}

void CPendingRequests::Deliver() {
  CancelScheduled();
  const Clock::time_point now = m_now();
  for (auto queue = m_files.begin(); queue != m_files.end();) {
    if (queue->due <= now) {
      TryQueue(*queue);
      if (m_dropped) return;
    }
    queue = queue->requests.empty() ? m_files.erase(queue) : std::next(queue);
  }
  ScheduleNext();
}

void CPendingRequests::TryQueue(FileQueue& queue) {
  while (!queue.requests.empty()) {
    PersonRequest& request = queue.requests.front();
    CTryJournal journal(request.lastTry, FileSuffix(request.file));
    const bool over = TryFirst(request, journal);
    if (m_dropped) return;
    if (over) {
      queue.requests.pop_front();
      continue;
    }
    request.lastTry = journal.Lines();
    queue.due = m_now() + std::chrono::milliseconds(DelayAfterMisses(++request.misses));
    return;
  }
}

void CPendingRequests::ScheduleNext() {
  if (m_files.empty()) return;
  Clock::time_point first = m_files.front().due;
  for (const FileQueue& queue : m_files) first = std::min(first, queue.due);
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - m_now()).count();
  Schedule(static_cast<UINT>(std::clamp<long long>(wait, 0, kLongestRetryMs)));
}

// Each send may handle the service's end (DropAll): after one, nothing of
// the request is touched unless the service still runs.
bool CPendingRequests::TryFirst(PersonRequest& request, CTryJournal& journal) {
  const std::string code = std::to_string(request.code);
  if (request.askWhere) {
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
    // Sent again only when the list shows it not done: the program may have
    // stored it without an answer, and would store it twice.
    const Check check = CheckStored(request, m_sendTimeoutMs, journal);
    if (m_dropped || check == Check::Unasked || check == Check::Unread) return false;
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
      request.askWhere = true;
      request.mayBeStored = true;
      return false;
    case SendResult::Unanswered:
      request.askWhere = true;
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
  // A round may be at any of these (its send waits): it touches none after this.
  for (const FileQueue& queue : m_files) {
    for (const PersonRequest& request : queue.requests)
      Journal("dropped " + std::to_string(request.code) + FileSuffix(request.file));
  }
  m_files.clear();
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
