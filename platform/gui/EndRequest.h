// Ending the program from outside its message loop: a signal, the close
// button of the desktop window. The thread that runs the program's message
// loop gets WM_QUIT (each modal loop ends on it and posts it again, so
// nested loops unwind and the program leaves by its normal end).
//
// From the request on, no thread waits for the reply to a message it sent to
// another thread or to another process: such a SendMessage returns 0 (a wait
// already in progress ends at once, the request wakes it), and a message its
// receiver has not begun on is taken back and never handled. A wait on kernel
// objects hears the request by waiting on EndRequestEvent() too; a wait of
// another kind (a network transfer's poll) by an end listener.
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
