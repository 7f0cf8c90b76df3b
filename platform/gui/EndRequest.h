// Ending the program from outside its message loop: a signal, the close
// button of the desktop window. The thread that runs the program's message
// loop gets WM_QUIT (each modal loop ends on it and posts it again, so
// nested loops unwind and the program leaves by its normal end).
//
// The request takes back every message sent from another thread (or, through
// the window socket, from another process) that its receiver has not begun:
// it is never handled, and its sender hears that it failed (ERROR_CANCELLED).
// A message begun before the request runs to its end and its sender gets the
// answer, waiting at most until EndDeadline(): an answer matches what was
// done, so a sender that outlives the end never repeats what was done. A
// message sent to another thread from the request on fails the same way at
// once; one carried to another process is not awaited (its answer is unknown,
// ERROR_TIMEOUT). A wait on kernel objects hears the request by waiting on
// EndRequestEvent() too; a wait of another kind (a network transfer's poll)
// by an end listener.
//
// Thread rules: SetEndThread once, on the thread that will run the loop;
// RequestEnd from any thread (not from a signal handler).
#pragma once

#include "platform/gui/WinTypes.h"

#include <chrono>
#include <functional>

namespace platform::gui {

// How long an end asked for from outside (a signal, the display gone) may
// take: after it the program ends all the same, with 1, so that such a
// request always ends it, even when the orderly end cannot finish.
inline constexpr std::chrono::seconds kEndGrace{20};

// The calling thread runs the program's message loop.
void SetEndThread();
// FALSE when no thread was set: nothing to tell.
BOOL RequestEnd(int exitCode);
// RequestEnd with the kEndGrace bound armed.
BOOL RequestBoundedEnd(int exitCode);
// Called (on the requesting thread) with each request, for waits of the
// program that no message ends, such as a lock it retries.
void SetEndHook(void (*hook)());
bool IsEndRequested();
// The request's time plus kEndGrace (the far future while none was made): how
// long a begun message is awaited once the end is requested.
std::chrono::steady_clock::time_point EndDeadline();
// A manual-reset event, signalled from the request on (before WM_QUIT is
// posted) until ResetEndRequest. Lives as long as the process; never close it.
HANDLE EndRequestEvent();
// Forgets a request (tests).
void ResetEndRequest();

// Called on the requesting thread with each request, once IsEndRequested
// answers true: wakes a wait that looks at IsEndRequested before it sleeps.
// It must not block, nor take a lock that is held around RemoveEndListener.
// Answers the listener's id.
int AddEndListener(std::function<void()> listener);
// Once this returns, the listener is not running and is not called again.
void RemoveEndListener(int id);

}  // namespace platform::gui
