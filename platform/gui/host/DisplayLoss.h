// The desktop host's X display: the connection its wait watches, and what
// happens when the display goes away (the X server ended, a remote display
// dropped).
//
// Xlib calls its I/O-error handler on the thread that met the broken
// connection and ends the process when the handler returns. Only the host's
// thread calls X (SdlScreen.h), so the handler keeps that thread: it writes
// one line on stderr saying why, calls `onLoss` (which has the program end in
// order) and then waits for good, touching X no more. The program's own
// threads go on; nothing of theirs was on the display. Met on any other
// thread, where nothing can wait for good, the program ends at once with 1.
#pragma once

struct SDL_Window;

namespace platform::host {

// On the host's thread, before it opens the display; again from each new
// host thread. `onLoss` runs on the host's thread and must not call X.
void EndOnDisplayLoss(void (*onLoss)());

// The file descriptor of the X connection behind `window`, for a wait that
// wakes when the desktop sends something; -1 for a window of another kind
// of desktop. Host thread only.
int DisplayConnectionOf(SDL_Window* window);

}  // namespace platform::host
