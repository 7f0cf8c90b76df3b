// SendMessage and SendMessageTimeout: direct calls on the window's thread,
// queued hand-overs to other threads, and requests to other processes.
#include "platform/base/HResult.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WindowTable.h"
#include "platform/system/ThreadId.h"

#include <cstring>
#include <optional>
#include <thread>

using namespace platform::gui;

namespace {

constexpr auto kHungAfter = std::chrono::seconds(5);

// Copies a WM_COPYDATA block into the message so that it stays valid even if
// the sender gives up before the receiver gets to it.
void CarryCopyData(SentMessage& sm) {
  if (sm.message != WM_COPYDATA || !sm.lParam) return;
  auto* cds = (const COPYDATASTRUCT*)sm.lParam;
  sm.copyData = *cds;
  if (cds->cbData && cds->lpData) {
    sm.copyBytes.assign((const BYTE*)cds->lpData, (const BYTE*)cds->lpData + cds->cbData);
    sm.copyData.lpData = sm.copyBytes.data();
  } else {
    sm.copyData.lpData = nullptr;
  }
  sm.lParam = (LPARAM)&sm.copyData;
}

bool IsHung(ThreadQueue& q) {
  std::lock_guard lock(q.mutex);
  return !q.waiting && Clock::now() - q.lastLook > kHungAfter;
}

// Waits for the result; on time-out takes the message back if the receiver
// has not begun it yet (a begun one runs on, and its sender hears ERROR_TIMEOUT).
bool Finish(ThreadQueue& me, ThreadQueue* target, const std::shared_ptr<SentMessage>& sm,
            std::optional<Clock::time_point> deadline, bool block, LRESULT* result) {
  bool done = WaitForSentResult(me, *sm, deadline ? &*deadline : nullptr, block);
  if (!done) {
    if (target) {
      std::lock_guard lock(target->mutex);
      std::erase(target->sent, sm);
    }
    std::lock_guard lock(me.mutex);
    done = sm->done;
  }
  if (!done) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  if (!sm->ok) {
    SetLastError(sm->error ? sm->error : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *result = sm->result;
  return true;
}

bool SendToRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, std::optional<DWORD> timeoutMs,
                  LRESULT* result) {
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  sm->remote = true;
  CarryCopyData(*sm);
  DWORD wait = timeoutMs ? *timeoutMs : 0xFFFFFFFF;
  // The socket round trip runs on a helper thread, so that this thread goes
  // on handling messages sent to it while it waits for the reply.
  std::thread([sm, wait] {
    LRESULT r = 0;
    bool ok = RemoteSend(sm->hwnd, sm->message, sm->wParam, sm->lParam, wait, &r);
    sm->error = ok ? 0 : GetLastError();
    sm->Complete(r, ok);
  }).detach();
  std::optional<Clock::time_point> deadline;
  if (timeoutMs) deadline = Clock::now() + std::chrono::milliseconds(*timeoutMs);
  return Finish(*me, nullptr, sm, deadline, (flags & SMTO_BLOCK) != 0, result);
}

bool SendImpl(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, std::optional<DWORD> timeoutMs,
              LRESULT* result) {
  *result = 0;
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      std::lock_guard lock(WindowLock());
      targets = TopLevelWindows();
    }
    for (HWND h : targets) {
      LRESULT ignored;
      SendImpl(h, msg, wParam, lParam, flags, timeoutMs, &ignored);
    }
    return true;
  }
  DWORD tid = 0;
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(hwnd)) tid = w->threadId;
  }
  if (!tid) {
    if (IsRemoteHandle(hwnd)) return SendToRemote(hwnd, msg, wParam, lParam, flags, timeoutMs, result);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (tid == GetCurrentThreadId()) {
    *result = CallProcOf(hwnd, msg, wParam, lParam);
    return true;
  }
  auto target = QueueOfThread(tid);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if ((flags & SMTO_ABORTIFHUNG) && IsHung(*target)) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  CarryCopyData(*sm);
  {
    std::lock_guard lock(target->mutex);
    if (!target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // The end (or the exit) took back what waited; nothing sent after it is begun either.
    if (IsEndRequested() || AreSendsEnded()) {
      SetLastError(ERROR_CANCELLED);
      return false;
    }
    target->sent.push_back(sm);
    target->WakeLocked(QS_SENDMESSAGE);
  }
  std::optional<Clock::time_point> deadline;
  if (timeoutMs) deadline = Clock::now() + std::chrono::milliseconds(*timeoutMs);
  return Finish(*me, target.get(), sm, deadline, (flags & SMTO_BLOCK) != 0, result);
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  SendImpl(hwnd, msg, wParam, lParam, SMTO_NORMAL, std::nullopt, &result);
  return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result) {
  LRESULT r = 0;
  bool ok = SendImpl(hwnd, msg, wParam, lParam, flags, timeoutMs, &r);
  if (result) *result = ok ? (DWORD_PTR)r : 0;
  return ok ? TRUE : FALSE;
}
