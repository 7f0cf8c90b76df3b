#include "platform/gui/EndRequest.h"

#include "platform/base/ProcessHook.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/WinMessages.h"
#include "platform/system/EndSignals.h"
#include "platform/system/Event.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::gui {
namespace {

std::atomic<DWORD> g_endThread{0};
std::atomic<bool> g_endRequested{false};
std::atomic<std::chrono::steady_clock::rep> g_endRequestedAt{0};  // time since the clock's epoch
std::atomic<void (*)()> g_endHook{nullptr};

struct Listeners {
  std::mutex mutex;  // held while they run, so that removing one waits for its call
  std::vector<std::pair<int, std::function<void()>>> list;
  int next = 1;
};

Listeners& EndListeners() {
  static Listeners* listeners = new Listeners;
  return *listeners;
}

const platform::ProcessHookListing kEndRequestListing{"the end request", [] {
  return std::string(g_endRequested.load() ? "requested" : "none");
}};

const platform::ProcessHookListing kEndListenersListing{"the end listeners", [] {
  std::lock_guard lock(EndListeners().mutex);
  return platform::NumberReading(static_cast<long long>(EndListeners().list.size()));
}};

}  // namespace

HANDLE EndRequestEvent() {
  static const HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void SetEndThread() { g_endThread.store(CurrentQueue()->threadId); }

void SetEndHook(void (*hook)()) { g_endHook.store(hook); }

BOOL RequestEnd(int exitCode) {
  auto q = QueueOfThread(g_endThread.load());
  if (!q) return FALSE;
  // A second request keeps the first one's time: the bound runs from the first.
  if (!g_endRequested.load()) g_endRequestedAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
  // The flag goes up before the take-back: a send queued once the take-back
  // has passed its receiver sees it (under that receiver's queue lock) and
  // fails at once. The take-back comes before anything else hears of the
  // request, so that no message waiting now is begun after it.
  g_endRequested.store(true);
  TakeBackAwaitedSends();
  SetEvent(EndRequestEvent());
  if (auto hook = g_endHook.load()) hook();
  {
    std::lock_guard lock(EndListeners().mutex);
    for (auto& [id, listener] : EndListeners().list) listener();
  }
  {
    std::lock_guard lock(q->mutex);
    q->quitPosted = true;
    q->quitCode = exitCode;
    q->WakeLocked(QS_POSTMESSAGE);
  }
  WakeWaitingSenders();
  return TRUE;
}

BOOL RequestBoundedEnd(int exitCode) {
  EndAfter(kEndGrace, 1);
  return RequestEnd(exitCode);
}

bool IsEndRequested() { return g_endRequested.load(); }

std::chrono::steady_clock::time_point EndDeadline() {
  using Clock = std::chrono::steady_clock;
  if (!g_endRequested.load()) return Clock::time_point::max();
  return Clock::time_point(Clock::duration(g_endRequestedAt.load())) + kEndGrace;
}

void ResetEndRequest() {
  g_endRequested.store(false);
  ResetEvent(EndRequestEvent());
}

int AddEndListener(std::function<void()> listener) {
  std::lock_guard lock(EndListeners().mutex);
  const int id = EndListeners().next++;
  EndListeners().list.emplace_back(id, std::move(listener));
  return id;
}

void RemoveEndListener(int id) {
  std::lock_guard lock(EndListeners().mutex);
  std::erase_if(EndListeners().list, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace platform::gui
