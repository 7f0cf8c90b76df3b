#include "platform/gui/Timer.h"

#include "platform/base/HResult.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WindowTable.h"

using namespace platform::gui;

namespace {

// The window must belong to the calling thread.
bool OwnWindow(HWND hwnd) {
  std::lock_guard lock(WindowLock());
  WindowObject* w = FindWindowObject(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (w->threadId != CurrentQueue()->threadId) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd && !OwnWindow(hwnd)) return 0;
  auto q = CurrentQueue();
  if (elapseMs == 0) elapseMs = 1;
  std::lock_guard lock(q->mutex);
  if (!hwnd) {
    // A thread timer gets an id of its own unless it restarts one of ours.
    bool existing = false;
    for (auto& t : q->timers) existing |= (!t.hwnd && t.id == id);
    if (!existing) {
      id = q->nextTimerId++;
      if (q->nextTimerId > 0x7FFF) q->nextTimerId = 1;
    }
  }
  auto due = Clock::now() + std::chrono::milliseconds(elapseMs);
  for (auto& t : q->timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapseMs;
      t.proc = proc;
      t.due = due;
      q->WakeLocked(0);
      return hwnd ? 1 : id;
    }
  }
  q->timers.push_back(TimerEntry{hwnd, id, elapseMs, proc, due});
  q->WakeLocked(0);  // a thread blocked in a wait must look at the new due time
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd && !OwnWindow(hwnd)) return FALSE;
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  size_t before = q->timers.size();
  std::erase_if(q->timers, [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
  // A WM_TIMER already taken from the queue is not recalled; none is queued.
  if (q->timers.size() == before) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
