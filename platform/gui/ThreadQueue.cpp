/*
 * Keeps one message queue per thread and serves it in a fixed order of precedence. CurrentQueue
 * creates and registers a queue, QueueOfThread finds another thread's, and the holder's destructor
 * fails what is still pending when the thread ends. New work is announced through WakeLocked,
 * which raises the generation that RetrieveMessage sleeps on. A message sent across threads is run
 * by ProcessSentMessages on the receiver, whose Complete call then wakes the sender in
 * WaitForSentResult. Window procedures, jobs and the onIdle hook run with the queue unlocked, so
 * the loops look at the queue afresh after each of them.
 */
#include "platform/gui/ThreadQueue.h"

#include "platform/base/HResult.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinStyles.h"
#include "platform/gui/WindowTable.h"
#include "platform/system/ThreadId.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <unordered_map>

namespace platform::gui {
namespace {

// The functions here copy pointers out and let go of this mutex before they lock a queue, so the
// two are not held together.
struct QueueRegistry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

// Allocated once and not deleted, so a thread that ends while static objects are being destroyed
// can still reach it from its QueueHolder.
QueueRegistry& Registry() {
  static QueueRegistry* registry = new QueueRegistry;
  return *registry;
}

// Ends the thread's queue when the thread ends: whoever still waits for a
// sent message gets 0, and the thread's windows are gone (with the states
// their classes kept, though no WM_NCDESTROY told them).
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      // alive falls under the same lock that empties the queue. RunOnWindowThread tests it under
      // that lock, so no job can slip in after the swap and be lost.
      std::lock_guard lock(queue->mutex);
      queue->alive = false;
      pending.swap(queue->sent);
      queue->posted.clear();
      queue->timers.clear();
    }
    // Complete locks the sender's queue, so it has to run after this queue's lock is released.
    for (auto& sm : pending) sm->Complete(0, false);
    {
      std::lock_guard lock(Registry().mutex);
      auto it = Registry().queues.find(queue->threadId);
      // Thread ids can be reused: the entry goes only while it still points at this queue, not at
      // that of a newer thread with the same id.
      if (it != Registry().queues.end() && it->second == queue) Registry().queues.erase(it);
    }
    // Their states go with them, once the lock is let go.
    std::vector<std::unique_ptr<WindowState>> states;
    std::lock_guard lock(WindowLock());
    std::vector<HWND> doomed;
    for (HWND h : AllWindowHandles()) {
      WindowObject* w = FindWindowObject(h);
      if (w && w->threadId == queue->threadId) doomed.push_back(h);
    }
    for (HWND h : doomed) states.push_back(RemoveWindowObject(h));
  }
};

thread_local QueueHolder t_holder;

std::atomic<std::int64_t> g_cursor{0};

}  // namespace

// Without a sender nobody waits, and the fields are set with no lock. Otherwise the sender's queue
// mutex is taken here, so the caller must not hold it.
void SentMessage::Complete(LRESULT value, bool handled) {
  if (!sender) {
    result = value;
    ok = handled;
    done = true;
    return;
  }
  std::lock_guard lock(sender->mutex);
  result = value;
  ok = handled;
  done = true;
  sender->WakeLocked(0);
}

// The generation changes even for zero bits, so a new timer also ends RetrieveMessage's wait.
// Listeners run inside the caller's lock and must not lock this queue, as std::mutex is not
// recursive.
void ThreadQueue::WakeLocked(UINT bits) {
  newBits |= bits;
  ++generation;
  cv.notify_all();
  for (auto& [id, fn] : wakeListeners) fn();
}

int ThreadQueue::AddWakeListener(std::function<void()> fn) {
  std::lock_guard lock(mutex);
  int id = nextListenerId++;
  wakeListeners.emplace_back(id, std::move(fn));
  return id;
}

// Once this returns, the listener is not running and will not be called again, since WakeLocked
// calls listeners under the same mutex.
void ThreadQueue::RemoveWakeListener(int id) {
  std::lock_guard lock(mutex);
  std::erase_if(wakeListeners, [id](auto& p) { return p.first == id; });
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_holder.queue) {
    auto q = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    {
      std::lock_guard lock(Registry().mutex);
      Registry().queues[q->threadId] = q;
    }
    t_holder.queue = q;
  }
  return t_holder.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard lock(Registry().mutex);
  auto it = Registry().queues.find(threadId);
  return it == Registry().queues.end() ? nullptr : it->second;
}

DWORD MessageTime() {
  using namespace std::chrono;
  // The cast wraps about every 49.7 days, so two times are to be compared by their unsigned
  // difference.
  return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

POINT CursorPosition() {
  std::int64_t v = g_cursor.load();
  return POINT{(LONG)(std::int32_t)(v & 0xffffffff), (LONG)(std::int32_t)(v >> 32)};
}

void SetCursorPosition(POINT pt) {
  // x fills the low half and y the high half, so one atomic load gives a matching pair. x goes
  // through uint32 to keep its sign bits out of y: (-1, 2) is stored as 0x2FFFFFFFF.
  g_cursor.store((std::int64_t)(std::uint32_t)pt.x | ((std::int64_t)pt.y << 32));
}

// Takes one message per lock, so a window procedure may itself send, post or wait on this queue; a
// nested call simply goes on with the next message.
void ProcessSentMessages(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard lock(q.mutex);
      q.lastLook = Clock::now();
      if (q.sent.empty()) {
        q.newBits &= ~QS_SENDMESSAGE;
        return;
      }
      sm = q.sent.front();
      q.sent.pop_front();
    }
    bool mine;
    {
      // The window may have been destroyed since the message was queued. It is then completed with
      // 0 and ok false, so that its sender does not wait on.
      std::lock_guard lock(WindowLock());
      WindowObject* w = FindWindowObject(sm->hwnd);
      mine = w && w->threadId == q.threadId;
    }
    LRESULT r = 0;
    if (mine && sm->job) {
      sm->job();
    } else if (mine) {
      // A counter rather than a flag, because a procedure that waits for a reply can handle
      // further sent messages inside this call.
      ++q.sendDepth;
      r = CallProcOf(sm->hwnd, sm->message, sm->wParam, sm->lParam);
      --q.sendDepth;
    }
    sm->Complete(r, mine);
  }
}

// True means that the job ran or was queued. A queued job is dropped without notice if the window
// is gone by the time its thread gets there.
bool RunOnWindowThread(HWND hwnd, std::function<void()> job) {
  DWORD tid = 0;
  {
    std::lock_guard lock(WindowLock());
    if (WindowObject* w = FindWindowObject(hwnd)) tid = w->threadId;
  }
  if (!tid) return false;
  if (tid == CurrentQueue()->threadId) {
    job();
    return true;
  }
  auto q = QueueOfThread(tid);
  if (!q) return false;
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->job = std::move(job);
  std::lock_guard lock(q->mutex);
  if (!q->alive) return false;
  q->sent.push_back(sm);
  q->WakeLocked(QS_SENDMESSAGE);
  return true;
}

// me must be the queue in sm.sender: its mutex is the one Complete holds while setting done, so no
// completion falls between the test and the sleep.
bool WaitForSentResult(ThreadQueue& me, SentMessage& sm, const Clock::time_point* deadline, bool block) {
  std::unique_lock lock(me.mutex);
  for (;;) {
    if (sm.done) return true;
    Clock::time_point until = deadline ? *deadline : Clock::time_point::max();
    if (IsEndRequested()) {
      // Another process's answer is not awaited at our end; a message that a
      // thread of ours has begun is, so that its answer tells what was done.
      if (sm.remote) return false;
      until = std::min(until, EndDeadline());
    }
    // Handling incoming sends lets two threads that send to each other both get their replies. The
    // lock is dropped because ProcessSentMessages takes it.
    if (!block && !me.sent.empty()) {
      lock.unlock();
      ProcessSentMessages(me);
      lock.lock();
      continue;
    }
    me.lastLook = Clock::now();
    me.waiting = true;
    if (until != Clock::time_point::max()) {
      if (Clock::now() >= until) {
        me.waiting = false;
        return sm.done;
      }
      // Waits without a predicate: any wake leads back to the tests above. WakeWaitingSenders
      // relies on this, as it notifies without changing the generation.
      me.cv.wait_until(lock, until);
    } else {
      me.cv.wait(lock);
    }
    me.waiting = false;
  }
}

void TakeBackAwaitedSends() {
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    std::lock_guard lock(Registry().mutex);
    for (auto& [id, q] : Registry().queues) queues.push_back(q);
  }
  for (auto& q : queues) {
    std::vector<std::shared_ptr<SentMessage>> takenBack;
    {
      std::lock_guard lock(q->mutex);
      // The window manager's own jobs have no waiting sender and still run.
      auto awaited = [](const std::shared_ptr<SentMessage>& sm) { return sm->sender && !sm->job; };
      std::copy_if(q->sent.begin(), q->sent.end(), std::back_inserter(takenBack), awaited);
      std::erase_if(q->sent, awaited);
    }
    for (auto& sm : takenBack) {
      // The error is set before Complete, because the sender may read it as soon as done is true.
      sm->error = ERROR_CANCELLED;
      sm->Complete(0, false);
    }
  }
}

namespace {
std::atomic<bool> g_sendsEnded{false};
}  // namespace

void EndSendsAtExit() {
  // Up before the take-back, as the end request's flag is.
  g_sendsEnded.store(true);
  TakeBackAwaitedSends();
}

bool AreSendsEnded() { return g_sendsEnded.load(); }

void WakeWaitingSenders() {
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    std::lock_guard lock(Registry().mutex);
    for (auto& [id, q] : Registry().queues) queues.push_back(q);
  }
  // Under each queue's lock, so that a sender between its look at the
  // request and its sleep is already asleep when this reaches it.
  for (auto& q : queues) {
    std::lock_guard lock(q->mutex);
    q->cv.notify_all();
  }
}

bool MessageFilter::MatchesRange(UINT msg) const {
  if (first == 0 && last == 0) return true;
  return msg >= first && msg <= last;
}

bool MessageFilter::Matches(HWND h, UINT msg) const {
  if (!MatchesRange(msg)) return false;
  if (!hwnd) return true;
  if (hwnd == (HWND)-1) return h == nullptr;
  return std::find(windows.begin(), windows.end(), h) != windows.end();
}

// The subtree is collected once, here. A child window created later, even during a wait that uses
// this filter, is not matched.
MessageFilter MakeFilter(HWND hwnd, UINT first, UINT last) {
  MessageFilter f;
  f.hwnd = hwnd;
  f.first = first;
  f.last = last;
  if (hwnd && hwnd != (HWND)-1) {
    std::lock_guard lock(WindowLock());
    CollectSubtree(hwnd, f.windows);
  }
  return f;
}

UINT QueueBitOf(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
  // Tested before the button range, which also contains WM_MOUSEMOVE.
  if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return QS_MOUSEBUTTON;
  if (message == WM_PAINT) return QS_PAINT;
  if (message == WM_TIMER) return QS_TIMER;
  return QS_POSTMESSAGE;
}

namespace {

// A parent paints before its children: painted after them, a parent that
// does not clip its children would cover what they drew. Of the pending
// paints, the one of `candidate`'s outermost ancestor that has one goes first.
using PostedIterator = std::deque<QueuedMessage>::iterator;
PostedIterator OutermostPendingPaint(ThreadQueue& q, PostedIterator candidate, const MessageFilter& filter) {
  auto pendingFor = [&](HWND h) {
    return std::find_if(q.posted.begin(), q.posted.end(), [&](const QueuedMessage& m) {
      return m.message == WM_PAINT && m.hwnd == h && filter.Matches(m.hwnd, m.message);
    });
  };
  std::lock_guard lock(WindowLock());
  auto chosen = candidate;
  const WindowObject* w = FindWindowObject(candidate->hwnd);
  while (w != nullptr && (w->style & WS_CHILD) && w->parent != nullptr) {
    auto it = pendingFor(w->parent);
    // Each ancestor found replaces the one before, so the last is the outermost. If a grandchild
    // and its grandparent have paints pending but the parent has none, the grandparent's is
    // chosen.
    if (it != q.posted.end()) chosen = it;
    w = FindWindowObject(w->parent);
  }
  return chosen;
}

// The user's mouse input goes to the window under its point as things are
// when the thread comes to it (mutex held). False when no window of this
// thread takes it any more.
bool Readdress(ThreadQueue& q, QueuedMessage& m) {
  // Cleared at the first look, so a message that is peeked at and left is not addressed again, and
  // ForgetWindowInQueue can drop it from then on.
  m.input = false;
  HWND target = InputWindowAt(m.pt, q.capture);
  if (target == m.hwnd) return true;
  std::lock_guard lock(WindowLock());
  const WindowObject* w = FindWindowObject(target);
  if (w == nullptr || w->threadId != q.threadId) {
    // Nobody takes it now: it stays with its window unless that one is gone
    // or held by a modal window (a disabled window takes no input).
    const WindowObject* was = FindWindowObject(m.hwnd);
    return was != nullptr && !(was->style & WS_DISABLED);
  }
  // A point at (120, 90) with the client origin at (100, 50) becomes (20, 40).
  POINT client = m.pt;
  const POINT origin = ClientOriginOnScreen(*w);
  client.x -= origin.x;
  client.y -= origin.y;
  m.hwnd = target;
  m.lParam = MAKELPARAM(client.x, client.y);
  return true;
}

void NoteRetrieved(ThreadQueue& q, const MSG& msg, bool remove) {
  q.lastMessageTime = msg.time;
  q.lastMessagePos = msg.pt;
  q.newBits = 0;
  if (remove && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
    q.takenButtons = LOWORD(msg.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    q.tookMouse = true;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) ++q.pressesTaken;
  }
  // A peek leaves the idle count alone. Without an isIdleMessage hook, each message taken restarts
  // it. The hook runs with the queue's mutex held, so it must not call back into the queue.
  if (remove && (!q.idle.isIdleMessage || q.idle.isIdleMessage(&msg))) {
    q.idleCount = 0;
    q.idleExhausted = false;
  }
}

}  // namespace

bool RetrieveMessage(ThreadQueue& q, MSG* out, const MessageFilter& filter, bool remove, bool wait) {
  std::unique_lock lock(q.mutex);
  for (;;) {
    // Sent messages are handled whatever the filter or `remove` says, and the scan then starts
    // again, since their handlers may have changed the queue.
    if (!q.sent.empty()) {
      lock.unlock();
      ProcessSentMessages(q);
      lock.lock();
      continue;
    }
    auto now = Clock::now();
    q.lastLook = now;
    // WM_PAINT waits until no other posted message, input or quit is left.
    auto takePosted = [&](bool paint) {
      for (auto it = q.posted.begin(); it != q.posted.end();) {
        // Comes before the filter test, because the message may move to another window and must be
        // matched against that one.
        if (it->input && !Readdress(q, *it)) {
          it = q.posted.erase(it);  // no window of this thread takes it
          continue;
        }
        if ((it->message == WM_PAINT) == paint && filter.Matches(it->hwnd, it->message)) {
          if (paint) it = OutermostPendingPaint(q, it, filter);
          *out = *it;
          if (remove) q.posted.erase(it);
          NoteRetrieved(q, *out, remove);
          return true;
        }
        ++it;
      }
      return false;
    };
    if (takePosted(false)) return true;
    // Quit is a flag, not an entry in posted, so it stays behind posted messages however early it
    // was set. A filter for a window holds it back.
    if (q.quitPosted && !filter.hwnd && filter.MatchesRange(WM_QUIT)) {
      *out = MSG{nullptr, WM_QUIT, (WPARAM)(LONG_PTR)q.quitCode, 0, MessageTime(), CursorPosition()};
      if (remove) q.quitPosted = false;
      NoteRetrieved(q, *out, remove);
      return true;
    }
    if (takePosted(true)) return true;
    TimerEntry* next = nullptr;
    for (auto& t : q.timers) {
      if (filter.Matches(t.hwnd, WM_TIMER) && (!next || t.due < next->due)) next = &t;
    }
    if (next && next->due <= now) {
      *out = MSG{next->hwnd, WM_TIMER, next->id, (LPARAM)next->proc, MessageTime(), CursorPosition()};
      // Counted from now, not from the old due time, so missed intervals do not pile up: a 100 ms
      // timer due at 1000 and taken at 1350 is next due at 1450. A peek leaves it due.
      if (remove) next->due = now + std::chrono::milliseconds(next->elapse);
      NoteRetrieved(q, *out, remove);
      return true;
    }
    q.newBits = 0;
    if (!wait) return false;
    if (q.idle.onIdle && !q.idleExhausted) {
      // Copied because it is called unlocked. Messages may arrive meanwhile, so the loop looks
      // again before it calls the hook with the next count or sleeps.
      auto hook = q.idle.onIdle;
      LONG count = q.idleCount++;
      lock.unlock();
      BOOL more = hook(count);
      lock.lock();
      if (!more) q.idleExhausted = true;
      continue;
    }
    // Read under the lock that covered the scans above, so whatever arrives after them changes the
    // generation. A bare notify leaves it equal and the thread sleeps on.
    std::uint64_t seen = q.generation;
    q.waiting = true;
    auto changed = [&] { return q.generation != seen; };
    if (next) {
      Clock::time_point due = next->due;  // the timer list may change while we wait
      q.cv.wait_until(lock, due, changed);
    } else {
      q.cv.wait(lock, changed);
    }
    q.waiting = false;
  }
}

UINT PresentBitsLocked(ThreadQueue& q) {
  UINT present = 0;
  for (auto& m : q.posted) present |= QueueBitOf(m.message);
  if (q.quitPosted) present |= QS_POSTMESSAGE;
  if (!q.sent.empty()) present |= QS_SENDMESSAGE;
  auto now = Clock::now();
  for (auto& t : q.timers) {
    if (t.due <= now) present |= QS_TIMER;
  }
  return present;
}

// Leaves *due untouched when there is no timer, so the result must be checked first.
bool NextTimerDueLocked(ThreadQueue& q, Clock::time_point* due) {
  bool any = false;
  for (auto& t : q.timers) {
    if (!any || t.due < *due) *due = t.due;
    any = true;
  }
  return any;
}

// Locks the queue, so by the lock order the caller must not hold WindowLock().
void ForgetWindowInQueue(DWORD threadId, HWND hwnd) {
  auto q = QueueOfThread(threadId);
  if (!q) return;
  std::lock_guard lock(q->mutex);
  std::erase_if(q->posted, [hwnd](const QueuedMessage& m) { return m.hwnd == hwnd && !m.input; });
  std::erase_if(q->timers, [hwnd](const TimerEntry& t) { return t.hwnd == hwnd; });
  if (q->focus == hwnd) q->focus = nullptr;
  if (q->active == hwnd) q->active = nullptr;
  if (q->capture == hwnd) q->capture = nullptr;
}

}  // namespace platform::gui
