// CPendingRequests: the person's dismisses and snoozes that the program has
// not yet stored, one queue a data file, each in the order they came, and the
// rounds that send them to the program. A request counts as done only when
// the program answers that it stored it (1), or when its reminder list shows
// it done.
//
// A round tries each file's queue whose wait is over, one request at a time,
// in order; within a file the first that does not land holds back those after
// it (a snooze and a later dismiss of one reminder stay in order) and that
// file waits before its next try. Another file's queue never waits for it: a
// request for a file the program does not have open does not hold back one
// for the file it has. What the program answered, and what the service did
// with the request (journaled, each line ending with the request's file):
//   1, stored                  done ("answered <code> 1")
//   refused beside a job, or   kept ("kept <code>")
//   while a command waits
//   no program window          kept ("unsent <code>"), or given up when its
//                              file is gone (as below)
//   send failed or timed out   kept ("unanswered <code> <error>"): the program
//                              may have stored it, so it is sent again only
//                              once the program has its file open and loaded
//                              and its reminder list for that file, read,
//                              shows it not done ("found <code>" when the
//                              list shows it done: not sent again; while the
//                              list cannot be read it is not sent)
//   any other answer           "unstored <code> <answer>": not stored, or
//                              stored in part. When no store can ever write
//                              the file, it is given up at once ("given up
//                              <code> read-only", "given up <code> folder
//                              read-only"). Else it is kept, and sent again
//                              as after a send without an answer. While the
//                              program is loading a file, has none open, or
//                              has another file open, the request waits
//                              ("waits <code> loading", "waits <code> not
//                              open", "waits <code> another file open"), and
//                              lands once the program has its file open and
//                              loaded again. Only when the file is gone can
//                              it never land: given up ("given up <code> file
//                              gone").
// Each try in a row that does not land waits twice as long as the one before,
// from 100 ms up to 5 s, for its file's queue alone: a file that stays locked
// is not written, nor the program asked, at every turn, however long it
// takes. Whatever is still kept when the service ends is journaled "dropped
// <code> <file>": the service keeps nothing over its end (while it is
// stopped the person may change the reminder in the program, which a kept
// action sent at the next start would undo).
//
// The journal shows each change, not each try: a line that the request's try
// before had too is not journaled again (CTryJournal), so a request refused
// or waiting again and again in the same way shows that once.
//
// A round is timed with a timer of the service's window; a failed post or
// timer is journaled ("post failed <error>", "timer failed <error>") and the
// round is woken another way (the timer, else the waker's thread, whose
// failed posts are tried again), so no kept request waits for a wake-up that
// never comes.
//
// Thread rules: the service's thread, where its window procedure runs. A
// round's sends handle the messages sent to that thread while they wait: a
// request taken meanwhile joins the end of its file's queue (a new file's
// queue is tried in the same round), and the service may end meanwhile
// (DropAll), after which the round touches nothing more. The
// owner keeps the object alive until a round running on it has returned.
#pragma once

#include "platform/base/Types.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinTypes.h"
#include "platform/services/reminder/DeliveryWaker.h"
#include "platform/services/reminder/Journal.h"
#include "platform/services/reminder/PersonRequest.h"

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <string>

namespace platform::reminder {

class CPendingRequests {
 public:
  // The message and timer id that wake a round on `window`.
  static constexpr UINT kDeliverMessage = WM_APP + 1;
  static constexpr UINT_PTR kRetryTimer = 1;

  using Clock = std::chrono::steady_clock;
  // `now` is the clock the waits are counted on (a test passes one it moves).
  CPendingRequests(HWND window, DWORD sendTimeoutMs, std::function<Clock::time_point()> now = Clock::now);
  ~CPendingRequests();
  CPendingRequests(const CPendingRequests&) = delete;
  CPendingRequests& operator=(const CPendingRequests&) = delete;

  // Keeps the request; a round follows from the window's message loop, not
  // from inside the send that brought it (the program may be that sender).
  void Take(PersonRequest request);
  // One round (the window's kDeliverMessage and WM_TIMER).
  void Deliver();
  // The service ends: what is still kept is journaled "dropped <code>
  // <file>", and no round sends anything more.
  void DropAll();

 private:
  // The requests for one data file, in the order they came, and when the
  // first of them is tried next.
  struct FileQueue {
    std::u16string file;
    std::deque<PersonRequest> requests;
    Clock::time_point due{};
  };

  // Tries the file's requests in order until one does not land, which sets
  // when the file is tried next.
  void TryQueue(FileQueue& queue);
  // One try of the file's first request: true when it is over (stored, found
  // stored, or given up) and leaves the queue.
  bool TryFirst(PersonRequest& request, CTryJournal& journal);
  // A round when the first file's wait is over, none when nothing is kept.
  void ScheduleNext();
  void Schedule(UINT delayMs);
  void CancelScheduled();

  const HWND m_window;
  const DWORD m_sendTimeoutMs;
  const std::function<Clock::time_point()> m_now;
  // In the order their first request came; a list, so that a queue stays
  // where it is while a round's send waits and a new file's queue is added.
  std::list<FileQueue> m_files;
  bool m_timerSet = false;
  bool m_dropped = false;
  CDeliveryWaker m_waker;
};

}  // namespace platform::reminder
