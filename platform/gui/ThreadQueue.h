// Internal to platform/gui: the message queue of one thread.
//
// A thread gets its queue the first time it creates a window or calls a
// message function; the queue ends with the thread (pending sent messages
// then complete with 0). Posted messages, messages sent from other threads
// and timers all live here, guarded by `mutex`; the owning thread is woken
// through `cv`, and any extra waiter (a kernel wait that also watches the
// queue) through the wake listeners.
//
// Lock order: a queue's mutex may be held while taking WindowLock(), never
// the reverse; two queue mutexes are never held at once.
#pragma once

#include "platform/gui/WinTypes.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::gui {

class ThreadQueue;
using Clock = std::chrono::steady_clock;

// A message sent to a window of another thread (or process), waiting for its
// result. `done` and `result` are guarded by the sender's queue mutex.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<ThreadQueue> sender;  // woken when the result is in
  bool remote = false;  // carried to another process's window (not queued here)
  LRESULT result = 0;
  bool done = false;
  bool ok = false;  // the receiver handled it (false: window or thread gone)
  DWORD error = 0;  // the last error to report when !ok
  // WM_COPYDATA travels with its own copy of the block.
  COPYDATASTRUCT copyData{};
  std::vector<BYTE> copyBytes;
  // Work of the window manager itself to run on the window's thread (instead
  // of the window procedure), such as activating it for another thread.
  std::function<void()> job;

  void Complete(LRESULT value, bool handled);
};

struct TimerEntry {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  Clock::time_point due;
};

// Framework hook run by GetMessage before it blocks: called with a growing
// count while it returns TRUE and nothing arrives; the count starts again
// after a message for which isIdleMessage answers TRUE.
struct IdleHook {
  std::function<BOOL(LONG)> onIdle;
  std::function<BOOL(const MSG*)> isIdleMessage;
};

// A posted message. The user's mouse input is marked: it is addressed again
// when the thread comes to it (InputWindowAt), so that it goes where it lands
// once what was queued before it has been handled (a dialog closed by a key
// just before a tap no longer takes the tap).
struct QueuedMessage : MSG {
  QueuedMessage() = default;
  QueuedMessage(const MSG& message, bool isInput = false) : MSG(message), input(isInput) {}  // NOLINT: a MSG queues as it is
  bool input = false;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  explicit ThreadQueue(DWORD threadId) : threadId(threadId) {}

  const DWORD threadId;
  std::mutex mutex;
  std::condition_variable cv;

  // Guarded by mutex.
  std::deque<QueuedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<TimerEntry> timers;
  bool quitPosted = false;
  int quitCode = 0;
  bool alive = true;
  UINT newBits = 0;            // QS_* of what arrived since the thread last looked
  std::uint64_t generation = 0;
  bool waiting = false;        // the owner is blocked in a message wait
  Clock::time_point lastLook = Clock::now();  // last time the owner looked at its queue
  UINT_PTR nextTimerId = 1;
  std::vector<std::pair<int, std::function<void()>>> wakeListeners;
  int nextListenerId = 1;

  // Owner-thread state (also guarded by mutex, read by other threads rarely).
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  DWORD lastMessageTime = 0;
  POINT lastMessagePos{};
  // The mouse buttons (MK_*) as the last mouse message taken from the queue
  // found them, which GetKeyState answers for them once there was one; and
  // how many presses the thread has taken, so that a gesture knows its press.
  WPARAM takenButtons = 0;
  bool tookMouse = false;
  std::uint64_t pressesTaken = 0;

  // Only the owner thread touches these.
  int sendDepth = 0;           // > 0 while handling a message sent from elsewhere
  IdleHook idle;
  LONG idleCount = 0;
  bool idleExhausted = false;  // onIdle answered FALSE; wait for the next idle message

  // Records new work and wakes the owner and the listeners. Caller holds mutex.
  void WakeLocked(UINT bits);
  // Adds a wake listener (called with mutex held by the waker); returns its id.
  int AddWakeListener(std::function<void()> fn);
  void RemoveWakeListener(int id);
};

// The calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a thread, or null when that thread has none (or ended).
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);

// Milliseconds on the message clock (as GetTickCount).
DWORD MessageTime();
// Current cursor position in screen coordinates.
POINT CursorPosition();
void SetCursorPosition(POINT pt);

// Runs `job` on the thread of a window of this process the next time that
// thread looks at its queue (at once when it is the calling thread); does not wait.
bool RunOnWindowThread(HWND hwnd, std::function<void()> job);

// Dispatches every message sent to this thread from elsewhere.
void ProcessSentMessages(ThreadQueue& queue);

// Waits until `sm` is done or the deadline passes, handling messages sent to
// this thread meanwhile unless `block` is set. True when done. Once the end
// is requested, a remote message is no longer awaited, and a local one (which
// its receiver has begun: the end took back the others) until EndDeadline().
bool WaitForSentResult(ThreadQueue& me, SentMessage& sm, const Clock::time_point* deadline, bool block);
// Wakes every thread that waits for a reply in WaitForSentResult, giving it
// no work: it looks at the end request again (EndRequest.h).
void WakeWaitingSenders();
// Takes every message that a sender waits for out of the queue of every
// thread that has not begun it: it is never handled, and its sender hears
// ERROR_CANCELLED. Run by the end request, once its flag is up (a send
// queued after the take-back passed its receiver sees the flag and fails).
void TakeBackAwaitedSends();
// The same for the process's exit (EndAtExit), which requests no end: from
// here on a message sent to another thread fails at once with
// ERROR_CANCELLED, and what waited is taken back. It reaches the threads
// still running: the exiting thread's own queue has ended before, failing
// what waited there (ERROR_INVALID_WINDOW_HANDLE).
void EndSendsAtExit();
// True from EndSendsAtExit on.
bool AreSendsEnded();

// Where a message filter (PeekMessage / GetMessage) lets messages through.
struct MessageFilter {
  HWND hwnd = nullptr;           // null: all; (HWND)-1: thread messages only
  std::vector<HWND> windows;     // hwnd and its descendants
  UINT first = 0;
  UINT last = 0;
  bool Matches(HWND h, UINT msg) const;
  bool MatchesRange(UINT msg) const;
};
MessageFilter MakeFilter(HWND hwnd, UINT first, UINT last);

// Takes the next message the filter lets through: sent messages are handled
// first, then posted messages, WM_QUIT, and due timers. Blocks while none is
// there when `wait` is set. False when nothing was found (no wait).
bool RetrieveMessage(ThreadQueue& q, MSG* out, const MessageFilter& filter, bool remove, bool wait);

// Posts the user's mouse input (msg.pt its screen point, msg.hwnd the window
// under it now, or the window a modal window holds there) to the thread of
// msg.hwnd, marked to be addressed again.
bool PostInput(const MSG& msg);
// The window the user's mouse input at a screen point goes to now: the
// calling thread's capture window, else the window under the point; null when
// a window that a modal window holds is there (Input.cpp).
HWND InputWindowAt(POINT screenPt, HWND capture);

// Drops what the queue of thread `threadId` holds for a window that is being
// destroyed: posted messages (not the user's input, which finds its window
// when taken), timers, and the focus/active/capture marks.
void ForgetWindowInQueue(DWORD threadId, HWND hwnd);

// QS_* bits of everything in the queue now, due timers included (mutex held).
UINT PresentBitsLocked(ThreadQueue& q);
// When the next timer is due, if any (mutex held).
bool NextTimerDueLocked(ThreadQueue& q, Clock::time_point* due);

// QS_* bit of a posted message.
UINT QueueBitOf(UINT message);

}  // namespace platform::gui
