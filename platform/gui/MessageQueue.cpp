// Getting, posting and dispatching queued messages.
#include "platform/base/HResult.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/Message.h"
#include "platform/gui/RemoteWindows.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WindowTable.h"
#include "platform/system/ThreadId.h"

#include <atomic>
#include <mutex>

using namespace platform::gui;

namespace {

// Puts messages into the queues of threads and takes them out again for the thread that calls. A
// post finds the window's owning thread under the window lock, lets that lock go, then appends to
// that thread's queue under the queue's own mutex and wakes it. Retrieval checks its arguments and
// leaves the choice of message to RetrieveMessage. TranslateMessage may then put a character at
// the front of the queue, and DispatchMessage calls the window's procedure with neither lock held.
std::mutex g_postRefusalLock;
PostRefusal g_postRefusal;
// Mirrors whether g_postRefusal is set, so that a post with no refusal installed reads one atomic
// and takes no lock.
std::atomic<bool> g_postRefusing{false};
const platform::ProcessHookListing kPostRefusalListing{"the post refusal", [] {
  return platform::InstalledReading(g_postRefusing.load());
}};

bool IsPostRefused(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!g_postRefusing.load()) return false;
  PostRefusal refusal;
  {
    std::lock_guard lock(g_postRefusalLock);
    // Copied under the lock but called after it is let go, so the refusal may itself post or be
    // exchanged without a deadlock. The copy can be empty if it was removed since the flag was
    // read.
    refusal = g_postRefusal;
  }
  return refusal && refusal(hwnd, msg, wParam, lParam);
}

bool ValidFilter(HWND hwnd) {
  if (!hwnd || hwnd == (HWND)-1) return true;
  std::lock_guard lock(WindowLock());
  return FindWindowObject(hwnd) != nullptr;
}

bool PostTo(ThreadQueue& q, const MSG& msg, bool input = false) {
  std::lock_guard lock(q.mutex);
  // A queue no longer alive takes nothing; the false tells the caller that the message was not
  // queued.
  if (!q.alive) return false;
  q.posted.push_back(QueuedMessage(msg, input));
  q.WakeLocked(QueueBitOf(msg.message));
  return true;
}

// The character a key gives with the current shift state, or 0.
char16_t CharOfKey(UINT vk) {
  // The high bit of a key state means held down, the low bit means toggled on, hence the different
  // masks for Shift and Caps Lock.
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  // Shift and Caps Lock cancel each other: one alone gives the capital, both or neither add 32, so
  // 'A' (65) becomes 'a' (97).
  if (vk >= 'A' && vk <= 'Z') return (char16_t)((shift != caps) ? vk : vk + 32);
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit on a US keyboard: Shift+2 takes shifted[2], which is '@'.
    static const char16_t shifted[] = u")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : (char16_t)vk;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return (char16_t)(u'0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 8;
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    case VK_OEM_3: return shift ? u'~' : u'`';
    case VK_OEM_4: return shift ? u'{' : u'[';
    case VK_OEM_5: return shift ? u'|' : u'\\';
    case VK_OEM_6: return shift ? u'}' : u']';
    case VK_OEM_7: return shift ? u'"' : u'\'';
    default: return 0;
  }
}

}  // namespace

namespace platform::gui {

// Queues a message marked as input for the thread that owns its window, without asking the post
// refusal. False when the window is unknown or its thread has no live queue.
bool PostInput(const MSG& msg) {
  DWORD tid = 0;
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(msg.hwnd)) tid = w->threadId;
  }
  auto q = tid ? QueueOfThread(tid) : nullptr;
  return q && PostTo(*q, msg, true);
}

}  // namespace platform::gui

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg || !ValidFilter(hwnd)) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    // -1 is nonzero, so a loop that tests only for nonzero would go on after this error.
    return -1;
  }
  auto q = CurrentQueue();
  RetrieveMessage(*q, msg, MakeFilter(hwnd, filterMin, filterMax), true, true);
  // WM_QUIT alone gives FALSE, which is what ends a message loop.
  return msg->message != WM_QUIT;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg || !ValidFilter(hwnd)) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = CurrentQueue();
  return RetrieveMessage(*q, msg, MakeFilter(hwnd, filterMin, filterMax), (removeFlags & PM_REMOVE) != 0, false);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // With Control held only letters give a character; other keys return FALSE without reaching
  // CharOfKey.
  if (GetKeyState(VK_CONTROL) & 0x8000) {
    // Control with a letter gives the control character (Ctrl+A is 1).
    if (msg->wParam >= 'A' && msg->wParam <= 'Z') {
      // The copy keeps the key's window, lParam, time and position; only the message and wParam
      // change.
      MSG ch = *msg;
      ch.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
      ch.wParam = msg->wParam - 'A' + 1;
      auto q = CurrentQueue();
      std::lock_guard lock(q->mutex);
      q->posted.push_front(ch);
      q->WakeLocked(QS_KEY);
      return TRUE;
    }
    return FALSE;
  }
  char16_t c = CharOfKey((UINT)msg->wParam);
  // Keys without a character, such as the arrows, queue nothing.
  if (!c) return FALSE;
  MSG ch = *msg;
  ch.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  ch.wParam = c;
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  q->posted.push_front(ch);  // the character comes before anything queued after the key
  q->WakeLocked(QS_KEY);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  MessageHandling handling;
  auto q = CurrentQueue();
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a timer procedure this thread registered is ever called.
    TIMERPROC proc = nullptr;
    {
      std::lock_guard lock(q->mutex);
      // Window, id and procedure must all match an entry still in the list, so a WM_TIMER left
      // over from a timer no longer there calls nothing.
      for (auto& t : q->timers) {
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && (LPARAM)t.proc == msg->lParam) proc = t.proc;
      }
    }
    // Called after the queue's mutex is released, so the procedure can use this queue itself.
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, MessageTime());
    return 0;
  }
  // Thread messages have no window and so no procedure; a loop has to handle them before
  // dispatching.
  if (!msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(WindowLock());
    WindowObject* w = FindWindowObject(msg->hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A window's procedure runs only on the thread that owns the window, so a message for another
    // thread's window is turned down.
    if (w->threadId != q->threadId) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    // Only the pointer is read under the window lock; the call comes after it, so the procedure
    // does not hold up other threads' window lookups.
    proc = w->proc;
  }
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

// Installs a refusal and hands back the one it replaces, so that the caller can restore it later;
// an empty one turns refusing off.
PostRefusal platform::gui::ExchangePostRefusal(PostRefusal refusal) {
  std::lock_guard lock(g_postRefusalLock);
  std::swap(refusal, g_postRefusal);
  // Stored while the lock is held, so that two exchanges at once cannot leave the flag at odds
  // with the function.
  g_postRefusing.store(static_cast<bool>(g_postRefusal));
  return refusal;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  if (msg == WM_COPYDATA) {
    SetLastError(1159);  // ERROR_MESSAGE_SYNC_ONLY: the block would not outlive the call
    return FALSE;
  }
  // Broadcasts are not put to the refusal. A refused post fails before the window is looked up, so
  // the handle may even be unknown.
  if (hwnd != HWND_BROADCAST && IsPostRefused(hwnd, msg, wParam, lParam)) {
    SetLastError(1816);  // ERROR_NOT_ENOUGH_QUOTA
    return FALSE;
  }
  // Time and cursor position are those of the post, not of the later retrieval.
  MSG m{hwnd, msg, wParam, lParam, MessageTime(), CursorPosition()};
  if (hwnd == HWND_BROADCAST) {
    // Windows and threads are gathered first, so that no queue mutex is taken under the window
    // lock. A window whose thread has no queue is passed over, and the broadcast still returns
    // TRUE.
    std::vector<std::pair<HWND, DWORD>> targets;
    {
      std::lock_guard lock(WindowLock());
      for (HWND h : TopLevelWindows()) targets.emplace_back(h, FindWindowObject(h)->threadId);
    }
    for (auto [h, tid] : targets) {
      if (auto q = QueueOfThread(tid)) {
        m.hwnd = h;
        PostTo(*q, m);
      }
    }
    return TRUE;
  }
  DWORD tid = 0;
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(hwnd)) tid = w->threadId;
  }
  if (!tid) {
    // A handle missing from the local table may still be a remote one; only when it is neither is
    // it invalid.
    if (IsRemoteHandle(hwnd)) return RemotePost(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto q = QueueOfThread(tid);
  // The thread can end between the lookup and the post; that is reported like a window that is
  // gone.
  if (!q || !PostTo(*q, m)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Another thread must already have a queue, or the post fails with the invalid thread error.
  auto q = threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOfThread(threadId);
  if (!q || !PostTo(*q, MSG{nullptr, msg, wParam, lParam, MessageTime(), CursorPosition()})) {
    SetLastError(1444);  // ERROR_INVALID_THREAD_ID
    return FALSE;
  }
  return TRUE;
}

// Queues no message but records a flag and the code, so a second call replaces the code instead of
// adding a second quit.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  q->quitPosted = true;
  q->quitCode = exitCode;
  q->WakeLocked(QS_POSTMESSAGE);
}

BOOL WaitMessage() {
  // Waits on the queue alone. With no flags, input already seen does not end the wait: new input,
  // a due timer or a handled sent message does.
  return MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, 0) != WAIT_FAILED;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  UINT present = PresentBitsLocked(*q);
  DWORD result = MAKELONG(q->newBits & flags, present & flags);
  // Clears every new bit, also those outside flags, so a later call with other flags does not
  // report them as new.
  q->newBits = 0;
  return result;
}

BOOL InSendMessage() { return CurrentQueue()->sendDepth > 0; }

DWORD GetMessagePos() {
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  // Each coordinate is cut to 16 bits and keeps its sign there: x -5 and y 10 give 0x000AFFFB, so
  // callers must read the halves as signed.
  return (DWORD)MAKELONG((SHORT)q->lastMessagePos.x, (SHORT)q->lastMessagePos.y);
}

LONG GetMessageTime() {
  auto q = CurrentQueue();
  std::lock_guard lock(q->mutex);
  return (LONG)q->lastMessageTime;
}

namespace platform::gui {

void SetThreadIdleHook(std::function<BOOL(LONG)> onIdle, std::function<BOOL(const MSG*)> isIdleMessage) {
  ExchangeThreadIdleHook({std::move(onIdle), std::move(isIdleMessage)});
}

// Works on the calling thread's own queue and takes no lock, so a hook can be changed only from
// the thread it serves.
ThreadIdleHook ExchangeThreadIdleHook(ThreadIdleHook hook) {
  auto q = CurrentQueue();
  ThreadIdleHook previous{std::move(q->idle.onIdle), std::move(q->idle.isIdleMessage)};
  q->idle = {std::move(hook.onIdle), std::move(hook.isIdleMessage)};
  // The count and the exhausted mark belong to the old hook; the new one starts afresh.
  q->idleCount = 0;
  q->idleExhausted = false;
  return previous;
}

namespace {
// The reading is the calling thread's (the test runner's, where tests install
// it); it gives a thread no queue it did not have.
const ProcessHookListing kIdleHookListing{"the thread idle hook", [] {
  auto q = QueueOfThread(GetCurrentThreadId());
  return InstalledReading(q && (q->idle.onIdle || q->idle.isIdleMessage));
}};
}  // namespace

}  // namespace platform::gui
