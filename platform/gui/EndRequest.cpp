#include "platform/gui/EndRequest.h"

#include "platform/base/ProcessHook.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/WinMessages.h"
#include "platform/system/EndSignals.h"
#include "platform/system/Event.h"

#include <atomic>

namespace platform::gui {
namespace {

std::atomic<DWORD> g_endThread{0};
std::atomic<bool> g_endRequested{false};
std::atomic<void (*)()> g_endHook{nullptr};

const platform::ProcessHookListing kEndRequestListing{"the end request", [] {
  return std::string(g_endRequested.load() ? "requested" : "none");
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
  g_endRequested.store(true);
  SetEvent(EndRequestEvent());
  if (auto hook = g_endHook.load()) hook();
  std::lock_guard lock(q->mutex);
  q->quitPosted = true;
  q->quitCode = exitCode;
  q->WakeLocked(QS_POSTMESSAGE);
  return TRUE;
}

BOOL RequestBoundedEnd(int exitCode) {
  EndAfter(kEndGrace, 1);
  return RequestEnd(exitCode);
}

bool IsEndRequested() { return g_endRequested.load(); }

void ResetEndRequest() {
  g_endRequested.store(false);
  ResetEvent(EndRequestEvent());
}

}  // namespace platform::gui
